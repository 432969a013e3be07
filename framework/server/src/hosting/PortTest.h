// Whether a TCP port can be had, tested before the application starts its own server.
#pragma once

#include <cstdint>

namespace ombrel {

// True when a TCP socket binds to Port on 127.0.0.1 (TestLocalHost) or on every address.
bool IsPortFree(std::int32_t Port, bool TestLocalHost);

} // namespace ombrel
