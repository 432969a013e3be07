/*
 * Implements the database layer's record sets, fields, parameters and transactions on the Firebird
 * client components. A record set owns one statement: a cursor, or a plain command when it is made
 * ForUpdate, in which case FCursor stays null and the cursor operations do nothing or give a fixed
 * answer. The SQL is scanned for named parameters before the statement gets it; Prepare, or an
 * Open of an unprepared statement, then runs Init, which makes a field or parameter for each
 * column. Their accessors work straight on the statement's columns, so they depend on the
 * statement staying alive.
 */
#include "IBORecordSet.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/dbc/SQLParameters.h>
#include <ombrel/runtime/TextHelpers.h>

#include "IBOBlobAddress.h"
#include "IBOError.h"
#include "IBOSession.h"

namespace ombrel {

OMBREL_DEFINE_CLASS(TIBODBField)
OMBREL_DEFINE_CLASS(TIBODBParameter)

namespace {

// A column's value as a variant of its own kind.
Variant ColumnValue(const TIB_Column& C) {
    // The first test that holds decides the variant's kind, so the order of the tests is part of
    // the result: NULL comes before every typed read, and a column of the currency data type
    // becomes a Currency before IsCurrency can turn it into a double.
    if (C.IsNull())
        return Variant::Null();
    if (C.IsBoolean())
        return Variant(C.AsBoolean());
    if (C.IsDateTime())
        return Variant::FromDate(C.AsDateTime());
    if (C.IsCurrencyDataType())
        return Variant(C.AsCurrency());
    if (C.IsCurrency())
        return Variant(C.AsDouble());
    // Only a SQL_INT64 column gives a 64-bit variant; the other numeric columns that get this far
    // are read as 32-bit integers.
    if (C.IsNumeric())
        return C.SQLType() == SQL_INT64 ? Variant(C.AsInt64()) : Variant(C.AsInteger());
    return Variant(C.AsString());
}

// Binds a variant by its kind.
void SetColumnValue(TIB_Column& C, const Variant& V) {
    // An empty variant binds as NULL, just as a null one does. Integer kinds of any width go
    // through the 64-bit setter, and a kind that no branch names is bound as its text.
    if (V.IsNull() || V.IsEmpty())
        C.SetIsNull(true);
    else if (V.Kind() == TVariantKind::vkBoolean)
        C.SetAsBoolean(V.AsBoolean());
    else if (V.Kind() == TVariantKind::vkDate)
        C.SetAsDateTime(V.AsDateTime());
    else if (V.Kind() == TVariantKind::vkCurrency)
        C.SetAsCurrency(V.AsCurrency());
    else if (V.IsFloatKind())
        C.SetAsDouble(V.AsDouble());
    else if (V.IsIntegerKind())
        C.SetAsInt64(V.AsInt64());
    else
        C.SetAsString(V.AsString());
}

} // namespace

// Connection component -----------------------------------------------------------------------------

TDBConnection::TDBConnection(TIB_Session& Session, TIBOServiceConnector& AConnector)
    : TIB_Connection(Session), Connector(AConnector) {
    // The settings are copied out of the connector here, so a later change to the connector does
    // not reach this connection. An empty character set falls back to UTF8.
    CharSet = AConnector.DBCharSet.empty() ? "UTF8" : AConnector.DBCharSet;
    // Fills both Protocol and DatabaseName. Without a connection string, "localhost:/data/a.fdb"
    // gives cpLocal with "/data/a.fdb", while "srv:/data/a.fdb" goes over TCP.
    IBAttachAddress(AConnector.DBConnectionString, AConnector.GetDBAddress(), Protocol, DatabaseName);
    UserName = AConnector.DBUserID;
    Password = AConnector.DBPassword;
}

// Hands the attachment to the pool instead of detaching, so that a later Connect with the same
// database, user, password and character set can take it over.
void TDBConnection::SmartDisconnect() { DisconnectToPool(); }

// Fields and parameters ------------------------------------------------------------------------------

#define OMBREL_IBO_COLUMN_ACCESSORS(Class)                                                                             \
    Variant Class::GetProperty_Value() const { return ColumnValue(IBColumn()); }                                       \
    void Class::SetProperty_Value(const Variant& Value) { SetColumnValue(IBColumn(), Value); }                         \
    std::string Class::GetProperty_AsString() const { return IBColumn().AsString(); }                                  \
    void Class::AssignText(std::string& Into) const { IBColumn().AssignText(Into); }                                   \
    void Class::SetProperty_AsString(std::string_view Value) { IBColumn().SetAsString(Value); }                        \
    std::u16string Class::GetProperty_AsWideString() const { return Utf8ToWideString(IBColumn().AsString()); }         \
    void Class::SetProperty_AsWideString(std::u16string_view Value) {                                                  \
        IBColumn().SetAsString(WideStringToUtf8(Value));                                                               \
    }                                                                                                                  \
    double Class::GetProperty_AsFloat() const { return IBColumn().AsDouble(); }                                        \
    void Class::SetProperty_AsFloat(double Value) { IBColumn().SetAsDouble(Value); }                                   \
    double Class::GetProperty_AsDouble() const { return IBColumn().AsDouble(); }                                       \
    void Class::SetProperty_AsDouble(double Value) { IBColumn().SetAsDouble(Value); }                                  \
    Currency Class::GetProperty_AsCurrency() const { return IBColumn().AsCurrency(); }                                 \
    void Class::SetProperty_AsCurrency(Currency Value) { IBColumn().SetAsCurrency(Value); }                            \
    long double Class::GetProperty_AsExtended() const { return IBColumn().AsDouble(); }                                \
    void Class::SetProperty_AsExtended(long double Value) { IBColumn().SetAsDouble(static_cast<double>(Value)); }      \
    TDateTime Class::GetProperty_AsDateTime() const { return IBColumn().AsDateTime(); }                                \
    void Class::SetProperty_AsDateTime(TDateTime Value) { IBColumn().SetAsDateTime(Value); }                           \
    TDateTime Class::GetProperty_AsDate() const { return IBColumn().AsDateTime(); }                                    \
    void Class::SetProperty_AsDate(TDateTime Value) { IBColumn().SetAsDateTime(Value); }                               \
    int32_t Class::GetProperty_AsInteger() const { return IBColumn().AsInteger(); }                                    \
    void Class::SetProperty_AsInteger(int32_t Value) { IBColumn().SetAsInteger(Value); }                               \
    int16_t Class::GetProperty_AsSmallInt() const { return static_cast<int16_t>(IBColumn().AsInteger()); }             \
    void Class::SetProperty_AsSmallInt(int16_t Value) { IBColumn().SetAsInteger(Value); }                              \
    bool Class::GetProperty_AsBoolean() const { return IBColumn().AsBoolean(); }                                       \
    void Class::SetProperty_AsBoolean(bool Value) { IBColumn().SetAsBoolean(Value); }                                  \
    bool Class::GetProperty_IsNull() const { return IBColumn().IsNull(); }                                             \
    void Class::SetProperty_IsNull(bool Value) { IBColumn().SetIsNull(Value); }                                        \
    void Class::SaveToStream(std::string& Stream) const {                                                              \
        if (IBColumn().IsBlob())                                                                                       \
            Stream = IBColumn().Bytes();                                                                               \
    }                                                                                                                  \
    void Class::LoadFromStream(std::string_view Stream) {                                                              \
        if (IBColumn().IsBlob())                                                                                       \
            IBColumn().SetBytes(Stream);                                                                               \
    }

// Fields and parameters get identical accessors, so an edit of the macro changes both classes.
// AsExtended passes through a double and carries no more than its precision; AsSmallInt keeps the
// low 16 bits of the integer, so 40000 reads as -25536. SaveToStream and LoadFromStream act on
// blob columns only and otherwise leave the string and the column as they were.
OMBREL_IBO_COLUMN_ACCESSORS(TIBODBField)
OMBREL_IBO_COLUMN_ACCESSORS(TIBODBParameter)

TIBODBField::TIBODBField(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset)
    : TNativeDBField(AName, AHandle, ARecordset) {}

TIBODBParameter::TIBODBParameter(std::string_view AName, TDBColumnHandle AHandle, TAnyDBRecordset& ARecordset)
    : TNativeDBParameter(AName, AHandle, ARecordset) {}

bool TIBODBField::IsYRQGUID() const { return LowerCase(IBColumn().FieldName) == "yrq$guid"; }

std::string TIBODBField::AsURL(const TDBFieldInfo& Description, bool Hyperlink, bool XHTMLCompatible) const {
    // Without a YRQ$GUID column in the record set the general implementation builds the address;
    // with one, only blob columns have an address here.
    if (Recordset->FindField("YRQ$GUID") == nullptr)
        return TNativeDBField::AsURL(Description, Hyperlink, XHTMLCompatible);
    if (!IsBlob())
        return {};
    TIB_Statement& Statement = static_cast<TIBORecordSet*>(Recordset)->Statement();
    // The row's GUID is read from the column that FindGuidColumn picks for this blob; a negative
    // index means that none fits, and the address is then empty.
    const int Guid = FindGuidColumn(Statement, IBColumn());
    if (Guid < 0)
        return {};
    return BlobColumnURL(IBColumn().Bytes(), Description, Statement.Field(Guid).AsString(), Hyperlink, XHTMLCompatible);
}

// Record set ---------------------------------------------------------------------------------------------

TIBORecordSet::TIBORecordSet(TDatabaseServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                             std::string_view SQL, TObject* AProvider)
    : TNativeDBRecordset(AConnection, ForUpdate, ADatasourceName, SQL, AProvider) {
    // Makes the statement and gives it its SQL; the fields and parameters come later, from Init.
    MakeStatement(SQL, ForUpdate);
}

TIBORecordSet::~TIBORecordSet() {
    if (!FStatement)
        return;
    // An exception that left the destructor would end the process, so a failed close must stop
    // here.
    try {
        SetProperty_Active(false);
    } catch (const std::exception&) {
        // Closing commits a select's own transaction; a failure then has nobody to tell, and the
        // statement goes all the same.
    }
    // FCursor points into the object FStatement owns, so it is cleared before that object goes.
    FCursor = nullptr;
    FStatement.reset();
}

void TIBORecordSet::MakeStatement(std::string_view SQL, bool ForUpdate) {
    auto& Conn = static_cast<TIBOServiceConnection&>(*Connection);
    // This choice lasts for the life of the record set: a command leaves FCursor null, and the
    // methods below tell the two cases apart by that alone.
    if (ForUpdate) {
        FStatement = Conn.CreateSQLCommand(SQL);
    } else {
        auto C = Conn.CreateRecordSet(SQL);
        // The pointer is taken before the move, which leaves C empty. FStatement is the owner,
        // FCursor only a typed view of the same object.
        FCursor = C.get();
        FStatement = std::move(C);
    }
    // Read back from the statement rather than taken from the argument, so FSQL holds the text as
    // the connection set it up.
    FSQL = FStatement->SQL();
    ApplySQL(FSQL);
}

void TIBORecordSet::ApplySQL(std::string_view SQL) {
    // Scan.SQL, the names and the placeholder plan come from one scan and belong together: setting
    // a new text without its plan would bind values to the wrong places.
    TSQLParameterScan Scan = ParseSQLParameters(SQL, TSQLDialect::sdStandard);
    Statement().SetSQL(Scan.SQL);
    std::vector<int> Plan(Scan.Placeholders.begin(), Scan.Placeholders.end());
    Statement().SetParamPlan(std::move(Scan.Names), std::move(Plan));
}

void TIBORecordSet::SetProperty_SQL(std::string_view Value) {
    // FSQL keeps the text as given, while the statement gets the scanned one. Fields are not
    // rebuilt here; that is left to Init.
    FSQL = Value;
    ApplySQL(FSQL);
}

void TIBORecordSet::Init() {
    TNativeDBRecordset::Init();
    TIB_Statement& S = Statement();
    for (int I = 0; I < S.FieldCount(); ++I) {
        TIB_Column& C = S.Field(I);
        // The field gets the address of its column as its handle, so the statement's columns must
        // stay in place while the field is used. The cast relies on CreateField making objects of
        // the class that FieldClass names.
        auto* F = static_cast<TIBODBField*>(CreateField(RemoveQuoteMark(C.FieldName), &C));
        // Kept for FindField, which needs the table to tell apart columns of the same name in a
        // join.
        F->RelName = RemoveQuoteMark(C.RelName);
    }
    for (int I = 0; I < S.ParamCount(); ++I)
        CreateParameter(RemoveQuoteMark(S.Param(I).FieldName), &S.Param(I));
}

bool TIBORecordSet::GetProperty_Active() const { return FCursor != nullptr && FCursor->Active(); }

void TIBORecordSet::SetProperty_Unidirectional(bool Value) {
    if (FCursor != nullptr)
        FCursor->Unidirectional = Value;
}

void TIBORecordSet::SetProperty_Transaction(TAnyDBTransaction* Value) {
    TNativeDBRecordset::SetProperty_Transaction(Value);
    // A null Value leaves the statement without a transaction, and the connection's own ones then
    // serve it.
    Statement().SetTransaction(Value == nullptr ? nullptr : &static_cast<TIBOTransaction*>(Value)->IBTransaction());
}

// Parameters are named without their quotes, as fields are; the handlers ask for them quoted as
// the connector writes them into statements (":\"ID\"").
TAnyDBParameter* TIBORecordSet::FindParam(std::string_view Name) const {
    return TNativeDBRecordset::FindParam(RemoveQuoteMark(Name));
}

TAnyDBField* TIBORecordSet::FindField(std::string_view Name) const {
    // A plain name (no quote marks, no table) goes straight to the index built with the fields.
    const auto IsQuote = [](char C) { return C == '"' || C == '\''; };
    // A name with a quote mark at either end or a dot anywhere takes the slower way below.
    if (!Name.empty() && !IsQuote(Name.front()) && !IsQuote(Name.back()) && Name.find('.') == std::string_view::npos)
        return TNativeDBRecordset::FindField(Name);
    const std::string Plain = RemoveQuoteMark(Name);
    const auto Dot = Plain.find('.');
    if (Dot == std::string::npos)
        return TNativeDBRecordset::FindField(Plain);
    // Splits at the first dot: "Orders.ID" looks for column "id" of table "orders", ignoring case.
    // The first field that matches both wins.
    const std::string Table = LowerCase(Plain.substr(0, Dot)), Column = LowerCase(Plain.substr(Dot + 1));
    for (int32_t I = 0; I < FieldCount(); ++I) {
        auto& F = static_cast<TIBODBField&>(GetProperty_Field(I));
        if (LowerCase(F.Name) == Column && LowerCase(F.RelName) == Table)
            return &F;
    }
    // A qualified name whose table does not match finds nothing; the search does not fall back to
    // the column name alone.
    return nullptr;
}

TAnyDBFieldClass TIBORecordSet::FieldClass() const { return FieldClassOf<TIBODBField>("TIBODBField"); }
TAnyDBParameterClass TIBORecordSet::ParameterClass() const {
    return ParameterClassOf<TIBODBParameter>("TIBODBParameter");
}

int32_t TIBORecordSet::RecordCount() {
    // A cursor answers with its own count, a command with the number of rows it changed.
    if (FCursor != nullptr)
        return FCursor->RecordCount();
    return static_cast<int32_t>(Statement().RowsAffected());
}

int32_t TIBORecordSet::RecordNo() const { return FCursor != nullptr ? FCursor->RecNo() : -1; }

void TIBORecordSet::Prepare() {
    Statement().Prepare();
    Init();
}

void TIBORecordSet::Open() {
    // Asked before the statement runs, because running it prepares it and the answer would then be
    // true in every case.
    const bool WasPrepared = Statement().Prepared();
    if (FCursor != nullptr)
        FCursor->Open();
    else
        static_cast<TIB_DSQL&>(Statement()).Execute();
    // After an earlier Prepare the fields exist already. Skipping Init on a reopen also keeps the
    // field objects that callers looked up before.
    if (!WasPrepared)
        Init();
}

void TIBORecordSet::Close() { Statement().Close(); }

// A cursor opens and a command runs, as Open does.
void TIBORecordSet::Execute() { Open(); }

void TIBORecordSet::First() {
    if (FCursor != nullptr)
        FCursor->First();
}
void TIBORecordSet::Last() {
    if (FCursor != nullptr)
        FCursor->Last();
}
void TIBORecordSet::Next() {
    if (FCursor != nullptr)
        FCursor->Next();
}
void TIBORecordSet::Prev() {
    if (FCursor != nullptr)
        FCursor->Prev();
}
// A command has no rows to move over, so it reports a move of 0.
int32_t TIBORecordSet::MoveBy(int32_t Count) { return FCursor != nullptr ? FCursor->MoveBy(Count) : 0; }
// A command counts as being at both ends at once, so a loop that runs until EOF_ ends without a
// pass.
bool TIBORecordSet::EOF_() const { return FCursor == nullptr || FCursor->Eof(); }
bool TIBORecordSet::BOF() const { return FCursor == nullptr || FCursor->Bof(); }

// The cursor is read-only: its editing operations raise; a command has none and does nothing.
void TIBORecordSet::Append() {
    if (FCursor != nullptr)
        IBRaise("Cursor is read-only");
}
void TIBORecordSet::Delete() { Append(); }
void TIBORecordSet::Edit() { Append(); }
void TIBORecordSet::Insert() { Append(); }
void TIBORecordSet::Post() { Append(); }
// No edit can begin on a read-only cursor, so there is nothing to cancel and no reason to raise.
void TIBORecordSet::Cancel() {}

// Transaction -----------------------------------------------------------------------------------------------

TIBOTransaction::TIBOTransaction(TIBOServiceConnection* AConnection)
    : TNativeDBTransaction(AConnection), FTransaction(std::make_unique<TIB_Transaction>(*AConnection->DBSession)) {
    // The transaction gets a plain pointer while the service connection keeps ownership, so
    // DBConnection must outlive its use here.
    FTransaction->SetConnection(AConnection->DBConnection.get());
    FTransaction->Isolation = DefaultTransactionIsolation;
}

TIBOTransaction::~TIBOTransaction() = default;

void SetFirebirdReadCommittedLockWait(TAnyDBTransaction& Transaction, int LockTimeoutSeconds) {
    // A transaction of another driver fails the cast and is left as it is.
    if (auto* Firebird = dynamic_cast<TIBOTransaction*>(&Transaction)) {
        Firebird->IBTransaction().Isolation = tiCommitted;
        // Firebird fixes isolation and lock waiting when a transaction starts, so these settings
        // must be made before StartTransaction. Statements of a transaction that waits for locks
        // take no pass at the engine gate.
        Firebird->IBTransaction().LockWait = true;
        Firebird->IBTransaction().LockTimeout = LockTimeoutSeconds;
    }
}

void TIBOTransaction::StartTransaction() { IBTransaction().StartTransaction(); }
void TIBOTransaction::Commit() { IBTransaction().Commit(); }
void TIBOTransaction::RollBack() { IBTransaction().Rollback(); }

} // namespace ombrel
