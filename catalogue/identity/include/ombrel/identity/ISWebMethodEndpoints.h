#pragma once
// The SOAP operation and the JSON function of an identity web method, both made from one table
// of the method's parameters: Header (SOAP header element; a JSON key), In (SOAP body element;
// a JSON key) and Out (SOAP response element; a JSON reply key), each naming a field of the
// method class. A field's type gives its kind: a string, a Boolean (std::uint8_t), a pointer
// to a serialisable record, or (outputs only) a pointer to a const record: the method points it
// at a record it does not own, which the writers only read.
//
// An entry makes the method object over the server, makes every record parameter (an input
// record read only when its element or key is present), reads the strings and Booleans, runs
// the method and writes the outputs. It owns the records and the method and frees them on every
// exit, also when reading or the run raises. Each call runs on its request thread with its own
// objects.
//
// Over JSON, an output that is the caller's own shared session account is written from its text
// made once (ISAccountText.h), the same text the writer would give.
//
// Inputs: over SOAP a missing string reads as empty and a missing Boolean as false; over JSON an
// absent string reads as the nil string and an absent Boolean as the nil Boolean (counted as
// true), and a record key holding no object raises EInvalidCast.

#include <cstdint>
#include <optional>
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
#include <ombrel/server/WebMethodInputs.h>
#include <ombrel/server/WebMethodOutputs.h>

namespace ombrel {
class TSecureWebMethod;
}

namespace ombrel::ISEndpoint {

enum class TPlace : std::uint8_t { Header, In, Out };

template <class TMethod, class TValue>
struct TParam {
    std::string_view Name;
    TValue TMethod::*Member;
    TPlace Place;
};

template <class TMethod, class TValue>
constexpr TParam<TMethod, TValue> Header(std::string_view Name, TValue TMethod::*Member) {
    return {Name, Member, TPlace::Header};
}
template <class TMethod, class TValue>
constexpr TParam<TMethod, TValue> In(std::string_view Name, TValue TMethod::*Member) {
    return {Name, Member, TPlace::In};
}
template <class TMethod, class TValue>
constexpr TParam<TMethod, TValue> Out(std::string_view Name, TValue TMethod::*Member) {
    return {Name, Member, TPlace::Out};
}

// The "SessionID" header of a secure method M (the field is declared by its base).
template <class M>
constexpr auto SessionHeader() {
    return Header("SessionID", static_cast<std::string M::*>(&M::SessionID));
}

// One call: the method object and the records it points at.
template <class TMethod>
class TCall {
public:
    TCall(TCustomObjectServer& Server, TWebMethodInputs& Inputs) : Method(Server), FInputs(Inputs) {}

    template <class TValue>
    void Read(const TParam<TMethod, TValue>& P) {
        TValue& Field = Method.*P.Member;
        if constexpr (std::is_pointer_v<TValue> && std::is_const_v<std::remove_pointer_t<TValue>>) {
            Field = nullptr; // set by the method's run
        } else if constexpr (std::is_pointer_v<TValue>) {
            using TRecord = std::remove_pointer_t<TValue>;
            TOwned<TRecord> Record = New<TRecord>();
            if (P.Place == TPlace::In)
                FInputs.Object(P.Name, *Record);
            Field = Record.get();
            FRecords.emplace_back(Record.release());
        } else if constexpr (std::is_same_v<TValue, std::uint8_t>) {
            Field = FInputs.Boolean(P.Name);
        } else {
            Field = P.Place == TPlace::Header ? FInputs.HeaderString(P.Name) : FInputs.String(P.Name);
        }
    }

    TMethod Method;

private:
    TWebMethodInputs& FInputs;
    std::vector<TOwned<TSerializable>> FRecords;
};

template <class TMethod, class... TParams>
void ReadAndRun(TCall<TMethod>& Call, const std::tuple<TParams...>& Table) {
    std::apply([&](const auto&... P) { (Call.Read(P), ...); }, Table);
    Call.Method.DoExecute();
}

// Calls Write(name, record) for each output of the table, in order.
template <class TMethod, class... TParams, class TWrite>
void ForEachOutput(TCall<TMethod>& Call, const std::tuple<TParams...>& Table, TWrite&& Write) {
    auto One = [&](const auto& P) {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(Call.Method.*P.Member)>>)
            if (P.Place == TPlace::Out)
                Write(P.Name, const_cast<TSerializable*>(static_cast<const TSerializable*>(Call.Method.*P.Member)));
    };
    std::apply([&](const auto&... P) { (One(P), ...); }, Table);
}

// The SOAP operation of TMethod over its parameter table.
template <class TMethod, const auto& Table>
void SoapOperation(TUnitStub&, TCustomObjectServer& Server) {
    TSoapWebMethodInputs Inputs(Server);
    TCall<TMethod> Call(Server, Inputs);
    ReadAndRun(Call, Table);
    TSoapWebMethodOutputs Out(Server);
    ForEachOutput(Call, Table, [&](std::string_view Name, TSerializable* Record) { Out.Object(Name, Record); });
}

// The JSON function of TMethod over its parameter table.
template <class TMethod, const auto& Table>
std::optional<std::string> JSONFunction(TJSONServer& Server) {
    TJSONWebMethodInputs Inputs(Server, TJSONWebMethodInputs::TAbsent::Nil);
    TCall<TMethod> Call(Server, Inputs);
    ReadAndRun(Call, Table);
    TJSONWebMethodOutputs Out;
    ForEachOutput(Call, Table, [&](std::string_view Name, TSerializable* Record) {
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
template <class TMethod, const auto& Table>
TWebMethodCallers Describe(TWebMethodInputs& In, TWebMethodOutputs& Out) {
    auto One = [&](const auto& P) {
        using TValue = std::remove_cvref_t<decltype(std::declval<TMethod&>().*P.Member)>;
        if constexpr (std::is_pointer_v<TValue>) {
            TOwned<std::remove_const_t<std::remove_pointer_t<TValue>>> Record =
                New<std::remove_const_t<std::remove_pointer_t<TValue>>>();
            if (P.Place == TPlace::Out)
                Out.Object(P.Name, Record.get());
            else
                In.Object(P.Name, *Record);
        } else if constexpr (std::is_same_v<TValue, std::uint8_t>) {
            In.Boolean(P.Name);
        } else {
            P.Place == TPlace::Header ? In.HeaderString(P.Name) : In.String(P.Name);
        }
    };
    std::apply([&](const auto&... P) { (One(P), ...); }, Table);
    TWebMethodCallers Callers;
    if constexpr (requires { TMethod::cCallers; })
        Callers.Callers = TMethod::cCallers;
    else
        Callers.Callers = std::is_base_of_v<TSecureWebMethod, TMethod> ? TCallers::SignedIn : TCallers::Anyone;
    if constexpr (requires { TMethod::cCallersNote; })
        Callers.Note = TMethod::cCallersNote;
    return Callers;
}

// A published identity web method: its name and its description.
struct TISWebMethod {
    std::string_view Name;
    TWebMethodCallers (*Describe)(TWebMethodInputs& In, TWebMethodOutputs& Out) = nullptr;
};
// The methods published so far, in publishing order. Filled at start-up, read afterwards.
std::vector<TISWebMethod>& PublishedMethods();

// Publishes TMethod as the operation Name + "_" of Stub and the JSON method Name.
template <class TMethod, const auto& Table>
void Publish(TUnitStub& Stub, std::string_view Name) {
    Stub.Publish(std::string(Name) + "_", SoapOperation<TMethod, Table>);
    JSONMethods().RegisterJSONWebMethod(Name, JSONFunction<TMethod, Table>);
    PublishedMethods().push_back({Name, Describe<TMethod, Table>});
}

} // namespace ombrel::ISEndpoint
