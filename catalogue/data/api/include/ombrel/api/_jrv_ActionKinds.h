#pragma once
// The kinds of API action a request handler serves, and their bit set (bit = ordinal).

#include <cstdint>

namespace ombrel {

enum TActionKind : std::uint8_t { eAction_Get = 0, eAction_Add = 1, eAction_Update = 2, eAction_Delete = 3 };

using TActionKindSet = std::uint8_t;

constexpr TActionKindSet ActionKindBit(TActionKind Kind) { return static_cast<TActionKindSet>(1u << Kind); }

} // namespace ombrel
