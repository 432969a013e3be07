#include <ombrel/firebird/SystemConnectorsIBO.h>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/server/SqlFilter.h>

#include <algorithm>

#include "DBMonitor.h"
#include "IBOAttachmentPool.h"
#include "IBOEngineGate.h"
#include "IBORecordSet.h"
#include "IBOSession.h"

namespace ombrel {

namespace {

// Firebird types a parameter by what it meets: a text compared with a shorter column would not
// fit it, a fraction compared with an integer column would be rounded, and a parameter meeting
// another has no type at all. So a literal's parameter is cast to the type the literal has: a
// text to VARCHAR of its length in bytes (at least 1, at most 8191, the longest UTF8 VARCHAR; in
// the ASCII character set when it is ASCII, so that a statement's parameters stay within the
// engine's 64 KB message even for an IN list of 500 GUIDs), a whole number to INTEGER (up to 9
// digits) or BIGINT (up to 18), a fraction of up to 18 digits to NUMERIC(18, its scale), any
// other number to DOUBLE PRECISION.
std::string FirebirdLiteralPlaceholder(std::string_view Name, const TSqlFilterLiteral& Literal) {
    std::string Type;
    if (!Literal.IsNumber) {
        Type = "VARCHAR(" + std::to_string(std::clamp<std::size_t>(Literal.Value.size(), 1, 8191)) + ")";
        if (std::all_of(Literal.Value.begin(), Literal.Value.end(), [](char C) { return (C & 0x80) == 0; }))
            Type += " CHARACTER SET ASCII";
    } else {
        const std::string_view Digits = std::string_view(Literal.Value).substr(Literal.Value[0] == '-' ? 1 : 0);
        const std::size_t Point = Digits.find('.');
        const std::size_t Count = Digits.size() - (Point == std::string_view::npos ? 0 : 1);
        if (Count > 18)
            Type = "DOUBLE PRECISION";
        else if (Point != std::string_view::npos)
            Type = "NUMERIC(18, " + std::to_string(Digits.size() - Point - 1) + ")";
        else
            Type = Count <= 9 ? "INTEGER" : "BIGINT";
    }
    return "CAST(:" + std::string(Name) + " AS " + Type + ")";
}

// The optimiser uses an index for a LIKE only when the pattern is written in the statement; for a
// bound prefix it does with STARTING WITH, which compares under the column's collation as LIKE
// does.
const TFilterLiteralForm FirebirdLiteralForm{{}, FirebirdLiteralPlaceholder, "STARTING WITH"};

} // namespace

OMBREL_DEFINE_CLASS_DATA(TIBOServiceConnector, &FirebirdLiteralForm)

TIBOServiceConnector::TIBOServiceConnector() {
    ConnectionClass = ConnectionClassOf<TIBOServiceConnection, TIBOServiceConnector>("TIBOServiceConnection");
}

TIBOServiceConnection::TIBOServiceConnection(TIBOServiceConnector& Connector)
    : TDatabaseServiceConnection(Connector), DBSession(std::make_unique<TIB_Session>()),
      DBConnection(std::make_unique<TDBConnection>(*DBSession, Connector)) {}

TIBOServiceConnection::~TIBOServiceConnection() {
    try {
        SetProperty_Connected(false);
    } catch (const Exception&) {
        // A link that broke cannot be handed back; the attachment is released below.
    }
    DBConnection.reset();
    DBSession.reset();
}

bool TIBOServiceConnection::GetProperty_Connected() const { return DBConnection->Connected(); }

void TIBOServiceConnection::SetProperty_Connected(bool Value) {
    if (Value == GetProperty_Connected())
        return;
    if (Value)
        DBConnection->Connect();
    else if (GetProperty_Capabilities() & CapabilityBit(dcSupportsPooling))
        DBConnection->SmartDisconnect();
    else
        DBConnection->Disconnect();
}

std::unique_ptr<TAnyDBRecordset> TIBOServiceConnection::CreateDBRecordset(std::string_view SQL,
                                                                          std::string_view DatasourceName,
                                                                          bool ForUpdate, TObject* Provider) {
    return std::make_unique<TIBORecordSet>(this, ForUpdate, DatasourceName, ValidateSQL(SQL), Provider);
}

std::string TIBOServiceConnection::EscapeString(std::string_view Text) const {
    std::string R;
    R.reserve(Text.size());
    for (char C : Text) {
        R += C;
        if (C == '\'')
            R += '\'';
    }
    return R;
}

std::unique_ptr<TAnyDBTransaction> TIBOServiceConnection::CreateDBTransaction() {
    return std::make_unique<TIBOTransaction>(this);
}

std::unique_ptr<TIB_Cursor> TIBOServiceConnection::CreateRecordSet(std::string_view SQL) {
    auto C = std::make_unique<TIB_Cursor>(*DBSession);
    C->SetConnection(DBConnection.get());
    C->SetSQL(ValidateSQL(SQL));
    return C;
}

std::unique_ptr<TIB_DSQL> TIBOServiceConnection::CreateSQLCommand(std::string_view SQL) {
    auto D = std::make_unique<TIB_DSQL>(*DBSession);
    D->SetConnection(DBConnection.get());
    D->SetSQL(std::string(SQL));
    return D;
}

namespace {

std::unique_ptr<TDatabaseServiceConnector> NewDefaultConnector() { return std::make_unique<TIBOServiceConnector>(); }

} // namespace

void InitializeFirebirdConnector() {
    SQLDBMonitor();
    SetSQLDBMonitorSettingsHook(ApplySQLDBMonitorSettings);
    SetDefaultDBConnectorFactory(NewDefaultConnector);
    SetDBAttachmentsReleaseHook(ReleaseFirebirdAttachments);
}

void FinalizeFirebirdConnector() {
    SetDefaultDBConnectorFactory(nullptr);
    SetSQLDBMonitorSettingsHook(nullptr);
    SetDBAttachmentsReleaseHook(nullptr);
    FreeSQLDBMonitor();
    ReleaseFirebirdAttachments();
}

void CreateFirebirdDatabase(const std::string& Path, const std::string& UserName, const std::string& Password) {
    IBCreateDatabase(Path, UserName, Password, "UTF8");
}

void SetEmbeddedEngineRequests(int Count) {
    const std::size_t Size = Count > 0 ? static_cast<std::size_t>(Count) : IBUsableProcessors();
    IBEngineGate().SetSize(Size);
    IBRequestGate().SetSize(Size);
}

void SetEmbeddedRequestPlaceWait(std::chrono::milliseconds Wait) { IBSetRequestPlaceWait(Wait); }

std::size_t EmbeddedRequestsOverLimit() { return IBRequestGate().GaveUp(); }

void ReleaseFirebirdAttachments() { IBAttachmentPool().ReleaseAll(); }

} // namespace ombrel
