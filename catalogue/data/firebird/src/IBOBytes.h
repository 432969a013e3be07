#pragma once
// Values read from and written to the client library's buffers, which need not be aligned.

#include <cstring>

namespace ombrel {

template <typename T>
T LoadBytes(const char* P) {
    T V;
    std::memcpy(&V, P, sizeof V);
    return V;
}

template <typename T>
void StoreBytes(char* P, T V) {
    std::memcpy(P, &V, sizeof V);
}

} // namespace ombrel
