/*
 * Talks to an S3-style object store: lists buckets, uploads objects and deletes them.
 * SetupHTTPRequest builds the address and signed headers for each call, HttpSendRequest sends it,
 * and SetResult turns the reply into a TS3Result. Each operation resets the result first and
 * catches standard exceptions, so callers learn of failures from the false return and the result's
 * message. The error code is the HTTP code when the server refused the request and 0 for failures
 * found on this side.
 */
#include <ombrel/api/_jrv_S3.h>

#include <charconv>
#include <fstream>
#include <istream>
#include <utility>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/server/HttpClient.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/api/_jrv_Signature.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

struct TS3Manager::TRequest {
    std::string Url;
    std::vector<std::string> Headers;
};

namespace {

// Success for a 2xx answer; otherwise the status line and code go into Result.
bool SetResult(const THttpReply& Reply, TS3Result& Result) {
    if (Reply.Code >= 200 && Reply.Code <= 299) {
        Result.Success = true;
        Result.ErrorMessage.clear();
        Result.ErrorCode = 0;
        return true;
    }
    Result.SetError(Reply.StatusLine.empty() ? "HTTP " + std::to_string(Reply.Code) : Reply.StatusLine, Reply.Code);
    return false;
}

std::int64_t ReadSize(const std::string& Text) {
    std::int64_t Value = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // The whole text must be one non-negative number; "", "12a" and "-1" all raise.
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || Value < 0)
        throw Exception("'" + Text + "' is not a valid object size");
    return Value;
}

// Adds the objects of one listing page; Next becomes the marker of the following page, empty
// when the listing is complete. Raises for a reply that is no bucket listing.
void ReadListingPage(std::string_view Body, TS3ObjectList& Objects, std::string& Next) {
    TXMLDocument Document;
    Document.SetValue(Body);
    if (Document.ShortName() != "ListBucketResult")
        throw Exception("The answer is not a bucket listing");
    std::int32_t Count = Document.ChildCountByName("Contents");
    for (std::int32_t i = 0; i < Count; ++i) {
        TXMLElement* Contents = Document.ChildIndexed("Contents", i);
        TS3ObjectInfo Info;
        Info.Key = Contents->ChildData("Key");
        Info.Size = ReadSize(Contents->ChildData("Size"));
        Info.Date = XMLToDateTime(Contents->ChildData("LastModified"));
        Objects.push_back(std::move(Info));
    }
    std::string Previous = std::move(Next);
    Next.clear();
    if (!StringsEqual(Document.ChildData("IsTruncated"), "true"))
        return;
    Next = Document.ChildData("NextMarker");
    // A truncated page may come without NextMarker; the last key on it then serves, so a page
    // ending in "b/2" is continued after "b/2".
    if (Next.empty() && Count > 0)
        Next = Document.ChildIndexed("Contents", Count - 1)->ChildData("Key");
    // An empty marker would pass for a complete listing, and a repeated one would make ListBucket
    // fetch the same page again and again.
    if (Next.empty() || Next == Previous)
        throw Exception("The bucket listing is truncated but names no next object");
}

} // namespace

void TS3Result::Reset() {
    ErrorMessage.clear();
    ErrorCode = 0;
    Success = false;
}

void TS3Result::SetError(std::string_view Message, std::int32_t Code) {
    ErrorMessage.assign(Message);
    ErrorCode = Code;
    Success = false;
}

std::string EncodeS3Path(std::string_view Text) {
    std::string Encoded = EncodeURL(Text);
    std::string Result;
    Result.reserve(Encoded.size());
    for (char c : Encoded) {
        // EncodeURL leaves these two characters alone, but in a path they would start a query or a
        // fragment. Slashes stay, so "a?b/c#1" becomes "a%3Fb/c%231".
        if (c == '?')
            Result += "%3F";
        else if (c == '#')
            Result += "%23";
        else
            Result += c;
    }
    return Result;
}

std::string S3Resource(std::string_view Bucket, std::string_view Key) {
    // An empty key addresses the bucket itself. The encoded text is used both in the URL and in
    // the signature, so the two agree.
    std::string Resource = "/" + EncodeS3Path(Bucket);
    if (!Key.empty())
        Resource += "/" + EncodeS3Path(Key);
    return Resource;
}

// The argument must already be UTC, because GMT is appended without any conversion.
std::string S3DateText(TDateTime UTC) { return FormatDateTime("ddd, d mmm yyyy hh:nn:ss", UTC) + " GMT"; }

TS3Manager::TS3Manager(std::string_view AccessKey, std::string_view SecretKey, std::string_view Endpoint)
    : FAccessKey(AccessKey), FSecretKey(SecretKey), FEndpoint(Endpoint) {
    // The resource path begins with a slash, so trailing ones on the endpoint would double it.
    while (FEndpoint.ends_with('/'))
        FEndpoint.pop_back();
}

std::string TS3Manager::GetRESTAuthenticationHeader(std::string_view Verb, std::string_view ContentType,
                                                    std::string_view CustomHeader, std::string_view Resource,
                                                    std::string_view DateText) const {
    std::string Text;
    // The text to sign has a fixed order: verb, an empty line where a content checksum could
    // stand, content type, date, the custom header if there is one, and the resource. The server
    // rebuilds it from the request, so a change here without the same change in the headers makes
    // the signature fail.
    Text.append(Verb).append("\n\n").append(ContentType).append("\n").append(DateText);
    if (!CustomHeader.empty())
        Text.append("\n").append(CustomHeader);
    Text.append("\n").append(Resource);
    return "Authorization: AWS " + FAccessKey + ":" + HMAC_SHA1_Base64(FSecretKey, Text);
}

TS3Manager::TRequest TS3Manager::SetupHTTPRequest(std::string_view Verb, std::string_view Bucket, std::string_view Key,
                                                  std::string_view CustomHeader) const {
    std::string Resource = S3Resource(Bucket, Key);
    // Date and resource are computed once and used for both signing and sending; a second clock
    // reading could differ and break the signature.
    std::string DateText = S3DateText(UTCNow());
    TRequest Request;
    Request.Url = FEndpoint + Resource;
    Request.Headers.push_back("Content-Type: " + std::string(cS3ContentType));
    Request.Headers.push_back("Date: " + DateText);
    if (!CustomHeader.empty())
        Request.Headers.emplace_back(CustomHeader);
    Request.Headers.push_back(GetRESTAuthenticationHeader(Verb, cS3ContentType, CustomHeader, Resource, DateText));
    return Request;
}

// With NextMarker the caller gets one page and the marker for the next, empty when the listing is
// complete; with null all pages are read here. Found objects are appended to Objects, which is not
// cleared, and those from earlier pages stay after a failure.
bool TS3Manager::ListBucket(std::string_view Bucket, TS3ObjectList& Objects, std::int32_t MaxKeys,
                            std::string_view Marker, std::string_view Prefix, TS3Result& Result,
                            std::string* NextMarker) {
    Result.Reset();
    if (NextMarker)
        NextMarker->clear();
    try {
        std::string Next(Marker);
        do {
            // Each page is signed anew with a current date; the query is added afterwards and is
            // not part of the signed text.
            TRequest Request = SetupHTTPRequest("GET", Bucket, {}, {});
            std::string Query;
            auto Add = [&Query](std::string_view Name, std::string_view Value) {
                // The first parameter gets ? and later ones &, as in "?prefix=a%2Fb&max-keys=100".
                Query.append(Query.empty() ? "?" : "&").append(Name).append("=").append(EncodeURLStrict(Value));
            };
            if (!Prefix.empty())
                Add("prefix", Prefix);
            if (MaxKeys > 0)
                Add("max-keys", std::to_string(MaxKeys));
            if (!Next.empty())
                Add("marker", Next);
            THttpReply Reply = HttpSendRequest("GET", Request.Url + Query, Request.Headers, std::string_view());
            if (!SetResult(Reply, Result))
                return false;
            ReadListingPage(Reply.Body, Objects, Next);
            if (NextMarker) {
                *NextMarker = Next;
                break;
            }
        } while (!Next.empty());
    } catch (const std::exception& E) {
        // SetResult may already have reported success for the reply, so a page that cannot be read
        // must overwrite it.
        Result.SetError(ExceptionMessage(E), 0);
        return false;
    }
    return true;
}

bool TS3Manager::PutObject(std::string_view Bucket, std::string_view Key, TS3Result& Result, std::string_view Checksum,
                           std::string_view ACL, const std::string& FileName) {
    Result.Reset();
    std::ifstream File(FileName, std::ios::binary);
    if (!File) {
        Result.SetError("Cannot open file \"" + FileName + "\"", 0);
        return false;
    }
    return PutObject(Bucket, Key, Result, Checksum, ACL, File);
}

bool TS3Manager::PutObject(std::string_view Bucket, std::string_view Key, TS3Result& Result, std::string_view Checksum,
                           std::string_view ACL, std::istream& Stream) {
    Result.Reset();
    try {
        // No space follows the colon, because this same text is both sent as a header and put into
        // the signature.
        std::string CustomHeader = ACL.empty() ? std::string() : "x-amz-acl:" + std::string(ACL);
        TRequest Request = SetupHTTPRequest("PUT", Bucket, Key, CustomHeader);
        THttpReply Reply = HttpSendRequest("PUT", Request.Url, Request.Headers, Stream);
        if (!SetResult(Reply, Result))
            return false;
        if (!Checksum.empty()) {
            std::string ETag = Reply.Header("ETag");
            // The ETag can arrive in double quotes; the checksum is compared without them and
            // exactly, including letter case.
            if (ETag.size() >= 2 && ETag.front() == '"' && ETag.back() == '"')
                ETag = ETag.substr(1, ETag.size() - 2);
            if (ETag != Checksum) {
                Result.SetError("Checksum check error", 0);
                return false;
            }
        }
    } catch (const std::exception& E) {
        Result.SetError(ExceptionMessage(E), 0);
        return false;
    }
    return true;
}

bool TS3Manager::DeleteObject(std::string_view Bucket, std::string_view Key, TS3Result& Result) {
    Result.Reset();
    try {
        TRequest Request = SetupHTTPRequest("DELETE", Bucket, Key, {});
        return SetResult(HttpSendRequest("DELETE", Request.Url, Request.Headers, std::string_view()), Result);
    } catch (const std::exception& E) {
        Result.SetError(ExceptionMessage(E), 0);
        return false;
    }
}

} // namespace ombrel
