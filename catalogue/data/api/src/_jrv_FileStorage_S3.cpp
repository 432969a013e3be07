/*
 * Stores files as objects in an S3 bucket, under keys made of a configured prefix and the storage
 * path. ImportFromIni loads the settings and builds the client that the other methods share.
 * Uploads and deletions go through a retry helper, while listings are tried once. Download links
 * are signed locally with the private key and lead straight to the S3 endpoint.
 */
#include <ombrel/api/_jrv_FileStorage_S3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_Signature.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace fs = std::filesystem;

namespace {

constexpr int cAttempts = 3;

// Runs Request up to three times while it fails without an HTTP answer; raises EActionFailed
// with the client's message when no attempt succeeds.
template <class TRequest>
void Retried(TRequest Request) {
    TS3Result Result;
    for (int Attempt = 1; Attempt <= cAttempts; ++Attempt) {
        if (Request(Result))
            return;
        // A nonzero code means the server did answer, and asking again would not help: a 403 ends
        // after one attempt, whereas code 0 is tried up to cAttempts times. The error raised
        // afterwards carries the last attempt's message.
        if (Result.ErrorCode != 0)
            break;
    }
    throw EActionFailed(Result.ErrorMessage);
}

} // namespace

// The client starts with empty keys, so FS3Manager is set even before ImportFromIni replaces it.
TFileStorage_S3::TFileStorage_S3()
    : FEndpoint(cDefaultS3Endpoint), FS3Manager(std::make_unique<TS3Manager>("", "", FEndpoint)) {}

TFileStorage_S3::~TFileStorage_S3() = default;

void TFileStorage_S3::ExportToIni(TIniText& Ini, std::string_view Section) {
    Ini.WriteString(Section, "FileStorageType", "S3");
    Ini.WriteString(Section, "PublicKey", FPublicKey);
    Ini.WriteString(Section, "PrivateKey", FPrivateKey);
    Ini.WriteString(Section, "Bucket", FBucket);
    Ini.WriteString(Section, "KeyPrefix", FKeyPrefix);
    Ini.WriteString(Section, "Endpoint", FEndpoint);
}

void TFileStorage_S3::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    FPublicKey = Ini.ReadString(Section, "PublicKey", "");
    FPrivateKey = Ini.ReadString(Section, "PrivateKey", "");
    FBucket = Ini.ReadString(Section, "Bucket", "");
    FKeyPrefix = Ini.ReadString(Section, "KeyPrefix", "");
    FEndpoint = Ini.ReadString(Section, "Endpoint", "");
    if (FEndpoint.empty())
        FEndpoint = cDefaultS3Endpoint;
    // The client is given the keys and endpoint when it is constructed, so it has to be rebuilt
    // once the new values are in place.
    FS3Manager = std::make_unique<TS3Manager>(FPublicKey, FPrivateKey, FEndpoint);
}

// Prefix "/docs" and path "a/b" give "docs/a/b": leading slashes are dropped, as S3 would take
// them as part of the key. A key of nothing but slashes becomes empty.
std::string TFileStorage_S3::FullKey(std::string_view Path) const {
    std::string Key = JoinPaths(FKeyPrefix, Path, "/");
    std::size_t Start = Key.find_first_not_of('/');
    return Start == std::string::npos ? std::string() : Key.substr(Start);
}

// Listing under the key prefix tries keys, bucket and endpoint together; the objects found are not
// used.
void TFileStorage_S3::TestConnection() {
    if (FPublicKey.empty() || FPrivateKey.empty() || FBucket.empty())
        throw EActionFailed("Invalid connection to S3.");
    TS3ObjectList Objects;
    TS3Result S3Result;
    std::string Next;
    if (!FS3Manager->ListBucket(FBucket, Objects, 0, "", FKeyPrefix, S3Result, &Next))
        throw EActionFailed(S3Result.ErrorMessage);
}

void TFileStorage_S3::Initialize() { TestConnection(); }

// The request domain is ignored because the link leads to S3 itself.
std::string TFileStorage_S3::GetFileDownloadURL(std::string_view Path, std::string_view) {
    std::string FullPath = AddSlashBefore(EncodeS3Path(FullKey(Path)), "/");
    // Bucket "b" and key "docs/a.txt" give "/b/docs/a.txt". The same text is signed and put in the
    // link; the two must stay identical or S3 rejects the signature.
    std::string PathWithBucket = AddSlashBefore(JoinPaths(EncodeS3Path(FBucket), FullPath, "/"), "/");
    std::string Expires = DownloadURLExpires();
    // This is the text that S3's older query signing expects: the verb, empty lines for the
    // content hash and content type, the expiry and the resource. Its line breaks count.
    std::string Signature =
        EncodeURLStrict(HMAC_SHA1_Base64(FPrivateKey, "GET\n\n\n" + Expires + "\n" + PathWithBucket));
    return FS3Manager->Endpoint() + PathWithBucket + "?AWSAccessKeyId=" + EncodeURLStrict(FPublicKey) +
           "&Expires=" + Expires + "&Signature=" + Signature;
}

void TFileStorage_S3::DoPutObject(std::string_view Key, const std::string& FileName) {
    Retried([&](TS3Result& Result) { return FS3Manager->PutObject(FBucket, Key, Result, "", "", FileName); });
}

void TFileStorage_S3::DoDeleteObject(std::string_view Key) {
    Retried([&](TS3Result& Result) { return FS3Manager->DeleteObject(FBucket, Key, Result); });
}

void TFileStorage_S3::ClearFolder(std::string_view Path) {
    if (Path.empty())
        throw EActionFailed(std::string());
    // The "/" keeps a folder's siblings that share the start of its name ("a/x"
    // and "a/xy").
    std::string Prefix = AddSlash(FullKey(Path), "/");
    TS3ObjectList Objects;
    TS3Result S3Result;
    if (!FS3Manager->ListBucket(FBucket, Objects, ListPageSize, "", Prefix, S3Result))
        throw EActionFailed(S3Result.ErrorMessage);
    // Objects go in reverse order of the listing. The first deletion that fails for good raises an
    // error and leaves the earlier listed objects in place. An empty listing is a success.
    for (auto It = Objects.rbegin(); It != Objects.rend(); ++It)
        DoDeleteObject(It->Key);
}

void TFileStorage_S3::PutFolder(const std::string& Path, const std::string& LocalFolder) {
    std::error_code Error;
    std::vector<fs::directory_entry> Entries;
    for (fs::directory_iterator It(LocalFolder, Error), End; !Error && It != End; It.increment(Error))
        Entries.push_back(*It);
    // Directory order is unspecified, so sorting by path makes the upload order repeatable.
    std::sort(Entries.begin(), Entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& Entry : Entries) {
        std::string Name = Entry.path().filename().string();
        // Keys always use "/": file "c.txt" in subfolder "b" uploaded to "a" becomes "a/b/c.txt"
        // before the prefix is added.
        std::string Target = Path + "/" + Name;
        // The entry itself is tested for being a folder, but the target of a link for being a
        // file. Linked files are therefore uploaded and linked folders skipped, which keeps a link
        // to a parent from causing endless recursion. Empty folders leave no object.
        if (fs::is_directory(Entry.symlink_status(Error)))
            PutFolder(Target, Entry.path().string());
        else if (fs::is_regular_file(Entry.status(Error)))
            DoPutObject(FullKey(Target), Entry.path().string());
    }
}

// Objects already under Path stay unless a new file has the same key.
void TFileStorage_S3::UploadFolder(std::string_view Path, std::string_view SourceFolder) {
    PutFolder(std::string(Path), std::string(SourceFolder));
}

void TFileStorage_S3::UploadFile(std::string_view Path, std::string_view SourceFile) {
    if (Path.empty())
        throw EActionFailed(std::string());
    DoPutObject(FullKey(Path), std::string(SourceFile));
}

} // namespace ombrel
