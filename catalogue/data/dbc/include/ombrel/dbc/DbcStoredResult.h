#pragma once
// A result whose rows were all read at execution and are held in memory, for drivers that
// fetch everything before the statement is released. One thread at a time.

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel {

class TDbcStoredResult : public TDbcResult {
public:
    std::vector<TDbcColumn> StoredColumns;
    std::vector<std::vector<TDbcValue>> StoredRows;
    std::int64_t Affected = -1;

    const std::vector<TDbcColumn>& Columns() const override { return StoredColumns; }
    // Hands each row over once (moved out).
    bool Next(std::vector<TDbcValue>& Row) override {
        if (FNext >= StoredRows.size())
            return false;
        Row = std::move(StoredRows[FNext++]);
        return true;
    }
    std::int64_t RowsAffected() const override { return Affected; }

private:
    size_t FNext = 0;
};

} // namespace ombrel
