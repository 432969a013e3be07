/*
 * Copies text into the buffer a get-text message supplies, and shortens strings by one whole
 * character, taking both halves of a surrogate pair together.
 */
#include "xpcontrols/XPTextMessages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace xpcontrols {

void AnswerGetText(std::u16string_view Text, controls::TMessage& Message) {
    const auto Size = static_cast<std::int64_t>(Message.WParam);
    auto* Buffer = reinterpret_cast<char16_t*>(Message.LParam);
    Message.Result = 0;
    if (Size <= 0 || Buffer == nullptr)
        return;
    // One place is kept for the terminator: "abc" with size 3 stores "ab" and answers 2.
    const std::size_t N = std::min<std::size_t>(Text.size(), static_cast<std::size_t>(Size - 1));
    std::memcpy(Buffer, Text.data(), N * sizeof(char16_t));
    Buffer[N] = 0;
    Message.Result = static_cast<controls::LRESULT>(N);
}

void DropLastCharacter(std::u16string& S) {
    if (S.empty())
        return;
    const bool Low = IsLowSurrogate(S.back());
    S.pop_back();
    if (Low && !S.empty() && IsHighSurrogate(S.back()))
        S.pop_back();
}

} // namespace xpcontrols
