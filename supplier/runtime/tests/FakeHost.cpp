// A design host in miniature: this program exports some of the host functions (it is linked
// with its symbols exported); the ones it leaves out take the runtime's defaults.

#include "FakeHost.h"

#include "MemoryOptions.h"
#include "MemoryTranslations.h"
#include "ole/unknown.h"

namespace fakehost {

// Tests set these variables to choose what the exported functions below answer. They live as long
// as the process, so a value left behind carries over into the next test.
uint16_t AllowedAreas = 0;
HRESULT ErrorInfoResult = S_OK;
int16_t ErrorInfoSet = 0;
std::u16string LastSoftError;
std::vector<std::u16string> ErrorEvents;
std::set<std::u16string> VirtualFiles;
// Counts the calls of ClientAPI_GetCurrentAllowedNetworkAreas; atomic, so calls from several
// threads are counted correctly.
std::atomic<int> AreaQueries{0};
TMemoryOptions* OptionsManager = nullptr;
TMemoryTranslations* TranslationManager = nullptr;
bool UseLocalizedDialogs = false;
int32_t (*UpdateFont)(tessaly::LOGFONTW* font) = nullptr;

namespace {
struct ClientObject : ole::ComObject<IUnknown> {};
} // namespace

IUnknown* ClientObjectInstance() {
    // Never deleted, and its first reference belongs to the host, so balanced AddRef and Release
    // calls by callers cannot destroy it.
    static IUnknown* const client = new ClientObject; // the host keeps it alive
    return client;
}

} // namespace fakehost

extern "C" {

uint16_t ClientAPI_GetCurrentAllowedNetworkAreas() {
    ++fakehost::AreaQueries;
    return fakehost::AllowedAreas;
}

uint8_t ClientAPI_GetPrefUseLuna() { return 1; }

uint8_t ClientAPI_GetUseSystemLocaleLanguage() { return 2; } // any non-zero byte is true

// The caller receives a reference of its own and has to release it.
void ClientAPI_GetClientInterface(IUnknown** out) {
    *out = fakehost::ClientObjectInstance();
    (*out)->AddRef();
}

// The flag is written even when the returned code is a failure, so a test can vary the two
// independently.
HRESULT ClientAPI_IsErrorInfoSet(int16_t* isSet) {
    *isSet = fakehost::ErrorInfoSet;
    return fakehost::ErrorInfoResult;
}

// Records the message before answering, so a call is visible even when ErrorInfoResult makes it
// fail.
HRESULT ClientAPI_SetSoftErrorInfo(const char16_t* message) {
    fakehost::LastSoftError = message;
    fakehost::ErrorEvents.push_back(u"soft:" + std::u16string(message));
    return fakehost::ErrorInfoResult;
}

void ClientAPI_GetOptionsManager(tessaly::IHostOptionsManager** out) {
    *out = fakehost::OptionsManager;
    // With no manager set the caller gets null, and there is nothing to add a reference to.
    if (*out != nullptr)
        (*out)->AddRef();
}

void ClientAPI_GetTranslationManager(IUnknown** out) {
    *out = fakehost::TranslationManager;
    if (*out != nullptr)
        (*out)->AddRef();
}

uint8_t ClientAPI_GetUseLocalizedDialogs() { return fakehost::UseLocalizedDialogs ? 1 : 0; }

// Without a function installed the font record stays untouched and the answer is 0.
int32_t ClientAPI_UpdateFont(void* logFont) {
    return fakehost::UpdateFont != nullptr ? fakehost::UpdateFont(static_cast<tessaly::LOGFONTW*>(logFont)) : 0;
}

void ClientAPI_SetErrorInfo(const char16_t* message, const char16_t* report, void*) {
    fakehost::ErrorEvents.push_back(u"set:" + std::u16string(message) + u"|" + report);
}

void ClientAPI_ClearErrorInfo() { fakehost::ErrorEvents.push_back(u"clear"); }

// The two texts let a test see whether an exception object was passed along.
void ClientAPI_HandleException(void* exceptionObject) {
    fakehost::ErrorEvents.push_back(exceptionObject == nullptr ? u"handle" : u"handle object");
}

// Looks for the exact path, so a difference in case means the file does not exist.
uint8_t VFSAPI_VFS_FileExists(const char16_t* path) { return fakehost::VirtualFiles.count(path) ? 1 : 0; }

} // extern "C"
