/*
 * Runs the runtime against the fake host whose functions this same program exports. A test sets
 * variables in fakehost, calls the runtime's wrappers, and checks both their answers and the
 * events the host recorded. InitializeHostExports binds the exported functions, and
 * FinalizeHostExports drops them again. The later tests follow caught and uncaught exceptions to
 * the host's error information or to a dialog. The host's variables outlive a test, so tests set
 * the ones they rely on and mostly reset failure codes afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>

#include "FakeHost.h"
#include "TempFolder.h"
#include "tessaly/RuntimeFolders.h"
#include "tessaly/Dialogs.h"
#include "tessaly/ExceptionReport.h"
#include "tessaly/HostExports.h"

namespace tessaly {
namespace {

TEST(HostExportsBound, PresentExportsAreCalledAndAbsentOnesDefault) {
    InitializeHostExports();
    // Inside namespace tessaly these names are the runtime's wrappers, which convert the host's
    // raw bytes: the fake's answer of 2 for the system locale has to arrive as true.
    EXPECT_TRUE(ClientAPI_GetPrefUseLuna());
    EXPECT_TRUE(ClientAPI_GetUseSystemLocaleLanguage());
    EXPECT_TRUE(ClientAPI_GetUseExternalWebBrowser()); // not exported: default true
    fakehost::UseLocalizedDialogs = true;
    EXPECT_TRUE(ClientAPI_GetUseLocalizedDialogs());
    fakehost::UseLocalizedDialogs = false;
    EXPECT_FALSE(ClientAPI_GetUseLocalizedDialogs());
    fakehost::AllowedAreas = 1u << 6;
    EXPECT_EQ(ClientAPI_GetCurrentAllowedNetworkAreas(), 1u << 6);
    EXPECT_NE(FindHostExport("ClientAPI_GetPrefUseLuna"), nullptr);
    EXPECT_NE(FindHostExport("VFSAPI_VFS_FileExists"), nullptr);
    // A function the host does not export is looked up as null, which is how the wrappers come to
    // use defaults.
    EXPECT_EQ(FindHostExport("ClientAPI_SetPrefUseLuna"), nullptr);
}

TEST(HostExportsBound, ClientInterfaceIsHeldWithoutAReferenceOfItsOwn) {
    InitializeHostExports();
    IUnknown* host = fakehost::ClientObjectInstance();
    {
        auto client = GetClientInterface();
        ASSERT_EQ(client.Get(), host);
        // AddRef returns the new count, so 1 + 1 + 1 = 3; a hidden reference kept by the runtime
        // would make it 4.
        EXPECT_EQ(host->AddRef(), 3u); // the host's one, the caller's one and this one
        host->Release();
    }
    // With the caller's reference gone, the host's one and this new one remain. Each probing
    // AddRef is paired with a Release to keep the shared object's count right for later tests.
    EXPECT_EQ(host->AddRef(), 2u);
    host->Release();
    EXPECT_FALSE(GetSecondClientInterface());
}

TEST(HostExportsBound, FailedHostCallsRaise) {
    fakehost::ErrorInfoResult = S_OK;
    // Any non-zero value means set, not just 1.
    fakehost::ErrorInfoSet = -1;
    EXPECT_TRUE(ClientAPI_IsErrorInfoSet());
    ClientAPI_SetSoftErrorInfo(u"Soft ünïcode");
    EXPECT_EQ(fakehost::LastSoftError, u"Soft ünïcode");
    fakehost::ErrorInfoResult = E_FAIL;
    try {
        ClientAPI_IsErrorInfoSet();
        // Without this line the test would pass even if the failing result were ignored.
        FAIL() << "no exception";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
    }
    EXPECT_THROW(ClientAPI_SetSoftErrorInfo(u"x"), EOleSysError);
    // Later tests share this code, and a leftover failure would make their host calls raise.
    fakehost::ErrorInfoResult = S_OK;
}

TEST(HostExportsBound, VirtualFilesUntilUnload) {
    InitializeHostExports();
    fakehost::VirtualFiles = {u"Project/Schematic ä.SchDoc"};
    // The narrow path is converted to UTF-16 for the host, and the "ä" shows that it is read as
    // UTF-8. Case is passed on unchanged, so the second spelling is not found.
    EXPECT_TRUE(VFSFileExists("Project/Schematic ä.SchDoc"));
    EXPECT_FALSE(VFSFileExists("Project/schematic ä.schdoc"));
    FinalizeHostExports();
    // The fake still lists the file, so the negative answer shows that the host is no longer
    // asked.
    EXPECT_FALSE(VFSFileExists("Project/Schematic ä.SchDoc"));
    EXPECT_FALSE(GetClientInterface());
}

} // namespace
} // namespace tessaly

namespace tessaly {
namespace {

TEST(HostExportsBound, LanguageFolderFollowsTheSystemLocaleWhenTheHostAsks) {
    testing::ScopedEnv lang("LANG", "es_ES.UTF-8"); // 3082, primary language 10
    ASSERT_TRUE(ClientAPI_GetUseSystemLocaleLanguage());
    // The primary language is the low ten bits of the identifier: 3082 - 3 * 1024 = 10. That
    // folder is chosen as long as no folder for the full identifier exists.
    EXPECT_EQ(GetLanguageFolder(), GetResourcesFolder() + "10/");
    const std::filesystem::path own = GetResourcesFolder() + "3082";
    // Once the folder for the full identifier exists, it wins over the primary language.
    std::filesystem::create_directories(own);
    EXPECT_EQ(GetLanguageFolder(), GetResourcesFolder() + "3082/");
    EXPECT_EQ(GetLanguageHelpFolder(), GetResourcesFolder() + "3082/Help/");
    std::error_code ec; // folders go again only when nothing else is in them
    // Goes from the innermost folder outwards, as remove deletes only empty directories. The error
    // code keeps a folder that is still in use from raising.
    for (const auto& folder : {own.string(), GetResourcesFolder(), GetSystemFolder()})
        std::filesystem::remove(folder, ec);
}

} // namespace
} // namespace tessaly

namespace tessaly {
namespace {

TEST(HostExportsBound, CaughtFailuresReachTheHostSoftOrWithAReport) {
    InitializeHostExports();
    fakehost::ErrorInfoResult = S_OK;
    fakehost::ErrorInfoSet = 0;
    fakehost::ErrorEvents.clear();
    // An ordinary failure passes only its message as a soft error, whereas the serious OLE
    // exception below is sent with a full report that starts with the module line.
    ReportExceptionToHost(std::make_exception_ptr(std::runtime_error("refused")));
    ReportExceptionToHost(std::make_exception_ptr(
        supplier::EOleException("disk full", E_FAIL, u"<ExceptionModule>Plugin.so</ExceptionModule>")));
    ReportExceptionToHost(std::make_exception_ptr(42));
    ASSERT_EQ(fakehost::ErrorEvents.size(), 3u);
    EXPECT_EQ(fakehost::ErrorEvents[0], u"soft:refused");
    EXPECT_EQ(fakehost::ErrorEvents[1].rfind(u"set:disk full|external module   : Plugin.so\r\nexception class   : "
                                             u"EOleException\r\nexception message : disk full\r\n\r\nthread $",
                                             0),
              0u);
    // An int has no message of its own, so one is built from its type name.
    EXPECT_EQ(fakehost::ErrorEvents[2].rfind(u"set:Exception of class int|", 0), 0u);

    fakehost::ErrorEvents.clear();
    fakehost::ErrorInfoSet = 1;
    ReportExceptionToHost(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_TRUE(fakehost::ErrorEvents.empty()) << "the host's own record is kept";
    fakehost::ErrorInfoSet = 0;
    fakehost::ErrorInfoResult = E_FAIL;
    // Asking whether a record is set already fails here. The fake logs calls even when it answers
    // with a failure, so the empty list proves that neither error function was called.
    ReportExceptionToHost(std::make_exception_ptr(std::bad_alloc())); // a failing host is left alone
    EXPECT_TRUE(fakehost::ErrorEvents.empty());
    fakehost::ErrorInfoResult = S_OK;
}

} // namespace
} // namespace tessaly

namespace tessaly {
namespace {

TEST(HostExportsBound, UncaughtFailuresOfTheApplicationGoToTheHostOrTheErrorDialog) {
    InitializeHostExports();
    std::vector<std::string> dialogs;
    // The sink refers to the local list, so the previous sink has to be back before this test
    // ends.
    TDialogSink previous = SetDialogSink([&](const TDialogMessage& d) { dialogs.push_back(d.Message); });
    fakehost::ErrorInfoResult = S_OK;
    fakehost::ErrorInfoSet = 0;
    fakehost::ErrorEvents.clear();

    // An ordinary failure is shown to the user and never reaches the host.
    ApplicationExceptionHandler(std::make_exception_ptr(std::invalid_argument("bad value")));
    EXPECT_EQ(dialogs, (std::vector<std::string>{"bad value"}));
    EXPECT_TRUE(fakehost::ErrorEvents.empty());

    // A serious failure first stores its message and report and then asks the host to handle it.
    // The order matters, because the handle call passes no exception object and carries no details
    // itself.
    ApplicationExceptionHandler(std::make_exception_ptr(std::bad_alloc()));
    ASSERT_EQ(fakehost::ErrorEvents.size(), 2u);
    EXPECT_EQ(fakehost::ErrorEvents[0].rfind(u"set:std::bad_alloc|exception class   : std::bad_alloc", 0), 0u);
    EXPECT_EQ(fakehost::ErrorEvents[1], u"handle");

    fakehost::ErrorEvents.clear();
    fakehost::ErrorInfoSet = 1;
    // A record that is already set is not overwritten, but the host is still asked to handle the
    // failure.
    ApplicationExceptionHandler(std::make_exception_ptr(std::out_of_range("List index out of bounds (4)")));
    EXPECT_EQ(fakehost::ErrorEvents, (std::vector<std::u16string>{u"handle"})) << "the host's record is kept";
    fakehost::ErrorInfoSet = 0;
    // Still the one dialog from the first call: neither serious failure opened another.
    EXPECT_EQ(dialogs.size(), 1u);
    SetDialogSink(previous);
}

} // namespace
} // namespace tessaly
