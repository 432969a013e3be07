#pragma once
// The values of a catalogue web method's fields for one call: the joined table of the method and
// its bases (<ombrel/server/WebMethodDeclaration.h>, AllWebFields) read from the request,
// attached to the method object, taken back after the run and written to the reply, over JSON
// and SOAP alike (_API_WebMethodEndpoints.h).
//
// Field kinds by member type: std::string a text (a header text for a Header field),
// std::int32_t an integer, bool a Boolean (replies only), a _StringList (owned or pointed at) a
// list of texts (requests only), a typed list (owned or pointed at) a list of records, a record
// (owned or pointed at) one record. The entry makes a field's value for each call (an empty
// record, an empty list that owns its records) and keeps it: an owned member takes the value for
// the run and gives it back for the reply, a pointer member points at it.
//
// Threads: the tables are constants; the values of one call belong to its request thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/server/WebMethodDeclaration.h>
#include <ombrel/server/WebMethodInputs.h>
#include <ombrel/server/WebMethodOutputs.h>

namespace ombrel::WebMethodEndpoint {

template <class T>
inline constexpr bool cIsOwned = false;
template <class T>
inline constexpr bool cIsOwned<TOwned<T>> = true;

template <class TClass, class T>
T MemberTypeOf(T TClass::*);
template <class TField>
using TMemberOf = decltype(MemberTypeOf(TField::cMember));

// What the entry keeps of a member of type T: an owned object for a pointer, else the member's
// type.
template <class T>
struct TKept {
    using Type = T;
};
template <class T>
struct TKept<T*> {
    using Type = TOwned<std::remove_const_t<T>>;
};
template <class TField>
using TValueOf = typename TKept<TMemberOf<TField>>::Type;

// The value a field starts a call with.
template <class T>
T NewFieldValue() {
    if constexpr (!cIsOwned<T>)
        return T();
    else
        return New<typename T::element_type>();
}

// Whether a value of type T is a list of records.
template <class T>
constexpr bool IsRecordList() {
    if constexpr (!cIsOwned<T> || std::is_same_v<T, TOwned<_StringList>>)
        return false;
    else
        return std::is_base_of_v<TAbstractList, typename T::element_type>;
}

template <class TField, class T>
void ReadField(TWebMethodInputs& In, const TField& Field, T& Value) {
    if constexpr (std::is_same_v<T, std::string>)
        Value = TField::cWay == TFieldWay::Header ? In.HeaderString(Field.Name) : In.String(Field.Name);
    else if constexpr (std::is_same_v<T, std::int32_t>)
        Value = In.Integer(Field.Name);
    else if constexpr (std::is_same_v<T, TOwned<_StringList>>)
        In.Strings(Field.Name, *Value);
    else if constexpr (std::is_base_of_v<TAbstractList, typename T::element_type>)
        In.Objects(Field.Name, *Value);
    else
        In.Object(Field.Name, *Value);
}

template <class T>
void WriteField(TWebMethodOutputs& Out, std::string_view Name, const T& Value) {
    if constexpr (std::is_same_v<T, std::string>)
        Out.String(Name, Value);
    else if constexpr (std::is_same_v<T, std::int32_t>)
        Out.Integer(Name, Value);
    else if constexpr (std::is_same_v<T, bool>)
        Out.Boolean(Name, Value);
    else if constexpr (std::is_base_of_v<TAbstractList, typename T::element_type>)
        Out.Objects(Name, Value.get());
    else
        Out.Object(Name, Value.get());
}

// The values of TMethod's fields for one call, made and read before the method object exists.
template <class TMethod>
class TFieldValues {
public:
    // The entries the call sends in its lists that count against the limit, none of them made.
    std::size_t CountedEntries(TWebMethodInputs& In) {
        std::size_t Entries = 0;
        Each([&]<class TField>(const TField& Field, auto&) {
            if constexpr (TField::cIsInput)
                if (IsCounted<TField>(Field))
                    Entries += In.Entries(Field.Name, Field.Nested);
        });
        return Entries;
    }
    // Reads the inputs in the table's order; over the limit (WithinLimit false) none that is
    // counted or held.
    void Read(TWebMethodInputs& In, bool WithinLimit) {
        Each([&]<class TField>(const TField& Field, auto& Value) {
            if constexpr (TField::cIsInput)
                if (WithinLimit || (!IsCounted<TField>(Field) && Field.Limit != TFieldLimit::Held))
                    ReadField(In, Field, Value);
        });
    }
    void Attach(TMethod& Method) {
        Each([&]<class TField>(const TField&, auto& Value) {
            if constexpr (std::is_pointer_v<TMemberOf<TField>>)
                Method.*TField::cMember = Value.get();
            else
                Method.*TField::cMember = std::move(Value);
        });
    }
    void Collect(TMethod& Method) {
        Each([&]<class TField>(const TField&, auto& Value) {
            if constexpr (!std::is_pointer_v<TMemberOf<TField>>)
                Value = std::move(Method.*TField::cMember);
        });
    }
    // The outputs in the table's order; an error field, when not empty, as the reply's error.
    void Write(TWebMethodOutputs& Out) {
        Each([&]<class TField>(const TField& Field, const auto& Value) {
            if constexpr (TField::cIsOutput)
                WriteField(Out, Field.Name, Value);
            if constexpr (TField::cWay == TFieldWay::Error)
                if (!Value.empty())
                    Out.Error(Value);
        });
    }

private:
    template <class TField>
    static constexpr bool IsCounted(const TField& Field) {
        return IsRecordList<TValueOf<TField>>() || Field.Limit == TFieldLimit::Counted;
    }

    static constexpr auto cFields = AllWebFields<TMethod>();
    using TTable = std::remove_const_t<decltype(cFields)>;
    static constexpr std::size_t cCount = std::tuple_size_v<TTable>;

    template <class TIndices = std::make_index_sequence<cCount>>
    struct TValuesOf;
    template <std::size_t... I>
    struct TValuesOf<std::index_sequence<I...>> {
        using Type = std::tuple<TValueOf<std::tuple_element_t<I, TTable>>...>;
        static Type Make() { return Type(NewFieldValue<TValueOf<std::tuple_element_t<I, TTable>>>()...); }
    };

    // Calls Step with each field and its value, in the table's order.
    template <class TStep>
    void Each(TStep&& Step) {
        [&]<std::size_t... I>(std::index_sequence<I...>) { (Step(std::get<I>(cFields), std::get<I>(FValues)), ...); }
        (std::make_index_sequence<cCount>());
    }

    typename TValuesOf<>::Type FValues = TValuesOf<>::Make();
};

} // namespace ombrel::WebMethodEndpoint
