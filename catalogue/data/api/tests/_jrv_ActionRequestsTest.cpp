// The request context: lazy data connection and access control, installed access control,
// the current user as the routines see it; and the request-handler registry.
#include <functional>

#include <gtest/gtest.h>

#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/api/_jrv_RequestCommon.h>

#include "PipelineFixture.h"
#include "ActionFailure.h"
#include "TestHandlers.h"

namespace ombrel::test {
namespace {

TEST_F(PipelineTest, ConnectionIsMadeOnFirstUseAndKept) {
    EXPECT_EQ(Store->ConnectionsMade, 0);
    // Filled in beforehand to show that a successful check clears the text and does not merely
    // leave it alone.
    std::string Error = "stale";
    EXPECT_TRUE(Request->CheckConnection(Error));
    EXPECT_EQ(Error, "");
    // CheckConnection can answer without opening anything; the count goes up only when
    // Connection() is called. Comparing addresses below shows that later calls return the same
    // object.
    EXPECT_EQ(Store->ConnectionsMade, 0);
    TDataConnection_Abstract& First = Request->Connection();
    EXPECT_EQ(&Request->Connection(), &First);
    EXPECT_EQ(Store->ConnectionsMade, 1);
    // A second request has its own.
    TOwned<TActionRequest> Other = New<TActionRequest>();
    EXPECT_NE(&Other->Connection(), &First);
    EXPECT_EQ(Store->ConnectionsMade, 2);
}

TEST_F(PipelineTest, AccessControlMadeByTheManagerOrInstalled) {
    // A request made here has no access control installed, unlike the fixture's own Request, which
    // answers through the Access double. It shows what the manager supplies by default.
    TOwned<TActionRequest> Plain = New<TActionRequest>();
    TAccessControl_Abstract& Made = Plain->AccessControl();
    EXPECT_NE(dynamic_cast<TAccessControl_None*>(&Made), nullptr);
    EXPECT_EQ(&Plain->AccessControl(), &Made);
    EXPECT_EQ(Plain->GetCurrentUserGUID(), "");
    // The two functions of this name differ when there is no user: the member returns an empty
    // string, the free function a single blank. The blank is what ends up in the stamped user
    // fields.
    EXPECT_EQ(GetCurrentUserGUID(*Plain), " ");

    Access->CurrentUser = "USER-7";
    EXPECT_EQ(GetCurrentUserGUID(*Request), "USER-7");
    EXPECT_EQ(Request->HttpRequest(), nullptr);
    EXPECT_EQ(Request->SessionHandle(), "");
}

TEST_F(PipelineTest, StampingNewAndChangedEntities) {
    Access->CurrentUser = "USER-7";
    TOwned<TTestPart> P = Part("");
    // The last argument decides about an existing GUID. With false an empty GUID is filled and a
    // present one kept, as the second call shows; with true a new one is generated regardless.
    InitializeNewObject(*Request, *P, false);
    EXPECT_TRUE(IsValidGUID(P->GUID));
    EXPECT_EQ(P->CreatedByGUID, "USER-7");
    EXPECT_EQ(P->LastModifiedByGUID, "USER-7");
    EXPECT_EQ(P->LastModifiedAt, P->CreatedAt);
    const std::string Kept = P->GUID;
    InitializeNewObject(*Request, *P, false);
    EXPECT_EQ(P->GUID, Kept);
    InitializeNewObject(*Request, *P, true);
    EXPECT_NE(P->GUID, Kept);

    // Reset to zero so that the later comparison can only hold if ObjectUpdated has stamped the
    // time again. The user is emptied as well, to show that the change is stamped with a blank
    // while the creator stays USER-7.
    P->LastModifiedAt = 0;
    Access->CurrentUser = "";
    ObjectUpdated(*Request, *P);
    EXPECT_GT(P->LastModifiedAt, P->CreatedAt - 1);
    EXPECT_EQ(P->LastModifiedByGUID, " ");
    EXPECT_EQ(P->CreatedByGUID, "USER-7");
}

TEST_F(PipelineTest, SingleObjectRoutines) {
    StorePart(TestGUID(1));
    TOwned<JRV_Object> Found = GetSingleObject(*Request, TTestPart::StaticClass(), GUIDFilter(TestGUID(1)));
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found->ClassType(), TTestPart::StaticClass());
    EXPECT_NO_THROW(
        AssertObjectNotExists(Request->Connection(), GUIDFilter(TestGUID(2)), TTestPart::StaticClass(), ""));
    EXPECT_NO_THROW(AssertValidGUID(TestGUID(1), TTestFamily::StaticClass()));
    // A quote inside the value is doubled, so a'b stays one SQL literal and cannot end it early.
    EXPECT_EQ(GUIDFilter("a'b"), "GUID = 'a''b'");

    // Each call is wrapped in a function so that ActionFailure can run it and return the text of
    // the refusal. An empty last argument to AssertObjectNotExists gives the default "Part already
    // exists."; a text such as "Taken." replaces it.
    const struct {
        std::function<void()> Call;
        std::string Refusal;
    } Cases[] = {
        {[&] { GetSingleObject(*Request, TTestPart::StaticClass(), GUIDFilter(TestGUID(2))); },
         "Invalid or deleted Part."},
        {[&] { GetSingleObject(*Request, TTestPart::StaticClass(), "Name = 1"); },
         "Failed to retrieve Part. Invalid filter. Name = 1"},
        {[&] { AssertObjectNotExists(Request->Connection(), GUIDFilter(TestGUID(1)), TTestPart::StaticClass(), ""); },
         "Part already exists."},
        {[&] {
             AssertObjectNotExists(Request->Connection(), GUIDFilter(TestGUID(1)), TTestPart::StaticClass(), "Taken.");
         },
         "Taken."},
        {[&] { AssertObjectNotExists(Request->Connection(), "Name = 1", TTestPart::StaticClass(), ""); },
         "Failed to retrieve Part. Invalid filter. Name = 1"},
        {[&] { AssertValidGUID("abc", TTestFamily::StaticClass()); }, "Invalid Family GUID."},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ActionFailure(C.Call), C.Refusal);
}

TEST(RequestHandlerManager, RegistryByClassNameWithoutCase) {
    // This test has no fixture, so it empties the global registry itself, both here and at the
    // end. Handlers left over from another test would spoil the counts, and index 0 is expected to
    // throw while nothing is registered.
    FreeGlobalConfig();
    TRequestHandlerManager& Handlers = GetRequestHandlerManager();
    EXPECT_THROW(Handlers.GetRequestHandler(0), Exception);
    RegisterTestHandlers();
    EXPECT_EQ(Handlers.Count(), 2);
    EXPECT_EQ(Handlers.GetRequestHandlerByClassName("ttestpart"), RequestHandlerClassOf<TTestPartHandler>());
    EXPECT_EQ(Handlers.GetRequestHandlerByClass(TTestFamily::StaticClass()),
              RequestHandlerClassOf<TTestFamilyHandler>());
    EXPECT_EQ(Handlers.GetRequestHandler(0), RequestHandlerClassOf<TTestFamilyHandler>());
    // A second handler for a class replaces the first.
    struct TOtherPartHandler : TTestPartHandler {};
    // Both handlers serve TTestPart. The count stays at 2 and the look-up now gives the new one,
    // so registration is keyed by the served class and not by the handler's type.
    Handlers.AddRequestHandler(RequestHandlerClassOf<TOtherPartHandler>());
    EXPECT_EQ(Handlers.Count(), 2);
    EXPECT_EQ(Handlers.GetRequestHandlerByClass(TTestPart::StaticClass()), RequestHandlerClassOf<TOtherPartHandler>());
    try {
        Handlers.GetRequestHandlerByClassName("TTestOrphan");
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Request handler for class TTestOrphan not found");
    }
    // With two handlers the valid indexes are 0 and 1, so 2 and -1 lie just outside either end.
    EXPECT_THROW(Handlers.GetRequestHandler(2), Exception);
    EXPECT_THROW(Handlers.GetRequestHandler(-1), Exception);

    // Base answers and the handler's command.
    const JRV_ObjectRequestHandler& Base = *RequestHandlerClassOf<JRV_ObjectRequestHandler>();
    EXPECT_EQ(Base.GetAPIClass(), JRV_Object::StaticClass());
    EXPECT_EQ(Base.ValidAPIActions(), 0);
    RequestHandlerClassOf<TTestPartHandler>()->RegisterCommands();
    const TStringList* Parameters = GetCommandManager().GetCommandParamList("TTestPart");
    // A registered command without parameters has an empty list, which is different from the null
    // that this assertion rules out.
    ASSERT_NE(Parameters, nullptr);
    EXPECT_EQ(Parameters->Count(), 0);
    FreeGlobalConfig();
}

} // namespace
} // namespace ombrel::test
