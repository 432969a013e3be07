// The names the runtime binds from the design host.

#include "HostExportNames.h"

namespace tessaly::detail {
namespace {

// Base names whose exports carry the "Pref" infix; BuildClientExportNames makes a getter and a
// setter from each, so "UseLuna" stands for ClientAPI_GetPrefUseLuna and ClientAPI_SetPrefUseLuna.
// The 33 entries give 66 names. An entry belongs here only if the host names both exports this
// way. The spelling, including upper and lower case, must match the host exactly: the lookup by
// dlsym reports no error for a name it cannot find and just leaves a null slot, so a misspelt
// entry shows only as an export that seems to be absent.
constexpr const char* kPrefPairs[] = {"AnimatedPanels",
                                      "SaveToolsLayout",
                                      "AutoTransparency",
                                      "DynamicAutoTransparency",
                                      "SuppressStartupScreen",
                                      "TransparencyHighest",
                                      "TransparencyLowest",
                                      "TransparencyForce",
                                      "PathInTitleBar",
                                      "UseShadow",
                                      "UseLuna",
                                      "HideFloatingPanels",
                                      "PopupDelay",
                                      "HideDelay",
                                      "AnimationSpeed",
                                      "RestoreOpenDocuments",
                                      "EnableDocumentInsight",
                                      "EnableProjectInsight",
                                      "EnableConnectivityInsight",
                                      "EnableSupplyChainInsight",
                                      "EnableHyperlinkInsight",
                                      "ConnectivityInsightHoverDelay",
                                      "ConnectivityInsightHoverTree",
                                      "ConnectivityInsightHoverPreview",
                                      "ConnectivityInsightHoverTextHint",
                                      "ConnectivityInsightClickTree",
                                      "ConnectivityInsightClickPreview",
                                      "ConnectivityInsightClickTextHint",
                                      "HyperlinkInsightHoverEnabled",
                                      "HyperlinkInsightClickEnabled",
                                      "OpenTasksIfNothingOpen",
                                      "HideBinderViewTabs",
                                      "RememberFormForDocKind"};

// Pairs of the same kind but without the infix: "UseExternalWebBrowser" stands for
// ClientAPI_GetUseExternalWebBrowser and ClientAPI_SetUseExternalWebBrowser. The 22 entries give
// 44 names. Moving an entry between this list and the one above changes the names built from it,
// and the wrappers that look those names up with the full text would then find nothing and fall
// back to their defaults.
constexpr const char* kPlainPairs[] = {
    "AutoShowComponentSymbols",     "UseExternalWebBrowser",          "BuiltInNavigationBar",
    "AlwaysShowNavBarInTasks",      "FavoritesThumbnailSize",         "GroupingInDocumentsBar",
    "EqualButtonsInDocumentsBar",   "AutoHideDocumentsBar",           "MultilineDocumentsBar",
    "MiddleClickClosesDocumentTab", "IntegratedHelpSystem",           "UseSystemLocaleLanguage",
    "UseLocalizedDialogs",          "UseLocalizedResources",          "VSStyleCtrlTab",
    "ActivateLastActiveOnClose",    "ReloadDocumentsModifiedOutside", "Win7TaskbarProgress",
    "Win7TaskbarJumpLists",         "Win7TaskbarThumbnails",          "UserAllowedNetworkAreas",
    "CurrentOutputGenerator"};

constexpr const char* kSingles[] = {"ClientAPI_GetClientInterface",
                                    "ClientAPI_GetPrefNoRestoreKindCount",
                                    "ClientAPI_GetPrefNoRestoreKind",
                                    "ClientAPI_SetPrefNoRestoreKindClear",
                                    "ClientAPI_SetPrefNoRestoreKindAdd",
                                    "ClientAPI_ShowProductStartup",
                                    "ClientAPI_HideProductStartup",
                                    "ClientAPI_AddStartupMessage",
                                    "ClientAPI_AddShutdownMessage",
                                    "ClientAPI_Synchronize",
                                    "ClientAPI_CheckSynchronize",
                                    "ClientAPI_RemoveSynchronize",
                                    "ClientAPI_GetCurrentAllowedNetworkAreas",
                                    "ClientAPI_ConvertFileNameToWildCard",
                                    "ClientAPI_EraseFile",
                                    "ClientAPI_ExistSpecific",
                                    "ClientAPI_ExtractFileDirFromPath",
                                    "ClientAPI_ExtractFileExtFromPath",
                                    "ClientAPI_ExtractFileNameFromPath",
                                    "ClientAPI_ExtractWholeFileNameFromPath",
                                    "ClientAPI_FilePathInShort",
                                    "ClientAPI_GetPCharFromFile",
                                    "ClientAPI_ForceFileNameExtension",
                                    "ClientAPI_GetFileSize",
                                    "ClientAPI_IsFileReadOnly",
                                    "ClientAPI_MakeNewBackUp",
                                    "ClientAPI_RemoveModuleFromMemory",
                                    "ClientAPI_SameFileName",
                                    "ClientAPI_SetFileFromPChar",
                                    "ClientAPI_ConvertFileNameToExeFileName",
                                    "ClientAPI_SpecialFolder_VormexLocalApplicationData",
                                    "ClientAPI_SpecialFolder_VormexAllUserApplicationData",
                                    "ClientAPI_SpecialFolder_VormexApplicationData",
                                    "ClientAPI_GetHelpTopic",
                                    "ClientAPI_GetServerName",
                                    "ClientAPI_GetTranslationManager",
                                    "ClientAPI_GetOptionsManager",
                                    "ClientAPI_UpdateFont",
                                    "ClientAPI_IsErrorInfoSet",
                                    "ClientAPI_SetErrorInfo",
                                    "ClientAPI_SetSoftErrorInfo",
                                    "ClientAPI_ClearErrorInfo",
                                    "ClientAPI_HandleException",
                                    "ClientAPI_GetRecentLayoutCount",
                                    "ClientAPI_GetRecentLayout",
                                    "ClientAPI_IsVormexViewer",
                                    "ClientAPI_GetAnalyticsMonitor",
                                    "ForceGarbageCollect"};

// Short names that BuildVFSExportNames expands, one export for each entry, 79 in all. The star is
// only a mark for the builder and does not reach the finished name. Eight entries carry it, and
// each already holds the "VFS" it needs within its own text. The order of the entries is the order
// of the finished list and of the slots bound from it, so an insertion in the middle shifts the
// index of everything after it. Lookups in HostExports.cpp go by name and are not affected by
// that.
constexpr const char* kVFSNames[] = {"MapVirtualDrive",
                                     "UnMapVirtualDrive",
                                     "RenameVirtualDrive",
                                     "GetMappedDriveCount",
                                     "GetMappedDriveName",
                                     "*VFSAssign",
                                     "*VFSAssignFile",
                                     "*VFSCloseFile",
                                     "Reset",
                                     "Rewrite",
                                     "Truncate",
                                     "Seek",
                                     "*VFSBlockRead",
                                     "*VFSBlockWrite",
                                     "EOF",
                                     "FilePos",
                                     "FileSize",
                                     "IOResult",
                                     "CreateDir",
                                     "*VFSCreateFile",
                                     "DeleteDir",
                                     "DeleteFile",
                                     "RenameFile",
                                     "*CopyFileToVFSFile",
                                     "*CopyVFSFileToFile",
                                     "ExportToFile",
                                     "ImportFile",
                                     "ChangeFileName",
                                     "MakeShortCut",
                                     "CopyFile",
                                     "CopyLink",
                                     "MoveFile",
                                     "MakePath",
                                     "DirectoryExists",
                                     "IsValidPath",
                                     "FileExists",
                                     "IsVFSFileName",
                                     "IsNullAddress",
                                     "FileSizeByName",
                                     "GetExternalPathForDrive",
                                     "GetExternalPathForFile",
                                     "GetFullPathForFile",
                                     "GetFullPathDisplay",
                                     "ExpandRelativePath",
                                     "ExtractFileDir",
                                     "ExtractFilePath",
                                     "ExtractFileDrive",
                                     "ExtractFileOffset",
                                     "ExtractFileExt",
                                     "ExtractFileName",
                                     "ExtractRelativePath",
                                     "PreviousFolder",
                                     "ProcessPath",
                                     "ResolveShortCut",
                                     "FindClose",
                                     "FindNext",
                                     "FindFirst",
                                     "StreamCreate",
                                     "StreamDestroy",
                                     "StreamLoadFromFile",
                                     "StreamRead",
                                     "StreamSaveToFile",
                                     "StreamSeek",
                                     "StreamSetSize",
                                     "StreamWrite",
                                     "GetFileAttributesByName",
                                     "GetFileAttributesByNameNew",
                                     "GetFileEditorName",
                                     "RestoreFromRecycleBin",
                                     "SetFileAttributesByName",
                                     "SetFileEditorName",
                                     "ExportToFileEx",
                                     "ImportFileEx",
                                     "CopyFileEx",
                                     "CopyLinkEx",
                                     "MoveFileEx",
                                     "GetShortcutInfo",
                                     "UpdateShortCut",
                                     "CreateStorageDevice"};

} // namespace

// Builds the list in three blocks: indexes 0 to 65 hold the "Pref" pairs, 66 to 109 the plain
// pairs and 110 to 157 the single names. BoundTable keeps its slots parallel to this list, so the
// position of a name is also the position of its address. Each call builds a new vector; the
// client table in HostExports.cpp calls it once and keeps the result.
std::vector<std::string> BuildClientExportNames() {
    std::vector<std::string> names;
    for (const char* base : kPrefPairs) {
        // The getter comes directly before its setter, so the base name at index i lands at 2 * i
        // and 2 * i + 1. "UseLuna" at index 10 gives 20 for the getter and 21 for the setter.
        names.push_back(std::string("ClientAPI_GetPref") + base);
        names.push_back(std::string("ClientAPI_SetPref") + base);
    }
    for (const char* base : kPlainPairs) {
        // These follow the 66 names already in the list, so the base name at index i lands at 66 +
        // 2 * i and the place after it. "UseExternalWebBrowser" at index 1 gives 68 and 69.
        names.push_back(std::string("ClientAPI_Get") + base);
        names.push_back(std::string("ClientAPI_Set") + base);
    }
    // Copied without a prefix, since these entries are already complete names.
    names.insert(names.end(), std::begin(kSingles), std::end(kSingles));
    return names;
}

// Most VFS exports are "VFSAPI_VFS_" + name; a leading "*" marks the few named "VFSAPI_" + name.
std::vector<std::string> BuildVFSExportNames() {
    std::vector<std::string> names;
    // For a starred entry, base + 1 steps over the star: "*VFSAssign" becomes "VFSAPI_VFSAssign",
    // while "Reset" becomes "VFSAPI_VFS_Reset". Reading base[0] is fine even for an empty entry,
    // because a string literal ends in a null character. Leaving the star off a marked entry would
    // give "VFSAPI_VFS_VFSAssign", a different name.
    for (const char* base : kVFSNames)
        names.push_back(base[0] == '*' ? std::string("VFSAPI_") + (base + 1) : std::string("VFSAPI_VFS_") + base);
    return names;
}

} // namespace tessaly::detail
