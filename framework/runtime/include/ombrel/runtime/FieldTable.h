#pragma once
// Published fields of serialisable classes. Each class lists its fields once, in declaration
// order, with OMBREL_DEFINE_CLASS (Serializable.h); the XML and JSON serialisers, the web
// methods' parameters and the database adapters all walk that table.
//
//   OMBREL_DEFINE_CLASS(TPart,
//       Field<&TPart::Name>("Name"),                         // std::string
//       TextField<&TPart::Code>("Code", 40),                 // std::string of at most 40 characters
//       Field<&TPart::Stock>("Stock"),                       // std::int32_t
//       Field<&TPart::RoHS>("RoHS"),                         // std::uint8_t: Boolean 0, 1, 255
//       DateTimeField<&TPart::Changed>("Changed"),           // TDateTime (also DateField, TimeField)
//       EnumField<&TPart::State>("State", "psNew|psOld"),    // enumeration of one byte or an int
//       SetField<&TPart::Sides>("Sides", "sLeft|sTop"),      // std::int32_t set: bit i is member i
//       Field<&TPart::Maker>("Maker"),                       // TOwned<TMaker> (owned object)
//       PolyObjectField<&TPart::Extra>("Extra"),             // TOwned<TBase>, registered classes
//       Field<&TPart::Prices>("Prices"),                     // a typed list (by value or TOwned)
//       ListField<&TPart::Docs>("Docs", TListForm::lfEncoded),
//       Field<&TPart::Notes>("Notes"),                       // TStringList
//       PartField<&TPart::Box>("Box"),                       // a TSerializable held by value
//       PropertyField<&TPart::GetSize, &TPart::SetSize>("Size"), // a value through accessors
//       LinesField<&TPart::GetTags, &TPart::SetTags>("Tags"))    // std::vector<std::string>
//
// Value kinds by member type: std::string string, std::int32_t integer, std::uint8_t Boolean,
// float single, double double (date-times are doubles too: declare them with DateTimeField,
// DateField or TimeField), std::int64_t 64-bit integer, Currency currency.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

class TSerializable;
class TAbstractList;
class TStringList;

enum class TFieldKind : std::uint8_t {
    fkString,
    fkInteger,
    fkBoolean,
    fkFloat,
    fkDouble,
    fkDateTime,
    fkDate,
    fkTime,
    fkEnum,    // enumeration stored in one byte
    fkIntEnum, // enumeration stored in an int (its own underlying type)
    fkInt64,
    fkCurrency,
    fkObject,     // owned object
    fkPolyObject, // owned object of a registered class hierarchy (xsi:type)
    fkList,       // typed list
    fkStrings,    // string list
};

// How a list or string list travels in XML: one element per item, one per item with its
// xsi:type, or a wrapper element holding "item" children.
enum class TListForm : std::uint8_t { lfPlain, lfPoly, lfEncoded };

enum TFieldFlag : std::uint8_t {
    ffNone = 0,
    // The JSON reader leaves the field alone when its key is absent (enumerations, 64-bit
    // integers, currency, objects, lists and accessor fields always behave so).
    ffJSONReadWhenPresent = 1,
    // Written by no serialiser: a write-only property that readers still set.
    ffNotStored = 2,
    // An object field left out of JSON while it holds no object (written as {} otherwise).
    ffJSONOmitNull = 4,
};

struct TFieldInfo {
    std::string_view Name;
    TFieldKind Kind = TFieldKind::fkString;
    TListForm ListForm = TListForm::lfPlain;
    std::uint8_t Flags = ffNone;
    // Enumerations: the names of the values joined by "|".
    std::string_view EnumValues;
    // Integers: the registered integer type whose constant names their texts may give (empty:
    // "Integer", the colour names; see IntegerConsts.h).
    std::string_view IdentType;
    // Object fields: the declared class (the base class of a polymorphic read).
    TClass (*ObjectClass)() = nullptr;
    // Text fields: the most characters their stored column holds (0: no declared width).
    std::uint32_t Width = 0;

    // Value kinds: the address of the stored value (std::string, std::int32_t, std::uint8_t,
    // float, double, std::int64_t, Currency; enumerations as their one byte or int: read and
    // store them with Ordinal and SetOrdinal).
    void* (*Value)(TSerializable&) = nullptr;
    // Object kinds: the current object (or null), and replacing it (the old one is freed; a
    // new object of the wrong class raises EInvalidCast and is freed).
    TSerializable* (*GetObject)(TSerializable&) = nullptr;
    void (*SetObject)(TSerializable&, TOwned<TSerializable>) = nullptr;
    // List kinds: the list (null when not created).
    TAbstractList* (*GetList)(TSerializable&) = nullptr;
    TStringList* (*GetStrings)(TSerializable&) = nullptr;
    // Accessor fields (no Value, no GetStrings): string, integer and Boolean values, and string
    // lists as std::vector<std::string>, read into and written from a value of that type. A
    // write-only field has no Load (it reads as the type's empty value).
    void (*Load)(TSerializable&, void* Out) = nullptr;
    void (*Store)(TSerializable&, const void* In) = nullptr;

    bool IsAccessor() const { return !Value && !GetStrings && Store; }
    template <class V>
    V& Ref(TSerializable& O) const {
        return *static_cast<V*>(Value(O));
    }
    // Value kinds and accessor fields alike.
    template <class V>
    V Get(TSerializable& O) const {
        if (Value)
            return Ref<V>(O);
        V Result{};
        if (Load)
            Load(O, &Result);
        return Result;
    }
    template <class V>
    void Set(TSerializable& O, const V& NewValue) const {
        if (Value)
            Ref<V>(O) = NewValue;
        else
            Store(O, &NewValue);
    }
    // Enumerations: the stored ordinal, and storing one, in the field's own size.
    std::int32_t Ordinal(TSerializable& O) const {
        if (Kind == TFieldKind::fkEnum)
            return Ref<std::uint8_t>(O);
        std::int32_t Result = 0;
        std::memcpy(&Result, Value(O), sizeof Result);
        return Result;
    }
    void SetOrdinal(TSerializable& O, std::int32_t Member) const {
        if (Kind == TFieldKind::fkEnum)
            Ref<std::uint8_t>(O) = static_cast<std::uint8_t>(Member);
        else
            std::memcpy(Value(O), &Member, sizeof Member);
    }
    bool JSONReadWhenPresent() const {
        return (Flags & ffJSONReadWhenPresent) != 0 || Kind >= TFieldKind::fkEnum || IsAccessor();
    }
    bool Stored() const { return (Flags & ffNotStored) == 0; }
    bool JSONOmitNull() const { return (Flags & ffJSONOmitNull) != 0 && GetObject; }
};

// Calls Act with every published field of Class, its ancestors' first, in declaration order.
template <class Action>
void ForEachPublishedField(TClass Class, Action&& Act) {
    if (!Class)
        return;
    ForEachPublishedField(Class->Parent, Act);
    for (const TFieldInfo& F : Class->Fields)
        Act(F);
}

namespace FieldAccess {

template <class M>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

template <auto M>
using ClassOf = typename MemberTraits<decltype(M)>::Class;
template <auto M>
using ValueOf = typename MemberTraits<decltype(M)>::Value;

// The object holding a class's published members: the object itself, unless the class keeps
// them in a part of its own (a specialisation then says how to reach that part for writing).
template <class C>
struct MemberHolder {
    static C& Of(TSerializable& O) { return static_cast<C&>(O); }
};

template <auto M>
auto& Member(TSerializable& O) {
    return MemberHolder<ClassOf<M>>::Of(O).*M;
}

// The object type behind a member held as TOwned<T>, T* or T itself.
template <class V>
struct Held {
    using Type = V;
    static V* Get(V& Slot) { return &Slot; }
};
template <class T>
struct Held<TOwned<T>> {
    using Type = T;
    static T* Get(TOwned<T>& Slot) { return Slot.get(); }
    static void Set(TOwned<T>& Slot, T* Value) { Slot.reset(Value); }
};
template <class T>
struct Held<T*> {
    using Type = T;
    static T* Get(T*& Slot) { return Slot; }
    static void Set(T*& Slot, T* Value) {
        Free(Slot);
        Slot = Value;
    }
};
template <auto M>
using HeldType = typename Held<ValueOf<M>>::Type;

template <auto M>
void* Address(TSerializable& O) {
    return &Member<M>(O);
}

template <auto M>
TSerializable* GetObject(TSerializable& O) {
    return Held<ValueOf<M>>::Get(Member<M>(O));
}

template <auto M>
void SetObject(TSerializable& O, TOwned<TSerializable> Value) {
    using T = HeldType<M>;
    T* Typed = nullptr;
    if (Value) {
        Typed = dynamic_cast<T*>(Value.get());
        if (!Typed)
            throw EInvalidCast();
        Value.release();
    }
    Held<ValueOf<M>>::Set(Member<M>(O), Typed);
}

template <auto M>
TAbstractList* GetList(TSerializable& O) {
    return Held<ValueOf<M>>::Get(Member<M>(O));
}

template <auto M>
TStringList* GetStrings(TSerializable& O) {
    return Held<ValueOf<M>>::Get(Member<M>(O));
}

template <auto M>
TClass DeclaredClass() {
    return HeldType<M>::StaticClass();
}

template <class V>
constexpr bool IsValueKind = std::is_same_v<V, std::string> || std::is_same_v<V, std::int32_t> ||
                             std::is_same_v<V, std::uint8_t> || std::is_same_v<V, float> || std::is_same_v<V, double> ||
                             std::is_same_v<V, std::int64_t> || std::is_same_v<V, Currency>;

template <class V>
constexpr TFieldKind ValueKind() {
    if constexpr (std::is_same_v<V, std::string>)
        return TFieldKind::fkString;
    else if constexpr (std::is_same_v<V, std::int32_t>)
        return TFieldKind::fkInteger;
    else if constexpr (std::is_same_v<V, std::uint8_t>)
        return TFieldKind::fkBoolean;
    else if constexpr (std::is_same_v<V, float>)
        return TFieldKind::fkFloat;
    else if constexpr (std::is_same_v<V, double>)
        return TFieldKind::fkDouble;
    else if constexpr (std::is_same_v<V, std::int64_t>)
        return TFieldKind::fkInt64;
    else
        return TFieldKind::fkCurrency;
}

template <auto M>
TFieldInfo Scalar(std::string_view Name, TFieldKind Kind, std::uint8_t Flags) {
    TFieldInfo F;
    F.Name = Name;
    F.Kind = Kind;
    F.Flags = Flags;
    F.Value = &Address<M>;
    return F;
}

template <auto M>
TFieldInfo ObjectOrList(std::string_view Name, TFieldKind ObjectKind, TListForm Form, std::uint8_t Flags) {
    using T = HeldType<M>;
    TFieldInfo F;
    F.Name = Name;
    F.ListForm = Form;
    F.Flags = Flags;
    if constexpr (std::is_base_of_v<TAbstractList, T>) {
        F.Kind = TFieldKind::fkList;
        F.GetList = &GetList<M>;
    } else if constexpr (std::is_base_of_v<TStringList, T>) {
        F.Kind = TFieldKind::fkStrings;
        F.GetStrings = &GetStrings<M>;
    } else {
        static_assert(std::is_base_of_v<TSerializable, T>, "a published field of an unsupported type");
        static_assert(!std::is_same_v<ValueOf<M>, T>, "owned objects are held as TOwned<T> or T*");
        F.Kind = ObjectKind;
        F.ObjectClass = &DeclaredClass<M>;
        F.GetObject = &GetObject<M>;
        F.SetObject = &SetObject<M>;
    }
    return F;
}

} // namespace FieldAccess

// A field whose kind follows from its member type (see the list at the top).
template <auto M>
TFieldInfo Field(std::string_view Name, std::uint8_t Flags = ffNone) {
    using V = FieldAccess::ValueOf<M>;
    static_assert(!std::is_enum_v<V>, "declare enumerations with EnumField");
    if constexpr (FieldAccess::IsValueKind<V>)
        return FieldAccess::Scalar<M>(Name, FieldAccess::ValueKind<V>(), Flags);
    else
        return FieldAccess::ObjectOrList<M>(Name, TFieldKind::fkObject, TListForm::lfPlain, Flags);
}

// A text field whose stored column holds at most Width characters.
template <auto M>
TFieldInfo TextField(std::string_view Name, std::uint32_t Width, std::uint8_t Flags = ffNone) {
    static_assert(std::is_same_v<FieldAccess::ValueOf<M>, std::string>, "a text field holds a std::string");
    TFieldInfo F = Field<M>(Name, Flags);
    F.Width = Width;
    return F;
}

// An enumeration stored in one byte or in an int; Values names its values in order, joined by
// "|". Int-sized ones are read strictly: a name or number of no value raises EConvertError.
template <auto M>
TFieldInfo EnumField(std::string_view Name, std::string_view Values, std::uint8_t Flags = ffNone) {
    using V = FieldAccess::ValueOf<M>;
    static_assert(std::is_enum_v<V> && (sizeof(V) == 1 || sizeof(V) == sizeof(std::int32_t)),
                  "an enumeration stored in one byte or in an int");
    constexpr TFieldKind Kind = sizeof(V) == 1 ? TFieldKind::fkEnum : TFieldKind::fkIntEnum;
    TFieldInfo F = FieldAccess::Scalar<M>(Name, Kind, Flags);
    F.EnumValues = Values;
    return F;
}

namespace FieldAccess {
template <auto M>
TFieldInfo Int32(std::string_view Name, std::uint8_t Flags) {
    static_assert(std::is_same_v<ValueOf<M>, std::int32_t>, "a std::int32_t member");
    return Scalar<M>(Name, TFieldKind::fkInteger, Flags);
}
} // namespace FieldAccess

// A set held as the bits of a std::int32_t (bit i for the i-th of Members, joined by "|"); it
// travels as that integer, and templates name its members.
template <auto M>
TFieldInfo SetField(std::string_view Name, std::string_view Members, std::uint8_t Flags = ffNone) {
    TFieldInfo F = FieldAccess::Int32<M>(Name, Flags);
    F.EnumValues = Members;
    return F;
}

// A std::int32_t whose texts may name the constants registered for IdentType, as cursors take
// "crHandPoint" through "TCursor".
template <auto M>
TFieldInfo IdentField(std::string_view Name, std::string_view IdentType, std::uint8_t Flags = ffNone) {
    TFieldInfo F = FieldAccess::Int32<M>(Name, Flags);
    F.IdentType = IdentType;
    return F;
}

namespace FieldAccess {
template <auto M>
TFieldInfo Moment(std::string_view Name, TFieldKind Kind, std::uint8_t Flags) {
    static_assert(std::is_same_v<ValueOf<M>, TDateTime>, "a TDateTime member");
    return Scalar<M>(Name, Kind, Flags);
}
} // namespace FieldAccess

template <auto M>
TFieldInfo DateTimeField(std::string_view Name, std::uint8_t Flags = ffNone) {
    return FieldAccess::Moment<M>(Name, TFieldKind::fkDateTime, Flags);
}
template <auto M>
TFieldInfo DateField(std::string_view Name, std::uint8_t Flags = ffNone) {
    return FieldAccess::Moment<M>(Name, TFieldKind::fkDate, Flags);
}
template <auto M>
TFieldInfo TimeField(std::string_view Name, std::uint8_t Flags = ffNone) {
    return FieldAccess::Moment<M>(Name, TFieldKind::fkTime, Flags);
}

// An owned object that travels with the xsi:type of its registered class.
template <auto M>
TFieldInfo PolyObjectField(std::string_view Name, std::uint8_t Flags = ffNone) {
    return FieldAccess::ObjectOrList<M>(Name, TFieldKind::fkPolyObject, TListForm::lfPlain, Flags);
}

// A typed list or string list in the given XML form (Field gives the plain form).
template <auto M>
TFieldInfo ListField(std::string_view Name, TListForm Form, std::uint8_t Flags = ffNone) {
    return FieldAccess::ObjectOrList<M>(Name, TFieldKind::fkList, Form, Flags);
}

namespace FieldAccess {

template <class V>
using Plain = std::remove_cvref_t<V>;

template <class M>
struct GetterTraits;
template <class C, class V>
struct GetterTraits<V (C::*)() const> {
    using Class = C;
    using Value = Plain<V>;
};
template <class M>
struct SetterTraits;
template <class C, class V>
struct SetterTraits<void (C::*)(V)> {
    using Class = C;
    using Value = Plain<V>;
};

// The setter's parameter may be a view of the stored type (std::string_view for strings).
// The object an accessor belongs to; a class outside the serialisable hierarchy (the runtime's
// font under a published font) is reached by a cross cast.
template <class C>
C& Self(TSerializable& O) {
    if constexpr (std::is_base_of_v<TSerializable, C>)
        return static_cast<C&>(O);
    else
        return dynamic_cast<C&>(O);
}

template <auto Setter, class V>
void StoreThrough(TSerializable& O, const void* In) {
    using Traits = SetterTraits<decltype(Setter)>;
    (Self<typename Traits::Class>(O).*Setter)(*static_cast<const V*>(In));
}

template <class V>
constexpr TFieldKind AccessorKind() {
    if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>)
        return TFieldKind::fkString;
    else if constexpr (std::is_same_v<V, std::int32_t>)
        return TFieldKind::fkInteger;
    else if constexpr (std::is_same_v<V, std::uint8_t> || std::is_same_v<V, bool>)
        return TFieldKind::fkBoolean;
    else {
        static_assert(std::is_same_v<V, std::vector<std::string>>, "accessors of strings, integers, Booleans or lines");
        return TFieldKind::fkStrings;
    }
}

// The type the serialisers hand over for a setter's parameter type.
template <class V>
using Stored = std::conditional_t<std::is_same_v<V, std::string_view>, std::string,
                                  std::conditional_t<std::is_same_v<V, bool>, std::uint8_t, V>>;

template <auto Getter>
void LoadThrough(TSerializable& O, void* Out) {
    using Traits = GetterTraits<decltype(Getter)>;
    *static_cast<Stored<typename Traits::Value>*>(Out) = (Self<typename Traits::Class>(O).*Getter)();
}

template <auto Setter>
TFieldInfo Accessor(std::string_view Name, std::uint8_t Flags) {
    using V = typename SetterTraits<decltype(Setter)>::Value;
    TFieldInfo F;
    F.Name = Name;
    F.Kind = AccessorKind<V>();
    F.Flags = Flags;
    F.Store = &StoreThrough<Setter, Stored<V>>;
    return F;
}

template <auto Get>
TSerializable* PartObject(TSerializable& O) {
    return &Get(O);
}

template <auto Get>
void AssignPart(TSerializable& O, TOwned<TSerializable> Value) {
    using T = std::remove_reference_t<decltype(Get(O))>;
    if (!Value)
        return;
    auto* Source = dynamic_cast<T*>(Value.get());
    if (!Source)
        throw EInvalidCast();
    Get(O).Assign(*Source);
}

template <auto M>
auto& MemberPart(TSerializable& O) {
    using V = ValueOf<M>;
    if constexpr (std::is_pointer_v<V> || !std::is_base_of_v<TSerializable, V>)
        return *Member<M>(O);
    else
        return Member<M>(O);
}

} // namespace FieldAccess

// A value published through a getter and a setter (a value derived from others, or one whose
// setting does more than store it): strings, 32-bit integers, Booleans, or string lists as
// std::vector<std::string> (they travel as string lists). The getter's value type must be the
// setter's (a string getter may pair with a std::string_view setter).
template <auto Getter, auto Setter>
TFieldInfo PropertyField(std::string_view Name, std::uint8_t Flags = ffNone) {
    using G = FieldAccess::Stored<typename FieldAccess::GetterTraits<decltype(Getter)>::Value>;
    using S = FieldAccess::Stored<typename FieldAccess::SetterTraits<decltype(Setter)>::Value>;
    static_assert(std::is_same_v<G, S>, "the getter gives what the setter takes");
    TFieldInfo F = FieldAccess::Accessor<Setter>(Name, Flags);
    F.Load = &FieldAccess::LoadThrough<Getter>;
    return F;
}

// A set (bit i for the i-th of Members, joined by "|") published through an integer getter and
// setter.
template <auto Getter, auto Setter>
TFieldInfo SetPropertyField(std::string_view Name, std::string_view Members, std::uint8_t Flags = ffNone) {
    TFieldInfo F = PropertyField<Getter, Setter>(Name, Flags);
    static_assert(
        std::is_same_v<FieldAccess::Plain<decltype((
                           std::declval<typename FieldAccess::GetterTraits<decltype(Getter)>::Class&>().*Getter)())>,
                       std::int32_t>,
        "a set travels as a std::int32_t");
    F.EnumValues = Members;
    return F;
}

// A property only ever set (its setter expands or appends what it is given): the readers set
// it, no serialiser writes it.
template <auto Setter>
TFieldInfo WriteOnlyField(std::string_view Name) {
    return FieldAccess::Accessor<Setter>(Name, ffNotStored);
}

// A serialisable part of the object that lives as long as the object: held by value, through
// TOwned or a pointer that is always set. Readers fill it in place; assigning a part copies its
// values through the part's Assign. Get (TSerializable&) gives the part.
template <auto Get>
TFieldInfo PartOf(std::string_view Name, std::uint8_t Flags = ffNone) {
    using T = std::remove_reference_t<decltype(Get(std::declval<TSerializable&>()))>;
    static_assert(std::is_base_of_v<TSerializable, T>, "a part is a TSerializable");
    TFieldInfo F;
    F.Name = Name;
    F.Kind = TFieldKind::fkObject;
    F.Flags = Flags;
    F.ObjectClass = &T::StaticClass;
    F.GetObject = &FieldAccess::PartObject<Get>;
    F.SetObject = &FieldAccess::AssignPart<Get>;
    return F;
}

// A part held in the member M (by value, TOwned or an always-set pointer).
template <auto M>
TFieldInfo PartField(std::string_view Name, std::uint8_t Flags = ffNone) {
    return PartOf<&FieldAccess::MemberPart<M>>(Name, Flags);
}

} // namespace ombrel
