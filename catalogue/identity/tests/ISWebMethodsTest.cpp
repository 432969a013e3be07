// In process: the ACL records and clients, the result records' JSON, the sign-in cookie reads
// (raw header split, values, the auto-login pre-check), the cookie domain of hostile and
// ordinary Host headers, and the masking of account writes in the monitors.
#include <gtest/gtest.h>

#include <malloc.h>

#include <ombrel/server/HttpMonitor.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/identity/ISLoginCookies.h>
#include <ombrel/identity/ISLoginThrottle.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/identity/_jrv_ACL.h>
#include "FakeEcb.h"
#include "LogCapture.h"
#include "RecordXML.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator's count (its header does not come with g++).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ombrel {
namespace {

using idtest::ReadRecordXML;
using idtest::RecordXML;

// Sets the fields away from the values a new entry starts with (Allowed 0 where a new one has 1,
// AllowPermissions 6 where it has 0), so a field lost in a copy or a round trip shows up. The
// markup characters in Message make the XML tests depend on escaping.
TOwned<TACLEntry> Entry(const char* ObjectID, TACLUserScopeMode Mode, const char* Display) {
    TOwned<TACLEntry> E = New<TACLEntry>();
    E->ObjectID = ObjectID;
    E->UserScopeMode = Mode;
    E->UserScope = "U-1";
    E->DisplayName = Display;
    E->AllowPermissions = 6;
    E->Allowed = 0;
    E->Message = "m<&>";
    return E;
}

// These starting values matter to the other tests: they tell a field that was really read or
// copied from one that was just left as created.
TEST(ACLRecords, ANewEntryAllowsOneUser) {
    TOwned<TACLEntry> E = New<TACLEntry>();
    EXPECT_EQ(E->UserScopeMode, aclUser);
    EXPECT_EQ(E->Allowed, 1);
    EXPECT_EQ(E->AllowPermissions, 0);
    EXPECT_EQ(E->ObjectID, "");
}

TEST(ACLRecords, ScopeModesTravelAsNamesInXMLAndNumbersInJSON) {
    TOwned<TACLEntries> Entries = New<TACLEntries>();
    Entries->Entries->Add(Entry("O1", aclOrganization, "Org"));
    Entries->Entries->Add(Entry("O2", aclAll, "All"));
    const std::string XML = RecordXML(*Entries);
    EXPECT_NE(XML.find("<UserScopeMode>aclOrganization</UserScopeMode>"), std::string::npos) << XML;
    // Reading into a second, fresh list means that the values checked below can only have come
    // from the XML text.
    TOwned<TACLEntries> Back = New<TACLEntries>();
    ReadRecordXML(XML, *Back);
    // ASSERT rather than EXPECT: a short list ends the test here, before GetItems is asked for an
    // index that is not there.
    ASSERT_EQ(Back->Entries->Count(), 2);
    EXPECT_EQ(Back->Entries->GetItems(0)->UserScopeMode, aclOrganization);
    EXPECT_EQ(Back->Entries->GetItems(1)->UserScopeMode, aclAll);
    // Comes back whole only if the writer escapes < and & and the reader undoes it.
    EXPECT_EQ(Back->Entries->GetItems(0)->Message, "m<&>");
    EXPECT_EQ(Back->Entries->GetItems(0)->Allowed, 0);

    TJSONObject Json;
    Entries->SerializeJSON(Json);
    const TJSONObject& First = Json.at("Entries").as_array().at(0).as_object();
    // JSON carries the mode's number, 2 for aclOrganization, where the XML above carries its name.
    EXPECT_EQ(First.at("UserScopeMode").to_number<int>(), 2);
    EXPECT_EQ(First.at("Allowed").to_number<int>(), 0);
    EXPECT_EQ(First.at("AllowPermissions").to_number<int>(), 6);
    TOwned<TACLEntries> FromJSON = New<TACLEntries>();
    FromJSON->DeSerializeJSON(Json);
    ASSERT_EQ(FromJSON->Entries->Count(), 2);
    EXPECT_EQ(FromJSON->Entries->GetItems(0)->UserScopeMode, aclOrganization);
}

TEST(ACLRecords, ScopeModeNamesAreComparedExactly) {
    struct TCase {
        const char* Element;
        std::uint8_t Expected;
    };
    // The entry starts as aclOrganization: an empty element leaves it so.
    const TCase Cases[] = {
        {"<UserScopeMode>aclAll</UserScopeMode>", aclAll},    {"<UserScopeMode>ACLALL</UserScopeMode>", aclUser},
        {"<UserScopeMode>aclall</UserScopeMode>", aclUser},   {"<UserScopeMode>nonsense</UserScopeMode>", aclUser},
        {"<UserScopeMode></UserScopeMode>", aclOrganization}, {"<UserScopeMode/>", aclOrganization}};
    for (const TCase& Case : Cases) {
        TOwned<TACLEntry> E = New<TACLEntry>();
        // aclOrganization is neither the named result (aclAll) nor the fallback for unknown names
        // (aclUser), so the three outcomes, read, fallen back and left alone, can be told apart.
        E->UserScopeMode = aclOrganization;
        std::string XML = RecordXML(*E);
        const std::size_t Open = XML.find("<UserScopeMode>");
        // Close is the position just past the closing tag: where it is found plus its 16
        // characters. The replacement therefore swaps the whole element, tags included, which lets
        // a case supply the self-closed form.
        const std::size_t Close = XML.find("</UserScopeMode>") + std::string_view("</UserScopeMode>").size();
        XML.replace(Open, Close - Open, Case.Element);
        // Read into the same entry that was written, since the empty cases check that its earlier
        // mode survives.
        ReadRecordXML(XML, *E);
        EXPECT_EQ(E->UserScopeMode, Case.Expected) << Case.Element;
    }
}

TEST(ACLRecords, JSONScopeModeIsReadOnlyWhenPresentAndBadEntriesRaise) {
    TOwned<TACLEntry> E = New<TACLEntry>();
    // aclAll is not the mode of a new entry, so finding it after the read proves that the missing
    // key changed nothing and did not reset the mode.
    E->UserScopeMode = aclAll;
    E->DeSerializeJSON(*JSON::Parse(R"({"ObjectID":"O"})"));
    EXPECT_EQ(E->UserScopeMode, aclAll);
    EXPECT_EQ(E->ObjectID, "O");

    TOwned<TACLEntries> Entries = New<TACLEntries>();
    // The four bad shapes are a number as an entry, a text as an entry, a text in place of the
    // list, and a mode given by name. The last one is valid in XML but not in JSON, where the mode
    // must be a number.
    for (const char* Bad : {R"({"Entries":[1]})", R"({"Entries":["x"]})", R"({"Entries":"x"})",
                            R"({"Entries":[{"UserScopeMode":"aclAll"}]})"}) {
        EXPECT_ANY_THROW(Entries->DeSerializeJSON(*JSON::Parse(Bad))) << Bad;
    }
}

TEST(ACLRecords, CopiesLeaveTheDisplayNameAndAppend) {
    TOwned<TACLEntry> Source = Entry("O1", aclOrganization, "Shown");
    TOwned<TACLEntry> Dest = New<TACLEntry>();
    // Set beforehand so that both faults would be seen: the source's "Shown" taken over, or the
    // name emptied by the copy.
    Dest->DisplayName = "Kept";
    Source->CopyTo(*Dest);
    EXPECT_EQ(Dest->DisplayName, "Kept");
    EXPECT_EQ(Dest->ObjectID, "O1");
    EXPECT_EQ(Dest->UserScopeMode, aclOrganization);
    EXPECT_EQ(Dest->UserScope, "U-1");
    EXPECT_EQ(Dest->AllowPermissions, 6);
    EXPECT_EQ(Dest->Allowed, 0);
    EXPECT_EQ(Dest->Message, "m<&>");
    // A clone starts with no display name of its own to keep, so leaving the field out of the copy
    // makes it empty here.
    EXPECT_EQ(Source->Clone()->DisplayName, "");

    TOwned<TACLEntries> From = New<TACLEntries>();
    From->Entries->Add(Entry("A", aclUser, ""));
    From->Entries->Add(Entry("B", aclAll, ""));
    TOwned<TACLEntries> To = New<TACLEntries>();
    To->Entries->Add(Entry("Z", aclUser, ""));
    // Copying a list adds to what the target holds: Z stays at index 0, and A and B follow at 1
    // and 2, which gives three entries.
    From->CopyTo(*To);
    ASSERT_EQ(To->Entries->Count(), 3);
    EXPECT_EQ(To->Entries->GetItems(0)->ObjectID, "Z");
    EXPECT_EQ(To->Entries->GetItems(2)->ObjectID, "B");
    // Compares addresses, not contents. If both lists held the same object, a change made through
    // one would appear in the other.
    EXPECT_NE(To->Entries->GetItems(1), From->Entries->GetItems(0)) << "clones, not the same entries";
    To->Clear();
    EXPECT_EQ(To->Entries->Count(), 0);
}

// The neutral client has no store behind it: lookups give nullptr, and changes report success with
// an empty message. Callers therefore have to cope with a null list.
TEST(ACLClients, TheNeutralClientAndTheRemoteClientWithACL) {
    TRemoteClientWithACL Client;
    TACLClient& ACL = Client.ACL();
    EXPECT_EQ(&ACL, &Client.ACL()) << "made once";
    EXPECT_EQ(ACL.Owner(), &Client);
    EXPECT_EQ(ACL.GetACLEntries("O1"), nullptr);
    TStringList IDs;
    EXPECT_EQ(ACL.GetACLEntries(IDs), nullptr);
    TOwned<TACLEntries> Entries = New<TACLEntries>();
    // Returns nothing to check; the test only needs the call to come back normally with a real
    // list.
    ACL.SetACLEntries("O1", "Item", Entries.get(), true);
    // Filled with an old text so that the check shows the call empties the message instead of
    // merely not writing to it.
    std::string Message = "old";
    EXPECT_TRUE(ACL.AddACLEntries("O1", "P", Message));
    EXPECT_EQ(Message, "");
    Message = "old";
    EXPECT_TRUE(ACL.RemoveACLEntries("O1", Message));
    EXPECT_EQ(Message, "");
}

TEST(ResultRecords, AbsentCollectionsAreLeftOutOfJSON) {
    TOwned<TISACLEntriesResult> Result = New<TISACLEntriesResult>();
    Result->Message = "ACL store not available.";
    TJSONObject Json;
    Result->SerializeJSON(Json);
    // Compares the whole text, so the order of the keys and the starting Success of 0 are part of
    // what is fixed here.
    EXPECT_EQ(JSON::Stringify(Json), R"({"Success":0,"Message":"ACL store not available."})");
    EXPECT_EQ(RecordXML(*Result).find("ACLEntries"), std::string::npos);
    // An empty list is not an absent one: once the pointer is set, the key is written even though
    // the list has no entries.
    Result->ACLEntries = New<TACLEntries>();
    TJSONObject WithEntries;
    Result->SerializeJSON(WithEntries);
    EXPECT_TRUE(WithEntries.contains("ACLEntries"));

    TOwned<TISQueryUsersResult> Users = New<TISQueryUsersResult>();
    TJSONObject UsersJson;
    Users->SerializeJSON(UsersJson);
    EXPECT_FALSE(UsersJson.contains("UserAccounts"));
}

using TVars = std::map<std::string, std::string>;

// A request over a fake extension block with these server variables.
struct TFakeRequest {
    // The order matters: the variables must be in the block before Refresh hands it to the
    // binding, and the request is built over that binding.
    explicit TFakeRequest(TVars Variables) {
        Ecb.Variables = std::move(Variables);
        Binding = std::make_unique<TISAPIServerImplementation>(Ecb.Refresh());
        Request = std::make_unique<THttpRequest>(*Binding);
    }
    // Members are destroyed in reverse order of declaration, so the request goes before the
    // binding and the binding before the block. Keep this order, as the later ones are built on
    // the earlier ones.
    testing::TFakeEcb Ecb;
    std::unique_ptr<TISAPIServerImplementation> Binding;
    std::unique_ptr<THttpRequest> Request;
};

TEST(LoginCookies, ParseCookiesSplitsLikeADelimitedList) {
    struct TCase {
        const char* Header;
        std::vector<std::string> Items;
    };
    // Blanks separate items just as semicolons do, so "a=b c" gives two items. A quote groups text
    // only at the start of an item: "a=\"x;y\"" is still cut at its semicolon. A trailing
    // semicolon adds an empty item, while an empty header gives no items at all.
    const TCase Cases[] = {
        {"a=1; b=2", {"a=1", "b=2"}},
        {"a=1;b=2;", {"a=1", "b=2", ""}},
        {"  a=1 ;  b=2", {"a=1", "b=2"}},
        {"\"a=x;y\"; b=2", {"a=x;y", "b=2"}},
        {"a=\"x;y\"", {"a=\"x", "y\""}},
        {"noequals; =v; a=b c", {"noequals", "=v", "a=b", "c"}},
        {"", {}},
        {"\"unclosed", {"unclosed"}},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ParseCookies(Case.Header), Case.Items) << Case.Header;
}

TEST(LoginCookies, CookieHasValueComparesWithoutCase) {
    const std::vector<std::string> Cookies{"A=TRUE", "B=", "A=false", "noequals"};
    EXPECT_TRUE(CookieHasValue(Cookies, "a", "true")) << "the first of duplicates counts";
    // The value has to match in full; the beginning of it is not enough.
    EXPECT_FALSE(CookieHasValue(Cookies, "A", "tru"));
    EXPECT_TRUE(CookieHasValue(Cookies, "B", ""));
    // A missing cookie compares equal to an empty value, as the present but empty B does above. A
    // caller cannot tell the two apart with this function.
    EXPECT_TRUE(CookieHasValue(Cookies, "C", ""));
    EXPECT_FALSE(CookieHasValue(Cookies, "C", "true"));
    EXPECT_FALSE(CookieHasValue(Cookies, "noequals", "x")) << "an item without = has no name";
}

TEST(LoginCookies, AutoLoginDecisions) {
    // With the other cookies around it the header comes to 8041 characters, which still fits in
    // the 8192 of that limit.
    const std::string Big(8000, 'x'); // the binding reads a server variable of up to 8 KiB
    struct TCase {
        std::string Cookie;
        // CanAutoLogin comes from the pre-check on the request and AutoLoginOnStart from the
        // TLoginCookies object. They are separate ways to one answer, so they hold the same value
        // in each row and must be kept in step.
        bool CanAutoLogin, AutoLoginOnStart, LoginDetected, SessionDefined;
    };
    // Automatic sign-in needs JRV_RID_2 true, a non-empty JRV_UID_2 and JRV_PID_2, and no
    // JRV_USO_2 of true. A detected login needs a non-empty JRV_SID_2 and JRV_LLR_2 true, while
    // the session counts as defined even when one of these two is empty or "yes". In the last row
    // the nameless items are passed over, and the value cut at its semicolon is still non-empty.
    const TCase Cases[] = {
        {"", false, false, false, false},
        {"JRV_RID_2=true; JRV_UID_2=demo; JRV_PID_2=abc", true, true, false, false},
        // The remember-me cookie sent last still counts.
        {"JRV_UID_2=demo; JRV_PID_2=abc; JRV_RID_2=true", true, true, false, false},
        {"JRV_RID_2=TRUE; JRV_UID_2=demo; JRV_PID_2=abc; JRV_USO_2=True", false, false, false, false},
        {"JRV_RID_2=True; JRV_UID_2=demo; JRV_PID_2=abc; JRV_USO_2=false", true, true, false, false},
        {"JRV_RID_2=true; JRV_UID_2=; JRV_PID_2=abc", false, false, false, false},
        {"JRV_RID_2=true; JRV_UID_2=demo", false, false, false, false},
        {"JRV_SID_2=S1; JRV_LLR_2=TRUE", false, false, true, true},
        {"jrv_sid_2=S1; JRV_LLR_2=true", false, false, true, true},
        {"JRV_SID_2=; JRV_LLR_2=true", false, false, false, true},
        {"JRV_SID_2=S1; JRV_LLR_2=yes", false, false, false, true},
        {"JRV_RID_2=true; JRV_UID_2=" + Big + "; JRV_PID_2=abc", true, true, false, false},
        {"JRV_RID_2=true; =x; JRV_UID_2; JRV_UID_2=demo; JRV_PID_2=\"a;b\"", true, true, false, false},
    };
    for (const TCase& Case : Cases) {
        TFakeRequest R(TVars{{"HTTP_COOKIE", Case.Cookie}});
        TLoginCookies Cookies(*R.Request);
        // Keeps the row with 8000 characters from flooding the failure message.
        const std::string Shown = Case.Cookie.substr(0, 120);
        EXPECT_EQ(CookiesCanAutoLogin(*R.Request), Case.CanAutoLogin) << Shown;
        EXPECT_EQ(Cookies.AutoLoginOnStart(), Case.AutoLoginOnStart) << Shown;
        EXPECT_EQ(Cookies.LoginDetected(), Case.LoginDetected) << Shown;
        EXPECT_EQ(CookiesSessionDefined(*R.Request), Case.SessionDefined) << Shown;
    }
}

TEST(LoginCookies, CookieDomainRules) {
    struct TCase {
        const char* Host;
        const char* Subdomain;
        // The label taken off the front of the running domain to get the cookie's domain, so that
        // sibling hosts share the cookie.
        const char* CookieSubdomain;
        const char* Running;
        // Starts with a dot when a domain is given; empty means that the cookie gets no domain.
        const char* Cookie;
    };
    const TCase Cases[] = {
        {"localhost:8080", "", "", "localhost", ""},
        {"LOCALHOST", "", "", "LOCALHOST", ""},
        {"127.0.0.1:80", "", "", "127.0.0.1", ""},
        {"shop.example.org:8443", "", "", "shop.example.org", ".shop.example.org"},
        {"www.example.org", "www", "", "example.org", ".example.org"},
        {"WWW.example.org", "www", "", "example.org", ".example.org"},
        {"wwwx.example.org", "www", "", "wwwx.example.org", ".wwwx.example.org"},
        {"www.app.example.org", "www", "app", "app.example.org", ".example.org"},
        {"app.example.org", "", "APP", "app.example.org", ".example.org"},
        {"www", "www", "", "www", ".www"},
        {"a\";alert(1);//", "", "", "a\";alert(1);//", ""},
        {"a<b>.org", "", "", "a<b>.org", ""},
        {"[::1]:8080", "", "", "[", ""},
        {"[2001:db8::1]", "", "", "[2001", ""},
        {"a b.org", "", "", "a b.org", ""},
        {"caf\xc3\xa9.org", "", "", "caf\xc3\xa9.org", ""},
        {"", "", "", "", ""},
    };
    for (const TCase& Case : Cases) {
        cSubdomainName = Case.Subdomain;
        cCookieSubDomain = Case.CookieSubdomain;
        TVars Variables;
        // The row with an empty host leaves the variable out altogether, so it covers a request
        // without a Host header.
        if (*Case.Host)
            Variables["HTTP_HOST"] = Case.Host;
        TFakeRequest R(Variables);
        EXPECT_EQ(THttpRequest_GetRunningDomain(*R.Request), Case.Running) << Case.Host;
        EXPECT_EQ(THttpRequest_GetCookieDomain(*R.Request), Case.Cookie) << Case.Host;
    }
    // Both settings are global to the process; left set, they would change the domains that later
    // tests see.
    cSubdomainName.clear();
    cCookieSubDomain.clear();
}

TEST(LoginCookies, TheHeadWithoutSignInCookiesHoldsTheFixedBlockOnly) {
    // This host would give ".shop.example.org" by the rules tested above, so the empty domain in
    // the expected text is not due to the host.
    TFakeRequest R(TVars{{"HTTP_HOST", "shop.example.org"}, {"HTTP_COOKIE", "other=1"}});
    THttpResponse Response(*R.Binding);
    PrintHTMLHeader(Response);
    EXPECT_EQ(Response.Content, "<script type=\"text/javascript\">\r"
                                "var _$gv_AutoLoginAtStartup = true;\r"
                                "var _$gv_CookieDomainName   = \"\";\r"
                                "var _$fLoginManager = null;\r"
                                "</script>\r")
        << "without a handler the request is unknown: no domain";
}

TEST(Monitors, AccountWritesAreMaskedLikeSignIns) {
    for (const char* Name : {"ISLogin", "ISUpdatePassword", "ISCreateUserAccount", "ISAddUserAccount",
                             "ISUpdateUserAccount", "ISResetPassword"})
        EXPECT_TRUE(IsSignInMethod(Name)) << Name;
    // These names are close to the masked ones, so a match on a shared part such as "UserAccount"
    // would fail here.
    for (const char* Name : {"ISGetUserAccount", "ISDeleteUserAccount", "ISGetSessionInfo"})
        EXPECT_FALSE(IsSignInMethod(Name)) << Name;
}

TEST(Requests, LocalHostIgnoresLetterCase) {
    for (const char* Host : {"localhost", "LOCALHOST:81", "LocalHost", "127.0.0.1"}) {
        TFakeRequest R(TVars{{"HTTP_HOST", Host}});
        EXPECT_TRUE(R.Request->IsLocalHost()) << Host;
    }
    TFakeRequest Remote(TVars{{"HTTP_HOST", "example.org"}});
    EXPECT_FALSE(Remote.Request->IsLocalHost());
}

TEST(LoginThrottle, LocksANameOrAnAddressForTheLockOutTimeAndLogsEachLockOnce) {
    // The throttle asks the lambda for the time, so moving Now forward replaces waiting. Now is
    // declared first because the lambda holds a reference to it.
    std::chrono::steady_clock::time_point Now{std::chrono::hours(1)};
    TLoginThrottle Throttle([&] { return Now; });
    // A name locks at its third failure and an address at its fifth. The failures of "ann" below
    // come from different addresses, so only the name's count can reach its limit.
    Throttle.Configure({.UserFailures = 3, .AddressFailures = 5, .LockoutSeconds = 30});
    test::TLogCapture Log;
    // Two failures, a success of that name: the name's count starts again.
    Throttle.Failed("ann", "10.0.0.1");
    Throttle.Failed("Ann", "10.0.0.2");
    Throttle.Succeeded("ANN");
    Throttle.Failed("ann", "10.0.0.3");
    Throttle.Failed("ann", "10.0.0.4");
    // Two failures since the success are one short of the limit. Had the success not cleared the
    // count, these would be failures three and four and the name would be locked.
    EXPECT_FALSE(Throttle.Locked("ann", "10.0.0.9"));
    Throttle.Failed("ann", "10.0.0.5");
    EXPECT_TRUE(Throttle.Locked("ANN", "10.0.0.9"));
    EXPECT_FALSE(Throttle.Locked("bob", "10.0.0.9"));
    // Failures of a locked name do not lengthen or repeat the lock; a success does not lift it.
    Throttle.Failed("ann", "10.0.0.6");
    Throttle.Succeeded("ann");
    Now += std::chrono::seconds(29);
    EXPECT_TRUE(Throttle.Locked("ann", ""));
    // Now exactly 30 seconds after the lock began: it holds at 29 and is over at 30.
    Now += std::chrono::seconds(1);
    EXPECT_FALSE(Throttle.Locked("ann", ""));
    // Failures spread wider than the window never lock.
    for (int I = 0; I < 10; ++I) {
        // At 16 seconds apart, three failures in a row span 32 seconds, more than the window of
        // 30, so the count does not get past two.
        Throttle.Failed("slow", "10.1.0." + std::to_string(I));
        Now += std::chrono::seconds(16);
    }
    EXPECT_FALSE(Throttle.Locked("slow", ""));
    // One address, many names.
    for (int I = 0; I < 5; ++I)
        Throttle.Failed("name-" + std::to_string(I), "10.9.9.9");
    // Five names with one failure each are far from the limit for names; it is the address that
    // reached five, and it blocks a name that has not failed before.
    EXPECT_TRUE(Throttle.Locked("anyone", "10.9.9.9"));
    EXPECT_FALSE(Throttle.Locked("anyone", "10.9.9.8"));
    const std::vector<std::string> Lines = Log.Messages();
    // One line for the name and one for the address. A second line for "ann" would mean that
    // failing while locked was logged again.
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_NE(Lines[0].find("user name ann"), std::string::npos) << Lines[0];
    EXPECT_NE(Lines[1].find("client address 10.9.9.9"), std::string::npos) << Lines[1];
}

TEST(LoginThrottle, EveryFormOfANameTheServiceMatchesSharesOneCount) {
    struct TCase {
        std::string Name, Key;
    };
    // Blanks and control characters go from both ends but stay inside the name, and only A to Z
    // are lowered. The NUL case passes its length, since a plain literal would end at the NUL. The
    // \x01 literal is split because the D after it would be read as another hex digit.
    const TCase Cases[] = {
        {"demo", "demo"},
        {" demo", "demo"},
        {"   demo", "demo"},
        {"demo  ", "demo"},
        {"\t DEMO\r\n", "demo"},
        {std::string("\0demo", 5), "demo"},
        {"\x01"
         "Demo\x1f",
         "demo"},
        {"De Mo", "de mo"},
        {"d\xC3\x89MO", "d\xC3\x89mo"}, // letters beyond A to Z as they are, as the service compares them
        {"demo.", "demo."},
        {"", ""},
        {"  \t ", ""},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(LoginThrottleKey(Case.Name), Case.Key) << "\"" << Case.Name << "\"";

    std::chrono::steady_clock::time_point Now{};
    TLoginThrottle Throttle([&] { return Now; });
    Throttle.Configure({.UserFailures = 3, .AddressFailures = 100, .LockoutSeconds = 30});
    Throttle.Failed(" demo", "10.0.0.1");
    Throttle.Failed("DEMO\t", "10.0.0.2");
    // Two spellings have been counted so far; the third failure, in yet another spelling, brings
    // the shared count to the limit.
    EXPECT_FALSE(Throttle.Locked("demo", ""));
    Throttle.Failed("   Demo ", "10.0.0.3");
    for (const char* Form : {"demo", " demo", "DEMO", "demo\n"})
        EXPECT_TRUE(Throttle.Locked(Form, "")) << Form;
    EXPECT_FALSE(Throttle.Locked("de mo", ""));
    EXPECT_FALSE(Throttle.Locked("demo2", ""));
}

TEST(LoginThrottle, HostileNamesReachTheLogPrintableAndShort) {
    std::chrono::steady_clock::time_point Now{};
    TLoginThrottle Throttle([&] { return Now; });
    // A limit of one makes the single failure below lock the name and write its log line at once.
    Throttle.Configure({.UserFailures = 1, .AddressFailures = 100, .LockoutSeconds = 30});
    test::TLogCapture Log;
    Throttle.Failed("evil\r\nforged line" + std::string(1000, 'x'), "");
    const std::vector<std::string> Lines = Log.Messages();
    ASSERT_EQ(Lines.size(), 1u);
    // A line break in the entry would let the rest of the name pass for a log line of its own.
    EXPECT_EQ(Lines[0].find_first_of("\r\n"), std::string::npos);
    // The name alone has 1017 characters, so it has to be shortened on its way to the log.
    EXPECT_LT(Lines[0].size(), 200u);
}

// Bytes the heap holds for the program now (the sanitizer's allocator under AddressSanitizer).
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Both figures are needed: uordblks counts blocks in the ordinary heap, hblkhd those that
    // glibc maps separately, as it does with large ones. Without the second, kept names of 800 KB
    // could go unnoticed.
    const struct mallinfo2 Info = mallinfo2();
    return Info.uordblks + Info.hblkhd;
#endif
}

TEST(LoginThrottle, KeepsTheCountsOfTheLastTwoWindowsAndALongNameCostsWhatAShortOneDoes) {
    const std::chrono::steady_clock::time_point Start{std::chrono::hours(1)};
    auto Now = Start;
    TLoginThrottle Throttle([&] { return Now; });
    Throttle.Configure({.UserFailures = 3, .AddressFailures = 1000, .LockoutSeconds = 30});
    // Leaves 504 counts: 500 names and the four addresses that I % 4 gives, each address with 125
    // failures, well below its limit of 1000.
    for (int I = 0; I < 500; ++I)
        Throttle.Failed("name-" + std::to_string(I), "10.0.0." + std::to_string(I % 4));
    Now = Start + std::chrono::seconds(10);
    for (int I = 0; I < 3; ++I)
        Throttle.Failed("locked", "10.0.1.1");
    EXPECT_EQ(Throttle.Entries(), 501u + 5u);
    // A window after the first failures: those counts are dropped, the lock and the younger
    // address count stay.
    Now = Start + std::chrono::seconds(30);
    Throttle.Failed("late", "10.0.2.1");
    EXPECT_EQ(Throttle.Entries(), 2u + 2u);
    EXPECT_TRUE(Throttle.Locked("locked", ""));
    Now = Start + std::chrono::seconds(60);
    Throttle.Failed("later", "10.0.2.1");
    EXPECT_EQ(Throttle.Entries(), 2u);
    EXPECT_FALSE(Throttle.Locked("locked", ""));
    // Within a window nothing is walked again; what ended meanwhile goes with the next walk.
    Now = Start + std::chrono::seconds(89);
    Throttle.Failed("again", "10.0.2.1");
    EXPECT_EQ(Throttle.Entries(), 3u);
    Now = Start + std::chrono::seconds(90);
    Throttle.Failed("last", "10.0.3.1");
    EXPECT_EQ(Throttle.Entries(), 3u);

    // The same number of failed names, 800 KB each and 10 bytes each: the counts keep alike.
    auto KeptFor = [](std::size_t NameSize) {
        std::chrono::steady_clock::time_point Start{};
        TLoginThrottle Fresh([&] { return Start; });
        // Each name fails once and each address 19 times, so nothing locks and no log text adds to
        // the measured memory.
        Fresh.Configure({.UserFailures = 5, .AddressFailures = 1000, .LockoutSeconds = 30});
        std::string Name(NameSize, 'n');
        // Taken after the throttle and the name exist, so that the caller's own copy of the long
        // name is not counted as kept.
        const std::size_t Before = HeapInUse();
        for (int I = 0; I < 38; ++I) {
            // The first two letters number the names: 0 gives "aa", 25 "za", 26 "ab" and 37 "lb".
            // The 38 names differ there and nowhere else.
            Name[0] = static_cast<char>('a' + I % 26);
            Name[1] = static_cast<char>('a' + I / 26);
            Fresh.Failed(Name, I % 2 ? "10.0.0.1" : "10.0.0.2");
        }
        const std::size_t Kept = HeapInUse() - Before;
        EXPECT_EQ(Fresh.Entries(), 38u + 2u) << NameSize;
        return Kept;
    };
    const std::size_t Short = KeptFor(10);
    const std::size_t Long = KeptFor(800 * 1024);
    // Keeping 38 names of 800 KB in full would take about 30 MB; the bounds allow 1 KB more than
    // short names need and 64 KB in all.
    EXPECT_LE(Long, Short + 1024) << "short names keep " << Short << " bytes, long ones " << Long;
    EXPECT_LT(Long, 64u * 1024u);
}

} // namespace
} // namespace ombrel
