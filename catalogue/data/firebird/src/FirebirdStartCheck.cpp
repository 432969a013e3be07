/*
 * Examines a Firebird database with the engine's own validation and tries to repair it before it
 * is served. CheckFirebirdDatabase drives the steps: validate, stop if sound, otherwise sweep and
 * validate again, and only when index page errors remain rebuild the indexes and validate a third
 * time. Validation and sweep are requested by flags on short-lived attachments from AttachFor,
 * while the rebuild uses an ordinary session and connection. The outcome travels in
 * TFirebirdCheck, where a filled Failure tells the caller not to serve the database.
 */
#include <ombrel/firebird/FirebirdStartCheck.h>

#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/runtime/Log.h>

#include "IBOAttachmentPool.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"

namespace ombrel {

namespace {

// An attachment for the engine's own work on the database, made with one more item of one byte
// (the validation's or the sweep's flags) and detached again.
isc_db_handle AttachFor(const std::string& Path, const std::string& UserName, const std::string& Password, char Tag,
                        char Flags) {
    // The parameter block is a version byte followed by items of tag, length byte and value; the
    // flags item is thus three bytes: Tag, 1, Flags.
    std::string Dpb(1, static_cast<char>(isc_dpb_version1));
    IBAddDpbItem(Dpb, isc_dpb_user_name, UserName.empty() ? std::string_view("SYSDBA") : UserName);
    if (!Password.empty())
        IBAddDpbItem(Dpb, isc_dpb_password, Password);
    IBAddDpbItem(Dpb, Tag, std::string_view(&Flags, 1));
    ISC_STATUS_ARRAY Status;
    isc_db_handle Handle = 0;
    isc_attach_database(Status, 0, Path.c_str(), &Handle, static_cast<short>(Dpb.size()), Dpb.data());
    IBCheck(Status);
    return Handle;
}

// The error counts the validation left with its attachment (its warnings are counted apart).
TFirebirdValidation ValidationCounts(isc_db_handle Handle) {
    const char Items[] = {isc_info_page_errors,  isc_info_record_errors, isc_info_bpage_errors,
                          isc_info_dpage_errors, isc_info_ipage_errors,  isc_info_ppage_errors,
                          isc_info_tpage_errors, fb_info_pip_errors,     isc_info_end};
    char Result[256] = {};
    ISC_STATUS_ARRAY Status;
    isc_database_info(Status, &Handle, sizeof Items, Items, sizeof Result, Result);
    IBCheck(Status);
    TFirebirdValidation Found;
    // Each answer is a tag byte, a two-byte length and the value: a four-byte count takes 7 bytes,
    // so P moves by 3 + 4. Stopping 3 bytes before the end keeps tag and length readable, and the
    // check below does the same for the value.
    for (const char* P = Result; P < Result + sizeof Result - 3 && *P != isc_info_end;) {
        const auto Length = static_cast<short>(isc_vax_integer(P + 1, 2));
        if (Length < 0 || P + 3 + Length > Result + sizeof Result)
            IBRaise("The database answered its validation's counts out of bounds");
        const int Count = static_cast<int>(isc_vax_integer(P + 3, Length));
        (*P == isc_info_ipage_errors ? Found.IndexPageErrors : Found.OtherErrors) += Count;
        P += 3 + Length;
    }
    return Found;
}

// The engine's sweep: removes the record versions no transaction reads any more.
void SweepFirebirdDatabase(const std::string& Path, const std::string& UserName, const std::string& Password) {
    // The attach request itself carries the sweep, so the handle has no further use and is
    // detached at once.
    IBDetach(AttachFor(Path, UserName, Password, isc_dpb_sweep, isc_dpb_records));
}

// The active indexes of the database's own tables.
std::vector<std::string> UserIndexes(TIB_Session& Session, TIB_Connection& Connection) {
    TIB_Cursor Q(Session);
    Q.SetConnection(&Connection);
    // Null flags count as 0, so an index with neither flag set is taken as a user's active one.
    // The trim removes the padding of names in the system tables, which would otherwise end up
    // inside the quoted identifier.
    Q.SetSQL("select trim(rdb$index_name) from rdb$indices where coalesce(rdb$system_flag, 0) = 0 and "
             "coalesce(rdb$index_inactive, 0) = 0 order by rdb$relation_name, rdb$index_id");
    std::vector<std::string> Names;
    for (Q.Open(); !Q.Eof(); Q.Next())
        Names.push_back(Q.Field(0).AsString());
    return Names;
}

// The client's error text on one line, for the log.
std::string OneLine(const std::exception& E) {
    std::string Text = E.what();
    for (char& C : Text)
        if (C == '\r' || C == '\n')
            C = ' ';
    return Text;
}

// Builds each active index of the database's own tables anew from the rows, each in a
// transaction of its own; Step names the index being rebuilt. Leaves no attachment of this process.
void RebuildIndexes(const std::string& Path, const std::string& UserName, const std::string& Password,
                    const std::string& Database, std::string& Step, std::vector<std::string>& Rebuilt) {
    TIB_Session Session;
    TIB_Connection Connection(Session);
    Connection.DatabaseName = Path;
    Connection.UserName = UserName.empty() ? "SYSDBA" : UserName;
    Connection.Password = Password;
    try {
        Connection.Connect();
        // The names are read in full before the first ALTER INDEX, so the cursor over rdb$indices
        // is gone when indexes change.
        for (const std::string& Index : UserIndexes(Session, Connection)) {
            std::string Quoted = "\"";
            // A quote inside a name is doubled for the quoted identifier: A"B becomes "A""B", the
            // closing quote being added in the statement.
            for (char C : Index)
                Quoted += C == '"' ? std::string("\"\"") : std::string(1, C);
            Step = "rebuild the index " + Index + " of";
            TIB_DSQL Statement(Session);
            Statement.SetConnection(&Connection);
            Statement.SetSQL("ALTER INDEX " + Quoted + "\" ACTIVE");
            Statement.Execute();
            Rebuilt.push_back(Index);
        }
    } catch (...) {
        Connection.Disconnect();
        // Pooled and kept attachments can outlive a disconnect, so they are released too, on this
        // path as on the normal one.
        ReleaseFirebirdAttachments();
        throw;
    }
    Connection.Disconnect();
    ReleaseFirebirdAttachments();
    Logger().Warn("Rebuilt the " + std::to_string(Rebuilt.size()) + " indexes of " + Database);
}

} // namespace

std::string TFirebirdValidation::Text() const {
    return std::to_string(IndexPageErrors) + " index page error(s), " + std::to_string(OtherErrors) + " other error(s)";
}

TFirebirdValidation ValidateFirebirdDatabase(const std::string& Path, const std::string& UserName,
                                             const std::string& Password) {
    const isc_db_handle Handle =
        AttachFor(Path, UserName, Password, isc_dpb_verify, isc_dpb_pages | isc_dpb_records | isc_dpb_indices);
    TFirebirdValidation Found;
    try {
        Found = ValidationCounts(Handle);
    } catch (...) {
        // Reading the counts can raise, and no object owns the handle, so it is detached on both
        // paths.
        IBDetach(Handle);
        throw;
    }
    IBDetach(Handle);
    return Found;
}

TFirebirdCheck CheckFirebirdDatabase(const std::string& Path, const std::string& UserName,
                                     const std::string& Password) {
    TFirebirdCheck Check;
    const std::string Database = "the Firebird database \"" + EscapeLogText(Path) + "\"";
    auto Validate = [&](const std::string& When) {
        const TFirebirdValidation Found = ValidateFirebirdDatabase(Path, UserName, Password);
        Check.Validations.push_back(Found);
        const std::string Line = "The validation of " + Database + " " + When + " found " + Found.Text();
        if (Found.Sound())
            Logger().Info(Line);
        else
            Logger().Warn(Line);
        return Found;
    };
    std::string Step = "validate";
    try {
        TFirebirdValidation Found = Validate("after an unclean stop");
        if (Found.Sound())
            return Check;
        Step = "sweep";
        SweepFirebirdDatabase(Path, UserName, Password);
        Step = "validate";
        if ((Found = Validate("after a sweep")).IndexPageErrors > 0) {
            Step = "rebuild the indexes of";
            // Step and Check.Rebuilt go by reference, so after a failure halfway the report still
            // has the index being worked on and those already done.
            RebuildIndexes(Path, UserName, Password, Database, Step, Check.Rebuilt);
            Step = "validate";
            Found = Validate("after its indexes were rebuilt");
        }
        if (!Found.Sound())
            Check.Failure = "The validation of " + Database + " still finds " + Found.Text() +
                            " after a sweep and a rebuild of its indexes; it is not served until it is mended "
                            "(gfix -mend, or a backup and restore)";
    } catch (const std::exception& E) {
        // Errors derived from std::exception end here as text in Failure instead of reaching the
        // caller; Step supplies the verb, as in "Could not sweep the Firebird database ...".
        Check.Failure = "Could not " + Step + " " + Database + ": " + EscapeLogText(OneLine(E)) +
                        "; it is not served until it is mended";
    }
    if (!Check.Failure.empty())
        Logger().Error(Check.Failure);
    return Check;
}

} // namespace ombrel
