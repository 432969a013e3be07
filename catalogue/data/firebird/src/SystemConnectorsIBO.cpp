#include <ombrel/SystemConnectorsIBO.h>

#include <ombrel/Serializable.h>

#include "DBMonitor.h"
#include "IBOAttachmentPool.h"
#include "IBORecordSet.h"
#include "IBOSession.h"

namespace ombrel {

OMBREL_DEFINE_CLASS(TIBOServiceConnector)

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

void ReleaseFirebirdAttachments() { IBAttachmentPool().ReleaseAll(); }

} // namespace ombrel
