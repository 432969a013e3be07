/*
 * Follows a growing log by its size: each Poll reads the bytes added since FOffset, joins them to
 * the unfinished line in FPartial and copies out the complete lines that are severe enough.
 */
#include "ErrorLogEcho.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace ombrel {

namespace {

// Apache writes a line's level as "[module:level]".
bool IsErrorOrWorse(std::string_view Line) {
    for (std::string_view Level : {":error]", ":crit]", ":alert]", ":emerg]"})
        if (Line.find(Level) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

TErrorLogEcho::TErrorLogEcho(std::string Path, std::ostream& Out) : FPath(std::move(Path)), FOut(Out) {
    std::error_code Error;
    const std::uintmax_t Size = std::filesystem::file_size(FPath, Error);
    // A log that does not exist yet counts as empty, so one created later is echoed from its first
    // line.
    FOffset = Error ? 0 : Size;
}

void TErrorLogEcho::Poll() {
    std::error_code Error;
    const std::uintmax_t Size = std::filesystem::file_size(FPath, Error);
    if (Error)
        return;
    if (Size < FOffset) {
        FOffset = 0;
        FPartial.clear();
    }
    if (Size == FOffset)
        return;
    std::ifstream In(FPath, std::ios::binary);
    In.seekg(static_cast<std::streamoff>(FOffset));
    std::string Added(Size - FOffset, '\0');
    In.read(Added.data(), static_cast<std::streamsize>(Added.size()));
    // Only the bytes really read move the offset: at offset 100 and size 160, a read of 40 leaves
    // 20 for the next call.
    Added.resize(static_cast<std::size_t>(In.gcount()));
    FOffset += Added.size();
    FPartial += Added;
    std::size_t Start = 0;
    for (std::size_t End = FPartial.find('\n'); End != std::string::npos; End = FPartial.find('\n', Start)) {
        const std::string_view Line(FPartial.data() + Start, End - Start);
        if (IsErrorOrWorse(Line))
            FOut << "Apache: " << Line << std::endl;
        Start = End + 1;
    }
    FPartial.erase(0, Start);
}

} // namespace ombrel
