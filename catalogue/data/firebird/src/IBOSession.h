#pragma once
// A client session: the group a connection and the statements and transactions made for it
// belong to. Each component registers itself while it lives, so a connection that detaches
// can release its statements' handles and end its transactions first (a handle must never
// outlive its attachment: the client reuses handle numbers). The session owns nothing. One
// thread uses a session and its components at a time.

#include <algorithm>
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

private:
    std::vector<TIB_Statement*> FStatements;
    std::vector<TIB_Transaction*> FTransactions;
};

} // namespace ombrel
