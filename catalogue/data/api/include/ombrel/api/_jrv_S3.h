#pragma once
// A small S3 REST client: lists a bucket, puts objects from files or streams and deletes them,
// each request signed with signature version 2 (an "Authorization: AWS" header) and sent
// path-style to the endpoint through the server's HTTP client. The secret key leaves the
// object only as signatures. Operations reset the result they are given and report there;
// they never raise. A manager keeps no state between requests, so one thread uses it at a time
// and may share it with none.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

// Where requests go when the settings name no endpoint.
inline constexpr std::string_view cDefaultS3Endpoint = "https://s3.amazonaws.com";
// The content type sent and signed with every request.
inline constexpr std::string_view cS3ContentType = "binary/octet-stream";

// The outcome of one S3 request: ErrorCode is the HTTP status of a failed answer, 0 when the
// request got no answer or the answer could not be used.
class TS3Result {
public:
    std::string ErrorMessage;
    std::int32_t ErrorCode = 0;
    bool Success = false;

    void Reset();
    void SetError(std::string_view Message, std::int32_t Code);
};

// One object of a bucket listing.
struct TS3ObjectInfo {
    std::string Key;
    TDateTime Date = 0;
    std::int64_t Size = 0;
};
using TS3ObjectList = std::vector<TS3ObjectInfo>;

// A bucket name or object key as it stands in a request path and in the signed resource: the
// bytes EncodeURL encodes, and "?" and "#", which would end the path, percent-encoded.
std::string EncodeS3Path(std::string_view Text);
// "/" + the encoded bucket, then "/" + the encoded key when a key is given.
std::string S3Resource(std::string_view Bucket, std::string_view Key = {});
// The date of a request, "Sun, 6 Dec 2026 08:49:37 GMT": English names, day without a leading
// zero, whatever the process's locale.
std::string S3DateText(TDateTime UTC);

class TS3Manager {
public:
    TS3Manager(std::string_view AccessKey, std::string_view SecretKey, std::string_view Endpoint = cDefaultS3Endpoint);

    const std::string& Endpoint() const { return FEndpoint; }

    // Adds the objects whose keys begin with Prefix (all for an empty one) to Objects, in the
    // bucket's order, starting after Marker (from the first when empty); MaxKeys above 0 is the
    // number of objects asked for per request. Without NextMarker a listing the bucket marks
    // as truncated is continued until it is complete; with it one page is read and NextMarker
    // receives the marker of the next one (empty when none follows). A reply that is no bucket
    // listing fails with code 0; Objects then keeps the pages read before.
    bool ListBucket(std::string_view Bucket, TS3ObjectList& Objects, std::int32_t MaxKeys, std::string_view Marker,
                    std::string_view Prefix, TS3Result& Result, std::string* NextMarker = nullptr);
    // Puts the bytes of the local file FileName as the object Key. A non-empty Checksum (the
    // MD5 in hexadecimal) must equal the answer's ETag, else "Checksum check error"; a
    // non-empty ACL is sent as the header "x-amz-acl".
    bool PutObject(std::string_view Bucket, std::string_view Key, TS3Result& Result, std::string_view Checksum,
                   std::string_view ACL, const std::string& FileName);
    // The same with the bytes of Stream from its position to its end.
    bool PutObject(std::string_view Bucket, std::string_view Key, TS3Result& Result, std::string_view Checksum,
                   std::string_view ACL, std::istream& Stream);
    bool DeleteObject(std::string_view Bucket, std::string_view Key, TS3Result& Result);

    // The header line "Authorization: AWS <access key>:<signature>" of a request. CustomHeader,
    // when not empty, is signed as its own line before the resource.
    std::string GetRESTAuthenticationHeader(std::string_view Verb, std::string_view ContentType,
                                            std::string_view CustomHeader, std::string_view Resource,
                                            std::string_view DateText) const;

private:
    struct TRequest;
    TRequest SetupHTTPRequest(std::string_view Verb, std::string_view Bucket, std::string_view Key,
                              std::string_view CustomHeader) const;
    std::string FAccessKey;
    std::string FSecretKey;
    std::string FEndpoint;
};

} // namespace ombrel
