// This program exports no host functions: every wrapper answers its default.

#include <gtest/gtest.h>

#include <set>

#include "tessaly/HostExports.h"

namespace tessaly {
namespace {

// No host answers in this process, so each expectation pins the fallback a caller gets. Changing a
// fallback in the wrappers must change this list too.
TEST(HostExportsAbsent, EveryWrapperAnswersItsDefault) {
    InitializeHostExports();
    EXPECT_FALSE(ClientAPI_GetPrefUseLuna());
    EXPECT_TRUE(ClientAPI_GetUseExternalWebBrowser());
    EXPECT_FALSE(ClientAPI_GetUseSystemLocaleLanguage());
    EXPECT_FALSE(ClientAPI_GetUseLocalizedDialogs());
    // Bits 0 to 10 are 0x07FF; taking out bit 6, which is 0x40, leaves 0x07BF.
    EXPECT_EQ(ClientAPI_GetCurrentAllowedNetworkAreas(), 0x07BF); // every area but ordinal 6
    // The pointer value 1 is a marker that is compared and not dereferenced. It tells an argument
    // left alone, as here, from one set to null, as the translation manager call below does.
    IUnknown* untouched = reinterpret_cast<IUnknown*>(0x1);
    ClientAPI_GetClientInterface(untouched);
    EXPECT_EQ(untouched, reinterpret_cast<IUnknown*>(0x1));
    IUnknown* manager = reinterpret_cast<IUnknown*>(0x1);
    ClientAPI_GetTranslationManager(manager);
    EXPECT_EQ(manager, nullptr);
    EXPECT_EQ(ClientAPI_UpdateFont(nullptr), 0);
    EXPECT_FALSE(ClientAPI_IsErrorInfoSet());
    EXPECT_NO_THROW(ClientAPI_SetSoftErrorInfo(u"soft"));
    ClientAPI_SetErrorInfo(u"message", u"report", nullptr);
    ClientAPI_ClearErrorInfo();
    ClientAPI_HandleException(nullptr);
    ClientAPI_RemoveSynchronize(nullptr);
    EXPECT_FALSE(GetClientInterface());
    EXPECT_FALSE(GetSecondClientInterface());
    EXPECT_FALSE(VFSFileExists("/etc/passwd"));
    EXPECT_EQ(FindHostExport("ClientAPI_GetPrefUseLuna"), nullptr);
    FinalizeHostExports();
}

TEST(HostExportsAbsent, BindingListsHoldEveryNameOnce) {
    BindClientAPI();
    // If the second call added the names again, the sizes below would be 316 and 158 instead of
    // 158 and 79.
    BindClientAPI(); // binds once
    const auto& client = ClientExportNames();
    const auto& vfs = VFSExportNames();
    EXPECT_EQ(client.size(), 158u);
    // A set drops repeats, so an equal size proves that the names are distinct.
    EXPECT_EQ(std::set<std::string>(client.begin(), client.end()).size(), 158u);
    EXPECT_EQ(vfs.size(), 79u);
    EXPECT_EQ(std::set<std::string>(vfs.begin(), vfs.end()).size(), 79u);
    // The fixed positions pin the order of the list as well; a name put in before one of them
    // shifts it and fails here.
    EXPECT_EQ(vfs.front(), "VFSAPI_VFS_MapVirtualDrive");
    EXPECT_EQ(vfs[5], "VFSAPI_VFSAssign");
    EXPECT_EQ(vfs[23], "VFSAPI_CopyFileToVFSFile");
    EXPECT_EQ(vfs.back(), "VFSAPI_VFS_CreateStorageDevice");
    EXPECT_EQ(client[20], "ClientAPI_GetPrefUseLuna");
    EXPECT_EQ(client.back(), "ForceGarbageCollect");
}

} // namespace
} // namespace tessaly
