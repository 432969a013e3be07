#pragma once
// The file storage in an S3 bucket: a repository path is the object key under the configured
// key prefix; download addresses are pre-signed S3 addresses valid for ten minutes. Settings
// come from its INI section ("PublicKey", "PrivateKey", "Bucket", "KeyPrefix", "Endpoint");
// the private key reaches no log and no result message. The storage owns its S3 client. One
// thread uses it at a time.

#include <cstdint>
#include <memory>
#include <string>

#include <ombrel/api/_jrv_FileStorage_Abstract.h>
#include <ombrel/api/_jrv_S3.h>

namespace ombrel {

class TFileStorage_S3 : public TFileStorage_Abstract {
public:
    TFileStorage_S3();
    ~TFileStorage_S3() override;

    void ExportToIni(TIniText& Ini, std::string_view Section) override;
    void ImportFromIni(const TIniText& Ini, std::string_view Section) override;
    // Raises "Invalid connection to S3." for incomplete settings, else the client's message when
    // the first page under the key prefix cannot be listed.
    void TestConnection() override;
    // As TestConnection: a bucket needs no preparing.
    void Initialize() override;
    // Raises nothing: the address is made without asking the bucket.
    std::string GetFileDownloadURL(std::string_view Path, std::string_view RequestDomain) override;
    // Deletes every object of the folder Path (the keys below "<full key of Path>/"), the last
    // listed first. Raises the client's message at the first failure, and an empty text for an
    // empty path.
    void ClearFolder(std::string_view Path) override;
    // Puts every file under SourceFolder; a link to a folder is not followed. Raises the
    // client's message at the first failed put.
    void UploadFolder(std::string_view Path, std::string_view SourceFolder) override;
    // Raises the client's message, and an empty text for an empty path.
    void UploadFile(std::string_view Path, std::string_view SourceFile) override;

    // The object key of a repository path: the key prefix and the path joined by "/", without
    // a leading "/".
    std::string FullKey(std::string_view Path) const;

    // Objects asked for per listing request when clearing; 0 leaves the bucket's page size.
    std::int32_t ListPageSize = 0;

private:
    // Up to three attempts; an HTTP answer, even a failed one, ends them. Raises EActionFailed
    // with the client's message when none succeeds.
    void DoPutObject(std::string_view Key, const std::string& FileName);
    void DoDeleteObject(std::string_view Key);
    // Puts the files of LocalFolder under Path, depth first; raises at the first failed put.
    void PutFolder(const std::string& Path, const std::string& LocalFolder);

    std::string FPublicKey;
    std::string FPrivateKey;
    std::string FBucket;
    std::string FKeyPrefix;
    std::string FEndpoint;
    std::unique_ptr<TS3Manager> FS3Manager;
};

} // namespace ombrel
