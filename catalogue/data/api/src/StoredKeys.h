#pragma once
// The unique keys an upgrade script declares, and the upgrade's pass that brings the keys already
// stored under the natural-key rule (NaturalKeys.h). Used by the data sources' upgrade on the
// calling thread; nothing is kept between calls.

#include <deque>
#include <string>
#include <vector>

namespace ombrel {

class TDataConnection_AbstractDB;

// One "CREATE UNIQUE INDEX name ON Table (Columns)" of a script.
struct TUniqueKey {
    std::string Table;
    std::string ColumnList;           // as the script writes it, trimmed
    std::vector<std::string> Columns; // one name each
};

// The unique keys of the script's statements, in their order.
std::vector<TUniqueKey> UniqueKeysOf(std::deque<std::string> Lines);

// Puts every stored value of the Keys' columns in the form NormalizeNaturalKey gives, in one
// transaction on Connection, and answers what it did ("" for nothing): how many values it
// rewrote, and the values the rule refuses, left as they are. A value that would become equal
// (as the database compares) to another row's key is not written: the transaction is rolled back
// and EActionFailed raised naming each such pair, so its rows can be merged first. A table that
// cannot be read is passed over; a database failure raises.
std::string NormalizeStoredKeys(TDataConnection_AbstractDB& Connection, const std::vector<TUniqueKey>& Keys);

} // namespace ombrel
