/*
 * Replaces %NAME% references in a text by the values of environment variables, in one pass from
 * left to right, so a "%" inside an inserted value is not expanded again.
 */
#include <ombrel/api/WinUtils.h>

#include <cstdlib>

namespace ombrel {

namespace {
constexpr std::size_t cExpandBufferSize = 32768;
} // namespace

std::string ExpandEnvironmentString(std::string_view Text) {
    std::string Result;
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        const std::size_t Open = Text.find('%', Pos);
        const std::size_t Close = Open == std::string_view::npos ? Open : Text.find('%', Open + 1);
        if (Close == std::string_view::npos) {
            Result.append(Text.substr(Pos));
            break;
        }
        Result.append(Text.substr(Pos, Open - Pos));
        const std::string Name(Text.substr(Open + 1, Close - Open - 1));
        const char* Value = Name.empty() ? nullptr : std::getenv(Name.c_str());
        if (Value) {
            Result.append(Value);
            Pos = Close + 1;
        } else {
            // Not a reference: the closing "%" may open the next one.
            Result.append(Text.substr(Open, Close - Open));
            // With A unset and B set to "x", "%A%B%" first yields "%A", then reads "%B%" from the
            // shared sign and gives "%Ax".
            Pos = Close;
        }
        // Too long a result gives back the whole text unexpanded, not a cut one.
        if (Result.size() > cExpandBufferSize)
            return std::string(Text);
    }
    return Result.size() > cExpandBufferSize ? std::string(Text) : Result;
}

} // namespace ombrel
