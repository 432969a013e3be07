#pragma once
// The bare Firebird client library as the benchmarks' yardsticks use it: an attachment with the
// UTF8 character set, the read-only read-committed transaction of a read, and the output buffers
// of a statement with a value taken from each column of a fetched row. Each object belongs to one
// thread.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <ibase.h>

namespace ombrel::bench {

// The parameters of a read transaction.
inline constexpr char cFirebirdReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                            isc_tpb_wait};

// Raises std::runtime_error with the client's message when Status holds an error.
inline void CheckFirebird(const ISC_STATUS* Status, const char* What) {
    if (Status[0] != 1 || Status[1] == 0)
        return;
    std::string Message = What;
    char Line[512];
    for (const ISC_STATUS* P = Status; fb_interpret(Line, sizeof Line, &P) > 0;)
        Message += std::string(": ") + Line;
    throw std::runtime_error(Message);
}

// The database at Path attached as User; raises std::runtime_error when it cannot be.
inline isc_db_handle AttachFirebird(const std::string& Path, const std::string& User = "SYSDBA") {
    std::string Dpb(1, static_cast<char>(isc_dpb_version1));
    for (const auto& [Item, Value] :
         {std::pair<char, std::string>{isc_dpb_user_name, User}, {isc_dpb_lc_ctype, "UTF8"}}) {
        Dpb += Item;
        Dpb += static_cast<char>(Value.size());
        Dpb += Value;
    }
    ISC_STATUS_ARRAY Status{};
    isc_db_handle Db = 0;
    isc_attach_database(Status, 0, Path.c_str(), &Db, static_cast<short>(Dpb.size()), Dpb.data());
    CheckFirebird(Status, "attach failed");
    return Db;
}

// A buffer and a null flag for each column of a described statement.
class TFirebirdRow {
public:
    // Points each column of Da at a buffer of its own.
    void Bind(XSQLDA& Da) {
        FBuffers.resize(static_cast<std::size_t>(Da.sqld));
        FNulls.resize(static_cast<std::size_t>(Da.sqld));
        for (int I = 0; I < Da.sqld; ++I) {
            XSQLVAR& V = Da.sqlvar[I];
            FBuffers[I].resize(static_cast<std::size_t>(V.sqllen) + 2);
            V.sqldata = FBuffers[I].data();
            V.sqlind = &FNulls[I];
        }
    }
    // A value of each non-null column of the row fetched last.
    std::size_t Sum(const XSQLDA& Da) const {
        std::size_t Sum = 0;
        for (int I = 0; I < Da.sqld; ++I) {
            const XSQLVAR& V = Da.sqlvar[I];
            if (FNulls[I] < 0)
                continue;
            if ((V.sqltype & ~1) == SQL_VARYING)
                Sum += std::string(V.sqldata + 2, static_cast<std::size_t>(*reinterpret_cast<const short*>(V.sqldata)))
                           .size();
            else if ((V.sqltype & ~1) == SQL_TIMESTAMP)
                Sum += static_cast<std::size_t>(reinterpret_cast<const ISC_TIMESTAMP*>(V.sqldata)->timestamp_date);
            else
                Sum += static_cast<std::size_t>(*reinterpret_cast<const ISC_LONG*>(V.sqldata));
        }
        return Sum;
    }

private:
    std::vector<std::vector<char>> FBuffers;
    std::vector<short> FNulls;
};

} // namespace ombrel::bench
