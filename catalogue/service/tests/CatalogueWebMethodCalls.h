#pragma once
// Calls of catalogue web methods through the JSON and SOAP handlers in process, for tests: an
// embedded Firebird catalogue made by the schema scripts, every adapter and request handler
// registered, and an identity client double that knows the administrator's session cSession and
// two others: a plain user's of the same organisation and another organisation's primary
// administrator's. SQLite database files may lie in the test's private folder. A fixture
// registers the web methods it calls in its own SetUp after this one's.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/server/SoapServer.h>
#include "_UpdateThread.h"
#include "_UtilsCore.h"
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include "FakeEcb.h"
#include "FirebirdCatalogue.h"

namespace ombrel::test {

inline constexpr const char* cSession = "S-VALID";
inline constexpr const char* cPlainSession = "S-PLAIN";
inline constexpr const char* cOtherOrganisationSession = "S-FOREIGN";
inline constexpr const char* cAdministratorsAccount = "A-ADMIN";
inline const std::string cBlankSession = "Access denied! Session ID cannot be blank.";
inline const std::string cUnknownSession = "Failed to get session: unknown session";

// Knows the three sessions.
class TOneSession : public TISUserSessionsClient {
public:
    using TISUserSessionsClient::TISUserSessionsClient;
    void DoGetSessionInfo(TISUserAccount& aUserAccount, bool) override {
        if (SessionId() == cSession)
            Fill(aUserAccount, "U-1", cAdministratorsAccount, true);
        else if (SessionId() == cPlainSession)
            Fill(aUserAccount, "U-2", cAdministratorsAccount, false);
        else if (SessionId() == cOtherOrganisationSession)
            Fill(aUserAccount, "U-3", "A-OTHER", true);
        else
            RaiseClientError(cUnknownSession, -1, llDebug);
    }

private:
    void Fill(TISUserAccount& aUserAccount, const char* UserID, const char* AccountID, bool Administrator) {
        aUserAccount.SessionID = SessionId();
        aUserAccount.UserID = UserID;
        aUserAccount.Username = "tester";
        aUserAccount.AccountID = AccountID;
        aUserAccount.PrimaryAdministrator = Administrator ? 1 : 0;
    }
};

class TOneSessionClient : public TISClient {
public:
    TISUserSessionsClientClass UserSessionsClass() const override {
        return MakeSubClient<TISUserSessionsClient, TOneSession>;
    }
};

inline std::unique_ptr<TISClient> MakeOneSessionClient() { return std::make_unique<TOneSessionClient>(); }

inline std::string Escape(const std::string& S) {
    std::string R;
    for (char C : S) {
        if (C == '&')
            R += "&amp;";
        else if (C == '<')
            R += "&lt;";
        else if (C == '>')
            R += "&gt;";
        else
            R += C;
    }
    return R;
}

class TWebMethodCalls : public ::testing::Test {
protected:
    void SetUp() override {
        DataSource = InstallFirebirdCatalogue(Root, FB_TEMPLATE);
        ASSERT_TRUE(DataSource);
        FOldClass = ISClientClass;
        ISClientClass = MakeOneSessionClient;
        FOldCache = cSessionCacheEnabled;
        cSessionCacheEnabled = false;
        cAdministratorAccountID = cAdministratorsAccount;
        SetODBCFileFolders({Root.PrivateFolder().string()});
    }
    void TearDown() override {
        SetUpdateManager(nullptr);
        SetODBCFileFolders({});
        cAdministratorAccountID.clear();
        cSessionCacheEnabled = FOldCache;
        ISClientClass = FOldClass;
        FreeGlobalConfig();
        ReleaseFirebirdAttachments();
    }

    // The reply text of a handler of that kind over a posted body.
    template <class TServer>
    static std::string Post(const std::string& Query, const std::string& Body) {
        testing::TFakeEcb Ecb;
        Ecb.Method = "POST";
        Ecb.Path = "/svc";
        Ecb.Query = Query;
        Ecb.Body = Body;
        Ecb.Preload = Body.size();
        Ecb.Variables["CONTENT_LENGTH"] = std::to_string(Body.size());
        TISAPIServerImplementation Implementation(Ecb.Refresh());
        THttpRequest Request(Implementation);
        THttpResponse Response(Implementation);
        TServer Server(Request, Response);
        Server.ProcessRequest();
        return Response.Content;
    }

    // The reply object of a JSON call; fails the test when the reply is not one.
    static TJSONObject CallJSON(const std::string& Method, const TJSONObject& Body) {
        const std::string Text = Post<TJSONServer>("cls=json&jsonmethod=" + Method, JSON::Stringify(Body));
        std::optional<TJSONObject> Reply = JSON::Parse(Text);
        EXPECT_TRUE(Reply) << Text;
        return Reply ? *Reply : TJSONObject();
    }
    static TJSONObject Signed(TJSONObject Body) {
        Body["SessionID"] = cSession;
        return Body;
    }

    // The reply envelope of a SOAP call with the session in the header and Inner in the operation.
    static std::string CallSoap(const std::string& Method, const std::string& Inner,
                                const std::string& SessionID = cSession) {
        return Post<TSoapServer>(
            "cls=soap", "<?xml version=\"1.0\"?><soap:Envelope "
                        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header><SessionID>" +
                            Escape(SessionID) + "</SessionID></soap:Header><soap:Body><m:" + Method +
                            " xmlns:m=\"urn:catalogue\">" + Inner + "</m:" + Method + "></soap:Body></soap:Envelope>");
    }

    int Rows(const std::string& Table) { return CountOf(*DataSource, "select count(*) from " + Table); }

    static const TJSONObject& Result(const TJSONObject& Reply) { return Reply.at("MethodResult").as_object(); }
    static bool Succeeded(const TJSONObject& Reply) { return JSONValueToBoolean(Result(Reply).at("Success")) != 0; }
    static std::string Message(const TJSONObject& Reply) { return JSONValueToString(Result(Reply).at("Message")); }

    TTestRoot Root;
    TDataSource_Firebird* DataSource = nullptr;

private:
    TISClientClass FOldClass = nullptr;
    bool FOldCache = true;
};

} // namespace ombrel::test
