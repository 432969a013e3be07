#pragma once
// Little-endian integers appended to byte strings and read from bytes, for the file formats
// written and read here. Plain functions; any thread.

#include <cstdint>
#include <string>

namespace canvas {

inline void AppendLe16(std::string& S, std::uint16_t V) {
    S += static_cast<char>(V & 0xFF);
    S += static_cast<char>(V >> 8);
}

inline void AppendLe32(std::string& S, std::uint32_t V) {
    for (int I = 0; I < 4; ++I)
        S += static_cast<char>((V >> (8 * I)) & 0xFF);
}

inline std::uint16_t ReadLe16(const std::uint8_t* P) { return static_cast<std::uint16_t>(P[0] | (P[1] << 8)); }

inline std::uint32_t ReadLe32(const std::uint8_t* P) {
    return P[0] | (static_cast<std::uint32_t>(P[1]) << 8) | (static_cast<std::uint32_t>(P[2]) << 16) |
           (static_cast<std::uint32_t>(P[3]) << 24);
}

} // namespace canvas
