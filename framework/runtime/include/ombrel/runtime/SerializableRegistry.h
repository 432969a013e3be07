#pragma once
// The process-wide registry of external type names: the value of an xsi:type attribute
// mapped to a serialisable class. Registered names differ from class names; a name may be
// registered more than once (the first entry wins) and an unregistered class travels
// without xsi:type. Registrations happen at start-up only; afterwards the registry is only
// read, so it has no lock.

#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/ClassDescriptor.h>

namespace ombrel {

class TSerializable;

struct TSerializableRegistration {
    std::string ExternalName;
    TClass _class = nullptr;
};

// The registry, in registration order (empty until the first registration).
const std::vector<TSerializableRegistration>& SerializableClasses();
void RegisterSerializable(std::string_view ExternalName, TClass aClass);
// Forgets every entry (at shut-down).
void UnregisterSerializables();
// The class of the first entry named exactly ExternalName (case counts); BaseClass when none.
TClass FindRegisteredSerializable(std::string_view ExternalName, TClass BaseClass);
// The registered class of that name when it derives from BaseClass; BaseClass otherwise (an
// unknown name, or a class outside the expected hierarchy).
TClass RegisteredClassWithin(std::string_view ExternalName, TClass BaseClass);
// The name of the first entry whose class is exactly O's class (not an ancestor's); empty
// for null or an unregistered class.
std::string FindRegisteredExternalName(const TSerializable* O);

} // namespace ombrel
