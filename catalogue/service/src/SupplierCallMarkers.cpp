#include "SupplierCallMarkers.h"

#include <ombrel/runtime/Log.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace ombrel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view cMarkerEnding = ".call";
constexpr std::string_view cPartialEnding = ".call.part";

// The start time of process Pid (clock ticks since boot), empty when no such process runs.
std::string ProcessStartTime(std::string_view Pid) {
    std::ifstream In("/proc/" + std::string(Pid) + "/stat");
    std::string Stat;
    if (!std::getline(In, Stat))
        return {};
    // The command name is in parentheses and may hold anything; the fields after it are plain.
    const std::size_t Close = Stat.rfind(')');
    if (Close == std::string::npos)
        return {};
    std::istringstream Fields(Stat.substr(Close + 1));
    std::string Field;
    // The start time is the 22nd field, the 20th after the command name.
    for (int i = 0; i < 20 && Fields >> Field; ++i) {
    }
    return Fields ? Field : std::string();
}

bool IsNumber(std::string_view Text) {
    std::uint64_t Value = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}

// The "<pid>-<start time>" a marker's name begins with, empty when the name is no marker's.
std::string MarkerProcess(const std::string& Name) {
    std::string_view Stem = Name;
    if (Stem.ends_with(cPartialEnding))
        Stem.remove_suffix(cPartialEnding.size());
    else if (Stem.ends_with(cMarkerEnding))
        Stem.remove_suffix(cMarkerEnding.size());
    else
        return {};
    const std::size_t First = Stem.find('-'), Last = Stem.rfind('-');
    if (First == std::string_view::npos || First == Last || !IsNumber(Stem.substr(0, First)) ||
        !IsNumber(Stem.substr(First + 1, Last - First - 1)) || !IsNumber(Stem.substr(Last + 1)))
        return {};
    return std::string(Stem.substr(0, Last));
}

bool ProcessRuns(const std::string& Process) {
    const std::size_t Dash = Process.find('-');
    const std::string Start = ProcessStartTime(std::string_view(Process).substr(0, Dash));
    return !Start.empty() && Start == Process.substr(Dash + 1);
}

bool RemoveFile(const fs::path& File) {
    std::error_code Error;
    fs::remove(File, Error);
    if (Error)
        Logger().Error("Supplier call marker %s could not be removed: %s", {File.string(), Error.message()});
    return !Error;
}

bool IsMarkerLine(const std::string& Line) {
    for (unsigned char C : Line)
        if (C < 0x20 || C == 0x7F)
            return false;
    return true;
}

std::atomic<TSupplierCallMarkers*> gMarkers{nullptr};
std::mutex gInstallLock;

} // namespace

TSupplierCallMarkers::TSupplierCallMarkers(fs::path Folder)
    : FFolder(std::move(Folder)),
      FProcess(std::to_string(getpid()) + "-" + ProcessStartTime(std::to_string(getpid()))) {}

void TSupplierCallMarkers::Enter(std::string_view SupplierGUID, std::string_view SupplierName) {
    std::lock_guard Guard(FLock);
    auto It = FInCall.find(SupplierGUID);
    if (It == FInCall.end())
        It = FInCall.emplace(std::string(SupplierGUID), TInCall{}).first;
    if (It->second.Calls++ > 0)
        return;
    It->second.File = FFolder / (FProcess + "-" + std::to_string(FNextFile++) + std::string(cMarkerEnding));
    const fs::path Partial = It->second.File.string() + ".part";
    std::error_code Error;
    fs::create_directories(FFolder, Error);
    {
        std::ofstream Out(Partial, std::ios::binary | std::ios::trunc);
        Out << SupplierGUID << '\n' << SupplierName << '\n';
        if (!Out.flush())
            Error = std::make_error_code(std::errc::io_error);
    }
    if (!Error)
        fs::rename(Partial, It->second.File, Error);
    if (Error) {
        Logger().Error("Supplier call marker %s could not be written: %s", {It->second.File.string(), Error.message()});
        std::error_code Ignored;
        fs::remove(Partial, Ignored);
    }
}

void TSupplierCallMarkers::Leave(std::string_view SupplierGUID) {
    std::lock_guard Guard(FLock);
    auto It = FInCall.find(SupplierGUID);
    if (It == FInCall.end() || --It->second.Calls > 0)
        return;
    std::error_code Error;
    fs::remove(It->second.File, Error);
    if (Error)
        Logger().Error("Supplier call marker %s could not be removed: %s", {It->second.File.string(), Error.message()});
    FInCall.erase(It);
}

std::vector<TSupplierMarker> TSupplierCallMarkers::LeftBehind() const {
    std::vector<fs::path> Files;
    std::error_code Error;
    for (fs::directory_iterator It(FFolder, Error), End; !Error && It != End; It.increment(Error))
        Files.push_back(It->path());
    std::sort(Files.begin(), Files.end());
    std::vector<TSupplierMarker> Markers;
    for (const fs::path& File : Files) {
        const std::string Name = File.filename().string();
        const std::string Process = MarkerProcess(Name);
        if (!Process.empty() && ProcessRuns(Process))
            continue;
        // A half-written marker: its call had not begun yet.
        if (!Process.empty() && Name.ends_with(cPartialEnding)) {
            RemoveFile(File);
            continue;
        }
        TSupplierMarker Marker{File, {}, {}};
        std::ifstream In(File, std::ios::binary);
        std::string Rest;
        const bool Read =
            std::getline(In, Marker.SupplierGUID) && std::getline(In, Marker.SupplierName) && !std::getline(In, Rest);
        if (Process.empty() || !Read || Marker.SupplierGUID.empty() || !IsMarkerLine(Marker.SupplierGUID) ||
            !IsMarkerLine(Marker.SupplierName)) {
            Logger().Error("Supplier call marker %s is unreadable and was removed", {File.string()});
            RemoveFile(File);
            continue;
        }
        Markers.push_back(std::move(Marker));
    }
    return Markers;
}

bool TSupplierCallMarkers::Remove(const TSupplierMarker& Marker) { return RemoveFile(Marker.File); }

TSupplierCallMarkers* SupplierCallMarkers() { return gMarkers.load(); }

void InstallSupplierCallMarkers(const fs::path& Folder) {
    std::lock_guard Guard(gInstallLock);
    if (!gMarkers.load())
        gMarkers = new TSupplierCallMarkers(Folder);
}

TSupplierCallMark::TSupplierCallMark(std::string_view SupplierGUID, std::string_view SupplierName)
    : FMarkers(SupplierGUID.empty() ? nullptr : SupplierCallMarkers()), FSupplierGUID(SupplierGUID) {
    if (FMarkers)
        FMarkers->Enter(FSupplierGUID, SupplierName);
}

TSupplierCallMark::~TSupplierCallMark() {
    if (FMarkers)
        FMarkers->Leave(FSupplierGUID);
}

} // namespace ombrel
