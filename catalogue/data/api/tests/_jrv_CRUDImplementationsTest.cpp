// The generic get, add, update and delete over the in-memory data source: paging and cursors,
// stamping, GUID checks and quoting, batches that mix good and failing entities, the deadlock
// retry, permission and access-list refusals through the access-control double, and user names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>
#include <ombrel/api/_jrv_RequestCommon.h>

#include "PipelineChecks.h"
#include "PipelineFixture.h"
#include "TestHandlers.h"

namespace ombrel::test {
namespace {

// A std::string copy of the constant, so the tests can join it to other text and put it into lists
// of expected failures.
const std::string cDeadlock(cDeadlockMessage);

TOwned<_StringList> GUIDList(std::initializer_list<std::string> GUIDs) {
    TOwned<_StringList> List(new _StringList());
    for (const std::string& G : GUIDs)
        List->Add(G);
    return List;
}

class CRUDImplementation : public PipelineTest {
protected:
    // Adds one part through the batch road and returns its edit result's message ("" on success).
    std::string AddOne(TOwned<TTestPart> P) {
        // The list takes over the part, so a test that wants to look at the entity after the call
        // must keep a pointer and a list of its own.
        _TTestPartList Parts(TTestPart::StaticClass());
        Parts.Add(std::move(P));
        JRV_EditResultList Result;
        AddImplementation(TTestPart::StaticClass(), *Request, Parts, Result);
        EXPECT_EQ(Result.Results->Count(), 1);
        const JRV_EditResult& Edit = *Result.Results->GetItems(0);
        EXPECT_EQ(Result.Success, Edit.Success);
        // An empty string stands for success here. A failure that carries no message would look
        // the same, so tests of that case read the edit result directly.
        return Edit.Success ? std::string() : Edit.Message;
    }
    std::string UpdateOne(TOwned<TTestPart> P) {
        _TTestPartList Parts(TTestPart::StaticClass());
        Parts.Add(std::move(P));
        JRV_EditResultList Result;
        UpdateImplementation(TTestPart::StaticClass(), *Request, Parts, Result);
        const JRV_EditResult& Edit = *Result.Results->GetItems(0);
        return Edit.Success ? std::string() : Edit.Message;
    }
    std::string DeleteOne(const std::string& GUID) {
        JRV_EditResultList Result;
        // The temporary list lives until the end of this statement, which covers the whole call.
        DeleteImplementation(TTestPart::StaticClass(), *Request, *GUIDList({GUID}), Result);
        const JRV_EditResult& Edit = *Result.Results->GetItems(0);
        // A delete result names the GUID it was asked for even when the delete fails, so the
        // caller can match answers to requests.
        EXPECT_EQ(Edit.GUID, GUID);
        return Edit.Success ? std::string() : Edit.Message;
    }
};

TEST_F(CRUDImplementation, PagesThroughEveryRowOnce) {
    // 1234 rows at 500 a page make two full pages and a last one of 234, so the run covers both
    // the full and the short page.
    for (int i = 0; i < 1234; ++i)
        StorePart(TestGUID(i));
    ExpectPagesOf500(*Request, "");
}

TEST_F(CRUDImplementation, InputCursors) {
    for (int i = 0; i < 600; ++i)
        StorePart(TestGUID(i));
    // The cursor is the index of the first row wanted, over 600 rows and pages of 500. Negative
    // numbers, text and values too large for 32 bits start at row 0. From 100 the page is full
    // (rows 100 to 599), so a next cursor of 600 is given although nothing follows; from 101 there
    // are 499 rows and the cursor is empty.
    const struct {
        const char* Cursor;
        int Count;
        const char* Next;
    } Cases[] = {
        {"", 500, "500"},    {"0", 500, "500"},           {"-5", 500, "500"},          {"abc", 500, "500"},
        {"12x", 500, "500"}, {"99999999999", 500, "500"}, {"100", 500, "600"},         {"101", 499, ""},
        {"600", 0, ""},      {"2147483647", 0, ""},       {"-2147483648", 500, "500"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Cursor);
        _TTestPartList Page(TTestPart::StaticClass());
        JRV_GetResult Result;
        // A short page has to clear an old cursor. If it stayed, a client paging until the cursor
        // is empty would carry on.
        Result.OutputCursor = "stale";
        GetImplementation(TTestPart::StaticClass(), *Request, C.Cursor, Result, Page, "");
        EXPECT_TRUE(Result.Success);
        EXPECT_EQ(Page.Count(), C.Count);
        EXPECT_EQ(Result.OutputCursor, C.Next);
    }
}

TEST_F(CRUDImplementation, AddStampsWithTheNoneAccessControl) {
    // Replaces the fixture's double, so the stamps come from an access control that knows no user;
    // hence the single blanks expected below.
    Request->SetAccessControl(std::make_unique<TAccessControl_None>());
    TOwned<TTestPart> P = Part("");
    // The list owns the part once it is added. The bare pointer stays valid while Parts lives, and
    // shows that the GUID and stamps are written into the caller's own object.
    TTestPart* Added = P.get();
    _TTestPartList Parts(TTestPart::StaticClass());
    Parts.Add(std::move(P));
    JRV_EditResultList Result;
    const TDateTime Before = UTCNow();
    AddImplementation(TTestPart::StaticClass(), *Request, Parts, Result);
    ASSERT_TRUE(Result.Success) << Result.Results->GetItems(0)->Message;
    EXPECT_TRUE(IsValidGUID(Added->GUID)) << Added->GUID;
    EXPECT_EQ(Result.Results->GetItems(0)->GUID, Added->GUID);
    EXPECT_EQ(Added->CreatedByGUID, " ");
    EXPECT_EQ(Added->LastModifiedByGUID, " ");
    EXPECT_GE(Added->CreatedAt, Before);
    EXPECT_EQ(Added->LastModifiedAt, Added->CreatedAt);
    ASSERT_NE(Store->Find(TTestPart::StaticClass(), Added->GUID), nullptr);
    // No duplicate check for a generated GUID.
    EXPECT_TRUE(Store->Filters.empty());
}

TEST_F(CRUDImplementation, AddWithCallerGUIDs) {
    Access->CurrentUser = "USER-1";
    StorePart(TestGUID(1));
    // A GUID from the caller must be in upper case, without braces, of full length and free of
    // other characters. A well-formed one that is already stored gets the duplicate message
    // instead, so the form and the duplicate are told apart.
    const struct {
        std::string GUID;
        std::string Message;
    } Cases[] = {
        {TestGUID(2), ""},
        {TestGUID(1), "Duplicate Part GUID."},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff", "Invalid Part GUID."},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "Invalid Part GUID."},
        {"6F9619FF-8B86-D011-B42D", "Invalid Part GUID."},
        {"6F9619FF-8B86-D011-B42D-00C04FC964'F", "Invalid Part GUID."},
        {"'; --", "Invalid Part GUID."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.GUID);
        Store->Writes.clear();
        EXPECT_EQ(AddOne(Part(C.GUID)), C.Message);
        // A refusal must come before any write, so the count is 1 for the accepted GUID and 0 for
        // the others.
        EXPECT_EQ(Store->Writes.size(), C.Message.empty() ? 1u : 0u);
    }
    const JRV_Object* Stored = Store->Find(TTestPart::StaticClass(), TestGUID(2));
    ASSERT_NE(Stored, nullptr);
    EXPECT_EQ(Stored->CreatedByGUID, "USER-1");
    EXPECT_EQ(Store->Count(TTestPart::StaticClass()), 2u);
    // The handler is entered for each of the seven cases, including those refused for their GUID.
    // The check on the GUID is therefore made inside the add attempt and not before it.
    EXPECT_EQ(TTestPartHandler::Adds, 7);
}

TEST_F(CRUDImplementation, GUIDsReachFiltersAsOneLiteral) {
    StorePart(TestGUID(1));
    // A valid GUID followed by a condition that would match every row if the quote ended the
    // literal. Updates and deletes do not check the form of the GUID, so they depend on the
    // quoting alone.
    const std::string Hostile = TestGUID(1) + "' OR '1'='1";
    EXPECT_EQ(UpdateOne(Part(Hostile)), "Invalid or deleted Part.");
    EXPECT_EQ(DeleteOne(Hostile), "Invalid or deleted Part.");
    EXPECT_EQ(DeleteOne("x'; --"), "Invalid or deleted Part.");
    // The filters in call order: the update, then the two deletes. Each quote from the input
    // appears doubled between the outer pair, so the whole input is compared as one value and
    // finds nothing.
    const std::vector<std::string> Expected = {"GUID = '" + TestGUID(1) + "'' OR ''1''=''1'",
                                               "GUID = '" + TestGUID(1) + "'' OR ''1''=''1'", "GUID = 'x''; --'"};
    EXPECT_EQ(Store->Filters, Expected);
    EXPECT_TRUE(Store->Writes.empty());
    EXPECT_NE(Store->Find(TTestPart::StaticClass(), TestGUID(1)), nullptr);
    // A well-formed GUID keeps its filter text.
    Store->Filters.clear();
    EXPECT_EQ(DeleteOne(TestGUID(1)), "");
    EXPECT_EQ(Store->Filters, std::vector<std::string>{"GUID = '" + TestGUID(1) + "'"});
}

TEST_F(CRUDImplementation, UpdatesAndDeletesThatCannotFindTheirEntity) {
    // An update without a GUID is refused before any query, with a message of its own. A delete
    // with an empty GUID does run the look-up and is reported like a missing entity.
    EXPECT_EQ(UpdateOne(Part("")), "Invalid Part.");
    EXPECT_TRUE(Store->Filters.empty());
    EXPECT_EQ(UpdateOne(Part(TestGUID(9))), "Invalid or deleted Part.");
    EXPECT_EQ(DeleteOne(TestGUID(9)), "Invalid or deleted Part.");
    EXPECT_EQ(DeleteOne(""), "Invalid or deleted Part.");
    EXPECT_TRUE(Store->Writes.empty());
    // Two updates and two deletes reached the handler, though none of them wrote anything; the
    // counters record attempts and not successes.
    EXPECT_EQ(TTestPartHandler::Updates, 2);
    EXPECT_EQ(TTestPartHandler::Deletes, 2);
}

TEST_F(CRUDImplementation, UpdateAndDeleteStoredParts) {
    StorePart(TestGUID(1));
    StorePart(TestGUID(2));
    Access->CurrentUser = "EDITOR";
    TOwned<TTestPart> Changed = Part(TestGUID(1));
    Changed->Name = "Renamed";
    EXPECT_EQ(UpdateOne(std::move(Changed)), "");
    const auto* Stored = dynamic_cast<const TTestPart*>(Store->Find(TTestPart::StaticClass(), TestGUID(1)));
    ASSERT_NE(Stored, nullptr);
    EXPECT_EQ(Stored->Name, "Renamed");
    EXPECT_EQ(Stored->LastModifiedByGUID, "EDITOR");
    EXPECT_EQ(DeleteOne(TestGUID(2)), "");
    EXPECT_EQ(Store->Find(TTestPart::StaticClass(), TestGUID(2)), nullptr);
    // The double notes the mode number and the GUID, with 3 for a delete. The update before it
    // left no entry: changing a name does not touch the access list.
    EXPECT_EQ(Access->AccessListUpdates, std::vector<std::string>{"3:" + TestGUID(2)});
}

// The batch holds a good part, a malformed GUID, a repeat of the first part and another good one.
// The third fails because the first is already written by then, so the order of the entities
// decides which of two equal GUIDs is kept.
TEST_F(CRUDImplementation, BatchGoesOnPastFailingEntities) {
    _TTestPartList Parts(TTestPart::StaticClass());
    Parts.Add(Part(TestGUID(1)));
    Parts.Add(Part("lower-case-guid"));
    Parts.Add(Part(TestGUID(1)));
    Parts.Add(Part(TestGUID(3)));
    JRV_EditResultList Result;
    AddImplementation(TTestPart::StaticClass(), *Request, Parts, Result);
    EXPECT_FALSE(Result.Success);
    ASSERT_EQ(Result.Results->Count(), 4);
    const char* Messages[] = {"", "Invalid Part GUID.", "Duplicate Part GUID.", ""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const JRV_EditResult& Edit = *Result.Results->GetItems(i);
        // An empty expected message means that entity should succeed, so one array serves for both
        // the flag and the text.
        EXPECT_EQ(bool(Edit.Success), *Messages[i] == 0);
        EXPECT_EQ(Edit.Message, Messages[i]);
    }
    EXPECT_EQ(Result.Results->GetItems(3)->GUID, TestGUID(3));
    EXPECT_EQ(Store->Count(TTestPart::StaticClass()), 2u);
    // Only the two parts that were written have their access lists updated, in batch order; the
    // two refused ones leave no trace.
    EXPECT_EQ(Access->AccessListUpdates, (std::vector<std::string>{"1:" + TestGUID(1), "1:" + TestGUID(3)}));

    JRV_EditResultList Deleted;
    // The missing GUID stands in the middle, so the success of the third delete shows that the
    // batch did not stop there.
    DeleteImplementation(TTestPart::StaticClass(), *Request, *GUIDList({TestGUID(3), TestGUID(7), TestGUID(1)}),
                         Deleted);
    EXPECT_FALSE(Deleted.Success);
    EXPECT_TRUE(Deleted.Results->GetItems(0)->Success);
    EXPECT_EQ(Deleted.Results->GetItems(1)->Message, "Invalid or deleted Part.");
    EXPECT_TRUE(Deleted.Results->GetItems(2)->Success);
    EXPECT_EQ(Store->Count(TTestPart::StaticClass()), 0u);
}

TEST_F(CRUDImplementation, DeadlocksAreRetriedUpToTheRetryLimit) {
    struct Case {
        const char* Name;
        std::vector<std::string> Failures;
        std::vector<std::string> Logged;
        int Attempts;
        std::string Message;
    };
    // Every attempt a deadlock: each is logged and the last one's message stays.
    constexpr int Attempts = 1 + cMaxRequestRetries;
    std::vector<std::string> EveryLine;
    for (int n = 1; n <= Attempts; ++n)
        EveryLine.push_back("Failed to %s (" + std::to_string(n) + ")");
    // Each entry in Failures makes one write fail, in order. Two deadlocks therefore mean attempts
    // 1 and 2 fail and are logged, and attempt 3 succeeds. Other errors stop after one attempt,
    // and so does the deadlock text in the wrong case, since the comparison is case-sensitive.
    const Case Cases[] = {
        {"none", {}, {}, 1, ""},
        {"two deadlocks", {cDeadlock, cDeadlock}, {"Failed to %s (1)", "Failed to %s (2)"}, 3, ""},
        {"a deadlock on every attempt", std::vector<std::string>(Attempts, cDeadlock), EveryLine, Attempts, cDeadlock},
        {"other error", {"violation of FOREIGN KEY constraint"}, {}, 1, "violation of FOREIGN KEY constraint"},
        {"wrong case", {"a deadlock occurred in the database."}, {}, 1, "a deadlock occurred in the database."},
    };
    for (const char* Verb : {"add", "update", "delete"}) {
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(Verb) + ": " + C.Name);
            // The fixture is normally set up once per test. Running it again for each combination
            // gives an empty store and handler counters starting from zero, without which the
            // attempts would add up over the loop.
            TearDown();
            SetUp();
            if (std::string(Verb) != "add")
                StorePart(TestGUID(1));
            // Queued after StorePart, so the failures are kept for the request under test.
            Store->FailingWrites.assign(C.Failures.begin(), C.Failures.end());
            TLogCapture Log;
            std::string Message;
            // Hides the constant of the same name inside the loop and holds the number of times
            // the handler was entered for this verb.
            int Attempts;
            if (std::string(Verb) == "add") {
                Message = AddOne(Part(TestGUID(1)));
                Attempts = TTestPartHandler::Adds;
            } else if (std::string(Verb) == "update") {
                TOwned<TTestPart> Changed = Part(TestGUID(1));
                Changed->Name = "Updated";
                Message = UpdateOne(std::move(Changed));
                Attempts = TTestPartHandler::Updates;
            } else {
                Message = DeleteOne(TestGUID(1));
                Attempts = TTestPartHandler::Deletes;
            }
            EXPECT_EQ(Message, C.Message);
            EXPECT_EQ(Attempts, C.Attempts);
            std::vector<std::string> Expected;
            // Puts the verb in place of the two characters "%s", so "Failed to %s (1)" becomes
            // "Failed to add (1)" for the add case.
            for (const std::string& L : C.Logged)
                Expected.push_back(L.substr(0, L.find("%s")) + Verb + L.substr(L.find("%s") + 2));
            EXPECT_EQ(RetryLines(Log), Expected);
            const auto* Stored = dynamic_cast<const TTestPart*>(Store->Find(TTestPart::StaticClass(), TestGUID(1)));
            // What counts as written depends on the verb: the part exists after an add, carries
            // the new name after an update, and is gone after a delete.
            const bool Written = std::string(Verb) == "add"      ? Stored != nullptr
                                 : std::string(Verb) == "update" ? Stored && Stored->Name == "Updated"
                                                                 : Stored == nullptr;
            EXPECT_EQ(Written, C.Message.empty());
            // Failed attempts must close their transaction too. One left open would turn the next
            // request's work into part of it.
            EXPECT_FALSE(Request->Connection().IsInTransaction());
        }
    }
}

// A retry needs a clean start, but here the failed write belongs to a transaction that the caller
// opened and may already have used. The request therefore reports the deadlock after one attempt
// and leaves the outer level open for the caller to end.
TEST_F(CRUDImplementation, DeadlockInsideAnOuterTransactionFailsAtOnce) {
    TDataConnection_Abstract& Connection = Request->Connection();
    Connection.StartTransaction();
    Store->FailingWrites.push_back(cDeadlock);
    TLogCapture Log;
    EXPECT_EQ(AddOne(Part(TestGUID(1))), cDeadlock);
    EXPECT_EQ(TTestPartHandler::Adds, 1);
    EXPECT_TRUE(RetryLines(Log).empty());
    EXPECT_TRUE(Connection.IsInTransaction());
    // The outer level can only roll back.
    EXPECT_THROW(Connection.CommitTransaction(), Exception);
    // The commit above was refused, and rolling back is what ends the transaction and leaves the
    // store empty.
    Connection.RollbackTransaction();
    EXPECT_FALSE(Connection.IsInTransaction());
    EXPECT_EQ(Store->Count(TTestPart::StaticClass()), 0u);
}

TEST_F(CRUDImplementation, ChildrenThatFailRollTheEntityBack) {
    // An empty refusal text is the awkward case: success must be judged by the exception and not
    // by whether there is a message.
    TTestPartHandler::OnCommitChildren = [](TActionRequest&, JRV_Object&, TActionKind) { throw EActionFailed(""); };
    _TTestPartList Parts(TTestPart::StaticClass());
    Parts.Add(Part(TestGUID(2)));
    TLogCapture Log;
    JRV_EditResultList Result;
    AddImplementation(TTestPart::StaticClass(), *Request, Parts, Result);
    // The children said no without a message: the entity is not written and not reported as written.
    EXPECT_FALSE(Result.Success);
    EXPECT_FALSE(Result.Results->GetItems(0)->Success);
    // The part did have a GUID, but the result leaves it out, so a client cannot take the failed
    // add for a stored entity.
    EXPECT_EQ(Result.Results->GetItems(0)->GUID, "");
    EXPECT_EQ(Store->Count(TTestPart::StaticClass()), 0u);
    // A refusal is the entity's answer, not a fault of the server.
    EXPECT_TRUE(Log.Messages().empty());
    TTestPartHandler::OnCommitChildren = [](TActionRequest&, JRV_Object&, TActionKind Kind) {
        throw EActionFailed(Kind == eAction_Add ? "child add failed" : "child update failed");
    };
    EXPECT_EQ(AddOne(Part(TestGUID(3))), "child add failed");
    StorePart(TestGUID(4));
    TOwned<TTestPart> Changed = Part(TestGUID(4));
    Changed->Name = "Changed";
    EXPECT_EQ(UpdateOne(std::move(Changed)), "child update failed");
    // The stored part still has the name it was created with, so the write that came before the
    // children was undone.
    EXPECT_EQ(dynamic_cast<const TTestPart*>(Store->Find(TTestPart::StaticClass(), TestGUID(4)))->Name, "Part");
    EXPECT_FALSE(Request->Connection().IsInTransaction());
}

TEST_F(CRUDImplementation, ExceptionsInAWriteBecomeItsMessage) {
    TTestPartHandler::OnCommitChildren = [](TActionRequest&, JRV_Object&, TActionKind) {
        // A plain Exception, in contrast to EActionFailed, is treated as a fault. Its text still
        // reaches the edit result, but it is also logged, along with the action and the class.
        throw Exception("child table missing");
    };
    TLogCapture Log;
    EXPECT_EQ(AddOne(Part(TestGUID(1))), "child table missing");
    EXPECT_EQ(Store->Count(TTestPart::StaticClass()), 0u);
    EXPECT_FALSE(Request->Connection().IsInTransaction());
    const auto Messages = Log.Messages();
    EXPECT_TRUE(std::any_of(Messages.begin(), Messages.end(),
                            [](const std::string& M) { return M.find("Add TTestPart") != std::string::npos; }));
}

TEST_F(CRUDImplementation, PermissionRefusals) {
    StorePart(TestGUID(1));
    struct Case {
        TAccessControl_Mode Mode;
        std::string Message;
    };
    const Case Cases[] = {
        {eAccessControlMode_Read, "Failed to retrieve Parts.\nAccess denied."},
        {eAccessControlMode_Create, "Failed to add Part.\nAccess denied."},
        {eAccessControlMode_Update, "Failed to update Part.\nAccess denied."},
        {eAccessControlMode_Delete, "Failed to delete Part.\nAccess denied."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Message);
        // Refuses one kind of operation at a time, so each message can be traced to its own check.
        // The read message speaks of "Parts" because it concerns a list; the other three name a
        // single part.
        Access->RefusedOperations = AccessControlModes(C.Mode);
        Store->Writes.clear();
        std::string Message;
        switch (C.Mode) {
        case eAccessControlMode_Read: {
            _TTestPartList Page(TTestPart::StaticClass());
            JRV_GetResult Result;
            GetImplementation(TTestPart::StaticClass(), *Request, "", Result, Page, "");
            EXPECT_FALSE(Result.Success);
            EXPECT_EQ(Page.Count(), 0);
            Message = Result.Message;
            break;
        }
        case eAccessControlMode_Create:
            Message = AddOne(Part(TestGUID(2)));
            break;
        case eAccessControlMode_Update:
            Message = UpdateOne(Part(TestGUID(1)));
            break;
        case eAccessControlMode_Delete:
            Message = DeleteOne(TestGUID(1));
            break;
        }
        EXPECT_EQ(Message, C.Message);
        // The permission is checked before anything is written, so a refused operation leaves
        // nothing to roll back.
        EXPECT_TRUE(Store->Writes.empty());
    }
}

TEST_F(CRUDImplementation, AccessListUpdateRefusalsUndoTheWrite) {
    StorePart(TestGUID(1));
    // Refuses the access-list step and not the operation itself. The entity has already been
    // written or deleted by then, so this exercises the rollback rather than the early permission
    // check.
    Access->RefusedUpdates =
        AccessControlModes(eAccessControlMode_Create) | AccessControlModes(eAccessControlMode_Delete);
    TLogCapture Log;
    EXPECT_EQ(AddOne(Part(TestGUID(2))), "Access list of " + TestGUID(2) + " not updated.");
    EXPECT_EQ(Store->Find(TTestPart::StaticClass(), TestGUID(2)), nullptr);
    EXPECT_EQ(DeleteOne(TestGUID(1)), "Access list of " + TestGUID(1) + " not updated.");
    EXPECT_NE(Store->Find(TTestPart::StaticClass(), TestGUID(1)), nullptr);
    // The double records a call before it refuses it, so both attempts show up here although
    // neither change remained.
    EXPECT_EQ(Access->AccessListUpdates, (std::vector<std::string>{"1:" + TestGUID(2), "3:" + TestGUID(1)}));
    // A refusal is an answer, not a fault: nothing is logged.
    EXPECT_EQ(Log.Messages(), std::vector<std::string>{});
}

TEST_F(CRUDImplementation, AccessListChecks) {
    StoreFamily("FAMILY-OPEN");
    StoreFamily("FAMILY-SHUT");
    StorePart(TestGUID(1), "FAMILY-OPEN");
    StorePart(TestGUID(2), "FAMILY-OPEN");
    StorePart(TestGUID(3), "FAMILY-OPEN");
    // These names fail only for the modes set in FailedModes. The test changes the modes step by
    // step and keeps this list, so the same part can be unreadable in one step and not updatable
    // in another.
    Access->FailedEntities = {"FAMILY-SHUT", TestGUID(2)};

    // Reading leaves out what the user may not read.
    Access->FailedModes = AccessControlModes(eAccessControlMode_Read);
    _TTestPartList Page(TTestPart::StaticClass());
    JRV_GetResult Got;
    GetImplementation(TTestPart::StaticClass(), *Request, "", Got, Page, "");
    ASSERT_TRUE(Got.Success);
    // Three parts are stored and the second may not be read. It is dropped from the page without
    // an error, so the page can hold fewer items than the rows that were fetched.
    ASSERT_EQ(Page.Count(), 2);
    EXPECT_EQ(Page.GetItems(0)->GUID, TestGUID(1));
    EXPECT_EQ(Page.GetItems(1)->GUID, TestGUID(3));

    // Creating below a family needs create rights on that family.
    Access->FailedModes = AccessControlModes(eAccessControlMode_Create);
    EXPECT_EQ(AddOne(Part(TestGUID(4), "FAMILY-SHUT")), "No access to FAMILY-SHUT.");
    EXPECT_EQ(AddOne(Part(TestGUID(5), "FAMILY-OPEN")), "");
    // A parent that cannot be fetched is not checked.
    EXPECT_EQ(AddOne(Part(TestGUID(6), "FAMILY-GONE")), "");
    // Moving a part to another family needs create rights there; the same family in another case does not.
    EXPECT_EQ(UpdateOne(Part(TestGUID(1), "FAMILY-SHUT")), "No access to FAMILY-SHUT.");
    EXPECT_EQ(UpdateOne(Part(TestGUID(1), "family-open")), "");

    Access->FailedModes = AccessControlModes(eAccessControlMode_Update);
    // The part stays in its family, so the refusal comes from the update right on the part itself
    // and not from a check on the parent.
    EXPECT_EQ(UpdateOne(Part(TestGUID(2), "FAMILY-OPEN")), "No access to " + TestGUID(2) + ".");
    Access->FailedModes = AccessControlModes(eAccessControlMode_Delete);
    EXPECT_EQ(DeleteOne(TestGUID(2)), "No access to " + TestGUID(2) + ".");
    EXPECT_NE(Store->Find(TTestPart::StaticClass(), TestGUID(2)), nullptr);
}

TEST_F(CRUDImplementation, UserNames) {
    TOwned<TTestPart> P = Part(TestGUID(1));
    P->CreatedByGUID = "U-CREATOR";
    P->LastModifiedByGUID = "U-EDITOR";
    Store->Put(*P);
    // The second part names the same editor in lower case, and one user the directory does not
    // know. Together they test merging without regard to case and the gap left by an unknown user.
    TOwned<TTestPart> Q = Part(TestGUID(2));
    Q->CreatedByGUID = "u-editor";
    Q->LastModifiedByGUID = "U-GONE";
    Store->Put(*Q);
    StorePart(TestGUID(3));
    Access->UserNames = {{"U-CREATOR", "Ada Creator"}, {"U-EDITOR", "Eve Editor"}};

    _TTestPartList Page(TTestPart::StaticClass());
    JRV_GetResult Result;
    GetImplementation(TTestPart::StaticClass(), *Request, "", Result, Page, "");
    ASSERT_TRUE(Result.Success);
    // The whole page leads to one request with each user once. "u-editor" adds nothing to
    // U-EDITOR, and the third part contributes no user. Without the merging, a full page could ask
    // for the same name hundreds of times.
    EXPECT_EQ(Access->NameRequests, std::vector<std::string>{"U-CREATOR;U-EDITOR;U-GONE;"});
    EXPECT_EQ(Page.GetItems(0)->CreatedByName, "Ada Creator");
    EXPECT_EQ(Page.GetItems(0)->LastModifiedByName, "Eve Editor");
    EXPECT_EQ(Page.GetItems(1)->CreatedByName, "Eve Editor");
    // An unknown user leaves the name empty and does not fail the page.
    EXPECT_EQ(Page.GetItems(1)->LastModifiedByName, "");
    EXPECT_EQ(Page.GetItems(2)->CreatedByName, "");

    // The option name is matched without regard to case, and 1, T and true each switch the names
    // off. The look-up is then skipped altogether, as the empty list of requests shows.
    for (const char* Line : {"ExcludeUsers=1", "excludeusers=T", "EXCLUDEUSERS=true"}) {
        SCOPED_TRACE(Line);
        Access->NameRequests.clear();
        Request->Options().ImportFromStrings(GUIDList({Line}).get());
        _TTestPartList Plain(TTestPart::StaticClass());
        GetImplementation(TTestPart::StaticClass(), *Request, "", Result, Plain, "");
        EXPECT_TRUE(Access->NameRequests.empty());
        EXPECT_EQ(Plain.GetItems(0)->CreatedByName, "");
    }
}

TEST_F(CRUDImplementation, AFailedLookUpOfNamesAnswersItsTextWithThePage) {
    // One row more than a page holds, so the answer also has a next page to announce while the
    // look-up fails.
    for (int i = 0; i < 501; ++i) {
        TOwned<TTestPart> P = Part(TestGUID(i));
        P->CreatedByGUID = "U-CREATOR";
        Store->Put(*P);
    }
    Access->NamesFailure = "directory unreachable";
    TLogCapture Log;
    _TTestPartList Page(TTestPart::StaticClass());
    JRV_GetResult Result;
    GetImplementation(TTestPart::StaticClass(), *Request, "", Result, Page, "");
    EXPECT_FALSE(Result.Success);
    EXPECT_EQ(Result.Message, "directory unreachable");
    // The rows were already fetched when the names failed. They are kept together with the cursor,
    // so Success being false does not mean that the page is empty.
    EXPECT_EQ(Page.Count(), 500);
    EXPECT_TRUE(Result.MoreDataAvailable);
    EXPECT_EQ(Result.OutputCursor, "500");
    const auto Messages = Log.Messages();
    // One log entry for the whole page, not one for each of its 500 parts.
    EXPECT_EQ(std::count_if(Messages.begin(), Messages.end(),
                            [](const std::string& M) { return M.find("Lookup Users") != std::string::npos; }),
              1);
}

TEST_F(CRUDImplementation, ClassesWithoutHandlerOrAdapter) {
    _TTestPartList Page(TTestPart::StaticClass());
    JRV_GetResult Got;
    JRV_EditResultList Edited;
    const std::string NoHandler = "Request handler for class TTestOrphan not found";
    try {
        // A class without a handler raises to the caller and does not fill the result, because
        // there is nothing that could carry out the request.
        GetImplementation(TTestOrphan::StaticClass(), *Request, "", Got, Page, "");
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), NoHandler);
    }
    // The list is still empty here, so the exception comes from finding the handler and not from
    // working on an item.
    EXPECT_THROW(AddImplementation(TTestOrphan::StaticClass(), *Request, Page, Edited), Exception);
    EXPECT_THROW(DeleteImplementation(TTestOrphan::StaticClass(), *Request, *GUIDList({"A"}), Edited), Exception);

    // A handler without an adapter: the get reports it, a write raises.
    Store->ClassesWithoutAdapter = {"TTestPart"};
    GetImplementation(TTestPart::StaticClass(), *Request, "", Got, Page, "");
    EXPECT_FALSE(Got.Success);
    EXPECT_EQ(Got.Message, "Adapter for class TTestPart not found");
    EXPECT_THROW(UpdateOne(Part(TestGUID(1))), Exception);
}

TEST_F(CRUDImplementation, ListsOfAnotherClassKeepNothingAndLoseNothing) {
    StorePart(TestGUID(1));
    _JRV_EditResultList Wrong(JRV_EditResult::StaticClass());
    JRV_GetResult Got;
    // The output list accepts edit results while the query yields parts. The stored part is needed
    // so that there is a row to clash with the list's class.
    EXPECT_THROW(GetImplementation(TTestPart::StaticClass(), *Request, "", Got, Wrong, ""), EInvalidCast);
    EXPECT_EQ(Wrong.Count(), 0);
    // Items that are not entities fail one by one.
    Wrong.Add(New<JRV_EditResult>());
    JRV_EditResultList Result;
    AddImplementation(TTestPart::StaticClass(), *Request, Wrong, Result);
    EXPECT_FALSE(Result.Success);
    // In the other direction an item of the wrong class is an answer for that item, not an
    // exception: the batch finishes and reports it like any other invalid part.
    EXPECT_EQ(Result.Results->GetItems(0)->Message, "Invalid Part.");
}

TEST(CRUDHelpers, VerbsAndRetryRule) {
    EXPECT_EQ(GetActionKindVerb(eAction_Get), "retrieve");
    EXPECT_EQ(GetActionKindVerb(eAction_Add), "add");
    EXPECT_EQ(GetActionKindVerb(eAction_Update), "update");
    EXPECT_EQ(GetActionKindVerb(eAction_Delete), "delete");
    // A value outside the four kinds gives an empty verb and does not raise.
    EXPECT_EQ(GetActionKindVerb(static_cast<TActionKind>(4)), "");

    auto Store = std::make_shared<TMemoryStore>();
    // Built directly on the store without a request, since the retry rule needs nothing but a
    // connection and the error text.
    TMemoryDataConnection Connection(Store);
    EXPECT_TRUE(CanRetryRequest(&Connection, cDeadlock));
    // The text may stand anywhere in the message, so a driver's prefix or an added error number
    // does not prevent the retry. It has to match exactly, though: a missing full stop or another
    // wording of a deadlock is not recognised.
    EXPECT_TRUE(CanRetryRequest(&Connection, "Failed: " + cDeadlock + " (1213)"));
    EXPECT_FALSE(CanRetryRequest(&Connection, "A deadlock occurred in the database"));
    EXPECT_FALSE(CanRetryRequest(&Connection, "Deadlock found when trying to get lock"));
    EXPECT_FALSE(CanRetryRequest(nullptr, cDeadlock));
    Connection.StartTransaction();
    // The same message is no longer grounds for a retry inside a transaction, and is again once
    // the transaction has been committed. The rule looks at the state of the connection at the
    // time of the call.
    EXPECT_FALSE(CanRetryRequest(&Connection, cDeadlock));
    Connection.CommitTransaction();
    EXPECT_TRUE(CanRetryRequest(&Connection, cDeadlock));
}

} // namespace
} // namespace ombrel::test
