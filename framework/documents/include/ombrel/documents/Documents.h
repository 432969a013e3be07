// The documents module's start, one step of the library's module table: after the server core,
// before the data layer. It creates no catalogue (the data layer starts later); what the
// documents need of the catalogue they read on first use. Called once, on the loading thread.
#pragma once

namespace ombrel {

void RegisterDocuments();

} // namespace ombrel
