// The permissive access control and its manager: everything allowed, nothing known, nothing
// changed on the caller's side.
#include <gtest/gtest.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/api/_JRV_ObjectListUnit.h>
#include <ombrel/api/_JRV_ResultListUnit.h>
#include <ombrel/api/_jrv_AccessControl_None.h>

namespace ombrel {
namespace {

TEST(AccessControlNone, AllowsEverythingAndKnowsNoOne) {
    TAccessControlManager_None Manager;
    auto Access = Manager.CreateInstance(nullptr);
    ASSERT_NE(Access, nullptr);
    EXPECT_EQ(Access->ClassType(), TAccessControl_None::StaticClass());
    EXPECT_NE(Access.get(), Manager.CreateInstance(nullptr).get());
    EXPECT_EQ(Access->SessionHandle(), "");

    JRV_Result Session;
    Access->ValidateSession("session-1", Session);
    EXPECT_TRUE(Session.Success);
    EXPECT_EQ(Access->SessionHandle(), "session-1");

    for (const auto Mode :
         {eAccessControlMode_Read, eAccessControlMode_Create, eAccessControlMode_Update, eAccessControlMode_Delete}) {
        JRV_Result Operation;
        Access->ValidateOperation("JRV_Object", nullptr, Operation, AccessControlModes(Mode));
        EXPECT_TRUE(Operation.Success) << int(Mode);
    }
    EXPECT_EQ(AccessControlModes(eAccessControlMode_Delete), 8);

    // The list answers no result and the caller's results stay as they were.
    JRV_Object Entity;
    TListView<_JRV_ObjectList> Entities(Entity);
    _JRV_ResultList Results;
    Access->ValidateAccessList(Entities, AccessControlModes(eAccessControlMode_Read), Results);
    EXPECT_EQ(Results.Count(), 0);
    for (const bool Before : {false, true}) {
        JRV_Result Edit;
        Edit.Success = Before;
        Edit.Message = "kept";
        Access->UpdateAccessList(Entity, Edit, eAccessControlMode_Create);
        EXPECT_EQ(bool(Edit.Success), Before);
        EXPECT_EQ(Edit.Message, "kept");
    }

    TStringList GUIDs, Names;
    GUIDs.Add("5A1F3C9E-0000-4000-8000-000000000001");
    Access->GetFullNamesForUsers(GUIDs, Names, true);
    EXPECT_EQ(Names.Count(), 0);
    EXPECT_EQ(Access->GetCurrentUserGUID(), "");
    EXPECT_EQ(Access->GetCurrentAccountGUID(), "");
    EXPECT_FALSE(Access->IsUserInRole("Administrators"));
}

TEST(AccessControlNone, ManagerWritesItsKindAndReadsNothing) {
    TAccessControlManager_None Manager;
    auto Ini = TIniText::Parse("[AccessControl]\nAccessControlType=Other\nKey=kept\n");
    Manager.ImportFromIni(Ini, "AccessControl");
    Manager.ExportToIni(Ini, "AccessControl");
    EXPECT_EQ(Ini.ToText(), "[AccessControl]\nAccessControlType=None\nKey=kept\n");
    JRV_Result Test;
    Manager.TestConnection(Test);
    EXPECT_TRUE(Test.Success);
}

} // namespace
} // namespace ombrel
