#pragma once
// Published fields of serialisable classes. Each class lists its fields once, in declaration
// order, with OMBREL_DEFINE_CLASS (Serializable.h); the XML and JSON serialisers, the web
// methods' parameters and the database adapters all walk that table.
//
//   OMBREL_DEFINE_CLASS(TPart,
//       Field<&TPart::Name>("Name"),                         // std::string
//       Field<&TPart::Stock>("Stock"),                       // std::int32_t
//       Field<&TPart::RoHS>("RoHS"),                         // std::uint8_t: Boolean 0, 1, 255
//       DateTimeField<&TPart::Changed>("Changed"),           // TDateTime (also DateField, TimeField)
//       EnumField<&TPart::State>("State", "psNew|psOld"),    // enumeration of one byte or an int
//       SetField<&TPart::Sides>("Sides", "sLeft|sTop"),      // std::int32_t set: bit i is member i
//       Field<&TPart::Maker>("Maker"),                       // TOwned<TMaker> (owned object)
//       PolyObjectField<&TPart::Extra>("Extra"),             // TOwned<TBase>, registered classes
//       Field<&TPart::Prices>("Prices"),                     // a typed list (by value or TOwned)
//       ListField<&TPart::Docs>("Docs", TListForm::lfEncoded),
//       Field<&TPart::Notes>("Notes"))                       // TStringList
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

#include <ombrel/ClassDescriptor.h>
#include <ombrel/FacadeTypes.h>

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
    // integers, currency, objects and lists always behave so).
    ffJSONReadWhenPresent = 1,
};

struct TFieldInfo {
    std::string_view Name;
    TFieldKind Kind = TFieldKind::fkString;
    TListForm ListForm = TListForm::lfPlain;
    std::uint8_t Flags = ffNone;
    // Enumerations: the names of the values joined by "|".
    std::string_view EnumValues;
    // Object fields: the declared class (the base class of a polymorphic read).
    TClass (*ObjectClass)() = nullptr;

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

    template <class V>
    V& Ref(TSerializable& O) const {
        return *static_cast<V*>(Value(O));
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
    bool JSONReadWhenPresent() const { return (Flags & ffJSONReadWhenPresent) != 0 || Kind >= TFieldKind::fkEnum; }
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

template <auto M>
auto& Member(TSerializable& O) {
    return static_cast<ClassOf<M>&>(O).*M;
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

// A set held as the bits of a std::int32_t (bit i for the i-th of Members, joined by "|"); it
// travels as that integer, and templates name its members.
template <auto M>
TFieldInfo SetField(std::string_view Name, std::string_view Members, std::uint8_t Flags = ffNone) {
    static_assert(std::is_same_v<FieldAccess::ValueOf<M>, std::int32_t>, "a set held in a std::int32_t");
    TFieldInfo F = FieldAccess::Scalar<M>(Name, TFieldKind::fkInteger, Flags);
    F.EnumValues = Members;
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

} // namespace ombrel
