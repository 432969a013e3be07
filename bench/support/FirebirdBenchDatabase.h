#pragma once
// The embedded Firebird databases of the benchmarks, made once in <build>/bench-data through the
// client layer, which leaves the variables of execute blocks alone (the connector would take
// them for parameters). Called from a benchmark's set-up, one thread at a time.

#include <string>
#include <string_view>
#include <vector>

namespace ombrel::bench {

// Points the embedded engine's lock files to <build>/bench-data/firebird-lock; call before the
// first attachment.
void UseBenchFirebirdLocks();
// Runs each statement on the database at Path as SYSDBA, then detaches the kept attachments.
void RunFirebirdStatements(const std::string& Path, const std::vector<std::string>& Statements);
// The path of FileName in <build>/bench-data; when no such file is there, the database is
// created and Statements run on it.
std::string FirebirdBenchDatabase(std::string_view FileName, const std::vector<std::string>& Statements);

} // namespace ombrel::bench
