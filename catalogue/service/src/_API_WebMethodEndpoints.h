#pragma once
// The two entries of a catalogue web method around one method object: the SOAP operation (a
// TStubMethod) and the JSON function (a TJSONMethod), each one instantiation of a template over
// the method class. An entry reads the inputs the method's bases declare (SessionID,
// APIVersion, Filter, InputCursor, Options, GUIDList, Records), makes and attaches the lists and
// the result, runs the method and writes its outputs: "Records" for a get that has records, then
// "MethodResult". The fields a method declares of its own (WebMethodFields.h) are read after
// Filter, InputCursor and Records and before GUIDList and Options, and written before and after
// "MethodResult" as the table says.
//
// Ownership: the entry owns the records (with their items), the result, the options and the GUID
// list it creates and frees them on every exit, also when reading or the run raises; the method
// object only points at them. The values of the method's own fields are moved into the method
// object for the run and back out of it for the reply. Threads: each call runs on its request
// thread with its own objects.
//
// Inputs are read through WebMethodInputs.h (SessionID and APIVersion from the SOAP header) before
// the method object exists; outputs are written through WebMethodOutputs.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <ombrel/runtime/JSON.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/server/WebMethodInputs.h>
#include <ombrel/server/WebMethodOutputs.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/data/_Config.h>
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>
#include "WebMethodFields.h"

namespace ombrel {

namespace WebMethodEndpoint {

template <class TMethod>
using TRecordListOf = std::remove_pointer_t<decltype(std::declval<TMethod&>().Records)>;
template <class TMethod>
using TResultOf = std::remove_pointer_t<decltype(std::declval<TMethod&>().MethodResult)>;

template <class TMethod>
inline constexpr bool cHasRecords = requires(TMethod& M) {
    M.Records;
};
template <class TMethod>
inline constexpr bool cHasResult = requires(TMethod& M) {
    M.MethodResult;
};
// Only a get answers its records; an add or update answers its edit results alone.
template <class TMethod>
inline constexpr bool cRepliesRecords = cHasRecords<TMethod>&& std::is_base_of_v<AbstractGetMethod, TMethod>;

// Whether the call sends its records in "Records" (an add or an update).
template <class TMethod>
inline constexpr bool cReadsRecords = cHasRecords<TMethod> && !std::is_base_of_v<AbstractGetMethod, TMethod>;

template <class TMethod, bool = cHasRecords<TMethod>>
struct TRecordsSlot {
    void Read(TWebMethodInputs&) {}
    void Attach(TMethod&) {}
};
template <class TMethod>
struct TRecordsSlot<TMethod, true> {
    TOwned<TRecordListOf<TMethod>> Records = NewOwningList<TRecordListOf<TMethod>>();
    void Read(TWebMethodInputs& In) {
        if constexpr (cReadsRecords<TMethod>)
            In.Objects("Records", *Records);
    }
    void Attach(TMethod& Method) { Method.Records = Records.get(); }
};

template <class TMethod, bool = cHasResult<TMethod>>
struct TResultSlot {
    void Attach(TMethod&) {}
    TSerializable* ResultObject() { return nullptr; }
};
template <class TMethod>
struct TResultSlot<TMethod, true> {
    TOwned<TResultOf<TMethod>> Result = New<TResultOf<TMethod>>();
    void Attach(TMethod& Method) { Method.MethodResult = Result.get(); }
    TSerializable* ResultObject() { return Result.get(); }
};

// The inputs and outputs of one call, made and read before the method object exists. The lists
// of records a call sends ("Records" of an add or update, "GUIDList" of a delete, a method's own
// lists of records) are counted first; when they hold more than MaxRecordsPerRequest entries
// none of them (nor the options) is read, and the method refuses the call with their number
// (AcceptsRecordCount), so that a long list costs no records.
template <class TMethod>
struct TCallData : TRecordsSlot<TMethod>, TResultSlot<TMethod> {
    explicit TCallData(TWebMethodInputs& In) {
        if constexpr (std::is_base_of_v<AbstractGetMethod, TMethod>) {
            Filter = In.String("Filter");
            InputCursor = In.String("InputCursor");
        }
        std::size_t Sent = Own.RecordEntries(In);
        if constexpr (cReadsRecords<TMethod>)
            Sent += In.Entries("Records");
        if constexpr (std::is_base_of_v<AbstractDeleteMethod, TMethod>)
            Sent += In.Entries("GUIDList");
        // The limit is read from the settings only for a call that sends records.
        const bool Read = Sent == 0 || Sent <= static_cast<std::size_t>(MaxRecordsPerRequest());
        if (Read)
            TRecordsSlot<TMethod>::Read(In);
        else
            UnreadRecords = static_cast<std::int64_t>(Sent);
        Own.Read(In, Read);
        if constexpr (std::is_base_of_v<AbstractDeleteMethod, TMethod>) {
            GUIDList = New<_StringList>();
            if (Read)
                In.Strings("GUIDList", *GUIDList);
        }
        if constexpr (std::is_base_of_v<MethodWithOptions, TMethod>) {
            Options = New<_StringList>();
            if (Read)
                In.Strings("Options", *Options);
        }
        if constexpr (std::is_base_of_v<AuthenticatedMethod, TMethod>)
            SessionID = In.HeaderString("SessionID");
        APIVersion = In.HeaderString("APIVersion");
    }

    void Attach(TMethod& Method) {
        TRecordsSlot<TMethod>::Attach(Method);
        TResultSlot<TMethod>::Attach(Method);
        Own.Attach(Method);
        Method.UnreadRecords = UnreadRecords;
        Method.APIVersion = APIVersion;
        if constexpr (std::is_base_of_v<AuthenticatedMethod, TMethod>)
            Method.SessionID = SessionID;
        if constexpr (std::is_base_of_v<MethodWithOptions, TMethod>)
            Method.Options = Options.get();
        if constexpr (std::is_base_of_v<AbstractGetMethod, TMethod>) {
            Method.Filter = Filter;
            Method.InputCursor = InputCursor;
        }
        if constexpr (std::is_base_of_v<AbstractDeleteMethod, TMethod>)
            Method.GUIDList = GUIDList.get();
    }

    // The outputs in their order: "Records" of a get, the method's own, "MethodResult", the
    // method's own that follow it.
    void Write(TWebMethodOutputs& Out) {
        if constexpr (cRepliesRecords<TMethod>)
            Out.Objects("Records", this->Records.get());
        Own.Write(Out);
        if constexpr (cHasResult<TMethod>)
            Out.Object("MethodResult", this->ResultObject());
        Own.WriteAfterResult(Out);
    }

    std::string Filter, InputCursor, SessionID, APIVersion;
    std::int64_t UnreadRecords = 0;
    TOwned<_StringList> Options, GUIDList;
    TOwnFields<TMethod> Own;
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
    Data.Own.Collect(Method);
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
