/*
 * Binds functions exported by the running host by name and wraps them so that callers need not
 * care whether the host has them. Each table is bound once, on first use or through
 * InitializeHostExports, and the typed pointers are then copied out of it. A wrapper whose pointer
 * is null returns a default or does nothing. The host's client interface is fetched once and kept
 * as a bare pointer, to which GetClientInterface gives access. FinalizeHostExports clears the VFS
 * pointers and that interface, but leaves the client table bound.
 */
#include "tessaly/HostExports.h"

#include <cstdio>
#include <mutex>

#include <dlfcn.h>

#include "HostExportNames.h"
#include "ole/bstr.h"

namespace tessaly {
namespace {

// Slots runs parallel to Names once Bind has been called; a null slot means the host lacks that
// export.
struct BoundTable {
    std::vector<std::string> Names;
    std::vector<void*> Slots;

    void Bind(void* module) {
        Slots.assign(Names.size(), nullptr);
        if (!module)
            return;
        for (size_t i = 0; i < Names.size(); ++i)
            Slots[i] = ::dlsym(module, Names[i].c_str());
    }
    void* Find(std::string_view name) const {
        // The size check covers a table not yet bound, whose Slots is empty. An unknown name and
        // an export the host lacks both give null.
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == name && i < Slots.size())
                return Slots[i];
        return nullptr;
    }
};

struct ClientBinding {
    BoundTable Table{detail::BuildClientExportNames(), {}};
    BoundTable Cursor{{"ClientAPI_BeginCursor", "ClientAPI_EndCursor"}, {}};
    hostapi::GetInterfaceFn GetClientInterface = nullptr;
    hostapi::GetInterfaceFn GetTranslationManager = nullptr;
    hostapi::GetBooleanFn GetPrefUseLuna = nullptr;
    hostapi::GetBooleanFn GetUseExternalWebBrowser = nullptr;
    hostapi::GetBooleanFn GetUseSystemLocaleLanguage = nullptr;
    hostapi::GetBooleanFn GetUseLocalizedDialogs = nullptr;
    hostapi::GetNetworkAreasFn GetCurrentAllowedNetworkAreas = nullptr;
    hostapi::UpdateFontFn UpdateFont = nullptr;
    hostapi::IsErrorInfoSetFn IsErrorInfoSet = nullptr;
    hostapi::SetErrorInfoFn SetErrorInfo = nullptr;
    hostapi::SetSoftErrorInfoFn SetSoftErrorInfo = nullptr;
    hostapi::ClearErrorInfoFn ClearErrorInfo = nullptr;
    hostapi::HandleExceptionFn HandleException = nullptr;
    hostapi::RemoveSynchronizeFn RemoveSynchronize = nullptr;

    // The pointer type comes from the slot, and the cast is unchecked, so the field's type must
    // match the host's real signature.
    template <typename Fn>
    void Take(Fn& slot, std::string_view name) {
        slot = reinterpret_cast<Fn>(Table.Find(name));
    }
};

struct VFSBinding {
    BoundTable Table{detail::BuildVFSExportNames(), {}};
    hostapi::VFSFileExistsFn FileExists = nullptr;
};

// Separate flags, because FillHolder binds the client table from within its own call_once; sharing
// a flag would deadlock there.
std::once_flag gClientBound, gVFSBound, gHolderFilled;
ClientBinding& ClientTable() {
    static ClientBinding binding;
    return binding;
}
VFSBinding& VFSTable() {
    static VFSBinding binding;
    return binding;
}
IUnknown* gClientInterface = nullptr; // no reference of its own

const ClientBinding& Client() {
    BindClientAPI();
    return ClientTable();
}

const VFSBinding& VFS() {
    std::call_once(gVFSBound, [] {
        auto& v = VFSTable();
        v.Table.Bind(GetHostModuleHandle());
        v.FileExists = reinterpret_cast<hostapi::VFSFileExistsFn>(v.Table.Find("VFSAPI_VFS_FileExists"));
    });
    return VFSTable();
}

void FillHolder() {
    std::call_once(gHolderFilled, [] {
        // Must start as null, since the wrapper leaves its argument alone when the host lacks the
        // export.
        IUnknown* client = nullptr;
        ClientAPI_GetClientInterface(client);
        if (client)
            client->Release(); // the host keeps its object alive for the library's life
        gClientInterface = client;
    });
}

void Check(HRESULT hr) { supplier::OleCheck(hr); }

} // namespace

void* GetHostModuleHandle() {
    // A null file name gives a handle for the running program itself, so dlsym searches the
    // program and the libraries loaded with it.
    static void* const module = ::dlopen(nullptr, RTLD_LAZY);
    return module;
}

void BindClientAPI() {
    std::call_once(gClientBound, [] {
        auto& c = ClientTable();
        c.Table.Bind(GetHostModuleHandle());
        c.Cursor.Bind(GetHostModuleHandle());
        c.Take(c.GetClientInterface, "ClientAPI_GetClientInterface");
        c.Take(c.GetTranslationManager, "ClientAPI_GetTranslationManager");
        c.Take(c.GetPrefUseLuna, "ClientAPI_GetPrefUseLuna");
        c.Take(c.GetUseExternalWebBrowser, "ClientAPI_GetUseExternalWebBrowser");
        c.Take(c.GetUseSystemLocaleLanguage, "ClientAPI_GetUseSystemLocaleLanguage");
        c.Take(c.GetUseLocalizedDialogs, "ClientAPI_GetUseLocalizedDialogs");
        c.Take(c.GetCurrentAllowedNetworkAreas, "ClientAPI_GetCurrentAllowedNetworkAreas");
        c.Take(c.UpdateFont, "ClientAPI_UpdateFont");
        c.Take(c.IsErrorInfoSet, "ClientAPI_IsErrorInfoSet");
        c.Take(c.SetErrorInfo, "ClientAPI_SetErrorInfo");
        c.Take(c.SetSoftErrorInfo, "ClientAPI_SetSoftErrorInfo");
        c.Take(c.ClearErrorInfo, "ClientAPI_ClearErrorInfo");
        c.Take(c.HandleException, "ClientAPI_HandleException");
        c.Take(c.RemoveSynchronize, "ClientAPI_RemoveSynchronize");
    });
}

void InitializeHostExports() {
    VFS();
    BindClientAPI();
    FillHolder();
}

void FinalizeHostExports() {
    // VFS and FillHolder run first to use up their once flags. Without that, a first use after
    // finalizing would bind or fetch everything again.
    VFS();
    auto& v = VFSTable();
    v.Table.Slots.assign(v.Table.Names.size(), nullptr);
    v.FileExists = nullptr;
    FillHolder();
    gClientInterface = nullptr;
}

void* FindHostExport(std::string_view name) {
    // The client names are searched first, then the cursor pair, then the VFS names.
    if (void* p = Client().Table.Find(name))
        return p;
    if (void* p = Client().Cursor.Find(name))
        return p;
    return VFS().Table.Find(name);
}

// Reading the names builds the table if needed but binds nothing.
const std::vector<std::string>& ClientExportNames() { return ClientTable().Table.Names; }
const std::vector<std::string>& VFSExportNames() { return VFSTable().Table.Names; }

void ClientAPI_GetClientInterface(IUnknown*& out) {
    if (auto fn = Client().GetClientInterface)
        fn(&out);
}

bool ClientAPI_GetPrefUseLuna() {
    auto fn = Client().GetPrefUseLuna;
    return fn ? fn() != 0 : false;
}

bool ClientAPI_GetUseExternalWebBrowser() {
    auto fn = Client().GetUseExternalWebBrowser;
    // Defaults to true, unlike the other Boolean wrappers here, which answer false without the
    // export.
    return fn ? fn() != 0 : true;
}

bool ClientAPI_GetUseSystemLocaleLanguage() {
    auto fn = Client().GetUseSystemLocaleLanguage;
    return fn ? fn() != 0 : false;
}

bool ClientAPI_GetUseLocalizedDialogs() {
    auto fn = Client().GetUseLocalizedDialogs;
    return fn ? fn() != 0 : false;
}

uint16_t ClientAPI_GetCurrentAllowedNetworkAreas() {
    // Bits 0 to 10 give 0x07FF; clearing bit 6, which is 0x40, leaves 0x07BF.
    constexpr uint16_t kAllButTarnix = 0x07FF & ~(1u << 6); // ordinals 0 to 10 except 6
    auto fn = Client().GetCurrentAllowedNetworkAreas;
    return fn ? fn() : kAllButTarnix;
}

void ClientAPI_GetTranslationManager(IUnknown*& out) {
    // Cleared first, so the caller gets null rather than an old pointer when the export is absent.
    out = nullptr;
    if (auto fn = Client().GetTranslationManager)
        fn(&out);
}

int32_t ClientAPI_UpdateFont(void* logFont) {
    auto fn = Client().UpdateFont;
    return fn ? fn(logFont) : 0;
}

bool ClientAPI_IsErrorInfoSet() {
    auto fn = Client().IsErrorInfoSet;
    if (!fn)
        return false;
    int16_t isSet = 0;
    // The return value is the call's status and goes to Check; the answer itself arrives in isSet,
    // where any nonzero value means yes.
    Check(fn(&isSet));
    return isSet != 0;
}

void ClientAPI_SetErrorInfo(const std::u16string& message, const std::u16string& report, void* address) {
    if (auto fn = Client().SetErrorInfo)
        fn(message.c_str(), report.c_str(), address);
}

void ClientAPI_SetSoftErrorInfo(const std::u16string& message) {
    if (auto fn = Client().SetSoftErrorInfo)
        Check(fn(message.c_str()));
}

void ClientAPI_ClearErrorInfo() {
    if (auto fn = Client().ClearErrorInfo)
        fn();
}

void ClientAPI_HandleException(void* exceptionObject) {
    if (auto fn = Client().HandleException)
        fn(exceptionObject);
}

void ClientAPI_RemoveSynchronize(IUnknown* object) {
    if (auto fn = Client().RemoveSynchronize)
        fn(object);
}

ole::ComPtr<IUnknown> GetClientInterface() {
    FillHolder();
    return ole::ComPtr<IUnknown>(gClientInterface);
}

ole::ComPtr<IUnknown> GetSecondClientInterface() { return nullptr; }

bool VFSFileExists(const std::string& path) {
    auto fn = VFS().FileExists;
    // The converted string is a temporary that lives until the whole expression ends, so its
    // pointer stays valid during the call.
    return fn ? fn(ole::Utf8ToUtf16(path).c_str()) != 0 : false;
}

const char* const kWarningModeNames[3] = {"No warning", "Warning in Message Panel", "Warning in Dialog box"};
const char* const kGroupingInDocumentsBarNames[3] = {"None", "By Document Kind", "By Project"};
const char* const kReloadDocumentsModifiedOutsideNames[4] = {"Never", "AskFirst", "AskIfModified", "Always"};

} // namespace tessaly
