#pragma once
// A client session: the group a connection and the statements and transactions made for it
// belong to. Each component registers itself while it lives, so a connection that detaches
// can release its statements' handles and end its transactions first (a handle must never
// outlive its attachment: the client reuses handle numbers). The session owns only the spare
// row blocks its cursors give back, so the next cursor reuses memory already in use instead of
// fresh pages from the system. One thread uses a session and its components at a time.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace ombrel {

class TIB_Statement;
class TIB_Transaction;

class TIB_Session {
public:
    TIB_Session() = default;
    TIB_Session(const TIB_Session&) = delete;
    TIB_Session& operator=(const TIB_Session&) = delete;

    void Register(TIB_Statement* S) { FStatements.push_back(S); }
    void Unregister(TIB_Statement* S) { std::erase(FStatements, S); }
    void Register(TIB_Transaction* T) { FTransactions.push_back(T); }
    void Unregister(TIB_Transaction* T) { std::erase(FTransactions, T); }

    const std::vector<TIB_Statement*>& Statements() const { return FStatements; }
    const std::vector<TIB_Transaction*>& Transactions() const { return FTransactions; }

    // Bytes of one row block of a cursor.
    static constexpr std::size_t RowBlockBytes = 32 * 1024;
    // A spare row block, or a new one.
    std::unique_ptr<char[]> TakeRowBlock();
    // Keeps a block for the next cursor, up to a bound; beyond it the block is freed.
    void GiveRowBlock(std::unique_ptr<char[]> Block);

private:
    std::vector<std::unique_ptr<char[]>> FSpareRowBlocks;
    std::vector<TIB_Statement*> FStatements;
    std::vector<TIB_Transaction*> FTransactions;
};

} // namespace ombrel
