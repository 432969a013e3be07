// The catalogue's web service set-up at start: its table adapters and request handlers, then
// the test of the configured connections. Called once from the start handler.
#pragma once

namespace ombrel {

void InitializeSoapServer();

} // namespace ombrel
