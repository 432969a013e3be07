#pragma once
// The "oracle" driver over OCI. The client library libclntsh.so is loaded at the first
// connect, not linked: without it a connect raises "Oracle client library libclntsh.so is not
// available: " followed by the loader's text. ":name" placeholders pass through natively;
// server errors begin with their "ORA-nnnnn: " text.

namespace ombrel {

// Start-up: registers the driver under "oracle" (again: replaces it).
void RegisterOracleDriver();

} // namespace ombrel
