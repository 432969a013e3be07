#pragma once
// The declaration of a catalogue web method: its published name and the table of its own fields,
// from which its entries (_API_WebMethodEndpoints.h) read the request and write the reply over
// JSON and SOAP alike. A method class names itself once and lists its fields once, beside the
// members they are:
//
//   class GetCAT_Statistics : public AbstractGetMethod {
//   public:
//       using AbstractGetMethod::AbstractGetMethod;
//       OMBREL_WEB_METHOD(GetCAT_Statistics);
//       void DoExecuteWebMethod() override;
//
//       std::int32_t CountMItems = 0;
//       std::int32_t CountSItems = 0;
//       static constexpr auto WebFields() {
//           return std::tuple{WebOutput<&GetCAT_Statistics::CountMItems>("CountMItems"),
//                             WebOutput<&GetCAT_Statistics::CountSItems>("CountSItems")};
//       }
//   };
//
// and is registered with WebMethodEntry<GetCAT_Statistics>() in its table. The inputs and outputs
// of the bases (SessionID, APIVersion, Filter, InputCursor, Options, GUIDList, Records,
// MethodResult) are the bases' own and need no line.
//
// Field kinds by member type: std::string a text, std::int32_t an integer, bool a Boolean (replies
// only), TOwned<_StringList> a list of texts (requests only), TOwned<List> of a typed list a list of
// records, TOwned<Record> one record. The entry makes a field's value for each call (an empty
// record, an empty list that owns its records) and moves it into the method object for the run and
// back out of it for the reply, so the method owns its fields while it runs.
//
// Threads: the tables are constants; the values of one call belong to its request thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/server/WebMethodInputs.h>
#include <ombrel/server/WebMethodOutputs.h>

namespace ombrel {

// Names the web method class Class: its class name in the log and its name as published.
#define OMBREL_WEB_METHOD(Class)                                                                                       \
    const char* ClassName() const override { return #Class; }                                                          \
    static constexpr std::string_view cWebName = #Class

// Where a field of a method's own travels: read from the request; written to the reply before
// "MethodResult"; both; written after "MethodResult"; or, when not empty, answered as the reply's
// error text in its place among the outputs before "MethodResult".
enum class TFieldWay : std::uint8_t { In, Out, InOut, OutAfterResult, Error };

// One field of a method's own: the member Member, published as Name. For a list of records,
// Nested names a list inside each record whose entries count as records of the call too.
template <auto Member, TFieldWay Way>
struct TWebField {
    static constexpr auto cMember = Member;
    static constexpr TFieldWay cWay = Way;
    constexpr explicit TWebField(std::string_view FieldName = {}, std::string_view NestedRecords = {})
        : Name(FieldName), Nested(NestedRecords) {}
    std::string_view Name;
    std::string_view Nested;
};

template <auto Member>
using WebInput = TWebField<Member, TFieldWay::In>;
template <auto Member>
using WebOutput = TWebField<Member, TFieldWay::Out>;
template <auto Member>
using WebInOut = TWebField<Member, TFieldWay::InOut>;
template <auto Member>
using WebOutputAfterResult = TWebField<Member, TFieldWay::OutAfterResult>;
template <auto Member>
using WebError = TWebField<Member, TFieldWay::Error>;

namespace WebMethodEndpoint {

// An object list that frees its items with itself.
template <class List>
TOwned<List> NewOwningList() {
    TOwned<List> Result = New<List>();
    Result->FreeOnClear = true;
    return Result;
}

template <class T>
inline constexpr bool cIsOwned = false;
template <class T>
inline constexpr bool cIsOwned<TOwned<T>> = true;

template <class TClass, class T>
T MemberTypeOf(T TClass::*);
template <class TField>
using TFieldValue = decltype(MemberTypeOf(TField::cMember));

// The value a field starts a call with.
template <class T>
T NewFieldValue() {
    if constexpr (!cIsOwned<T>)
        return T();
    else if constexpr (std::is_same_v<T, TOwned<_StringList>>)
        return New<_StringList>();
    else if constexpr (std::is_base_of_v<TAbstractList, typename T::element_type>)
        return NewOwningList<typename T::element_type>();
    else
        return New<typename T::element_type>();
}

// Whether a field of member type T is a list of records.
template <class T>
constexpr bool IsRecordList() {
    if constexpr (!cIsOwned<T> || std::is_same_v<T, TOwned<_StringList>>)
        return false;
    else
        return std::is_base_of_v<TAbstractList, typename T::element_type>;
}

template <class T>
void ReadField(TWebMethodInputs& In, std::string_view Name, T& Value) {
    if constexpr (std::is_same_v<T, std::string>)
        Value = In.String(Name);
    else if constexpr (std::is_same_v<T, std::int32_t>)
        Value = In.Integer(Name);
    else if constexpr (std::is_same_v<T, TOwned<_StringList>>)
        In.Strings(Name, *Value);
    else if constexpr (std::is_base_of_v<TAbstractList, typename T::element_type>)
        In.Objects(Name, *Value);
    else
        In.Object(Name, *Value);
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

// The table of TMethod's own fields; empty when it declares none.
template <class TMethod>
constexpr auto FieldsOf() {
    if constexpr (requires { TMethod::WebFields(); })
        return TMethod::WebFields();
    else
        return std::tuple<>();
}

// The values of TMethod's own fields for one call, made and read before the method object exists.
template <class TMethod>
class TOwnFields {
public:
    // Reads the inputs; the lists of records only with ReadRecordLists.
    void Read(TWebMethodInputs& In, bool ReadRecordLists) {
        Each([&]<class TField>(const TField& Field, auto& Value) {
            if constexpr (IsInput<TField>())
                if (ReadRecordLists || !IsRecordList<std::remove_cvref_t<decltype(Value)>>())
                    ReadField(In, Field.Name, Value);
        });
    }
    // The entries of the lists of records among the inputs, none of them made.
    std::size_t RecordEntries(TWebMethodInputs& In) {
        std::size_t Entries = 0;
        Each([&]<class TField>(const TField& Field, auto& Value) {
            if constexpr (IsInput<TField>() && IsRecordList<std::remove_cvref_t<decltype(Value)>>())
                Entries += In.Entries(Field.Name, Field.Nested);
        });
        return Entries;
    }
    void Attach(TMethod& Method) {
        Each([&]<class TField>(const TField&, auto& Value) { Method.*TField::cMember = std::move(Value); });
    }
    void Collect(TMethod& Method) {
        Each([&]<class TField>(const TField&, auto& Value) { Value = std::move(Method.*TField::cMember); });
    }
    // The outputs before "MethodResult".
    void Write(TWebMethodOutputs& Out) {
        Each([&]<class TField>(const TField& Field, const auto& Value) {
            if constexpr (TField::cWay == TFieldWay::Out || TField::cWay == TFieldWay::InOut)
                WriteField(Out, Field.Name, Value);
            if constexpr (TField::cWay == TFieldWay::Error)
                if (!Value.empty())
                    Out.Error(Value);
        });
    }
    void WriteAfterResult(TWebMethodOutputs& Out) {
        Each([&]<class TField>(const TField& Field, const auto& Value) {
            if constexpr (TField::cWay == TFieldWay::OutAfterResult)
                WriteField(Out, Field.Name, Value);
        });
    }

private:
    template <class TField>
    static constexpr bool IsInput() {
        return TField::cWay == TFieldWay::In || TField::cWay == TFieldWay::InOut;
    }

    static constexpr auto cFields = FieldsOf<TMethod>();
    using TTable = std::remove_const_t<decltype(cFields)>;

    template <class TIndices = std::make_index_sequence<std::tuple_size_v<TTable>>>
    struct TValuesOf;
    template <std::size_t... I>
    struct TValuesOf<std::index_sequence<I...>> {
        using Type = std::tuple<TFieldValue<std::tuple_element_t<I, TTable>>...>;
        static Type Make() { return Type(NewFieldValue<TFieldValue<std::tuple_element_t<I, TTable>>>()...); }
    };

    // Calls Step with each field and its value, in the table's order.
    template <class TStep>
    void Each(TStep&& Step) {
        [&]<std::size_t... I>(std::index_sequence<I...>) { (Step(std::get<I>(cFields), std::get<I>(FValues)), ...); }
        (std::make_index_sequence<std::tuple_size_v<TTable>>());
    }

    typename TValuesOf<>::Type FValues = TValuesOf<>::Make();
};

} // namespace WebMethodEndpoint

} // namespace ombrel
