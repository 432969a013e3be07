#pragma once
// The classes a form description may name, with the properties it may assign. A class has a
// name, an ancestor whose properties it inherits, a test that an object is of the class and,
// when a description may create it, a factory. A property is an integer, a text, a Boolean, one
// of a list of named values, or an object whose own properties are assigned by a dotted path
// (Font.Height); setters act on the component itself. Names compare without regard to case.
// The model registers its own classes on first use; others register theirs before reading.
// GUI thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace controls {

class TComponent;

enum class TPropertyKind { pkInteger, pkString, pkBoolean, pkEnumeration, pkObject };

// A value as read: integers, Booleans (0, 1) and named values (their position) in Integer.
struct TPropertyValue {
    std::int64_t Integer = 0;
    std::u16string Text;
};

using TPropertySetter = void (*)(TComponent& Instance, const TPropertyValue& Value);

struct TPropertyInfo {
    std::string Name;
    TPropertyKind Kind = TPropertyKind::pkInteger;
    TPropertySetter Set = nullptr;      // all kinds but pkObject
    std::vector<std::string> Names;     // pkEnumeration: the value names in order
    std::vector<TPropertyInfo> Members; // pkObject: its properties
};

struct TFormClass {
    std::string Name;
    std::string ParentName; // empty for the root of all classes
    bool (*Is)(const TComponent* Instance) = nullptr;
    TComponent* (*Create)(TComponent* Owner) = nullptr; // nullptr: a description cannot create it
    std::vector<TPropertyInfo> Properties;
};

// Adds a class; raises std::invalid_argument for a name already there or an unknown ancestor.
void RegisterFormClass(TFormClass Class);
// Removes a class registered by RegisterFormClass (the model's own stay).
void UnregisterFormClass(std::string_view Name);
const TFormClass* FindFormClass(std::string_view Name);
// The property of the class or its nearest ancestor with that name, or nullptr.
const TPropertyInfo* FindClassProperty(const TFormClass& Class, std::string_view Name);

// A class's is-test and factory, for a class T made with an owner.
template <class T>
bool IsFormClass(const TComponent* Instance) {
    return dynamic_cast<const T*>(Instance) != nullptr;
}
template <class T>
TComponent* CreateFormClass(TComponent* Owner) {
    return new T(Owner);
}

bool SameName(std::string_view A, std::string_view B);

} // namespace controls
