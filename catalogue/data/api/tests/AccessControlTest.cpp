// The permissive access control and its manager: everything allowed, nothing refused, nothing
// known.
#include <gtest/gtest.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/api/_JRV_ObjectListUnit.h>
#include <ombrel/api/_JRV_ResultListUnit.h>
#include <ombrel/api/_jrv_AccessControl_None.h>

namespace ombrel {
namespace {

// Checks the access control a permissive manager hands out, calling each operation with the least
// it needs: a null argument, an empty entity, one unknown GUID. It covers both kinds of answer:
// checks pass by not throwing, and queries leave their output lists empty or return an empty
// string or false.
TEST(AccessControlNone, AllowsEverythingAndKnowsNoOne) {
    TAccessControlManager_None Manager;
    auto Access = Manager.CreateInstance(nullptr);
    ASSERT_NE(Access, nullptr);
    EXPECT_EQ(Access->ClassType(), TAccessControl_None::StaticClass());
    // The first instance is still held by Access and the second lives until the end of this
    // statement, so different addresses prove that each call makes a new object.
    EXPECT_NE(Access.get(), Manager.CreateInstance(nullptr).get());
    EXPECT_EQ(Access->SessionHandle(), "");

    EXPECT_NO_THROW(Access->ValidateSession("session-1"));
    // The session text is kept as given although it was empty before the call and nothing was
    // checked.
    EXPECT_EQ(Access->SessionHandle(), "session-1");

    for (const auto Mode :
         {eAccessControlMode_Read, eAccessControlMode_Create, eAccessControlMode_Update, eAccessControlMode_Delete}) {
        // Each mode is wrapped as a set of one, so a refusal is reported with the number of the
        // mode that caused it.
        EXPECT_NO_THROW(Access->ValidateOperation("JRV_Object", nullptr, AccessControlModes(Mode))) << int(Mode);
    }
    EXPECT_EQ(AccessControlModes(eAccessControlMode_Delete), 8);

    // The list answers no result and no access list refuses an update.
    JRV_Object Entity;
    TListView<_JRV_ObjectList> Entities(Entity);
    _JRV_ResultList Results;
    Access->ValidateAccessList(Entities, AccessControlModes(eAccessControlMode_Read), Results);
    EXPECT_EQ(Results.Count(), 0);
    for (const auto Mode : {eAccessControlMode_Create, eAccessControlMode_Delete})
        EXPECT_NO_THROW(Access->UpdateAccessList(Entity, Mode)) << int(Mode);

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
    // Starts from a foreign kind, so the export has something to replace, and a key the manager
    // doesn't know, to show that the rest of the section is left alone.
    auto Ini = TIniText::Parse("[AccessControl]\nAccessControlType=Other\nKey=kept\n");
    Manager.ImportFromIni(Ini, "AccessControl");
    Manager.ExportToIni(Ini, "AccessControl");
    EXPECT_EQ(Ini.ToText(), "[AccessControl]\nAccessControlType=None\nKey=kept\n");
    EXPECT_NO_THROW(Manager.TestConnection());
}

} // namespace
} // namespace ombrel
