/*
 * Loads, holds, replaces and saves the providers that requests share: the data source, the file
 * storage and the access control manager. Each sits in a slot that LoadOnce fills on first use,
 * the first two from the configuration file, while setters can install another and
 * SaveConfigLocked writes the slots back. FLock guards the slots and the last failure text; a
 * slot's LoadLock lets one load run at a time without FLock being held. Callers receive shared
 * pointers, so a replaced provider lives on until its last user lets go.
 */
#include <ombrel/api/_jrv_ConnectionManager.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/data/_Config.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace {

constexpr std::string_view cDataSourceSection = "DataSource";
constexpr std::string_view cFileStorageSection = "FileStorage";
constexpr std::string_view cAccessControlSection = "AccessControl";

// The configuration holds passwords and keys: its owner alone reads it.
constexpr auto cConfigFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Reads a provider's section and tests it; the object when the test passes, else null with
// FailureText + the reason logged at error level and kept in Failure.
template <class T>
std::unique_ptr<T> ImportAndTest(std::unique_ptr<T> Made, const TIniText& Ini, std::string_view Section,
                                 std::string_view FailureText, std::string* Failure = nullptr) {
    // A null provider is passed back without a log entry, which leaves it to the caller to report
    // a missing or unknown kind.
    if (!Made)
        return nullptr;
    try {
        Made->ImportFromIni(Ini, Section);
        Made->TestConnection();
        return Made;
    } catch (const std::exception& E) {
        Logger().Error(std::string(FailureText) + E.what());
        if (Failure)
            *Failure = E.what();
        return nullptr;
    }
}

// Logs Testing, then asks Present: a missing provider logs Invalid, an exception is logged
// with Where.
template <class TPresent>
void TestProvider(std::string_view Testing, TPresent Present, std::string_view Invalid, std::string_view Where) {
    LogMessage(Testing);
    try {
        if (!Present())
            LogMessage(Invalid);
    } catch (const std::exception& E) {
        LogException(Where, E);
    }
}

} // namespace

TConnectionManager::TConnectionManager(TDataProviderKinds Kinds) : FKinds(std::move(Kinds)) {}

// Returns the slot's object, loading it if needed. Loads counts finished loads, failed ones
// included. Say three callers find the slot empty with Loads at 4 and note Seen = 4: the first
// loads and raises it to 5, and the other two then return what the slot holds, null after a
// failure, instead of loading again. A caller arriving later starts a new load, so a failure is
// not permanent.
template <class T, class TLoad>
std::shared_ptr<T> TConnectionManager::LoadOnce(TSlot<T>& Slot, TLoad Load) {
    std::uint64_t Seen;
    {
        std::lock_guard Lock(FLock);
        if (Slot.Object)
            return Slot.Object;
        Seen = Slot.Loads;
    }
    // FLock is not held here, so a slow connection test does not block the getters and setters. In
    // this function FLock is taken inside LoadLock, not the other way round; the reverse order
    // could deadlock.
    std::lock_guard Loading(Slot.LoadLock);
    {
        std::lock_guard Lock(FLock);
        if (Slot.Object || Slot.Loads != Seen) // a load finished while this caller waited
            return Slot.Object;
    }
    std::shared_ptr<T> Made;
    try {
        Made = Load();
    } catch (...) {
        std::lock_guard Lock(FLock);
        // A load that throws counts as well, so that callers already waiting return null rather
        // than repeat the failing load one after another.
        ++Slot.Loads;
        throw;
    }
    std::lock_guard Lock(FLock);
    ++Slot.Loads;
    if (!Slot.Object) // one installed meanwhile by a setter stays
        Slot.Object = std::move(Made);
    return Slot.Object;
}

std::unique_ptr<TDataSource_Abstract> TConnectionManager::LoadDataSource() {
    const std::string Path = GetConfigPath();
    LogMessage("using " + Path);
    const TIniText Ini = TIniText::Load(Path);
    const std::string Kind = Ini.ReadString(cDataSourceSection, "DataSourceType", "");
    std::string Failure;
    std::unique_ptr<TDataSource_Abstract> Made = MakeDataProvider(FKinds.DataSources, Kind);
    if (!Made) {
        std::string Kinds;
        for (const auto& Known : FKinds.DataSources)
            Kinds += (Kinds.empty() ? "" : ", ") + std::string(Known.Name);
        Failure = (Kind.empty() ? std::string("DataSourceType is not set")
                                : "DataSourceType \"" + EscapeLogText(Kind) + "\" is no kind of data source") +
                  " (" + Kinds + ") in [DataSource] of \"" + EscapeLogText(Path) + "\"";
        Logger().Error("Data source connection failed: " + Failure);
    } else {
        // ImportAndTest logs the failure itself; Failure keeps the bare reason for
        // DataSourceFailure.
        Made = ImportAndTest(std::move(Made), Ini, cDataSourceSection, "Data source connection failed: ", &Failure);
    }
    std::lock_guard Lock(FLock);
    // Failure is still empty after a success, which wipes the text of an earlier failed load.
    FDataSourceFailure = Failure;
    return Made;
}

std::string TConnectionManager::DataSourceFailure() const {
    std::lock_guard Lock(FLock);
    return FDataSourceFailure;
}

std::unique_ptr<TFileStorage_Abstract> TConnectionManager::LoadFileStorage() {
    const TIniText Ini = TIniText::Load(GetConfigPath());
    const std::string Kind = Ini.ReadString(cFileStorageSection, "FileStorageType", "");
    return ImportAndTest(MakeDataProvider(FKinds.FileStorages, Kind), Ini, cFileStorageSection,
                         "File storage connection failed: ");
}

std::shared_ptr<TDataSource_Abstract> TConnectionManager::DataSource() {
    auto Result = LoadOnce(FDataSource, [this] { return std::shared_ptr<TDataSource_Abstract>(LoadDataSource()); });
    // Null means that this caller's load, or the one it waited for, failed. The exception carries
    // a general text; DataSourceFailure has the reason.
    if (!Result)
        throw Exception(std::string(cInvalidDataSourceMessage));
    return Result;
}

// Returns null instead of throwing as the other two do, since a catalogue may run without file
// storage. While the slot is empty, later calls try the load again.
std::shared_ptr<TFileStorage_Abstract> TConnectionManager::FileStorage() {
    return LoadOnce(FFileStorage, [this] { return std::shared_ptr<TFileStorage_Abstract>(LoadFileStorage()); });
}

std::shared_ptr<TAccessControlManager_Abstract> TConnectionManager::AccessControlManager() {
    // Made in code and not read from the configuration: TAccessControlManager_None serves until a
    // setter installs another manager.
    auto Result = LoadOnce(FAccessManager, [] {
        return std::shared_ptr<TAccessControlManager_Abstract>(std::make_shared<TAccessControlManager_None>());
    });
    if (!Result)
        throw Exception(std::string(cInvalidAccessControlMessage));
    return Result;
}

// Goes through the loading accessors, so it loads what is missing. An object already in its slot
// is not tested again: true means that both are present, not that the database has just answered.
bool TConnectionManager::CheckConnection(std::string& Error) {
    Error.clear();
    try {
        DataSource();
        AccessControlManager();
        return true;
    } catch (const std::exception& E) {
        Error = E.what();
        return false;
    }
}

void TConnectionManager::TestConnection() {
    TestDataSourceConnection();
    TestFileStorageConnection();
    TestAccessControlConnection();
}

void TConnectionManager::TestDataSourceConnection() {
    TestProvider(
        "---- Testing data source connection...", [this] { return DataSource() != nullptr; },
        "---- Invalid data source.", "TConnectionManager.TestDataSourceConnection");
}

void TConnectionManager::TestFileStorageConnection() {
    bool Present = false;
    // The assignment inside the lambda keeps the outcome for the check below; after an exception
    // Present is still false.
    TestProvider(
        "---- Testing file storage connection...", [&] { return Present = FileStorage() != nullptr; },
        "---- Invalid file storage connection.", "TConnectionManager.TestFileStorageConnection");
    if (Present)
        return;
    // Says which case the line above is: a catalogue run without file storage on purpose, or a
    // storage that is set but cannot be used.
    const std::string Kind = TIniText::Load(GetConfigPath()).ReadString(cFileStorageSection, "FileStorageType", "");
    if (Kind.empty())
        LogMessage("---- No file storage is configured (FileStorageType in section [FileStorage] of " +
                   GetConfigPath() + "): files are neither stored nor served.");
    else
        Logger().Warn("The file storage \"" + EscapeLogText(Kind) +
                      "\" cannot be used (see the line before): files are neither stored nor served.");
}

void TConnectionManager::TestAccessControlConnection() {
    TestProvider(
        "---- Testing access control connection...", [this] { return AccessControlManager() != nullptr; },
        "---- Invalid access control connection.", "TConnectionManager.TestAccessControlConnection");
}

void TConnectionManager::SetDataProviders(std::unique_ptr<TDataSource_Abstract> DataSource,
                                          std::unique_ptr<TFileStorage_Abstract> FileStorage,
                                          std::unique_ptr<TAccessControlManager_Abstract> AccessManager) {
    // What is replaced is released after the lock, where no one else waits for it.
    std::shared_ptr<void> Replaced[3];
    std::lock_guard Lock(FLock);
    // A null argument leaves its slot as it is, so one provider can be changed alone.
    if (DataSource)
        Replaced[0] = std::exchange(FDataSource.Object, std::move(DataSource));
    if (FileStorage)
        Replaced[1] = std::exchange(FFileStorage.Object, std::move(FileStorage));
    if (AccessManager)
        Replaced[2] = std::exchange(FAccessManager.Object, std::move(AccessManager));
    // Saving under the same lock keeps another setter from changing the slots between the exchange
    // and the write.
    SaveConfigLocked();
}

void TConnectionManager::SaveConfig() {
    std::lock_guard Lock(FLock);
    SaveConfigLocked();
}

// The caller must hold FLock, because the slots are read directly. The present file is loaded
// first, so that sections other than the three written here are kept.
void TConnectionManager::SaveConfigLocked() {
    const std::string Path = GetConfigPath();
    // A file that exists but cannot be read is not replaced: its other settings would be lost.
    std::error_code Error;
    if (std::filesystem::exists(Path, Error) && !std::ifstream(Path, std::ios::binary))
        throw Exception("Cannot read \"" + Path + "\"");
    TIniText Ini = TIniText::Load(Path);
    const auto Write = [&Ini](const auto& Object, std::string_view Section) {
        if (Object)
            Object->ExportToIni(Ini, Section);
        else
            Ini.EraseSection(Section);
    };
    Write(FDataSource.Object, cDataSourceSection);
    Write(FFileStorage.Object, cFileStorageSection);
    Write(FAccessManager.Object, cAccessControlSection);
    try {
        Ini.Save(Path, cConfigFileMode);
    } catch (const std::exception& E) {
        // A failed save leaves as Exception, the same type as for the unreadable file above.
        throw Exception(E.what());
    }
}

std::string TConnectionManager::GetConfigPath() const { return ConfigFileName(); }

// Returns what the slot holds at the moment, null included; unlike DataSource, it starts no load.
std::shared_ptr<TDataSource_Abstract> TConnectionManager::GetDataSource() const {
    std::lock_guard Lock(FLock);
    return FDataSource.Object;
}

std::shared_ptr<TFileStorage_Abstract> TConnectionManager::GetFileStorage() const {
    std::lock_guard Lock(FLock);
    return FFileStorage.Object;
}

std::shared_ptr<TAccessControlManager_Abstract> TConnectionManager::GetAccessManager() const {
    std::lock_guard Lock(FLock);
    return FAccessManager.Object;
}

// Null changes nothing, so a slot cannot be emptied this way. The configuration file is not
// written here; that takes SaveConfig or SetDataProviders.
void TConnectionManager::SetDataSource(std::unique_ptr<TDataSource_Abstract> Value) {
    // Declared before Lock and so destroyed after it: if this is the last reference, the old
    // source is torn down with FLock already released.
    std::shared_ptr<TDataSource_Abstract> Replaced;
    std::lock_guard Lock(FLock);
    if (Value)
        Replaced = std::exchange(FDataSource.Object, std::move(Value));
}

// Follows the rules of SetDataSource, including the order of the two locals.
void TConnectionManager::SetFileStorage(std::unique_ptr<TFileStorage_Abstract> Value) {
    std::shared_ptr<TFileStorage_Abstract> Replaced;
    std::lock_guard Lock(FLock);
    if (Value)
        Replaced = std::exchange(FFileStorage.Object, std::move(Value));
}

void TConnectionManager::SetAccessManager(std::unique_ptr<TAccessControlManager_Abstract> Value) {
    std::shared_ptr<TAccessControlManager_Abstract> Replaced;
    std::lock_guard Lock(FLock);
    if (Value)
        Replaced = std::exchange(FAccessManager.Object, std::move(Value));
}

} // namespace ombrel
