// The identity stand-in's store: each operation's rules and error codes on a small seed with
// a fake millisecond counter, and the store shared by many threads.

#include <gtest/gtest.h>

#include "StandInDigest.h"
#include <ombrel/identity/_yrq_ISMD5.h>
#include "StandInSeed.h"
#include "StandInStore.h"

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/identity/_TIDS_ParameterListUnit.h>
#include <ombrel/identity/_TIDS_ParametersListUnit.h>
#include <ombrel/identity/_TIDS_SpaceListUnit.h>
#include <ombrel/identity/_TIDS_ToolListUnit.h>
#include <ombrel/identity/_TIDS_UserListUnit.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace ombrel::standin {
namespace {

// Two accounts: A with its administrator "Admin" and the user "bob", B with "carol".
const std::string cSeed =
    "[Account A]\nAccountName=Alpha\n[Account B]\nAccountName=Beta\n"
    "[User Admin]\nUserId=UA\nAccountId=A\nPrimaryAdministrator=true\nFullName=Ann Admin\n"
    "PasswordMD5=" +
    String_MD5Digest("pw-a") +
    "\nEmail=ann@alpha.example\n"
    "[User bob]\nUserId=UB\nAccountId=A\nFullName=Bob Brown\nEmail=bob@alpha.example\n"
    "PasswordMD5=" +
    String_MD5Digest("pw-b") +
    "\n[User carol]\nUserId=UC\nAccountId=B\nFullName=Carol <Çelik>\nPasswordMD5=" + String_MD5Digest("pw-c") +
    "\n[Group G1]\nGroupName=Buyers\nAccountId=A\nMembers=UB\n"
    "[Space S1]\nAccountID=A\nName=Alpha space\n[Space S2]\nAccountID=B\n"
    "[Tool T1]\nSpaceID=S1\nName=Catalogue\nOrder=2\n";

// The time the store sees, in milliseconds. It is a global because FakeCounter takes no arguments,
// and it stands still until a test moves it, so idle times can be tested without waiting.
std::int64_t gvNow = 1000000;
std::int64_t FakeCounter() { return gvNow; }

// Gives each test a new store built from cSeed, so changes and sessions do not carry over. The
// settings are two users to a page and 60 idle seconds.
struct StandInStore : ::testing::Test {
    void SetUp() override {
        // Set again for each test, because some move the clock forward.
        gvNow = 1000000;
        // The counter is replaced before the store exists, so the store does not see real time
        // first and fake time later.
        Previous = SetMillisecondCounter(&FakeCounter);
        Store = std::make_unique<TIdentityStore>(ParseIdentitySeed(cSeed, "seed.ini"), TStandInSettings{2, 60});
    }
    // The counter is not part of the store; left in place, it would go on serving code that runs
    // after this test.
    void TearDown() override { SetMillisecondCounter(Previous); }

    // Sends the password plain. A refusal is thrown as an EYRQException and so ends a test that
    // does not catch it.
    std::string SignIn(const std::string& Name, const std::string& Password) {
        return Store->Login(Name, Password, false)->SessionId;
    }
    // The error code of Action, 0 when it succeeds.
    static std::int32_t CodeOf(const std::function<void()>& Action) {
        // Only EYRQException is turned into a code. Another exception passes through and fails the
        // test instead of looking like a refusal.
        try {
            Action();
        } catch (const EYRQException& E) {
            return E.ErrorCode();
        }
        return 0;
    }

    TMillisecondCounter Previous = nullptr;
    std::unique_ptr<TIdentityStore> Store;
};

// The third argument of Login tells whether the password is already a digest.
TEST_F(StandInStore, SignInTakesThePasswordOrItsDigest) {
    TOwned<TIDS_LoginResult> R = Store->Login("ADMIN", "pw-a", false);
    EXPECT_EQ(R->SessionId.size(), 32u);
    EXPECT_EQ(R->User->UserId, "UA");
    EXPECT_EQ(R->User->PrimaryAdministrator, 1);
    EXPECT_EQ(Store->Login("admin", String_MD5Digest("pw-a"), true)->User->UserId, "UA");
    // A digest in capitals is accepted at sign-in, though the seed parser refuses one.
    EXPECT_EQ(Store->Login("admin", UpperCase(String_MD5Digest("pw-a")), true)->User->UserId, "UA");
    struct TCase {
        std::string Name, Password;
        bool Secure;
        std::int32_t Code;
    } Cases[] = {
        {"nobody", "pw-a", false, 404}, {"admin", "pw-b", false, 401},
        {"admin", "pw-a", true, 401}, // a plain password where the digest belongs
        {"admin", "", false, 401},      {"", "", false, 404},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name + "/" + c.Password);
        // Written out instead of using CodeOf because the message is checked too: it must be the
        // same for an unknown name and for a wrong password.
        try {
            Store->Login(c.Name, c.Password, c.Secure);
            ADD_FAILURE() << "signed in";
        } catch (const EYRQException& E) {
            EXPECT_EQ(E.ErrorCode(), c.Code);
            EXPECT_EQ(E.UserMessage(), "Invalid user name or password.");
        }
    }
}

// Idle time runs from the last use, not from the sign-in. At the second 59-second step the session
// is 118 seconds old but only 59 idle, so it holds; 61 more seconds pass the limit of 60.
TEST_F(StandInStore, SessionsAreFoundWithoutCaseUntilEndedOrIdle) {
    const std::string S = SignIn("bob", "pw-b");
    EXPECT_EQ(Store->GetSessionInfo(UpperCase(S))->User->UserId, "UB");
    // The answer gives the identifier as it was issued, whatever case the caller used.
    EXPECT_EQ(Store->GetSessionInfo(S)->SessionId, S);
    gvNow += 59000; // used within the idle time: still valid, and the use counts
    EXPECT_EQ(CodeOf([&] { Store->GetUserInfo(S); }), 0);
    gvNow += 59000;
    EXPECT_EQ(CodeOf([&] { Store->GetUserInfo(S); }), 0);
    gvNow += 61000;
    // Refused, but not yet removed: the store still counts it below.
    EXPECT_EQ(CodeOf([&] { Store->GetSessionInfo(S); }), 402);
    // Idle sessions go at the next sign-in.
    EXPECT_EQ(Store->SessionCount(), 1u);
    const std::string T = SignIn("bob", "pw-b");
    // One idle session dropped and one added leaves the count at 1.
    EXPECT_EQ(Store->SessionCount(), 1u);
    Store->Logout(T);
    EXPECT_EQ(CodeOf([&] { Store->GetSessionInfo(T); }), 402);
    // Ending a session twice is an error, the same one as for an unknown session.
    EXPECT_EQ(CodeOf([&] { Store->Logout(T); }), 402);
    EXPECT_EQ(CodeOf([&] { Store->GetSessionInfo(""); }), 402);
}

// Each sign-in looks at a few of the oldest sessions only: idle ones go over later sign-ins,
// oldest first, and a session used meanwhile stays however long ago it began.
TEST_F(StandInStore, IdleSessionsGoAFewAtEachSignInAndUsedOnesStay) {
    // Begun before all the others, so a queue ordered by sign-in alone would drop it first.
    const std::string Kept = SignIn("bob", "pw-b");
    std::vector<std::string> Idle;
    for (int i = 0; i < 40; ++i)
        Idle.push_back(SignIn("admin", "pw-a"));
    // At this point the 40 have been idle for 50 seconds. Kept is used now, and 20 seconds later
    // they stand at 70, over the limit of 60, while Kept stands at 20.
    gvNow += 50000;
    Store->GetSessionInfo(Kept);
    gvNow += 20000; // the 40 are idle now, Kept is not
    const std::string First = SignIn("carol", "pw-c");
    // 42 sessions have been opened by now, counting Kept and First. More than 35 left means that
    // this sign-in removed six at most.
    EXPECT_GT(Store->SessionCount(), 35u) << "a sign-in does not sweep every session";
    // Each round adds no session in the end but clears a few idle ones. Afterwards only Kept and
    // First are left.
    for (int i = 0; i < 20; ++i)
        Store->Logout(SignIn("carol", "pw-c"));
    EXPECT_EQ(Store->SessionCount(), 2u);
    EXPECT_EQ(CodeOf([&] { Store->GetSessionInfo(Kept); }), 0);
    EXPECT_EQ(CodeOf([&] { Store->GetSessionInfo(First); }), 0);
    EXPECT_EQ(CodeOf([&] { Store->GetSessionInfo(Idle.back()); }), 402);
    // Ended by the user's sign-out from elsewhere, a session leaves the queue too.
    Store->LogoutUser(Kept, "UB");
    // First is idle from here on. The sign-in below removes it and then signs itself out, which
    // leaves none.
    gvNow += 61000;
    Store->Logout(SignIn("carol", "pw-c"));
    EXPECT_EQ(Store->SessionCount(), 0u);
}

TEST_F(StandInStore, UsersChangeThemselvesAndAdministratorsTheirAccount) {
    // Three roles: the administrator of A, a plain user of A, and a user of the other account.
    const std::string Admin = SignIn("admin", "pw-a"), Bob = SignIn("bob", "pw-b"), Carol = SignIn("carol", "pw-c");
    TOwned<TIDS_User> B = Store->GetUserInfo(Bob);
    B->FullName = "Robert Brown";
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Bob, *B); }), 0);
    // Bob may change himself, and Admin may change him as a user of the same account; Carol, from
    // account B, may not.
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Admin, *B); }), 0);
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Carol, *B); }), 403);
    TOwned<TIDS_User> A = Store->GetUserInfo(Admin);
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Bob, *A); }), 403);
    // Names are unique over all accounts and without regard to case: carol is in account B and
    // still blocks this.
    B->UserName = "CAROL";
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Bob, *B); }), 409);
    // A blank name counts as missing.
    B->UserName = " ";
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Bob, *B); }), 400);
    B->UserName = "bobby";
    // Nobody moves a user into another account; without one named, it stays.
    for (const std::string& Caller : {Bob, Admin}) {
        // Refused even for the administrator of the user's own account. The new name "bobby" in
        // the same request is not applied either.
        B->AccountId = "B";
        EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Caller, *B); }), 403);
    }
    // This is the update that goes through and renames the user.
    B->AccountId.clear();
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Bob, *B); }), 0);
    EXPECT_EQ(Store->GetUserInfo(Bob)->AccountId, "A");
    B->AccountId = "A";
    // The old password still works under the new name, so UpdateUser leaves it alone.
    EXPECT_EQ(Store->Login("BOBBY", "pw-b", false)->User->FullName, "Robert Brown");
    EXPECT_EQ(CodeOf([&] { Store->Login("bob", "pw-b", false); }), 404);
    // An unknown user is 404 for an administrator.
    B->UserId = "nobody";
    EXPECT_EQ(CodeOf([&] { Store->UpdateUser(Admin, *B); }), 404);

    // Signing a user out and deleting it end its sessions; others may not.
    EXPECT_EQ(CodeOf([&] { Store->LogoutUser(Carol, "UB"); }), 403);
    EXPECT_EQ(CodeOf([&] { Store->LogoutUser(Bob, "UA"); }), 403);
    EXPECT_EQ(CodeOf([&] { Store->LogoutUser(Admin, "UB"); }), 0);
    EXPECT_EQ(CodeOf([&] { Store->GetUserInfo(Bob); }), 402);
    // Bob's first session is gone, so a second one is needed to show that deleting the user ends
    // sessions as well.
    const std::string Bob2 = SignIn("bobby", "pw-b");
    EXPECT_EQ(CodeOf([&] { Store->DeleteUser(Carol, "UB"); }), 403);
    // UB was the only member of G1. The group itself stays and is counted at the end.
    EXPECT_EQ(CodeOf([&] { Store->DeleteUser(Admin, "UB"); }), 0);
    EXPECT_EQ(CodeOf([&] { Store->GetUserInfo(Bob2); }), 402);
    EXPECT_EQ(CodeOf([&] { Store->Login("bobby", "pw-b", false); }), 404);
    EXPECT_EQ(CodeOf([&] { Store->DeleteUser(Admin, "UB"); }), 404);
    // The deleted user is no member any more.
    EXPECT_EQ(Store->GetAccountInfo(Admin)->Groups->Records->Count(), 1);
}

TEST_F(StandInStore, AccountsGroupsAndSpacesBelongToTheCallersAccount) {
    const std::string Admin = SignIn("admin", "pw-a"), Bob = SignIn("bob", "pw-b"), Carol = SignIn("carol", "pw-c");
    // A plain user may read the account but, as shown below, not change it.
    TOwned<TIDS_Account> A = Store->GetAccountInfo(Bob);
    EXPECT_EQ(A->AccountName, "Alpha");
    EXPECT_EQ(A->Users->Records->Count(), 2);
    ASSERT_EQ(A->Groups->Records->Count(), 1);
    // The first value of a group record is its id.
    EXPECT_EQ(A->Groups->Records->GetItems(0)->Records->GetItems(0)->Value, "G1");
    A->AccountName = "Alpha Ltd";
    EXPECT_EQ(CodeOf([&] { Store->UpdateAccount(Bob, *A); }), 403);
    EXPECT_EQ(CodeOf([&] { Store->UpdateAccount(Carol, *A); }), 403);
    EXPECT_EQ(CodeOf([&] { Store->UpdateAccount(Admin, *A); }), 0);
    EXPECT_EQ(Store->GetAccountInfo(Bob)->AccountName, "Alpha Ltd");

    TOwned<TIDS_Spaces> Spaces = Store->GetUserSpaces(Bob);
    // Only S1; S2 belongs to account B.
    ASSERT_EQ(Spaces->Records->Count(), 1);
    EXPECT_EQ(Spaces->Records->GetItems(0)->Name, "Alpha space");
    ASSERT_EQ(Spaces->Records->GetItems(0)->Tools->Records->Count(), 1);
    EXPECT_EQ(Spaces->Records->GetItems(0)->Tools->Records->GetItems(0)->Order, 2);

    EXPECT_EQ(CodeOf([&] { Store->CreateGroup(Bob, " "); }), 400);
    // Unlike the account, groups may be created and deleted by a plain user.
    const std::string G = Store->CreateGroup(Bob, "Sellers");
    EXPECT_EQ(Store->GetAccountInfo(Admin)->Groups->Records->Count(), 2);
    // A group of another account answers 404, as if it did not exist, and not 403.
    EXPECT_EQ(CodeOf([&] { Store->DeleteGroup(Carol, G); }), 404);
    EXPECT_EQ(CodeOf([&] { Store->DeleteGroup(Bob, G); }), 0);
    EXPECT_EQ(CodeOf([&] { Store->DeleteGroup(Bob, G); }), 404);
}

TEST_F(StandInStore, NewUsersGetTheirOwnAccountOrTheAdministratorsAccount) {
    // The function is written as ombrel::New because the variable New hides it from its own
    // initialiser onwards.
    TOwned<TIDS_CreateUser> New = ombrel::New<TIDS_CreateUser>();
    New->UserName = "dave";
    New->Password = "pw-d";
    New->Organisation = "Delta";
    // No session is involved: the user gets a new account named after Organisation and becomes its
    // administrator.
    const std::string Dave = Store->CreateNewUser(*New);
    TOwned<TIDS_LoginResult> R = Store->Login("dave", "pw-d", false);
    EXPECT_EQ(R->User->UserId, Dave);
    EXPECT_EQ(R->User->PrimaryAdministrator, 1);
    EXPECT_EQ(Store->GetAccountInfo(R->SessionId)->AccountName, "Delta");
    EXPECT_EQ(CodeOf([&] { Store->CreateNewUser(*New); }), 409);
    New->UserName = "";
    EXPECT_EQ(CodeOf([&] { Store->CreateNewUser(*New); }), 400);
    New->UserName = "eve";
    // Joining an existing account this way is refused; only AddUser, called by an administrator,
    // puts a user there.
    New->AccountId = "A";
    EXPECT_EQ(CodeOf([&] { Store->CreateNewUser(*New); }), 403);
    // Cleared so that the empty password is the only thing wrong with the next request.
    New->AccountId = "";
    New->Password = "";
    EXPECT_EQ(CodeOf([&] { Store->CreateNewUser(*New); }), 400);

    const std::string Admin = SignIn("admin", "pw-a"), Bob = SignIn("bob", "pw-b");
    // A user without a password could never sign in: refused, whether sent plain or with an
    // empty password.
    TOwned<TIDS_User> Plain = ombrel::New<TIDS_User>();
    Plain->UserName = "frank";
    TOwned<TIDS_CreateUser> Frank = ombrel::New<TIDS_CreateUser>();
    Frank->UserName = "frank";
    EXPECT_EQ(CodeOf([&] { Store->AddUser(Admin, *Plain); }), 400);
    EXPECT_EQ(CodeOf([&] { Store->AddUser(Admin, *Frank); }), 400);
    // The two refused calls left nothing behind: still Admin and bob.
    EXPECT_EQ(Store->GetAccountInfo(Admin)->Users->Records->Count(), 2);
    Frank->Password = "pw-f";
    EXPECT_EQ(CodeOf([&] { Store->AddUser(Bob, *Frank); }), 403);
    const std::string FrankId = Store->AddUser(Admin, *Frank);
    // Frank names no account and lands in the administrator's.
    EXPECT_EQ(Store->GetAccountInfo(Admin)->Users->Records->Count(), 3);
    EXPECT_EQ(Store->Login("frank", "pw-f", false)->User->UserId, FrankId);
    EXPECT_EQ(CodeOf([&] { Store->AddUser(Admin, *Frank); }), 409);
    // Frank has no address, so the answer is empty without being an error.
    EXPECT_EQ(Store->ResetPassword("FRANK"), "");
    EXPECT_EQ(Store->ResetPassword("bob"), "bob@alpha.example");
    EXPECT_EQ(CodeOf([&] { Store->ResetPassword("nobody"); }), 404);

    EXPECT_EQ(CodeOf([&] { Store->UpdatePassword(Bob, ""); }), 400);
    Store->UpdatePassword(Bob, "new");
    // 401 and not 404: the name is known, only the old password no longer fits.
    EXPECT_EQ(CodeOf([&] { Store->Login("bob", "pw-b", false); }), 401);
    EXPECT_EQ(CodeOf([&] { Store->Login("bob", "new", false); }), 0);
}

TEST_F(StandInStore, QueriesFilterAndPageByTheLocator) {
    const std::string Bob = SignIn("bob", "pw-b");
    TOwned<TIDS_UserFilter> Filter = New<TIDS_UserFilter>();
    // PageSize is 2: three users in two pages.
    TOwned<TIDS_QueryUsers> P1 = Store->QueryUsersDetails(Bob, *Filter, 0, "");
    EXPECT_EQ(P1->Records->Count(), 2);
    EXPECT_EQ(P1->RecordLocator, "2");
    EXPECT_EQ(P1->Done, 0);
    TOwned<TIDS_QueryUsers> P2 = Store->QueryUsersDetails(Bob, *Filter, 0, P1->RecordLocator);
    // The locator "2" skips the two users already given, which leaves one.
    EXPECT_EQ(P2->Records->Count(), 1);
    EXPECT_EQ(P2->RecordLocator, "3");
    EXPECT_EQ(P2->Done, 1);
    EXPECT_EQ(Store->QueryUsersDetails(Bob, *Filter, 10, "")->Records->Count(), 3);
    // A locator past the end gives an empty page, not an error.
    EXPECT_EQ(Store->QueryUsersDetails(Bob, *Filter, 0, "7")->Records->Count(), 0);
    // Digits only: a sign, a blank or a fraction is refused, and so is a number too large for 32
    // bits.
    for (const char* Bad : {"x", "-1", "99999999999", "1.5", " 1"})
        EXPECT_EQ(CodeOf([&] { Store->QueryUsersDetails(Bob, *Filter, 0, Bad); }), 400) << Bad;

    // An empty criterion does not filter; the others must all hold. Without Exact a part of the
    // value is enough, so "brown" finds "Bob Brown"; with Exact, "BROWN" finds nobody but "bob
    // brown" does. In the row with "adm" the name fits only UA and the id list only UB, so nobody
    // is left.
    struct TCase {
        std::string UserName, FullName, EMail, Organisation, AccountId;
        std::vector<std::string> UserIds;
        bool Exact;
        int Count;
    } Cases[] = {
        {"", "brown", "", "", "", {}, false, 1},      {"", "BROWN", "", "", "", {}, true, 0},
        {"", "bob brown", "", "", "", {}, true, 1},   {"", "çelik", "", "", "", {}, false, 1},
        {"", "", "ALPHA", "", "", {}, false, 2},      {"", "", "", "", "B", {}, false, 1},
        {"", "", "", "", "", {"UC", "UA"}, false, 2}, {"adm", "", "", "", "A", {"UB"}, false, 0},
        {"", "<", "", "", "", {}, false, 1},
    };
    for (const TCase& c : Cases) {
        TOwned<TIDS_UserFilter> F = New<TIDS_UserFilter>();
        F->UserName = c.UserName;
        F->FullName = c.FullName;
        F->EMail = c.EMail;
        F->Organisation = c.Organisation;
        F->AccountId = c.AccountId;
        for (const std::string& Id : c.UserIds)
            F->UserIds.Add(Id);
        F->Exact = c.Exact;
        // A batch of 10 is more than the three seeded users, so Count is the full number of
        // matches and not that of one page.
        EXPECT_EQ(Store->QueryUsersDetails(Bob, *F, 10, "")->Records->Count(), c.Count)
            << c.UserName << c.FullName << c.EMail << c.AccountId;
    }
}

// Sign-ins, session checks, queries, changes and sign-outs from many threads at once.
TEST_F(StandInStore, ManyThreadsShareTheStore) {
    // Real time for this test, so the threads do not depend on the fixture's clock.
    SetMillisecondCounter(Previous);
    // Atomic, as several threads may add to it at once.
    std::atomic<int> Failures{0};
    std::vector<std::thread> Threads;
    for (int t = 0; t < 8; ++t)
        Threads.emplace_back([&, t] {
            // An exception that leaves a thread's function ends the whole program, so each one is
            // caught and counted.
            try {
                for (int i = 0; i < 200; ++i) {
                    // Even threads are admin and odd ones bob, so four threads at a time work on
                    // the same user, each with a session of its own.
                    const std::string S = SignIn(t % 2 ? "bob" : "admin", t % 2 ? "pw-b" : "pw-a");
                    Store->GetSessionInfo(S);
                    TOwned<TIDS_UserFilter> F = New<TIDS_UserFilter>();
                    Store->QueryUsersDetails(S, *F, 0, "");
                    TOwned<TIDS_User> Me = Store->GetUserInfo(S);
                    // Several threads write this field of the same user; whichever comes last
                    // stays. The test asks only that no call fails.
                    Me->LastName = "L" + std::to_string(i);
                    Store->UpdateUser(S, *Me);
                    // One thread, at i = 0, 10 and so on up to 190, makes and removes 20 groups
                    // while the others read the account.
                    if (t == 0 && i % 10 == 0)
                        Store->DeleteGroup(S, Store->CreateGroup(S, "tmp"));
                    Store->GetAccountInfo(S);
                    Store->Logout(S);
                }
            } catch (...) {
                ++Failures;
            }
        });
    // The results may be read only after all threads have ended.
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(Failures.load(), 0);
    // Each of the 8 × 200 = 1600 rounds signs out what it signed in, so a remaining session would
    // mean a lost update in the store.
    EXPECT_EQ(Store->SessionCount(), 0u);
}

} // namespace
} // namespace ombrel::standin
