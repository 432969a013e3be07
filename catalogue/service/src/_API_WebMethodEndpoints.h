#pragma once
// The two entries of a catalogue web method around one method object: the SOAP operation (a
// TStubMethod) and the JSON function (a TJSONMethod), each one instantiation of a template over
// the method class. An entry reads the inputs of the method's joined field table (its own fields,
// then its bases': WebMethodFields.h), makes the values of its fields, runs the method and writes
// its outputs in the table's order.
//
// Ownership: the entry owns the values of the call's fields (records, lists with their items,
// results) and frees them on every exit, also when reading or the run raises; an owned member
// of the method takes its value for the run and gives it back for the reply, a pointer member
// only points at it. Threads: each call runs on its request thread with its own objects.
//
// Inputs are read through WebMethodInputs.h before the method object exists; outputs are written
// through WebMethodOutputs.h.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include <ombrel/runtime/JSON.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/server/WebMethodInputs.h>
#include <ombrel/server/WebMethodOutputs.h>
#include <ombrel/data/_Config.h>
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>
#include "WebMethodFields.h"

namespace ombrel {

namespace WebMethodEndpoint {

// The fields of one call, made and read before the method object exists. The lists of records a
// call sends (and the lists that count as such) are counted first; when they hold more than
// MaxRecordsPerRequest entries none of them (nor the held ones) is read, and the method refuses
// the call with their number (AcceptsRecordCount), so that a long list costs no records.
template <class TMethod>
struct TCallData {
    explicit TCallData(TWebMethodInputs& In) {
        const std::size_t Sent = Fields.CountedEntries(In);
        // The limit is read from the settings only for a call that sends records.
        const bool Read = Sent == 0 || Sent <= static_cast<std::size_t>(MaxRecordsPerRequest());
        if (!Read)
            UnreadRecords = static_cast<std::int64_t>(Sent);
        Fields.Read(In, Read);
    }

    void Attach(TMethod& Method) {
        Fields.Attach(Method);
        Method.UnreadRecords = UnreadRecords;
    }

    void Write(TWebMethodOutputs& Out) { Fields.Write(Out); }

    std::int64_t UnreadRecords = 0;
    TFieldValues<TMethod> Fields;
};

// A method with a session as served: for administrators exactly when its class says so with
// cForAdministrators.
template <class TMethod>
class TServedMethod final : public TMethod {
public:
    using TMethod::TMethod;
    bool AdministratorsOnly() const override { return TMethod::cForAdministrators; }
};
template <class TMethod>
using TServed = std::conditional_t<std::is_base_of_v<AuthenticatedMethod, TMethod>, TServedMethod<TMethod>, TMethod>;

// Builds the method object over the call's inputs and outputs, runs it and takes its own outputs
// back; the outputs stay the call's.
template <class TMethod>
void Run(TCustomObjectServer& Server, TCallData<TMethod>& Data) {
    TServed<TMethod> Method(Server);
    Data.Attach(Method);
    Method.DoExecute();
    Data.Fields.Collect(Method);
}

} // namespace WebMethodEndpoint

// The SOAP operation of TMethod.
template <class TMethod>
void SoapWebMethod(TUnitStub&, TCustomObjectServer& Server) {
    TSoapWebMethodInputs In(Server);
    WebMethodEndpoint::TCallData<TMethod> Data(In);
    WebMethodEndpoint::Run<TMethod>(Server, Data);
    TSoapWebMethodOutputs Out(Server);
    Data.Write(Out);
}

// The JSON function of TMethod.
template <class TMethod>
std::optional<std::string> JSONWebMethod(TJSONServer& Server) {
    TJSONWebMethodInputs In(Server);
    WebMethodEndpoint::TCallData<TMethod> Data(In);
    WebMethodEndpoint::Run<TMethod>(Server, Data);
    TJSONWebMethodOutputs Out;
    Data.Write(Out);
    return Out.TakeReply();
}

} // namespace ombrel
