/*
 * Receives uploaded files and stores them in a database column or in the upload folder. The base
 * class sets the sequence: read the form, ask whether the caller may upload, run the application's
 * event, then finalize; UploadFile does the database work through a cached connection.
 * TFileUploadServerV2 answers in plain text and reports failure by exception, while
 * TFileUploaderServer records failure in UploadData and answers with a script block that calls the
 * browser back. TFileUploaderProxyServer passes the request on instead of handling it.
 */
#include "UploadServers.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/DBFileBlob.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/MultipartForm.h>
#include <ombrel/server/ProxyHttpRequest.h>
#include <ombrel/server/ScriptCallback.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/TextHelpers.h>
#include <ombrel/server/ServerSettings.h>

#include "BlobQuery.h"
#include "UploadFiles.h"
#include "UploadReply.h"

#include <limits>

namespace ombrel {

namespace {

constexpr std::string_view cScriptStart = "<script language=\"javascript\" type=\"text/javascript\">";
constexpr std::string_view cNotStored = "The file could not be stored";
constexpr std::string_view cNoFile = "No file was uploaded";
constexpr std::string_view cEmptyFile = "The file is empty: nothing was stored";

// An upload whose caller may not upload.
class EUploadRefused : public Exception {
public:
    EUploadRefused() : Exception(std::string(cUploadNeedsSession)) {}
    const char* ClassName() const noexcept override { return "EUploadRefused"; }
};

// The connection's record set for SQL; raises when the connection makes none.
std::unique_ptr<TAnyDBRecordset> NewRecordset(TDatabaseServiceConnection& Connection, std::string_view SQL,
                                              std::string_view Table, bool ForUpdate) {
    auto Recordset = Connection.CreateDBRecordset(SQL, Table, ForUpdate, nullptr);
    if (!Recordset)
        throw Exception("The connection makes no record sets");
    return Recordset;
}

// True only when the connector exists and has each capability in Needed; callers rely on this null
// check before they dereference the connector.
bool HasCapabilities(TDatabaseServiceConnector* Connector, std::initializer_list<TDatabaseCapability> Needed) {
    if (!Connector)
        return false;
    for (auto c : Needed)
        if (!(Connector->Capabilities() & CapabilityBit(c)))
            return false;
    return true;
}

} // namespace

// Without a setting, root "/srv/app" and application name "Shop" give "/srv/app/_ShopUploads".
// Throws EUploadError when the folder cannot be resolved or is the root itself. The folder need
// not exist yet; StoreUploadedFile creates it.
std::filesystem::path ApplicationUploadFolder() {
    namespace fs = std::filesystem;
    std::string Root = Catalog().GetProperty_RootDirectory();
    std::string Setting = Catalog().UploadFolder;
    fs::path Folder =
        Setting.empty()
            ? fs::path(IncludeTrailingPathDelimiter(Root) + "_" + TCatalog::GetProperty_ApplicationName() + "Uploads")
            : fs::path(ConvertPathToAbsolute(Root, Setting));
    std::error_code Error;
    // The next call overwrites Error, so a failure here shows only as an empty Resolved, which the
    // test below also refuses.
    fs::path Resolved = fs::weakly_canonical(Folder, Error);
    fs::path ResolvedRoot = fs::weakly_canonical(ExcludeTrailingPathDelimiter(Root), Error);
    // A path ending in a delimiter has an empty file name; dropping it makes "/srv/app/" compare
    // equal to the root "/srv/app".
    if (!Resolved.has_filename())
        Resolved = Resolved.parent_path();
    // Beside the INI file and the libraries nothing uploaded is ever written.
    if (Error || Resolved == ResolvedRoot || Resolved.empty())
        throw EUploadError("The upload folder must not be the application's root directory");
    return Resolved;
}

// ---------------------------------------------------------------- TAbstractUploadServer

TAbstractUploadServer::~TAbstractUploadServer() = default;

void TAbstractUploadServer::Execute() {
    // The form is read first because both the permission rule and the event are given UploadData.
    PrepareData();
    if (!MayUpload())
        throw EUploadRefused();
    // The event may clear Proceed; the upload then ends without storing anything here and without
    // an exception.
    bool Proceed = true;
    CallBeforeUploadFinalize(Proceed);
    if (Proceed)
        FinalizeData();
}

void TAbstractUploadServer::HandleException(const std::exception& E) {
    // Only a refused caller gets 403; any other exception is answered as a server error.
    Response.StatusCode = dynamic_cast<const EUploadRefused*>(&E) ? 403 : 500;
}

// Without a rule in the settings every caller may upload. A rule sees the request and the form
// already read.
bool TAbstractUploadServer::MayUpload() {
    const TMayUpload& Rule = ServerSettings().MayUpload;
    return !Rule || Rule(Request, UploadData);
}

// The result tells whether an event ran, not whether to go on; that answer is in Proceed.
// TFileUploaderServer uses the result to decide whether its own default checks apply.
bool TAbstractUploadServer::CallBeforeUploadFinalize(bool& Proceed) {
    auto& Event = ServerSettings().OnBeforeUploadFinalize;
    if (!Event)
        return false;
    // The lock is held for the whole event, so a slow event delays other uploads waiting for the
    // same lock.
    std::lock_guard Lock(CriticalSection);
    Event(UploadData, Response, Proceed);
    return true;
}

void TAbstractUploadServer::ReadForm(bool NameContains) {
    std::string Body = Request.GetBody();
    int64_t Limit = Catalog().PostLimits.Limit(Request.GetURLParameterValue("cls"));
    // A negative limit means none and becomes the largest size; casting it directly would depend
    // on wraparound.
    std::size_t PartLimit = Limit < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(Limit);
    ReadUploadForm(ParseMultipartForm(Body, Request.GetProperty_BoundaryString(), PartLimit), NameContains, UploadData);
}

// Records the failure without throwing, so the code after the call still runs; each server reads
// fSuccess and fMessage later to build its answer.
void TAbstractUploadServer::Refuse(const std::string& Message) {
    UploadData.fSuccess = false;
    UploadData.fMessage = Message;
}

// Opens the connection on first use and keeps it; the caller gets a borrowed pointer. Null when
// the table is unknown or has no connector. A kept connection is returned as it is, even after
// SaveBlobStream has closed it.
TDatabaseServiceConnection* TAbstractUploadServer::DBServiceConnection() {
    if (fDBServiceConnection)
        return fDBServiceConnection.get();
    TTableData* Item = FTable ? FTable : Catalog().GetProperty_DatasetData(SourceTableName);
    if (!Item)
        return nullptr;
    TDatabaseServiceConnector* Connector = Item->GetProperty_DBServiceConnector();
    if (!Connector)
        return nullptr;
    fDBServiceConnection = Connector->CreateConnection();
    fDBServiceConnection->SetProperty_Connected(true);
    return fDBServiceConnection.get();
}

// Looks the table up as DBServiceConnection does, but opens nothing, so capabilities can be
// checked before connecting.
TDatabaseServiceConnector* TAbstractUploadServer::DBServiceConnector() {
    TTableData* Item = FTable ? FTable : Catalog().GetProperty_DatasetData(SourceTableName);
    return Item ? Item->GetProperty_DBServiceConnector() : nullptr;
}

// Stores the uploaded data in the column and row named by the form: resolve the names, build the
// stream, then update. Failures end up in Refuse rather than leaving as exceptions from the
// database steps.
void TAbstractUploadServer::UploadFile() {
    std::string TableName = UploadData.GetParam("YRQ$TABLE_NAME");
    std::string FieldName = UploadData.GetParam("YRQ$FIELD_NAME");
    // A query's field is traced to its base table and base column, because the UPDATE has to
    // address a real table.
    if (auto* Query = Catalog().GetProperty_QueryData(TableName)) {
        SourceTableName = GetNameValue(Query->BaseTables, FieldName);
        SourceFieldName = GetNameValue(Query->BaseFields, FieldName);
    } else {
        SourceTableName = TableName;
        SourceFieldName = FieldName;
    }
    // Empty data leaves the column untouched and sets no failure; TFileUploaderServer refuses an
    // empty file itself when no event is set.
    if (UploadData.fData.empty())
        return;
    // Without a named table or column nothing was asked of the database.
    bool Asked = !TableName.empty() || !FieldName.empty();
    try {
        // Only catalogued names reach the statements, in the catalogue's spelling.
        FTable = Catalog().GetProperty_TableData(SourceTableName);
        if (!FTable)
            throw Exception("Table \"" + SourceTableName + "\" is not catalogued");
        FColumn = &CataloguedColumn(*FTable, SourceFieldName, false);
        FKey = &CataloguedColumn(*FTable, UploadData.GetParam("YRQ$KEY_FIELD_NAME"), false);
        // Checked before the stream is built, since building it may already write a file to disk
        // for such a column.
        if (IsFileContainerType(FColumn->DataType))
            CheckColumnBlobFolder(*FColumn);
        std::string BlobStream;
        // The update runs only when the stream was prepared; a false from either step gives the
        // same general message.
        if (PrepareBlobStream(BlobStream, UploadData.fData, *FColumn, UploadData) && SaveBlobStream(BlobStream))
            UploadData.fSaved = true;
        else if (Asked)
            Refuse(std::string(cNotStored));
    } catch (const std::exception& E) {
        // When the form named neither table nor field, the error is dropped and the outcome stays
        // as it was.
        if (Asked)
            Refuse(ExceptionMessage(E));
    }
}

// Selects the target column of the row with the given key. The key value is left as a parameter
// for the caller to bind and never enters the text. FTable, FColumn and FKey must be set and the
// connector must exist.
std::string TAbstractUploadServer::SelectSQL() {
    auto& Connector = *DBServiceConnector();
    return "SELECT " + Connector.GetSQLID(FColumn->Name) + " FROM " + Connector.GetSQLID(FTable->Name) + " WHERE " +
           Connector.GetSQLID(FKey->Name) + "=:" + Connector.GetSQLParameterID(FKey->Name);
}

// Turns the uploaded bytes into what the column stores: memo and blob columns take them unchanged,
// file container types wrap them together with a file name. Other column types are refused.
bool TAbstractUploadServer::PrepareBlobStream(std::string& BlobStream, const std::string& Contents,
                                              const TDBFieldInfo& Column, TUploadData& Data) {
    if (Column.DataType == gdtMemo || Column.DataType == gdtBlob) {
        // SaveBlobStream does not check how many rows its UPDATE changed, so a missing row has to
        // be found here.
        if (!TargetExists())
            return false;
        BlobStream = Contents;
        return true;
    }
    if (!IsFileContainerType(Column.DataType))
        return false;
    try {
        // The container starts from the value now in the row; this also fails when the row does
        // not exist.
        if (!LoadCurrentValue(BlobStream))
            return false;
        // The container keeps the name; on-disk columns write a file of that name.
        std::string Name = UploadFileName(Data.GetParam("YRQ$FILE_NAME"));
        if (Name.empty())
            return false;
        TDBFileBlob Container(BlobStream, Column, true, true);
        Container.Clear(true);
        Container.LoadFromFile(Name, &Contents);
        return Container.SaveToDBField(nullptr);
    } catch (const std::exception&) {
        // The reason is lost here: the user sees only the general message that the file could not
        // be stored.
        return false;
    }
}

bool TAbstractUploadServer::LoadColumnBlob(std::string& Stream, TUploadData&, TAnyDBField& Field) {
    if (!Field.IsBlob())
        return false;
    Field.SaveToStream(Stream);
    return true;
}

bool TAbstractUploadServer::SaveColumnBlob(const std::string& Stream, TUploadData&, TAnyDBParameter& Parameter) {
    if (!Parameter.IsBlob())
        return false;
    Parameter.LoadFromStream(Stream);
    return true;
}

// Tells whether the row with the form's key exists and its column passes CheckTargetFieldExists.
// Any database error counts as "no", so the upload is refused.
bool TAbstractUploadServer::TargetExists() {
    if (!HasCapabilities(DBServiceConnector(), {dcSupportsRecordset}))
        return false;
    try {
        auto& Connector = *DBServiceConnector();
        auto Recordset = NewRecordset(*DBServiceConnection(), SelectSQL(), FTable->Name, false);
        Recordset->Prepare();
        // The key is bound as text whatever the type of the key column.
        Recordset->ParamByName(Connector.GetSQLParameterID(FKey->Name))
            .SetProperty_AsString(UploadData.GetParam("YRQ$KEY_FIELD_VALUE"));
        Recordset->SetProperty_Active(true);
        Recordset->First();
        // The end test comes first, so no field is asked for when the key matched no row.
        return !Recordset->EOF_() && CheckTargetFieldExists(Recordset->FieldByName(FColumn->Name));
    } catch (const std::exception&) {
        return false;
    }
}

bool TAbstractUploadServer::LoadCurrentValue(std::string& Stream) {
    if (!HasCapabilities(DBServiceConnector(), {dcSupportsRecordset, dcSupportsSQL}))
        return false;
    // Cleared so that nothing left in the caller's string can pass for the row's value.
    Stream.clear();
    try {
        auto& Connector = *DBServiceConnector();
        auto Recordset = NewRecordset(*DBServiceConnection(), SelectSQL(), FColumn->TableName, false);
        Recordset->Prepare();
        Recordset->ParamByName(Connector.GetSQLParameterID(FKey->Name))
            .SetProperty_AsString(UploadData.GetParam("YRQ$KEY_FIELD_VALUE"));
        Recordset->SetProperty_Active(true);
        Recordset->First();
        return !Recordset->EOF_() && LoadColumnBlob(Stream, UploadData, Recordset->FieldByName(FColumn->Name));
    } catch (const std::exception&) {
        return false;
    }
}

// Writes Stream into the target row and closes the connection. True means the UPDATE ran without
// an exception, not that it changed a row.
bool TAbstractUploadServer::SaveBlobStream(const std::string& Stream) {
    if (!HasCapabilities(DBServiceConnector(), {dcSupportsRecordset, dcSupportsSQL}))
        return false;
    bool Saved = false;
    try {
        auto& Connector = *DBServiceConnector();
        std::string SQL = "UPDATE " + Connector.GetSQLID(FTable->Name) + " SET " + Connector.GetSQLID(FColumn->Name) +
                          "=:" + Connector.GetSQLParameterID(FColumn->Name) + " WHERE " +
                          Connector.GetSQLID(FKey->Name) + "=:" + Connector.GetSQLParameterID(FKey->Name);
        auto Recordset = NewRecordset(*DBServiceConnection(), SQL, FTable->Name, true);
        Recordset->Prepare();
        Recordset->ParamByName(Connector.GetSQLParameterID(FKey->Name))
            .SetProperty_AsString(UploadData.GetParam("YRQ$KEY_FIELD_VALUE"));
        // A parameter that is not a blob skips the UPDATE and leaves Saved false, with no log
        // entry.
        if (SaveColumnBlob(Stream, UploadData, Recordset->ParamByName(Connector.GetSQLParameterID(FColumn->Name)))) {
            Recordset->Execute();
            Saved = true;
        }
    } catch (const std::exception& E) {
        // Logged here because the caller learns only that saving failed.
        Logger().Error("Upload into " + FTable->Name + "." + FColumn->Name + " failed: " + ExceptionMessage(E));
    }
    // Closed after success and failure alike. The closed object stays cached, so this must remain
    // the last database step of an upload.
    if (fDBServiceConnection)
        fDBServiceConnection->SetProperty_Connected(false);
    return Saved;
}

// ---------------------------------------------------------------- TFileUploadServerV2

void TFileUploadServerV2::Execute() {
    Response.StatusCode = 200;
    // The answer is plain text, also when it carries an error message.
    Response.ContentType = "text/plain";
    Response.Content += "\r\n";
    try {
        // The base sequence calls back into this class for PrepareData and FinalizeData.
        TAbstractUploadServer::Execute();
    } catch (const std::exception& E) {
        Response.StatusCode = 500;
        // The client gets the message as text, and the rethrow still lets the caller see the
        // failure.
        Response.Content += ExceptionMessage(E) + "\r\n";
        throw;
    }
}

// The file's field name must match exactly, and the part's own file name is not used:
// "YRQ$FILE_NAME" has to arrive as a separate form field.
void TFileUploadServerV2::PrepareData() { ReadForm(false); }

// Turns a failure recorded by Refuse into an exception, so "DONE:" is sent only when UploadFile
// recorded none.
void TFileUploadServerV2::FinalizeData() {
    UploadFile();
    if (!UploadData.fSuccess)
        throw Exception(UploadData.fMessage);
    Response.Content += "DONE:" + UploadData.GetParam("YRQ$FILE_NAME");
    Response.ContentType = "text/plain";
}

// ---------------------------------------------------------------- TFileUploaderServer

void TFileUploaderServer::Execute() {
    // Opened before any work, so that the closing tag at the end completes the block also after an
    // exception.
    Response.Content += std::string(cScriptStart) + "\r\n";
    try {
        PrepareData();
        // Unlike in the base sequence, a refused caller is told through the callback, and neither
        // the event nor FinalizeData runs.
        bool Proceed = MayUpload();
        if (!Proceed)
            Refuse(std::string(cUploadNeedsSession));
        else if (!CallBeforeUploadFinalize(Proceed)) {
            // Without the application's event: a form without a file or with an empty one fails
            // (nothing would be stored), and a file for no column goes into the upload folder.
            if (!UploadData.fHasFile || UploadData.fData.empty()) {
                // A named file with no bytes gets the "empty" message, a form without any file the
                // other one.
                Refuse(std::string(UploadData.fHasFile ? cEmptyFile : cNoFile));
                Proceed = false;
            } else if (UploadData.GetParam("YRQ$FIELD_NAME").empty()) {
                // Proceed stays true, so FinalizeData runs afterwards even when storing in the
                // folder was refused.
                StoreInFolder();
            }
        }
        if (Proceed)
            FinalizeData();
        // Built last so that it carries the final outcome. When the name in "cbf" is not accepted,
        // the answer is an empty script block.
        std::string Callback =
            UploadCallbackLine(Request.GetURLParameterValue("cbf"), Request.GetURLParameterValue("upid"),
                               UploadData.fSuccess, UploadData.fMessage);
        if (!Callback.empty())
            Response.Content += Callback + "\r\n";
    } catch (const std::exception&) {
        // The answer goes out without its callback line.
    }
    Response.Content += "</script>\r\n";
}

void TFileUploaderServer::StoreInFolder() {
    std::string Name = UploadData.GetParam("YRQ$FILE_NAME");
    // Tested up front to give the user a clear message; StoreUploadedFile would refuse the name
    // too, but with the general one.
    if (UploadFileName(Name).empty()) {
        Refuse("The file name is not accepted");
        return;
    }
    try {
        StoreUploadedFile(ApplicationUploadFolder(), Name, UploadData.fData,
                          {ServerSettings().UploadFolderQuota, ServerSettings().UploadFolderMaxFiles});
    } catch (const EUploadFolderFull& E) {
        // This handler must stand before the one for its base class EUploadError. Its fixed text
        // can go to the client as it is.
        Logger().Warn(E.Message());
        Refuse(E.Message());
    } catch (const EUploadError& E) {
        // These messages can contain server paths, so they go to the log and the client gets the
        // general text.
        Logger().Error(E.Message());
        Refuse(std::string(cNotStored));
    }
}

bool TFileUploaderServer::ValidateRequest() { return AcceptCallbackParameter(Request, Response); }

// Writes a complete script block of its own. Execute catches the standard exceptions of its own
// steps, so this serves those raised outside it. The status code is left alone, unlike in the base
// class.
void TFileUploaderServer::HandleException(const std::exception& E) {
    Response.Content += std::string(cScriptStart) + "\r\n";
    std::string Callback = UploadCallbackLine(Request.GetURLParameterValue("cbf"), Request.GetURLParameterValue("upid"),
                                              false, FormatErrorTextForClient(E));
    if (!Callback.empty())
        Response.Content += Callback + "\r\n";
    Response.Content += "</script>\r\n";
}

// Any field whose name contains the upload content name is taken as the file, and the file name
// parameters are set from that part.
void TFileUploaderServer::PrepareData() { ReadForm(true); }

// ---------------------------------------------------------------- TFileUploaderProxyServer

void TFileUploaderProxyServer::Execute() {
    // Body and content type are forwarded together because the content type carries the boundary
    // needed to split the body; nothing is parsed or stored here.
    TProxyHttpRequest::Run(*this, "upl", "POST", Request.GetBody(), Request.GetFieldByName("CONTENT_TYPE"));
}

} // namespace ombrel
