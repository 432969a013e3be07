// The web-method bases over an identity client double and the in-memory data source: the run of
// a call (connection check, session check, option import, body), the failure table, "Server
// error." with its one log entry, and a request context replaced by a second PreProcess.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/server/XApp.h>
#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include "FakeEcb.h"
#include "MemoryDataSource.h"

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// The identity service as the double knows it: sessions by identifier, and the calls it got.
struct TIdentityScript {
    // Maps a session identifier to the user ID it stands for. An identifier with no entry makes
    // the double raise instead of answering, so SetUp's single entry for S-VALID means that other
    // identifiers fail the look-up.
    std::map<std::string, std::string> UserBySession;
    // Answers every session for this identifier instead, when set.
    std::string AnswerFor;
    // Counts look-ups that fail as well as those that succeed, because the double increments it
    // before it searches the map. A count of 0 therefore shows that the session check did not get
    // as far as the service.
    int SessionCalls = 0;
};
// The client factory takes no arguments, so the doubles reach the script of the running test
// through this pointer. It refers to a fixture member: SetUp points it there and TearDown clears
// it.
TIdentityScript* gIdentity = nullptr;

class TScriptedSessions : public TISUserSessionsClient {
public:
    using TISUserSessionsClient::TISUserSessionsClient;
    // Raises for an unknown session, otherwise fills the account from the script. With the entry
    // S-VALID to U-1 it answers UserID U-1 and Username "user of U-1".
    void DoGetSessionInfo(TISUserAccount& aUserAccount, bool) override {
        ++gIdentity->SessionCalls;
        auto Found = gIdentity->UserBySession.find(SessionId());
        if (Found == gIdentity->UserBySession.end())
            RaiseClientError("Failed to get session: unknown session", -1, llDebug);
        // Echoing the identifier that was asked for is the normal answer. A non-empty AnswerFor
        // makes a successful look-up come back for a different session, which the caller is
        // expected to notice and refuse.
        aUserAccount.SessionID = gIdentity->AnswerFor.empty() ? SessionId() : gIdentity->AnswerFor;
        aUserAccount.UserID = Found->second;
        aUserAccount.Username = "user of " + Found->second;
    }
};

class TScriptedClient : public TISClient {
public:
    // Hands out a factory function rather than an object, so the base client creates its session
    // sub-client as the scripted class and does not need to know that class.
    TISUserSessionsClientClass UserSessionsClass() const override {
        return MakeSubClient<TISUserSessionsClient, TScriptedSessions>;
    }
};

std::unique_ptr<TISClient> MakeScriptedClient() { return std::make_unique<TScriptedClient>(); }

// One log event as the appender saw it.
struct TLogged {
    TLogLevel Level;
    std::string Message, ExceptionClass, ExceptionMessage;
};

class TEventCapture : public TLogAppender {
public:
    // Registered at llAll so that the appender takes events of every level; the choice of what
    // counts as an error is made later, in Errors().
    TEventCapture() : TLogAppender("BasesCapture", llAll) {}
    void AppendEvent(const TLogEvent& Event) override {
        std::lock_guard Lock(FLock);
        FEvents.push_back(
            {Event.Level, Event.Message, Event.Exception.ExceptionClass, Event.Exception.ExceptionMessage});
    }
    // Returns copies made under the lock, so a test can examine the result while further events
    // are still being appended. Anything from llError upwards counts.
    std::vector<TLogged> Errors() const {
        std::lock_guard Lock(FLock);
        std::vector<TLogged> Result;
        for (const TLogged& E : FEvents)
            if (E.Level >= llError)
                Result.push_back(E);
        return Result;
    }

private:
    // Mutable because the const Errors() has to lock it too.
    mutable std::mutex FLock;
    std::vector<TLogged> FEvents;
};

// How a probe's body, PostProcess or PreProcess fails.
enum class TFailure { None, FrameworkInBody, StdInBody, InPostProcess, InPreProcess, ForeignInBody, RefusalInBody };

// A method with options and a plain result that records what its body saw.
class TProbeMethod : public MethodWithOptions {
public:
    using MethodWithOptions::MethodWithOptions;
    const char* ClassName() const override { return "TProbeMethod"; }
    JRV_Result* GetOutputResultField() override { return &Result; }

    // The base runs first, so the injected failure arises after the connection and session checks
    // have already passed. That separates it from a refusal, where the base returns false and
    // nothing is thrown.
    bool PreProcess() override {
        bool Passed = MethodWithOptions::PreProcess();
        if (Failure == TFailure::InPreProcess)
            throw std::runtime_error("pre-process cause");
        return Passed;
    }
    void DoExecuteWebMethod() override {
        ++BodyRuns;
        // Session is dereferenced without a check. That holds because the body is reached only
        // after the session check has filled it in.
        BodyUserID = Session->UserID;
        Request->Options().GetOptionValue("Lang", BodyLang);
        switch (Failure) {
        case TFailure::FrameworkInBody:
            RaiseError("framework cause");
            break;
        case TFailure::StdInBody:
            throw std::out_of_range("std cause");
        case TFailure::ForeignInBody:
            // An int derives neither from std::exception nor from the framework's exceptions, so
            // handlers written for those types do not match it.
            throw 42;
        case TFailure::RefusalInBody:
            throw EActionFailed("Invalid Part GUID.");
        default:
            break;
        }
        // Also reached for InPostProcess, which means the result already says success and "done"
        // when PostProcess throws. The failure handling has to overwrite both.
        Result.Success = true;
        Result.Message = "done";
    }
    void PostProcess() override {
        ++PostRuns;
        if (Failure == TFailure::InPostProcess)
            RaiseError("post-process cause");
    }

    JRV_Result Result;
    TFailure Failure = TFailure::None;
    int BodyRuns = 0, PostRuns = 0;
    std::string BodyUserID, BodyLang;
};

// An access control that tells when it is freed.
class TWatchedAccessControl : public TAccessControl_None {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the access control. Tests
    // declare it before the method whose request will own this object.
    explicit TWatchedAccessControl(bool& Freed) : FFreed(Freed) {}
    ~TWatchedAccessControl() override { FFreed = true; }

private:
    bool& FFreed;
};

// The caller owns the list. Methods are given the bare pointer from get(), so the list has to stay
// alive until DoExecute has returned.
TOwned<_StringList> Lines(std::initializer_list<const char*> Texts) {
    TOwned<_StringList> List(new _StringList());
    for (const char* T : Texts)
        List->Add(T);
    return List;
}

// A catalogue root below a fresh folder (LocalOrrin.ini goes beside it), the in-memory data
// source installed, the identity double registered with the sessions cache off, a log capture
// and a JSON handler over a fake request for the methods to run in.
class WebMethodBases : public ::testing::Test {
protected:
    // The order matters. The root variable is set before the global objects are dropped, so
    // whatever is built afterwards sees the fresh folder. The data source is installed after
    // FreeGlobalConfig, because that call also discards an installed one. The identity factory and
    // the cache switch are saved before they are replaced, so that TearDown can put them back.
    void SetUp() override {
        // The process ID keeps test processes that run at the same time out of each other's
        // folders. Removing the folder first clears what an earlier process with the same ID may
        // have left.
        Dir = fs::temp_directory_path() / ("ombrel-bases-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir / "root");
        setenv("OMBREL_ROOT_DIRECTORY", (Dir / "root").c_str(), 1);
        FreeXApp();
        FreeCatalog();
        FreeGlobalConfig();
        Store = std::make_shared<test::TMemoryStore>();
        GetConnectionManager().SetDataSource(std::make_unique<test::TMemoryDataSource>(Store));
        gIdentity = &Identity;
        Identity.UserBySession = {{"S-VALID", "U-1"}};
        FOldClass = ISClientClass;
        ISClientClass = MakeScriptedClient;
        FOldCache = cSessionCacheEnabled;
        // With the cache on, a repeated check of the same session could be answered without the
        // double, and the SessionCalls counts in the tests would no longer be exact.
        cSessionCacheEnabled = false;
        Logger().Appenders().RegisterAppender(Capture);
        Ecb.Method = "POST";
        Ecb.Query = "cls=json&jsonmethod=Probe";
        // From here each object is built on the ones before it: the request and response take the
        // implementation, and the server takes both of them. TearDown resets them in the opposite
        // order.
        Implementation = std::make_unique<TISAPIServerImplementation>(Ecb.Refresh());
        HttpRequest = std::make_unique<THttpRequest>(*Implementation);
        HttpResponse = std::make_unique<THttpResponse>(*Implementation);
        Server = std::make_unique<TJSONServer>(*HttpRequest, *HttpResponse);
    }
    void TearDown() override {
        // Released from the outside in, since the server was built on the request and response,
        // and those on the implementation. The globals are restored after that, once no handler is
        // left that could use them.
        Server.reset();
        HttpResponse.reset();
        HttpRequest.reset();
        Implementation.reset();
        Logger().Appenders().UnRegisterAppender(Capture->Name());
        cSessionCacheEnabled = FOldCache;
        ISClientClass = FOldClass;
        gIdentity = nullptr;
        FreeGlobalConfig();
        FreeCatalog();
        FreeXApp();
        fs::remove_all(Dir);
    }

    // Nothing installed: the data source comes from LocalOrrin.ini (absent unless written).
    void RemoveDataSource() { FreeGlobalConfig(); }

    // Asserts the probe was refused with that message before its body, its options untouched and
    // no statement sent; errors are logged only when they begin with LoggedCause.
    void ExpectRefused(TProbeMethod& M, const std::string& Message, const std::string& LoggedCause = {}) {
        EXPECT_FALSE(M.Result.Success);
        EXPECT_EQ(M.Result.Message, Message);
        EXPECT_EQ(M.BodyRuns, 0);
        EXPECT_EQ(M.PostRuns, 0);
        // A call refused early may have no request context yet. If there is one, its option list
        // must still be empty, which shows that the import comes after the checks.
        if (M.Request) {
            EXPECT_EQ(M.Request->Options().Options().Count(), 0);
        }
        EXPECT_TRUE(Store->Filters.empty());
        EXPECT_TRUE(Store->Writes.empty());
        // rfind with position 0 is a prefix test. With the default empty LoggedCause the condition
        // is false for any error, so a single logged error fails the test.
        for (const TLogged& Error : Capture->Errors())
            EXPECT_TRUE(!LoggedCause.empty() && Error.Message.rfind(LoggedCause, 0) == 0) << Error.Message;
    }

    fs::path Dir;
    std::shared_ptr<test::TMemoryStore> Store;
    TIdentityScript Identity;
    std::shared_ptr<TEventCapture> Capture = std::make_shared<TEventCapture>();
    testing::TFakeEcb Ecb;
    std::unique_ptr<TISAPIServerImplementation> Implementation;
    std::unique_ptr<THttpRequest> HttpRequest;
    std::unique_ptr<THttpResponse> HttpResponse;
    std::unique_ptr<TJSONServer> Server;

private:
    TISClientClass FOldClass = nullptr;
    bool FOldCache = true;
};

TEST_F(WebMethodBases, AValidSessionRunsTheBodyOnceWithItsUserAndOptions) {
    // Two options with different readers: Lang is read by the body itself, while ExcludeUsers=T is
    // interpreted by the request options and turns ShouldIncludeUserNames off.
    TOwned<_StringList> Options = Lines({"Lang=de", "ExcludeUsers=T"});
    TProbeMethod M(*Server);
    M.SessionID = "S-VALID";
    M.Options = Options.get();
    M.DoExecute();
    EXPECT_EQ(M.BodyRuns, 1);
    EXPECT_EQ(M.PostRuns, 1);
    EXPECT_EQ(M.BodyUserID, "U-1");
    EXPECT_EQ(M.Session->Username, "user of U-1");
    EXPECT_EQ(M.BodyLang, "de");
    EXPECT_FALSE(M.Request->Options().ShouldIncludeUserNames());
    EXPECT_EQ(M.Request->HttpRequest(), HttpRequest.get());
    EXPECT_TRUE(M.Result.Success);
    EXPECT_EQ(M.Result.Message, "done");
    EXPECT_EQ(Identity.SessionCalls, 1);
    EXPECT_TRUE(Capture->Errors().empty());
}

TEST_F(WebMethodBases, RefusedSessionsAnswerTheClientsMessageAndNeverRunTheBody) {
    const std::string Blank = "Access denied! Session ID cannot be blank.";
    const std::string Unknown = "Failed to get session: unknown session";
    struct Case {
        std::string Name, SessionID, Message;
    };
    // 64 * 1024 gives an identifier of 65,536 characters. It must be refused with the same short
    // message as any unknown session, without the identifier appearing in the answer.
    const std::string Long(64 * 1024, 'A');
    const std::string Markup = "<S&\"'>";
    const Case Cases[] = {
        {"empty", "", Blank},
        {"unknown", "S-UNKNOWN", Unknown},
        {"64 KiB", Long, Unknown},
        {"markup and quotes", Markup, Unknown},
    };
    // Options are supplied on purpose. ExpectRefused looks for an option count of 0, which would
    // prove nothing if there had been none to import.
    TOwned<_StringList> Options = Lines({"Lang=de"});
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TProbeMethod M(*Server);
        M.SessionID = C.SessionID;
        M.Options = Options.get();
        M.DoExecute();
        ExpectRefused(M, C.Message);
    }
}

TEST_F(WebMethodBases, ASessionAnsweredForAnotherIdentifierIsRefused) {
    // S-VALID is in the map, so the look-up itself succeeds. The refusal comes from comparing the
    // identifier in the answer, S-OTHER, with the one that was asked for.
    Identity.AnswerFor = "S-OTHER";
    TProbeMethod M(*Server);
    M.SessionID = "S-VALID";
    M.DoExecute();
    // The client's own text (it keeps session identifiers out of messages).
    ExpectRefused(M, "Bad Session ID!");
}

TEST_F(WebMethodBases, WithoutAnIdentityClientTheSessionCheckFails) {
    // Cleared before the method is constructed, because the method already holds its client, or
    // null, straight after construction. TearDown restores the saved factory.
    ISClientClass = nullptr;
    TOwned<_StringList> Options = Lines({"Lang=de"});
    TProbeMethod M(*Server);
    EXPECT_EQ(M.ISClient, nullptr);
    M.SessionID = "S-VALID";
    M.Options = Options.get();
    M.DoExecute();
    ExpectRefused(M, "Identity client not available.");
    EXPECT_EQ(Identity.SessionCalls, 0);
}

TEST_F(WebMethodBases, ADataSourceThatCannotBeHadIsReportedBeforeTheSession) {
    RemoveDataSource();
    struct Case {
        const char* Name;
        const char* Config; // null: no LocalOrrin.ini
    };
    for (const Case& C : {Case{"no configuration", nullptr}, Case{"no kind", "[DataSource]\n"},
                          Case{"unknown kind", "[DataSource]\nDataSourceType=Paper\n"}}) {
        SCOPED_TRACE(C.Name);
        // Deletes the file written by the previous case, so that each case starts from no
        // configuration.
        fs::remove(Dir / "LocalOrrin.ini");
        if (C.Config)
            std::ofstream(Dir / "LocalOrrin.ini") << C.Config;
        TProbeMethod M(*Server);
        M.SessionID = "S-VALID";
        M.DoExecute();
        // The cause is logged as an error: an operator must see why no call is served.
        ExpectRefused(M, "Invalid connection to data source.", "Data source connection failed: ");
        // No session look-up took place, although S-VALID would have passed. This fixes the order
        // of the checks: connection first, session second.
        EXPECT_EQ(Identity.SessionCalls, 0);
    }
}

TEST_F(WebMethodBases, UnexpectedFailuresAnswerServerErrorAndLogTheCauseOnce) {
    struct Case {
        const char* Name;
        TFailure Failure;
        const char* Cause;
        int BodyRuns;
    };
    for (const Case& C : {Case{"framework exception in the body", TFailure::FrameworkInBody, "framework cause", 1},
                          Case{"std::exception in the body", TFailure::StdInBody, "std cause", 1},
                          Case{"exception in PostProcess", TFailure::InPostProcess, "post-process cause", 1},
                          Case{"exception in PreProcess", TFailure::InPreProcess, "pre-process cause", 0}}) {
        SCOPED_TRACE(C.Name);
        // A fresh capture for each case, so that exactly one error means one error from this case
        // and not a total over the loop.
        auto Local = std::make_shared<TEventCapture>();
        // Both captures carry the name BasesCapture and appenders are unregistered by name. The
        // shared one is therefore taken out before the local one goes in, and put back at the end
        // of the case, where TearDown expects it.
        Logger().Appenders().UnRegisterAppender(Capture->Name());
        Logger().Appenders().RegisterAppender(Local);
        TProbeMethod M(*Server);
        M.SessionID = "S-VALID";
        M.Failure = C.Failure;
        M.DoExecute();
        EXPECT_EQ(M.BodyRuns, C.BodyRuns);
        EXPECT_FALSE(M.Result.Success);
        // The client gets the fixed text and not the cause. In the PostProcess case this also
        // shows that the body's "done" and its success flag were replaced.
        EXPECT_EQ(M.Result.Message, "Server error.");
        std::vector<TLogged> Errors = Local->Errors();
        ASSERT_EQ(Errors.size(), 1u);
        // The log entry's own message is what ClassName() returns; the cause travels in the
        // exception fields. Its text is compared as a prefix, so anything appended after the cause
        // does not matter.
        EXPECT_EQ(Errors[0].Message, "TProbeMethod");
        EXPECT_EQ(Errors[0].ExceptionMessage.rfind(C.Cause, 0), 0u) << Errors[0].ExceptionMessage;
        Logger().Appenders().UnRegisterAppender(Local->Name());
        Logger().Appenders().RegisterAppender(Capture);
    }
}

// EActionFailed is the exception for an answer meant for the client. Its text goes into the result
// unchanged, PostProcess is skipped, and no error is logged, unlike the failures that become
// "Server error."
TEST_F(WebMethodBases, ARefusalAnswersItsOwnTextAndLogsNothing) {
    TProbeMethod M(*Server);
    M.SessionID = "S-VALID";
    M.Failure = TFailure::RefusalInBody;
    M.DoExecute();
    EXPECT_EQ(M.BodyRuns, 1);
    EXPECT_EQ(M.PostRuns, 0);
    EXPECT_FALSE(M.Result.Success);
    EXPECT_EQ(M.Result.Message, "Invalid Part GUID.");
    EXPECT_TRUE(Capture->Errors().empty());
}

TEST_F(WebMethodBases, OtherRaisedObjectsPassOnToTheCaller) {
    TProbeMethod M(*Server);
    M.SessionID = "S-VALID";
    M.Failure = TFailure::ForeignInBody;
    // DoExecute neither swallows nor logs an object of a foreign type, so whoever calls it has to
    // be ready for one.
    EXPECT_THROW(M.DoExecute(), int);
    EXPECT_TRUE(Capture->Errors().empty());
}

// A plain JRV_Method: no session check, and no result to report into.
class TPlainMethod : public JRV_Method {
public:
    using JRV_Method::JRV_Method;
    const char* ClassName() const override { return "TPlainMethod"; }
    void DoExecuteWebMethod() override {
        ++BodyRuns;
        if (Fail)
            throw std::runtime_error("plain cause");
    }
    bool Fail = false;
    int BodyRuns = 0;
};

TEST_F(WebMethodBases, APlainMethodRunsWithoutSessionAndReportsNothing) {
    TPlainMethod Passing(*Server);
    Passing.DoExecute();
    EXPECT_EQ(Passing.BodyRuns, 1);
    EXPECT_EQ(Identity.SessionCalls, 0);
    // With no result field there is nowhere to put a message. The failing call below still returns
    // normally, and the log entry is its only trace.
    EXPECT_EQ(Passing.GetOutputResultField(), nullptr);

    TPlainMethod Failing(*Server);
    Failing.Fail = true;
    Failing.DoExecute();
    std::vector<TLogged> Errors = Capture->Errors();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Message, "TPlainMethod");
}

TEST_F(WebMethodBases, OptionLinesReachTheRequestAsTheyAre) {
    // Four awkward lines: one without an equals sign, two that differ only in the case of the
    // name, and one without a name. Looking up "Lang" ignores case and takes the first match, so
    // "de" wins over "fr".
    TOwned<_StringList> Options = Lines({"NoEquals", "lang=de", "LANG=fr", "=nameless"});
    TProbeMethod M(*Server);
    M.SessionID = "S-VALID";
    M.Options = Options.get();
    M.DoExecute();
    EXPECT_EQ(M.BodyLang, "de");
    std::string Value;
    EXPECT_FALSE(M.Request->Options().GetOptionValue("NoEquals", Value));
    // Lines that yield no value are still kept: NoEquals cannot be read as an option, yet all four
    // lines are counted.
    EXPECT_EQ(M.Request->Options().Options().Count(), 4);
}

TEST_F(WebMethodBases, ASecondPreProcessFreesTheEarlierRequestContext) {
    // Declared before the method, because the watched access control writes to it when the
    // method's request is freed.
    bool FirstFreed = false;
    TProbeMethod M(*Server);
    M.SessionID = "S-VALID";
    ASSERT_TRUE(M.PreProcess());
    M.Request->SetAccessControl(std::make_unique<TWatchedAccessControl>(FirstFreed));
    // Makes the connection now, so the context about to be replaced holds a live connection as
    // well as an access control.
    M.Request->Connection();
    ASSERT_TRUE(M.PreProcess());
    EXPECT_TRUE(FirstFreed);
    // Each PreProcess checks the session again; the first success is not carried over to the
    // second run.
    EXPECT_EQ(Identity.SessionCalls, 2);
    EXPECT_EQ(M.Request->Options().Options().Count(), 0);
}

TEST_F(WebMethodBases, TheCrudBasesAnswerTheirResults) {
    JRV_GetResult GetResult;
    JRV_EditResultList AddResult, UpdateResult, DeleteResult;
    AbstractGetMethod Get(*Server);
    AbstractAddMethod Add(*Server);
    AbstractUpdateMethod Update(*Server);
    AbstractDeleteMethod Delete(*Server);
    Get.MethodResult = &GetResult;
    Add.MethodResult = &AddResult;
    Update.MethodResult = &UpdateResult;
    Delete.MethodResult = &DeleteResult;
    struct Case {
        JRV_Method* Method;
        JRV_Result* Result;
    };
    for (const Case& C :
         {Case{&Get, &GetResult}, Case{&Add, &AddResult}, Case{&Update, &UpdateResult}, Case{&Delete, &DeleteResult}}) {
        SCOPED_TRACE(C.Method->ClassName());
        EXPECT_EQ(C.Method->GetOutputResultField(), C.Result);
        // Set to true beforehand so that the false expected below must have been written by the
        // refused call and is not just a default.
        C.Result->Success = true;
        C.Method->DoExecute();
        EXPECT_FALSE(C.Result->Success);
        EXPECT_EQ(C.Result->Message, "Access denied! Session ID cannot be blank.");
    }
    // Without a MethodResult the refusal for the blank session has no object to go to. The call is
    // made only to show that it copes with the null field and returns.
    AbstractGetMethod Unattached(*Server);
    EXPECT_EQ(Unattached.GetOutputResultField(), nullptr);
    Unattached.DoExecute();
}

} // namespace
} // namespace ombrel
