#pragma once
// Binding of the design host's exported functions. The host program exports plain C functions
// named "ClientAPI_..." and "VFSAPI_..."; they are looked up by name in the main program (the
// host must export its symbols, e.g. link with -rdynamic). Each wrapper below calls the export
// when the host has it and otherwise answers a fixed default, so the runtime works the same
// inside the design host, inside the catalogue server and alone. Binding happens once, at
// InitializeHostExports or on the first wrapper call; afterwards the tables are only read.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ole/hresult.h"
#include "ole/unknown.h"
#include "supplier/OleErrors.h"

namespace tessaly {

// C signatures of the exports that have callers. Booleans are one byte (non-zero = true), wide
// texts are NUL-terminated UTF-16, interfaces given out carry a reference for the receiver.
namespace hostapi {
using GetInterfaceFn = void (*)(IUnknown** out);      // ClientAPI_GetClientInterface, ..._GetTranslationManager
using GetBooleanFn = uint8_t (*)();                   // ClientAPI_GetPrefUseLuna and the other Boolean getters
using GetNetworkAreasFn = uint16_t (*)();             // ClientAPI_GetCurrentAllowedNetworkAreas
using UpdateFontFn = int32_t (*)(void* logFont);      // ClientAPI_UpdateFont
using IsErrorInfoSetFn = HRESULT (*)(int16_t* isSet); // ClientAPI_IsErrorInfoSet
using SetErrorInfoFn = void (*)(const char16_t* message, const char16_t* report, void* address);
using SetSoftErrorInfoFn = HRESULT (*)(const char16_t* message);
using ClearErrorInfoFn = void (*)();
using HandleExceptionFn = void (*)(void* exceptionObject);
using RemoveSynchronizeFn = void (*)(IUnknown* object);
using VFSFileExistsFn = uint8_t (*)(const char16_t* path); // VFSAPI_VFS_FileExists
} // namespace hostapi

// A failed host call (negative HRESULT) raises the contract's OLE system error.
using supplier::EOleSysError;

// Start-up and unload of the bindings: VFS table, client table, client-interface holder.
void InitializeHostExports();
void FinalizeHostExports(); // the VFS entries go back to absent and the holder to nil

// Binds the client exports; a second call does nothing.
void BindClientAPI();
// The main program's handle, in which the exports are looked up.
void* GetHostModuleHandle();
// Address of any bound export by name (the full binding lists: client, VFS and cursor
// exports); nullptr when the host lacks it.
void* FindHostExport(std::string_view name);
const std::vector<std::string>& ClientExportNames(); // the 158 bound client names
const std::vector<std::string>& VFSExportNames();    // the 79 bound VFS names, in binding order

// Wrappers, with the default when the host lacks the export.
void ClientAPI_GetClientInterface(IUnknown*& out);    // out unchanged
bool ClientAPI_GetPrefUseLuna();                      // false
bool ClientAPI_GetUseExternalWebBrowser();            // true
bool ClientAPI_GetUseSystemLocaleLanguage();          // false
bool ClientAPI_GetUseLocalizedDialogs();              // false
uint16_t ClientAPI_GetCurrentAllowedNetworkAreas();   // every area but ordinal 6
void ClientAPI_GetTranslationManager(IUnknown*& out); // nil
int32_t ClientAPI_UpdateFont(void* logFont);          // 0
bool ClientAPI_IsErrorInfoSet();                      // false; throws EOleSysError
void ClientAPI_SetErrorInfo(const std::u16string& message, const std::u16string& report, void* address);
void ClientAPI_SetSoftErrorInfo(const std::u16string& message); // throws EOleSysError
void ClientAPI_ClearErrorInfo();
void ClientAPI_HandleException(void* exceptionObject);
void ClientAPI_RemoveSynchronize(IUnknown* object);

// The host's client interface, kept for the library's life without a reference of its own (the
// host keeps the object alive). Each call gives the caller a new reference; nil without a host.
ole::ComPtr<IUnknown> GetClientInterface();
// A second client slot that nothing fills in this system: always nil.
ole::ComPtr<IUnknown> GetSecondClientInterface();

// The host's virtual file system: false without the export. `path` is UTF-8.
bool VFSFileExists(const std::string& path);

// Names of the host's option values, index = the option's value.
extern const char* const kWarningModeNames[3];
extern const char* const kGroupingInDocumentsBarNames[3];
extern const char* const kReloadDocumentsModifiedOutsideNames[4];

} // namespace tessaly
