#pragma once
// The SOAP operation and the JSON function of an identity web method, both made from the joined
// field table of the method class and its bases (<ombrel/server/WebMethodDeclaration.h>): Header
// (SOAP header element; a JSON key), In (SOAP body element; a JSON key) and Out (SOAP response
// element; a JSON reply key). A field's type gives its kind: a string, a Boolean (std::uint8_t),
// a pointer to a serialisable record, or (outputs only) a pointer to a const record: the method
// points it at a record it does not own, which the writers only read.
//
// An entry makes the method object over the server, makes every record parameter (an input
// record read only when its element or key is present), reads the header strings and then the
// other inputs in the table's order, runs the method and writes the outputs. It owns the records
// and the method and frees them on every exit, also when reading or the run raises. Each call
// runs on its request thread with its own objects.
//
// Over JSON, an output that is the caller's own shared session account is written from its text
// made once (ISAccountText.h), the same text the writer would give.
//
// Inputs: over SOAP a missing string reads as empty and a missing Boolean as false; over JSON an
// absent string reads as the nil string and an absent Boolean as the nil Boolean (counted as
// true), and a record key holding no object raises EInvalidCast.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/identity/ISAccountText.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/server/WebMethodDeclaration.h>
#include <ombrel/server/WebMethodInputs.h>
#include <ombrel/server/WebMethodOutputs.h>

namespace ombrel {
class TSecureWebMethod;
}

namespace ombrel::ISEndpoint {

template <class TField>
inline constexpr bool cIsHeader = TField::cWay == TFieldWay::Header;

// Calls Step with each field of TMethod's joined table: the header fields first, then the others,
// each in the table's order.
template <class TMethod, class TStep>
void EachField(TStep&& Step) {
    constexpr auto Fields = AllWebFields<TMethod>();
    std::apply(
        [&](const auto&... Field) {
            (
                [&] {
                    if constexpr (cIsHeader<std::remove_cvref_t<decltype(Field)>>)
                        Step(Field);
                }(),
                ...);
            (
                [&] {
                    if constexpr (!cIsHeader<std::remove_cvref_t<decltype(Field)>>)
                        Step(Field);
                }(),
                ...);
        },
        Fields);
}

// One call: the method object and the records it points at.
template <class TMethod>
class TCall {
public:
    TCall(TCustomObjectServer& Server, TWebMethodInputs& Inputs) : Method(Server), FInputs(Inputs) {}

    template <class TField>
    void Read(const TField& P) {
        auto& Field = Method.*TField::cMember;
        using TValue = std::remove_cvref_t<decltype(Field)>;
        if constexpr (std::is_pointer_v<TValue> && std::is_const_v<std::remove_pointer_t<TValue>>) {
            Field = nullptr; // set by the method's run
        } else if constexpr (std::is_pointer_v<TValue>) {
            using TRecord = std::remove_pointer_t<TValue>;
            TOwned<TRecord> Record = New<TRecord>();
            if constexpr (TField::cIsInput)
                FInputs.Object(P.Name, *Record);
            Field = Record.get();
            FRecords.emplace_back(Record.release());
        } else if constexpr (std::is_same_v<TValue, std::uint8_t>) {
            Field = FInputs.Boolean(P.Name);
        } else {
            Field = cIsHeader<TField> ? FInputs.HeaderString(P.Name) : FInputs.String(P.Name);
        }
    }

    TMethod Method;

private:
    TWebMethodInputs& FInputs;
    std::vector<TOwned<TSerializable>> FRecords;
};

template <class TMethod>
void ReadAndRun(TCall<TMethod>& Call) {
    EachField<TMethod>([&](const auto& Field) { Call.Read(Field); });
    Call.Method.DoExecute();
}

// Calls Write(name, record) for each output of the table, in order.
template <class TMethod, class TWrite>
void ForEachOutput(TCall<TMethod>& Call, TWrite&& Write) {
    EachField<TMethod>([&]<class TField>(const TField& Field) {
        if constexpr (TField::cIsOutput)
            Write(Field.Name,
                  const_cast<TSerializable*>(static_cast<const TSerializable*>(Call.Method.*TField::cMember)));
    });
}

// The SOAP operation of TMethod.
template <class TMethod>
void SoapOperation(TUnitStub&, TCustomObjectServer& Server) {
    TSoapWebMethodInputs Inputs(Server);
    TCall<TMethod> Call(Server, Inputs);
    ReadAndRun(Call);
    TSoapWebMethodOutputs Out(Server);
    ForEachOutput(Call, [&](std::string_view Name, TSerializable* Record) { Out.Object(Name, Record); });
}

// The JSON function of TMethod.
template <class TMethod>
std::optional<std::string> JSONFunction(TJSONServer& Server) {
    TJSONWebMethodInputs Inputs(Server, TJSONWebMethodInputs::TAbsent::Nil);
    TCall<TMethod> Call(Server, Inputs);
    ReadAndRun(Call);
    TJSONWebMethodOutputs Out;
    ForEachOutput(Call, [&](std::string_view Name, TSerializable* Record) {
        // The caller's own shared session account is written from its remembered text.
        if constexpr (std::is_base_of_v<TSecureWebMethod, TMethod>)
            if (Record && Record == Call.Method.SessionInfo.get())
                return Out.ObjectText(Name, SharedAccountJSON(Call.Method.SessionInfo));
        Out.Object(Name, Record);
    });
    return Out.TakeReply();
}

// Reads every input of the table from In and writes every output to Out (each record a new empty
// one) without making the method, and answers who may call it: the method's constants cCallers
// and cCallersNote (ISAccessRules.h) when it has them, else anyone, or a signed-in user for a
// method with a session.
template <class TMethod>
TWebMethodCallers Describe(TWebMethodInputs& In, TWebMethodOutputs& Out) {
    EachField<TMethod>([&]<class TField>(const TField& P) {
        using TValue = std::remove_cvref_t<decltype(std::declval<TMethod&>().*TField::cMember)>;
        if constexpr (std::is_pointer_v<TValue>) {
            TOwned<std::remove_const_t<std::remove_pointer_t<TValue>>> Record =
                New<std::remove_const_t<std::remove_pointer_t<TValue>>>();
            if constexpr (TField::cIsOutput)
                Out.Object(P.Name, Record.get());
            else
                In.Object(P.Name, *Record);
        } else if constexpr (std::is_same_v<TValue, std::uint8_t>) {
            In.Boolean(P.Name);
        } else {
            cIsHeader<TField> ? In.HeaderString(P.Name) : In.String(P.Name);
        }
    });
    TWebMethodCallers Callers;
    if constexpr (requires { TMethod::cCallers; })
        Callers.Callers = TMethod::cCallers;
    else
        Callers.Callers = std::is_base_of_v<TSecureWebMethod, TMethod> ? TCallers::SignedIn : TCallers::Anyone;
    if constexpr (requires { TMethod::cCallersNote; })
        Callers.Note = TMethod::cCallersNote;
    return Callers;
}

// A published identity web method: its name, its description and the notes of its fields.
struct TISWebMethod {
    std::string_view Name;
    TWebMethodCallers (*Describe)(TWebMethodInputs& In, TWebMethodOutputs& Out) = nullptr;
    std::span<const TWebFieldNote> Notes;
};
// The methods published so far, in publishing order. Filled at start-up, read afterwards.
std::vector<TISWebMethod>& PublishedMethods();

// Publishes TMethod under the name it declares (OMBREL_WEB_METHOD): the operation "<name>_" of
// Stub and the JSON method "<name>".
template <class TMethod>
void Publish(TUnitStub& Stub) {
    Stub.Publish(std::string(TMethod::cWebName) + "_", SoapOperation<TMethod>);
    JSONMethods().RegisterJSONWebMethod(TMethod::cWebName, JSONFunction<TMethod>);
    PublishedMethods().push_back({TMethod::cWebName, Describe<TMethod>, cWebFieldNotes<TMethod>});
}

} // namespace ombrel::ISEndpoint
