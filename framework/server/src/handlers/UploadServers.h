// The upload handlers: they read a multipart/form-data POST, collect its fields and file bytes,
// let the application's OnBeforeUploadFinalize event take over, and by default store the file
// into a blob column of a catalogued table (UPDATE of the row the form's key names) or, for the
// "upl" kind without a column, into the application's upload folder.
//   TFileUploadServerV2       plain-text answer "DONE:<file name>"
//   TFileUploadServerS3       the same without storing (cls=upls3)
//   TFileUploaderServer       script answer calling the browser's callback (cls=upl)
//   TFileUploaderProxyServer  forwards the body to the "upl" of another service (cls=upxy)
#pragma once

#include <ombrel/server/HttpServer.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/server/UploadData.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace ombrel {

class TDBFieldInfo;
class TTableData;

// What a caller who may not upload is told.
inline constexpr std::string_view cUploadNeedsSession = "Access denied! Sign in to upload files.";

class TAbstractUploadServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    ~TAbstractUploadServer() override;

    const char* ClassName() const override { return "TAbstractUploadServer"; }
    // PrepareData, the application's event (under the handler's lock), then FinalizeData unless
    // the event cleared its proceed flag; a caller who may not upload is refused after PrepareData.
    void Execute() override;
    // Status 403 for a caller who may not upload, else 500.
    void HandleException(const std::exception& E) override;

    // The simple form (memo and blob columns whose row exists) or the file-container form.
    virtual bool PrepareBlobStream(std::string& BlobStream, const std::string& Contents, const TDBFieldInfo& Column,
                                   TUploadData& Data);
    virtual bool LoadColumnBlob(std::string& Stream, TUploadData& Data, TAnyDBField& Field);
    virtual bool SaveColumnBlob(const std::string& Stream, TUploadData& Data, TAnyDBParameter& Parameter);
    virtual bool CheckTargetFieldExists(TAnyDBField& Field) { return Field.IsBlob(); }
    virtual void PrepareData() {}
    virtual void FinalizeData() {}

    // Stores the upload into the column the form names; fSaved tells whether it was. When a
    // column was named and the file could not be stored, fSuccess is false and fMessage says why.
    void UploadFile();
    // The connection of the target table's connector, made on first use; null without one.
    TDatabaseServiceConnection* DBServiceConnection();
    TDatabaseServiceConnector* DBServiceConnector();

    TUploadData UploadData;
    std::string SourceTableName, SourceFieldName;
    std::mutex CriticalSection;

protected:
    // Runs the application's event under the lock; true when it is assigned.
    bool CallBeforeUploadFinalize(bool& Proceed);
    // The request body split into the form (the file part as ReadUploadForm takes it).
    void ReadForm(bool NameContains);
    // Whether the application's rule lets the caller upload (no rule: anyone may).
    bool MayUpload();
    // Marks the upload failed with Message.
    void Refuse(const std::string& Message);

private:
    bool TargetExists();
    bool LoadCurrentValue(std::string& Stream);
    bool SaveBlobStream(const std::string& Stream);
    // The target column of the key's row.
    std::string SelectSQL();

    std::unique_ptr<TDatabaseServiceConnection> fDBServiceConnection;
    // The catalogued target: table, column and key column.
    TTableData* FTable = nullptr;
    const TDBFieldInfo* FColumn = nullptr;
    const TDBFieldInfo* FKey = nullptr;
};

class TFileUploadServerV2 : public TAbstractUploadServer {
public:
    using TAbstractUploadServer::TAbstractUploadServer;
    const char* ClassName() const override { return "TFileUploadServerV2"; }
    // Status 200 and an empty line; on an exception status 500 and its message as a line.
    void Execute() override;
    void PrepareData() override;
    // Stores the upload and answers "DONE:" and the file name; raises when it was not stored.
    void FinalizeData() override;
};

class TFileUploadServerS3 : public TFileUploadServerV2 {
public:
    using TFileUploadServerV2::TFileUploadServerV2;
    const char* ClassName() const override { return "TFileUploadServerS3"; }
    void FinalizeData() override {}
};

class TFileUploaderServer : public TFileUploadServerV2 {
public:
    using TFileUploadServerV2::TFileUploadServerV2;
    const char* ClassName() const override { return "TFileUploaderServer"; }
    // The script answer; exceptions inside leave it without the callback line. A caller who may
    // not upload, or a form without a file, gets a failed callback and nothing is stored.
    void Execute() override;
    // A request naming a callback that is no client callback name is refused (status 400)
    // before anything of it is read.
    bool ValidateRequest() override;
    // The script answer with the callback reporting failure and the exception's message.
    void HandleException(const std::exception& E) override;
    void PrepareData() override;
    void FinalizeData() override { UploadFile(); }

private:
    // Writes the file into the upload folder within its quota.
    void StoreInFolder();
};

class TFileUploaderProxyServer : public TFileUploaderServer {
public:
    using TFileUploaderServer::TFileUploaderServer;
    const char* ClassName() const override { return "TFileUploaderProxyServer"; }
    void Execute() override;
};

// The folder uploaded files are written to: the catalogue's UploadFolder (relative to the root
// directory, or absolute), by default "_<application>Uploads" in the root directory. Raises
// EUploadError when the setting names the root directory itself.
std::filesystem::path ApplicationUploadFolder();

} // namespace ombrel
