// ISGetSessionInfo over JSON in process, with the session in the cache: the reply is the
// account's TISUserAccount fields, whatever the class of the cached account (a derived class's
// own fields are left out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ombrel/server/HttpServer.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/server/WebMethodOutputs.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include "FakeEcb.h"
#include "ServerTestSupport.h"

namespace ombrel {

class TBadgedUserAccount : public TISUserAccount {
    OMBREL_DECLARE_CLASS(TBadgedUserAccount, TISUserAccount)
public:
    std::string Badge = "B-7";
};
OMBREL_DEFINE_CLASS(TBadgedUserAccount, Field<&TBadgedUserAccount::Badge>("Badge"))

namespace {

using testing::TFakeEcb;
using testing::TTestRoot;

struct ISGetSessionInfoJSON : ::testing::Test {
    TTestRoot Root;
    void SetUp() override {
        Root.StartApplication({});
        RegisterServerCore();
        InitializeIdentityModule();
        cMaxSessionTime = 3600000;
    }
    void TearDown() override { FinalizeIdentityModule(); }

    static TFakeEcb Call(const std::string& Body) {
        TFakeEcb f;
        TISAPIServerImplementation b(f.Post("/", "cls=json&jsonmethod=ISGetSessionInfo", Body));
        XApp().ProcessHttpRequest(b);
        return f;
    }
};

TEST_F(ISGetSessionInfoJSON, AnswersTheCachedAccountsBaseFields) {
    struct TCase {
        const char* Session;
        TOwned<TISUserAccount> Account;
    };
    TCase Cases[] = {{"s-plain-account", New<TISUserAccount>()}, {"s-badged-account", New<TBadgedUserAccount>()}};
    for (TCase& C : Cases) {
        C.Account->SessionID = C.Session;
        C.Account->UserID = std::string("u-") + C.Session;
        C.Account->Username = "ann.lee";
        C.Account->FullName = "Ann \"Lee\" <x>";
        C.Account->Email = "ann.lee@demo.example";
        TOwned<TISParameter> Theme = New<TISParameter>();
        Theme->Name = "Theme";
        Theme->Value = "dark";
        C.Account->Parameters->Add(std::move(Theme));
        TOwned<TISUserAccount> Base = New<TISUserAccount>();
        C.Account->CopyTo(*Base);
        TJSONWebMethodOutputs Expected;
        Expected.Object("UserAccount", Base.get());
        const std::string UserID = C.Account->UserID;
        SessionsCache().AddObject(C.Session, UserID, std::move(C.Account));

        TFakeEcb f = Call(std::string("{\"SessionID\":\"") + C.Session + "\",\"DontUseCache\":0}");
        EXPECT_EQ(f.Status, "200 OK") << C.Session;
        EXPECT_EQ(f.Output, Expected.TakeReply()) << C.Session;
        EXPECT_EQ(f.Output.find("Badge"), std::string::npos) << C.Session;
    }
}

// The reply of a call equals the writer's text of the account the cache holds at that moment:
// for many sessions asked in turn (more than a thread remembers texts of), and after a session's
// account is replaced by a changed one (which may take the freed one's address).
TEST_F(ISGetSessionInfoJSON, AnswersTheAccountCachedAtTheTimeOfEveryCall) {
    auto Cache = [](const std::string& Session, const std::string& Name) {
        TOwned<TISUserAccount> Account = New<TISUserAccount>();
        Account->SessionID = Session;
        const std::string UserID = "u-" + Session;
        Account->UserID = UserID;
        Account->FullName = Name;
        TJSONWebMethodOutputs Expected;
        Expected.Object("UserAccount", Account.get());
        SessionsCache().AddObject(Session, UserID, std::move(Account));
        return Expected.TakeReply();
    };
    auto Answer = [](const std::string& Session) {
        TFakeEcb f = Call("{\"SessionID\":\"" + Session + "\",\"DontUseCache\":0}");
        EXPECT_EQ(f.Status, "200 OK") << Session;
        return f.Output;
    };
    std::vector<std::string> Sessions, Expected;
    for (int i = 0; i < 40; ++i) {
        Sessions.push_back("s-turn-" + std::to_string(i));
        Expected.push_back(Cache(Sessions.back(), "Name " + std::to_string(i)));
    }
    for (int Round = 0; Round < 3; ++Round)
        for (std::size_t i = 0; i < Sessions.size(); ++i)
            EXPECT_EQ(Answer(Sessions[i]), Expected[i]) << Sessions[i] << " round " << Round;
    for (const char* Name : {"Renamed once", "Renamed twice", "Renamed twice"}) {
        const std::string Now = Cache(Sessions[0], Name);
        EXPECT_EQ(Answer(Sessions[0]), Now) << Name;
        EXPECT_EQ(Answer(Sessions[0]), Now) << Name;
    }
}

} // namespace
} // namespace ombrel
