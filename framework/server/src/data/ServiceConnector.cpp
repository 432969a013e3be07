/*
 * Supplies the database-neutral half of the data layer: connectors that quote names and create
 * connections, connections that resolve catalogued queries, and base columns and record sets for
 * drivers to build on. A connector makes its connection through ConnectionClass, and the
 * connection refers back to that connector for its capabilities. Record sets keep fields and
 * parameters in lists, with name indexes beside them that must change in step with the lists. Most
 * column and cursor operations raise the abstract-call error until a driver overrides them. Hooks
 * at the end let other modules plug in the default connector, the connectors catalogue, SQL
 * monitoring and the release of attachments.
 */
#include <ombrel/server/ServiceConnector.h>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/TextHelpers.h>

#include "DataCatalog.h"

namespace ombrel {

OMBREL_DEFINE_CLASS(TServiceConnectorType)
OMBREL_DEFINE_CLASS(TDatabaseServiceConnectorType)
OMBREL_DEFINE_CLASS(TRemoteDatabaseServiceConnectorType)
OMBREL_DEFINE_CLASS(TServiceConnector)
OMBREL_DEFINE_CLASS(TDatabaseServiceConnector)
OMBREL_DEFINE_CLASS(TRemoteDatabaseServiceConnector)

namespace {

// These hooks are read without a lock, so they are to be set before other threads call the
// functions that use them. Null means not installed.
TDefaultConnectorFactory gvDefaultConnectorFactory = nullptr;
TConnectorsCatalogLoader gvConnectorsCatalogLoader = nullptr;
TSQLMonitorSettingsHook gvSQLMonitorSettingsHook = nullptr;
TDBAttachmentsReleaseHook gvDBAttachmentsReleaseHook = nullptr;

// Compares against ASCII ranges, so the locale has no say and each byte of a multi-byte character
// counts as not plain.
bool IsPlainNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Works byte by byte and keeps the length: "Unit Price" becomes "Unit_Price", and a two-byte UTF-8
// letter becomes two underscores. Different names can therefore end up the same.
std::string ReplaceNonNameChars(std::string_view Name) {
    std::string Result(Name);
    for (char& c : Result)
        if (!IsPlainNameChar(c))
            c = '_';
    return Result;
}

// Left + Text + Right, each Right inside Text doubled so the text cannot end the quotes.
std::string QuoteWith(std::string_view Text, const std::string& Left, const std::string& Right) {
    std::string Quoted = Left;
    for (std::size_t i = 0; i < Text.size();) {
        // Only the closing quote is doubled: with [ and ], the text a]b gives [a]]b]. The test for
        // an empty Right matters, since an empty string would match at every position without
        // moving i on.
        if (!Right.empty() && Text.substr(i, Right.size()) == Right) {
            Quoted += Right;
            Quoted += Right;
            i += Right.size();
        } else
            Quoted += Text[i++];
    }
    return Quoted + Right;
}

// The parts of a name cut at Delimiter. A part written in double quotes (closed right before a
// delimiter or the end; a doubled quote inside stands for one) is taken whole without its
// quotes; any other part is taken as it stands.
std::vector<std::string> SplitSQLName(std::string_view Name, char Delimiter) {
    std::vector<std::string> Parts;
    std::size_t i = 0;
    // Each pass takes one part, so an empty name gives one empty part and "a." gives "a" and an
    // empty one. With '.' as delimiter, "x.y".z in quotes as written gives x.y and z.
    while (true) {
        std::string Part;
        bool Quoted = false;
        if (i < Name.size() && Name[i] == '"') {
            std::size_t k = i + 1;
            while (k < Name.size()) {
                if (Name[k] == '"' && k + 1 < Name.size() && Name[k + 1] == '"') {
                    Part += '"';
                    k += 2;
                } else if (Name[k] == '"') {
                    // A closing quote counts only at the end or before a delimiter. For "a"b.c the
                    // quoted reading is dropped, i still stands at the opening quote, and the
                    // plain loop below takes "a"b with its quotes as the first part.
                    Quoted = k + 1 == Name.size() || Name[k + 1] == Delimiter;
                    ++k;
                    break;
                } else
                    Part += Name[k++];
            }
            if (Quoted)
                i = k;
            else
                Part.clear();
        }
        if (!Quoted)
            while (i < Name.size() && Name[i] != Delimiter)
                Part += Name[i++];
        Parts.push_back(std::move(Part));
        if (i >= Name.size())
            return Parts;
        ++i; // the delimiter
    }
}

std::unique_ptr<TServiceConnection> CreatePlainConnection(TServiceConnector& Connector) {
    return std::make_unique<TServiceConnection>(Connector);
}

// Folds ASCII letters only and leaves other bytes alone, whatever the locale. The unsigned result
// keeps bytes above 127 from turning negative in comparisons and in the hash.
unsigned char FoldCase(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

} // namespace

// Connectors --------------------------------------------------------------------------------

TServiceConnector::TServiceConnector() : ConnectionClass{"TServiceConnection", CreatePlainConnection} {}

// ConnectionClass.Create wants a connector it may change, while this method is const; hence the
// cast.
std::unique_ptr<TServiceConnection> TServiceConnector::CreateConnection() const {
    return ConnectionClass.Create(const_cast<TServiceConnector&>(*this));
}

TDatabaseServiceConnector::TDatabaseServiceConnector() = default;

// Makes the connection through the base method, then narrows its type. ConnectionClass starts out
// as the plain TServiceConnection, so a connector on which no database connection class has been
// set ends in the error here.
std::unique_ptr<TDatabaseServiceConnection> TDatabaseServiceConnector::CreateConnection() const {
    std::unique_ptr<TServiceConnection> Connection = TServiceConnector::CreateConnection();
    auto* Database = dynamic_cast<TDatabaseServiceConnection*>(Connection.get());
    if (!Database)
        RaiseError("No database connector is available for \"%s\"", {DBName});
    // Ownership moves only after the cast has succeeded; on the error path the first unique_ptr
    // still owns the connection and deletes it.
    Connection.release();
    return std::unique_ptr<TDatabaseServiceConnection>(Database);
}

// Quotes each part of a delimited name on its own: with [ and ] and '.', dbo.My Table becomes
// [dbo].[My Table]. When either quote is missing the name is not split, and the delimiter turns
// into an underscore too: dbo_My_Table.
std::string TDatabaseServiceConnector::GetSQLID(std::string_view Name) const {
    if (DBIdentifierLeftQuote.empty() || DBIdentifierRightQuote.empty())
        return ReplaceNonNameChars(Name);
    std::string Result;
    bool First = true;
    for (const std::string& Part : SplitSQLName(Name, DBSchemaDelimiter)) {
        if (!First)
            Result += DBSchemaDelimiter;
        First = false;
        Result += QuoteWith(Part, DBIdentifierLeftQuote, DBIdentifierRightQuote);
    }
    return Result;
}

// Unlike GetSQLID this never splits, so a delimiter inside a parameter name stays inside the one
// pair of quotes.
std::string TDatabaseServiceConnector::GetSQLParameterID(std::string_view Name) const {
    if (DBParameterLeftQuote.empty() || DBParameterRightQuote.empty())
        return ReplaceNonNameChars(Name);
    return QuoteWith(Name, DBParameterLeftQuote, DBParameterRightQuote);
}

std::string TDatabaseServiceConnector::SQLConcat(const std::vector<std::string>& Parts) const {
    std::string Result;
    for (const std::string& Part : Parts)
        Result += (Result.empty() ? "" : " || ") + Part;
    return Result;
}

std::string TDatabaseServiceConnector::GetDBAddress() const {
    return DBLocation.empty() ? DBName : DBLocation + "/" + DBName;
}

// Connections ---------------------------------------------------------------------------------

TDatabaseServiceConnection::TDatabaseServiceConnection(TDatabaseServiceConnector& Connector)
    : TServiceConnection(Connector) {}

// The constructor accepts only a TDatabaseServiceConnector, which is what makes this unchecked
// downcast valid.
TDatabaseServiceConnector& TDatabaseServiceConnection::GetProperty_ServiceConnector() const {
    return static_cast<TDatabaseServiceConnector&>(fServiceConnector);
}

TDatabaseCapabilities TDatabaseServiceConnection::GetProperty_Capabilities() const {
    return GetProperty_ServiceConnector().Capabilities();
}

// The base connection has no record set to offer; whoever calls this version must be ready for
// null.
std::unique_ptr<TAnyDBRecordset> TDatabaseServiceConnection::CreateDBRecordset(std::string_view, std::string_view, bool,
                                                                               TObject*) {
    return nullptr;
}

// Text may be the name of a catalogued query, with or without quotes, or SQL itself. The unquoted
// form serves only for the lookup; when nothing is found the original text goes back with its
// quotes intact.
std::string TDatabaseServiceConnection::ValidateSQL(std::string_view SQL) const {
    std::string Name = RemoveQuoteMark(SQL);
    if (std::optional<std::string> SystemSQL = DataCatalog().QuerySystemSQL(Name))
        return *SystemSQL;
    return std::string(SQL);
}

// Columns: what a connector does not fill in raises the abstract-call error --------------------

OMBREL_DEFINE_CLASS(TAnyDBColumn)
OMBREL_DEFINE_CLASS(TAnyDBField)
OMBREL_DEFINE_CLASS(TAnyDBParameter)

Variant TAnyDBColumn::GetProperty_Value() const { AbstractError(); }
void TAnyDBColumn::SetProperty_Value(const Variant&) { AbstractError(); }
std::string TAnyDBColumn::GetProperty_AsString() const { AbstractError(); }
// Built on GetProperty_IsNull and GetProperty_AsString, so a column that overrides those two gets
// it for free. Null is tested first and yields an empty text, so AsString is not called for it.
void TAnyDBColumn::AssignText(std::string& Into) const {
    if (GetProperty_IsNull())
        Into.clear();
    else
        Into = GetProperty_AsString();
}
// Answers false and leaves the argument untouched instead of raising, so a caller can try this
// first and fall back to another way of reading.
bool TAnyDBColumn::AssignDateTime(TDateTime&) const { return false; }
void TAnyDBColumn::SetProperty_AsString(std::string_view) { AbstractError(); }
std::u16string TAnyDBColumn::GetProperty_AsWideString() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsWideString(std::u16string_view) { AbstractError(); }
double TAnyDBColumn::GetProperty_AsFloat() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsFloat(double) { AbstractError(); }
double TAnyDBColumn::GetProperty_AsDouble() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsDouble(double) { AbstractError(); }
Currency TAnyDBColumn::GetProperty_AsCurrency() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsCurrency(Currency) { AbstractError(); }
long double TAnyDBColumn::GetProperty_AsExtended() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsExtended(long double) { AbstractError(); }
TDateTime TAnyDBColumn::GetProperty_AsDateTime() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsDateTime(TDateTime) { AbstractError(); }
TDateTime TAnyDBColumn::GetProperty_AsDate() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsDate(TDateTime) { AbstractError(); }
int32_t TAnyDBColumn::GetProperty_AsInteger() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsInteger(int32_t) { AbstractError(); }
int16_t TAnyDBColumn::GetProperty_AsSmallInt() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsSmallInt(int16_t) { AbstractError(); }
bool TAnyDBColumn::GetProperty_AsBoolean() const { AbstractError(); }
void TAnyDBColumn::SetProperty_AsBoolean(bool) { AbstractError(); }
bool TAnyDBColumn::GetProperty_IsNull() const { AbstractError(); }
void TAnyDBColumn::SetProperty_IsNull(bool) { AbstractError(); }

int32_t TAnyDBField::GetProperty_TimeZoneOffset() const { AbstractError(); }
void TAnyDBField::SetProperty_TimeZoneOffset(int32_t) { AbstractError(); }
void TAnyDBField::SaveToStream(std::string&) const { AbstractError(); }
void TAnyDBField::LoadFromStream(std::string_view) { AbstractError(); }
std::string TAnyDBField::AsURL(const TDBFieldInfo&, bool, bool) const { AbstractError(); }
std::string TAnyDBField::DisplayName() const { AbstractError(); }
bool TAnyDBField::IsNumeric() const { AbstractError(); }
bool TAnyDBField::IsDateTime() const { AbstractError(); }
bool TAnyDBField::IsCurrency() const { AbstractError(); }
bool TAnyDBField::IsCurrencyDataType() const { AbstractError(); }
bool TAnyDBField::IsBlob() const { AbstractError(); }
bool TAnyDBField::IsText() const { AbstractError(); }
bool TAnyDBField::IsYRQGUID() const { AbstractError(); }
bool TAnyDBField::IsTimeStamp() const { AbstractError(); }
bool TAnyDBField::IsTime() const { AbstractError(); }
bool TAnyDBField::IsDate() const { AbstractError(); }

void TAnyDBParameter::SaveToStream(std::string&) const { AbstractError(); }
void TAnyDBParameter::LoadFromStream(std::string_view) { AbstractError(); }
bool TAnyDBParameter::IsBlob() const { AbstractError(); }

void TAnyDBTransaction::StartTransaction() { AbstractError(); }
void TAnyDBTransaction::Commit() { AbstractError(); }
void TAnyDBTransaction::RollBack() { AbstractError(); }

// Record sets ---------------------------------------------------------------------------------

std::size_t TAnyDBRecordset::TFoldedHash::operator()(std::string_view S) const noexcept {
    std::size_t Hash = 14695981039346656037ull;
    for (char c : S)
        Hash = (Hash ^ FoldCase(c)) * 1099511628211ull;
    return Hash;
}

// Must fold exactly as TFoldedHash does: names that compare equal here have to hash alike, or a
// hash lookup would miss them.
bool TAnyDBRecordset::TFoldedEqual::operator()(std::string_view A, std::string_view B) const noexcept {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (FoldCase(A[i]) != FoldCase(B[i]))
            return false;
    return true;
}

TAnyDBRecordset::TAnyDBRecordset(TDatabaseServiceConnection* AConnection, bool, std::string_view ADatasourceName,
                                 std::string_view, TObject* AProvider)
    : Connection(AConnection), DatasourceName(ADatasourceName), Provider(AProvider) {}

TAnyDBRecordset::~TAnyDBRecordset() = default;

bool TAnyDBRecordset::GetProperty_Active() const { AbstractError(); }
void TAnyDBRecordset::SetProperty_Active(bool) { AbstractError(); }
std::string TAnyDBRecordset::GetProperty_SQL() const { AbstractError(); }
void TAnyDBRecordset::SetProperty_SQL(std::string_view) { AbstractError(); }

// A record set may have been built without a connection; it then reports no capabilities.
TDatabaseCapabilities TAnyDBRecordset::GetProperty_Capabilities() const {
    return Connection ? Connection->GetProperty_Capabilities() : TDatabaseCapabilities{0};
}

// The index holds positions in fFields and the two name lists run parallel to it, so all are
// emptied together. The guess returns to the first field for the next set of columns.
void TAnyDBRecordset::ClearFields() {
    FFieldIndex.clear();
    FFoldedFirstNames.clear();
    FAskedNames.clear();
    FNextFieldGuess = 0;
    fFields.Clear();
}

void TAnyDBRecordset::ClearParams() {
    FParamIndex.clear();
    fParams.Clear();
}

TAnyDBFieldClass TAnyDBRecordset::FieldClass() const { AbstractError(); }
TAnyDBParameterClass TAnyDBRecordset::ParameterClass() const { AbstractError(); }

// Adds one entry to fFields, FFoldedFirstNames and FAskedNames, so the same index fits all three.
// The first field of a name wins: for ID, Name, ID the third gets an empty folded name, which
// keeps FindField's shortcut from answering with it.
void TAnyDBRecordset::AddField(TAnyDBField* Field) {
    int32_t Index = fFields.Add(TOwned<TAnyDBField>(Field));
    std::string Folded;
    if (FFieldIndex.emplace(Field->Name, Index).second)
        for (char c : Field->Name)
            Folded += static_cast<char>(FoldCase(c));
    FFoldedFirstNames.push_back(std::move(Folded));
    FAskedNames.emplace_back();
}

// As with fields, emplace keeps the first parameter of a repeated name; later ones can be reached
// by position only.
void TAnyDBRecordset::AddParam(TAnyDBParameter* Param) {
    int32_t Index = fParams.Add(TOwned<TAnyDBParameter>(Param));
    FParamIndex.emplace(Param->Name, Index);
}

// Bets that columns are asked for in order: the field after the last one found is tried before the
// index. Though const, it updates the guess and the remembered spellings, so even lookups on one
// record set change shared state.
TAnyDBField* TAnyDBRecordset::FindField(std::string_view Name) const {
    // Past the last field the guess wraps to 0, as when a reader starts its next row: with three
    // fields, finding the third leaves 3, and the next lookup tries field 0.
    std::size_t Guess = static_cast<std::size_t>(FNextFieldGuess) < FFoldedFirstNames.size()
                            ? static_cast<std::size_t>(FNextFieldGuess)
                            : 0;
    // The first test covers a record set without fields. An empty name must go to the index,
    // because it would match the empty folded name of a duplicate. Equal sizes also keep the
    // folded comparison within bounds.
    if (Guess < FFoldedFirstNames.size() && !Name.empty() && FFoldedFirstNames[Guess].size() == Name.size()) {
        // A row reader asks in the same spelling row after row (the field's own, or the one it
        // found this field by last): one memcmp, else byte by byte folded.
        TAnyDBField* Field = fFields.GetItems(static_cast<int32_t>(Guess));
        std::string& Asked = FAskedNames[Guess];
        bool Same = Field->Name == Name || Asked == Name;
        if (!Same) {
            const std::string& Folded = FFoldedFirstNames[Guess];
            std::size_t i = 0;
            // The stored name is folded already, so only the asked one needs folding here.
            while (i < Name.size() && FoldCase(Name[i]) == static_cast<unsigned char>(Folded[i]))
                ++i;
            Same = i == Name.size();
            // Remembers this spelling, so the next row matches it without folding.
            if (Same)
                Asked = Name;
        }
        if (Same) {
            FNextFieldGuess = static_cast<int32_t>(Guess) + 1;
            return Field;
        }
    }
    // The guess missed. A name that is not found leaves the guess as it was; a found one moves it,
    // so reading on in order from there hits the shortcut again.
    auto Found = FFieldIndex.find(Name);
    if (Found == FFieldIndex.end())
        return nullptr;
    FNextFieldGuess = Found->second + 1;
    return fFields.GetItems(Found->second);
}

TAnyDBParameter* TAnyDBRecordset::FindParam(std::string_view Name) const {
    auto Found = FParamIndex.find(Name);
    return Found == FParamIndex.end() ? nullptr : fParams.GetItems(Found->second);
}

// For callers that need the field to exist: a missing one throws, where FindField answers null.
TAnyDBField& TAnyDBRecordset::FieldByName(std::string_view Name) const {
    if (TAnyDBField* Field = FindField(Name))
        return *Field;
    throw Exception("Field not found : \"" + std::string(Name) + "\"");
}

TAnyDBParameter& TAnyDBRecordset::ParamByName(std::string_view Name) const {
    if (TAnyDBParameter* Param = FindParam(Name))
        return *Param;
    throw Exception("Param not found : \"" + std::string(Name) + "\"");
}

int32_t TAnyDBRecordset::RecordCount() { AbstractError(); }
int32_t TAnyDBRecordset::RecordNo() const { AbstractError(); }
void TAnyDBRecordset::Prepare() { AbstractError(); }
void TAnyDBRecordset::Open() { AbstractError(); }
void TAnyDBRecordset::Close() { AbstractError(); }
void TAnyDBRecordset::Execute() { AbstractError(); }
void TAnyDBRecordset::First() { AbstractError(); }
void TAnyDBRecordset::Last() { AbstractError(); }
void TAnyDBRecordset::Next() { AbstractError(); }
void TAnyDBRecordset::Prev() { AbstractError(); }
int32_t TAnyDBRecordset::MoveBy(int32_t) { AbstractError(); }
// The underscore avoids the EOF macro of the C standard library.
bool TAnyDBRecordset::EOF_() const { AbstractError(); }
bool TAnyDBRecordset::BOF() const { AbstractError(); }
void TAnyDBRecordset::Append() { AbstractError(); }
void TAnyDBRecordset::Delete() { AbstractError(); }
void TAnyDBRecordset::Edit() { AbstractError(); }
void TAnyDBRecordset::Insert() { AbstractError(); }
void TAnyDBRecordset::Cancel() { AbstractError(); }
void TAnyDBRecordset::Post() { AbstractError(); }

// Start-up hooks ------------------------------------------------------------------------------

void SetDefaultDBConnectorFactory(TDefaultConnectorFactory Factory) { gvDefaultConnectorFactory = Factory; }

// Without a factory the result is a bare connector: it can quote names, but its CreateConnection
// raises until ConnectionClass is set to a database connection.
std::unique_ptr<TDatabaseServiceConnector> CreateDefaultDBConnector() {
    if (gvDefaultConnectorFactory)
        return gvDefaultConnectorFactory();
    return std::make_unique<TDatabaseServiceConnector>();
}

void SetConnectorsCatalogLoader(TConnectorsCatalogLoader Loader) { gvConnectorsCatalogLoader = Loader; }

// Both lists stay as the caller passed them when no loader is installed.
void LoadConnectorsCatlogData(_TServiceConnectorTypeList& Types, _TServiceConnectorList& Connectors) {
    if (gvConnectorsCatalogLoader)
        gvConnectorsCatalogLoader(Types, Connectors);
}

void SetSQLDBMonitorSettingsHook(TSQLMonitorSettingsHook Hook) { gvSQLMonitorSettingsHook = Hook; }

// Settings sent before a hook is installed are dropped, not kept for later.
void UpdateSQLDBMonitorSettings(bool Enabled, const std::vector<std::string>& Options) {
    if (gvSQLMonitorSettingsHook)
        gvSQLMonitorSettingsHook(Enabled, Options);
}

void SetDBAttachmentsReleaseHook(TDBAttachmentsReleaseHook Hook) { gvDBAttachmentsReleaseHook = Hook; }

// Does nothing until a hook is installed, so it may be called regardless of which drivers are
// present.
void ReleaseDBAttachments() {
    if (gvDBAttachmentsReleaseHook)
        gvDBAttachmentsReleaseHook();
}

} // namespace ombrel
