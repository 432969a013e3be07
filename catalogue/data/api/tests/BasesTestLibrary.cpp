// A library of the server core, the data layer, the API layer and the identity client, started
// in the catalogue's module order, that serves one small method per web-method base over SOAP
// (stub "_BasesTest") and JSON, for the end-to-end tests and the benchmark. Its start handler
// takes the identity service's address from LocalOrrin.ini, as the catalogue's does. The
// environment variable OMBREL_BASES_SESSION_CACHE=off turns the sessions cache off.
//
// Every method reads "APIVersion", "SessionID", "Options" (lines), "Filter", "InputCursor",
// "GUIDList" and "Fail" as far as its base has them, and answers its result as "Result".
// "BasesStats" answers how often bodies ran and how many option lines requests imported.
#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <ombrel/datastartup/DataLayer.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/server/XApp.h>
#include <ombrel/api/APILayerStartup.h>
#include <ombrel/data/_Config.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

#include "LibraryModules.h"

namespace {

using namespace ombrel;

std::atomic<int> gBodyRuns{0};
std::atomic<int> gOptionLines{0};

// Fails as the caller asked: "framework" or "std" in the body, "post" in PostProcess.
void FailInBody(const std::string& Fail) {
    if (Fail == "framework")
        RaiseError("framework body cause");
    if (Fail == "std")
        throw std::runtime_error("std body cause");
}
void FailInPostProcess(const std::string& Fail) {
    if (Fail == "post")
        RaiseError("post-process cause");
}

// Counts the option lines the request context holds once the checks passed.
template <class TBase>
class TCountingOptions : public TBase {
public:
    using TBase::TBase;
    bool PreProcess() override {
        if (!TBase::PreProcess())
            return false;
        gOptionLines += this->Request->Options().Options().Count();
        return true;
    }
};

// JRV_Method: no session, no result.
class TPlainProbe : public JRV_Method {
public:
    using JRV_Method::JRV_Method;
    using TResult = void;
    const char* ClassName() const override { return "TPlainProbe"; }
    void DoExecuteWebMethod() override {
        ++gBodyRuns;
        FailInBody(Fail);
    }
    std::string Fail;
};

// AuthenticatedMethod with an empty body and no result (the benchmark's method).
class TEmptyProbe : public AuthenticatedMethod {
public:
    using AuthenticatedMethod::AuthenticatedMethod;
    using TResult = void;
    const char* ClassName() const override { return "TEmptyProbe"; }
};

// AuthenticatedMethod: answers who the session belongs to.
class TSessionProbe : public AuthenticatedMethod {
public:
    using AuthenticatedMethod::AuthenticatedMethod;
    using TResult = JRV_Result;
    const char* ClassName() const override { return "TSessionProbe"; }
    JRV_Result* GetOutputResultField() override { return MethodResult; }
    void DoExecuteWebMethod() override {
        ++gBodyRuns;
        FailInBody(Fail);
        MethodResult->Message = Session->UserID + "|" + Session->Username + "|" + Session->AccountID;
        MethodResult->Success = true;
    }
    void PostProcess() override { FailInPostProcess(Fail); }
    JRV_Result* MethodResult = nullptr;
    std::string Fail;
};

// MethodWithOptions: opens the data connection and answers the option "Lang".
class TOptionsProbe : public TCountingOptions<MethodWithOptions> {
public:
    using TCountingOptions::TCountingOptions;
    using TResult = JRV_Result;
    const char* ClassName() const override { return "TOptionsProbe"; }
    JRV_Result* GetOutputResultField() override { return MethodResult; }
    void DoExecuteWebMethod() override {
        ++gBodyRuns;
        Request->Connection();
        std::string Lang;
        Request->Options().GetOptionValue("Lang", Lang);
        MethodResult->Message = "Lang=" + Lang;
        MethodResult->Success = true;
    }
    JRV_Result* MethodResult = nullptr;
};

// The CRUD bases: each answers what it was given.
class TGetProbe : public TCountingOptions<AbstractGetMethod> {
public:
    using TCountingOptions::TCountingOptions;
    using TResult = JRV_GetResult;
    const char* ClassName() const override { return "TGetProbe"; }
    void DoExecuteWebMethod() override {
        ++gBodyRuns;
        MethodResult->Message = Filter;
        MethodResult->OutputCursor = InputCursor;
        MethodResult->Success = true;
    }
};

class TAddProbe : public TCountingOptions<AbstractAddMethod> {
public:
    using TCountingOptions::TCountingOptions;
    using TResult = JRV_EditResultList;
    const char* ClassName() const override { return "TAddProbe"; }
    void DoExecuteWebMethod() override {
        ++gBodyRuns;
        MethodResult->Message = "added";
        MethodResult->Success = true;
    }
};

class TUpdateProbe : public TCountingOptions<AbstractUpdateMethod> {
public:
    using TCountingOptions::TCountingOptions;
    using TResult = JRV_EditResultList;
    const char* ClassName() const override { return "TUpdateProbe"; }
    void DoExecuteWebMethod() override {
        ++gBodyRuns;
        MethodResult->Message = "updated";
        MethodResult->Success = true;
    }
};

class TDeleteProbe : public TCountingOptions<AbstractDeleteMethod> {
public:
    using TCountingOptions::TCountingOptions;
    using TResult = JRV_EditResultList;
    const char* ClassName() const override { return "TDeleteProbe"; }
    void DoExecuteWebMethod() override {
        ++gBodyRuns;
        for (std::int32_t i = 0; GUIDList && i < GUIDList->Count(); ++i) {
            JRV_EditResult* Item = MethodResult->AddError("deleted", GUIDList->GetItems(i));
            Item->Success = true;
        }
        MethodResult->Success = true;
    }
};

// A list parameter: a JSON array of texts, or a SOAP encoded array.
TOwned<_StringList> ReadLines(TCustomObjectServer& Server, std::string_view Name) {
    TOwned<_StringList> Lines(new _StringList());
    if (auto* JSON = dynamic_cast<TJSONServer*>(&Server)) {
        if (const TJSONValue* Member = JSON->JSONRequest->if_contains(Name); Member && Member->is_array())
            ReadJSONStrings(Member->as_array(), Lines.get());
    } else {
        Server.GetRequestSerializer()->ReadEncodedArray(Name, Lines.get());
    }
    return Lines;
}

// One call of TMethod as an endpoint makes it: the method with its parameters read from the
// request, and the options, GUID list and result the endpoint owns.
template <class TMethod>
struct TCall {
    explicit TCall(TCustomObjectServer& Server) : Method(Server) {
        TSerializer& In = *Server.GetRequestSerializer();
        In.ReadString("APIVersion", Method.APIVersion);
        if constexpr (requires { Method.Fail; })
            In.ReadString("Fail", Method.Fail);
        if constexpr (std::is_base_of_v<AuthenticatedMethod, TMethod>)
            In.ReadString("SessionID", Method.SessionID);
        if constexpr (std::is_base_of_v<MethodWithOptions, TMethod>) {
            Options = ReadLines(Server, "Options");
            Method.Options = Options.get();
        }
        if constexpr (std::is_base_of_v<AbstractGetMethod, TMethod>) {
            In.ReadString("Filter", Method.Filter);
            In.ReadString("InputCursor", Method.InputCursor);
        }
        if constexpr (std::is_base_of_v<AbstractDeleteMethod, TMethod>) {
            GUIDs = ReadLines(Server, "GUIDList");
            Method.GUIDList = GUIDs.get();
        }
        if constexpr (!std::is_void_v<typename TMethod::TResult>) {
            Result = New<typename TMethod::TResult>();
            Method.MethodResult = Result.get();
        }
    }

    TMethod Method;
    TOwned<_StringList> Options, GUIDs;
    TOwned<std::conditional_t<std::is_void_v<typename TMethod::TResult>, JRV_Result, typename TMethod::TResult>> Result;
};

template <class TMethod>
void SoapEndpoint(TUnitStub&, TCustomObjectServer& Server) {
    TCall<TMethod> Call(Server);
    Call.Method.DoExecute();
    if (Call.Result)
        Server.GetResponseSerializer()->WriteObject("Result", Call.Result.get());
}

template <class TMethod>
std::optional<std::string> JSONEndpoint(TJSONServer& Server) {
    TCall<TMethod> Call(Server);
    Call.Method.DoExecute();
    if (!Call.Result)
        return std::nullopt;
    TJSONObject Reply;
    Reply["Result"] = CreateJSONObject(Call.Result.get());
    return JSON::Stringify(Reply);
}

std::optional<std::string> BasesStats(TJSONServer&) {
    TJSONObject Reply;
    Reply["BodyRuns"] = gBodyRuns.load();
    Reply["OptionLines"] = gOptionLines.load();
    return JSON::Stringify(Reply);
}

template <class TMethod>
void Publish(TUnitStub& Stub, std::string_view Name) {
    Stub.Publish(Name, SoapEndpoint<TMethod>);
    JSONMethods().RegisterJSONWebMethod(Name, JSONEndpoint<TMethod>);
}

void StartBasesTestMethods() {
    auto Stub = std::make_unique<TUnitStub>("_BasesTest");
    Publish<TPlainProbe>(*Stub, "BasesPlain");
    Publish<TEmptyProbe>(*Stub, "BasesEmpty");
    Publish<TSessionProbe>(*Stub, "BasesSession");
    Publish<TOptionsProbe>(*Stub, "BasesOptions");
    Publish<TGetProbe>(*Stub, "BasesGet");
    Publish<TAddProbe>(*Stub, "BasesAdd");
    Publish<TUpdateProbe>(*Stub, "BasesUpdate");
    Publish<TDeleteProbe>(*Stub, "BasesDelete");
    StubManager().RegisterUnitStub(std::move(Stub));
    JSONMethods().RegisterJSONWebMethod("BasesStats", BasesStats);
    if (const char* Cache = std::getenv("OMBREL_BASES_SESSION_CACHE"); Cache && std::string_view(Cache) == "off")
        cSessionCacheEnabled = false;
    XApp().OnStart = [](TXApp&) { SetIdentityServiceURL(IdentityServiceURL()); };
}

constexpr TLibraryModule cModules[] = {{"data layer", InitializeDataLayer, FinalizeDataLayer},
                                       {"API layer", InitializeAPILayer, FinalizeAPILayer},
                                       {"identity", InitializeIdentityModule, FinalizeIdentityModule},
                                       {"test methods", StartBasesTestMethods, nullptr}};

} // namespace

std::span<const TLibraryModule> LibraryModules() { return cModules; }
void LibraryMainBlock() { RunXApp(); }
