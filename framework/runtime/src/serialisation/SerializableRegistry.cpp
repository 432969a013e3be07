/*
 * Keeps a list of external names paired with classes and searches it from the front in both
 * directions, so the first of several matching entries wins.
 */
#include <ombrel/runtime/SerializableRegistry.h>

#include <ombrel/runtime/Serializable.h>

namespace ombrel {

namespace {
std::vector<TSerializableRegistration>& Registry() {
    // Created on first use, so static initialisers elsewhere can register in any order.
    static std::vector<TSerializableRegistration> Entries;
    return Entries;
}
} // namespace

const std::vector<TSerializableRegistration>& SerializableClasses() { return Registry(); }

void RegisterSerializable(std::string_view ExternalName, TClass aClass) {
    Registry().push_back({std::string(ExternalName), aClass});
}

void UnregisterSerializables() {
    Registry().clear();
    Registry().shrink_to_fit();
}

TClass FindRegisteredSerializable(std::string_view ExternalName, TClass BaseClass) {
    for (const auto& Entry : Registry())
        if (Entry.ExternalName == ExternalName)
            return Entry._class;
    return BaseClass;
}

TClass RegisteredClassWithin(std::string_view ExternalName, TClass BaseClass) {
    TClass Class = FindRegisteredSerializable(ExternalName, BaseClass);
    // A registered class outside BaseClass's family is turned down in favour of BaseClass itself.
    if (!Class || !BaseClass || !Class->InheritsFrom(BaseClass))
        return BaseClass;
    return Class;
}

std::string FindRegisteredExternalName(const TSerializable* O) {
    if (!O)
        return {};
    const TClass Class = O->ClassType();
    // The class must match exactly: an object of a class derived from a registered one gets no
    // name.
    for (const auto& Entry : Registry())
        if (Entry._class == Class)
            return Entry.ExternalName;
    return {};
}

} // namespace ombrel
