#pragma once
// The check of an embedded Firebird database that a process stopped uncleanly (killed while it
// had the file attached) before another serves it. The engine may leave an index that misses
// entries of rows it holds; an index that misses keys lets a unique key in twice, so the check
// mends what it can and says when it cannot. Every step runs on the calling thread (the start-up
// runs while the library loads, where an engine thread of its own could not load the engine's
// libraries), before this process attaches the file for anything else.

#include <string>
#include <vector>

namespace ombrel {

// What one validation of the engine found, by the kind of page it found errors in; warnings (a
// pointer page's flags, say) are bookkeeping the engine settles as it goes and are not counted.
struct TFirebirdValidation {
    int IndexPageErrors = 0;
    // Data, pointer, blob and transaction pages, records and pages of no kind.
    int OtherErrors = 0;

    bool Sound() const { return IndexPageErrors == 0 && OtherErrors == 0; }
    // "1 index page error(s), 0 other error(s)".
    std::string Text() const;
};

// The engine's full validation of the database at Path (pages, records, indexes), attached for
// it alone as gfix -v -full attaches. Raises the client's error when it cannot run.
TFirebirdValidation ValidateFirebirdDatabase(const std::string& Path, const std::string& UserName,
                                             const std::string& Password);

// What the check found and did; Failure is empty when the database may be served.
struct TFirebirdCheck {
    std::vector<TFirebirdValidation> Validations;
    std::vector<std::string> Rebuilt;
    std::string Failure;
};

// Validates the database; when the validation finds errors, sweeps it (which settles the record
// versions a killed process left) and validates again; when index pages still have errors,
// rebuilds every active index of the database's own tables (ALTER INDEX ... ACTIVE, which checks a
// unique index's keys afresh) and validates once more, which must find nothing. Logs what each
// step found and did; never raises. This process holds no attachment of the file afterwards.
TFirebirdCheck CheckFirebirdDatabase(const std::string& Path, const std::string& UserName, const std::string& Password);

} // namespace ombrel
