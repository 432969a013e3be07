#pragma once
// The "mssql" driver over FreeTDS db-lib. A statement with parameters runs as an RPC call of
// sp_executesql: its text keeps "@name" placeholders, the definition list comes from the bound
// types and no value is ever written into SQL text. Server messages are raised as
// "Msg %d, Level %d, State %d, Line %d" CR LF text. Connections are not pooled.

namespace ombrel {

// Start-up: registers the driver under "mssql" (again: replaces it).
void RegisterMSSQLDriver();

} // namespace ombrel
