#pragma once
// The unique keys an upgrade script declares, and the upgrade's pass that brings the keys already
// stored under the natural-key rule (NaturalKeys.h). Used by the data sources' upgrade on the
// calling thread; nothing is kept between calls.

#include <deque>
#include <string>
#include <vector>

namespace ombrel {

class TDataConnection_AbstractDB;
class JRV_Result;

// One "CREATE UNIQUE INDEX name ON Table (Columns)" of a script.
struct TUniqueKey {
    std::string Table;
    std::string ColumnList;           // as the script writes it, trimmed
    std::vector<std::string> Columns; // one name each
};

// The unique keys of the script's statements, in their order.
std::vector<TUniqueKey> UniqueKeysOf(std::deque<std::string> Lines);

// Puts every stored value of the Keys' columns in the form NormalizeNaturalKey gives, in one
// transaction on Connection. A value that would become equal (as the database compares) to
// another row's key is not written: each such pair is named in Result's error and the
// transaction is rolled back, so its rows can be merged first. Values the rule refuses are left
// as they are and named in Result's message. A table that cannot be read is passed over.
void NormalizeStoredKeys(TDataConnection_AbstractDB& Connection, const std::vector<TUniqueKey>& Keys,
                         JRV_Result& Result);

} // namespace ombrel
