#pragma once
// Root object class and class descriptors: the class references of the framework. A
// descriptor names a class, points at its parent, creates instances through the root
// constructor and lists the class's published fields (FieldTable.h).
//
// Objects made through a descriptor or New<T>() have run AfterConstruction (for serialisable
// objects: AutoInitialize); objects released through Free() or TOwned run BeforeDestruction
// (AutoFinalize) before their destructor. C++ constructors cannot dispatch virtually, so the
// hooks run here and not in the constructors.

#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include <ombrel/runtime/Exception.h>

namespace ombrel {

// The invalid-cast error of the runtime: "Invalid class typecast".
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception("Invalid class typecast") {}
    const char* ClassName() const noexcept override { return "EInvalidCast"; }
};

class TObject;
struct TFieldInfo;
struct TClassDescriptor;

// Class data of a higher layer attached to a class (OMBREL_DEFINE_CLASS_DATA); the layer
// derives its own record from it and reads it back from the classes it knows.
struct TClassData {};

// A class reference.
using TClass = const TClassDescriptor*;

struct TClassDescriptor {
    std::string_view Name;
    TClass Parent = nullptr;
    // Plain construction without the hooks; null for abstract classes.
    TObject* (*Factory)() = nullptr;
    // The class's own published fields in declaration order (parents' fields not included).
    std::span<const TFieldInfo> Fields;
    // Class data of a higher layer, or null.
    const TClassData* Data = nullptr;

    // True for this class and its descendants.
    bool InheritsFrom(TClass Ancestor) const;
    // A new instance through the root constructor, AfterConstruction run. Raises Exception
    // "Cannot create an instance of abstract class <Name>" when the class has no factory.
    TObject* Create() const;
};

// The root object class ("TObject").
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string_view ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass Ancestor) const { return ClassType()->InheritsFrom(Ancestor); }

    // Run right after construction through a descriptor and right before release.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
};

// BeforeDestruction, then the destructor; nothing for null.
void Free(TObject* O);

struct TFreeObject {
    void operator()(TObject* O) const { Free(O); }
};

// An owned object released through Free().
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;

// O as a T, or null when it is none (as dynamic_cast answers): an object of class T itself, the
// usual case of a list of records, is known without searching its class's bases.
template <class T>
T* ObjectAs(TObject* O) {
    if (O && typeid(*O) == typeid(T))
        return static_cast<T*>(O);
    return dynamic_cast<T*>(O);
}

// A class whose every member has an initialiser may say so, for itself and all its descendants,
// with "using TMembersInitialised = void;": its factory then skips the zeroing that
// value-initialisation does before an implicit constructor runs, a cost that shows when a
// request makes hundreds of large objects.
template <class T>
concept MembersInitialised = requires {
    typename T::TMembersInitialised;
};

// The factory a descriptor stores for T: plain construction, or null for an abstract class.
template <class T>
constexpr TObject* (*FactoryOf())() {
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
        return nullptr;
    else if constexpr (MembersInitialised<T>)
        return []() -> TObject* { return new T; };
    else
        return []() -> TObject* { return new T(); };
}

// A new T through the root constructor (AfterConstruction run).
template <class T>
TOwned<T> New() {
    TOwned<T> Result(new T());
    Result->AfterConstruction();
    return Result;
}

// A new instance of Class as a T; raises EInvalidCast when Class does not derive from T.
TObject* CreateInstance(TClass Class, TClass Expected);
template <class T>
TOwned<T> CreateAs(TClass Class) {
    return TOwned<T>(static_cast<T*>(CreateInstance(Class, T::StaticClass())));
}

} // namespace ombrel

// Declares the class-reference members of a class derived from Parent. Pair with
// OMBREL_DEFINE_CLASS (Serializable.h) in one source file.
#define OMBREL_DECLARE_CLASS(Class, Parent)                                                                            \
public:                                                                                                                \
    using inherited = Parent;                                                                                          \
    static ::ombrel::TClass StaticClass();                                                                             \
    ::ombrel::TClass ClassType() const override { return StaticClass(); }                                              \
                                                                                                                       \
private:
