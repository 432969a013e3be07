/*
 * Answers ancestry questions by walking Parent links and runs the life of objects made through
 * descriptors: Create calls the factory and then AfterConstruction, and Free calls
 * BeforeDestruction before deleting.
 */
#include <ombrel/runtime/ClassDescriptor.h>

#include <string>

namespace ombrel {

bool TClassDescriptor::InheritsFrom(TClass Ancestor) const {
    for (TClass C = this; C; C = C->Parent)
        if (C == Ancestor)
            return true;
    return false;
}

TObject* TClassDescriptor::Create() const {
    if (!Factory)
        throw Exception("Cannot create an instance of abstract class " + std::string(Name));
    TObject* O = Factory();
    try {
        O->AfterConstruction();
    } catch (...) {
        // Deleted directly, without BeforeDestruction, because AfterConstruction never finished.
        delete O;
        throw;
    }
    return O;
}

TClass TObject::StaticClass() {
    static const TClassDescriptor Descriptor{"TObject", nullptr, FactoryOf<TObject>(), {}, nullptr};
    return &Descriptor;
}

void Free(TObject* O) {
    if (!O)
        return;
    O->BeforeDestruction();
    delete O;
}

TObject* CreateInstance(TClass Class, TClass Expected) {
    // A null Class is refused here, before anything is built.
    if (!Class || !Class->InheritsFrom(Expected))
        throw EInvalidCast();
    return Class->Create();
}

} // namespace ombrel
