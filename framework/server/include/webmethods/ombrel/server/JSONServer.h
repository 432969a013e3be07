// JSON web methods: the registry of JSON method functions by name, and TJSONServer, the
// handler of "cls=json" requests, which parses the posted JSON object, calls the function
// named by "jsonmethod" and writes the reply text it returns. Errors become the framework's JSON
// error object with the "ErrorCode" header.
#pragma once

#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/Serializer.h>
#include <ombrel/runtime/JSON.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TJSONServer;

// A JSON method: reads its parameters from the handler's request and returns the JSON text of
// its reply object (written with TJSONWriter, JSONWriter.h), or nothing for the reply "{}".
using TJSONMethod = std::optional<std::string> (*)(TJSONServer& Server);

class TJSONMethods {
public:
    // A name already present (any letter case) keeps its first function.
    void RegisterJSONWebMethod(std::string_view Name, TJSONMethod Method);
    // Null when no function has that name (letter case ignored).
    TJSONMethod GetJSONWebMethod(std::string_view Name) const;

private:
    struct TEntry {
        std::string Name;
        TJSONMethod Method;
    };
    // Sorted by the lower-case name.
    std::vector<TEntry> FMethods;
};

// The process-wide registry, filled at start-up and then only read.
TJSONMethods& JSONMethods();

// Reads the members of a JSON object by name; the typed reads convert the member's text.
class TJSONSerializer : public TSerializer {
    OMBREL_DECLARE_CLASS(TJSONSerializer, TSerializer)
public:
    TJSONSerializer() = default;
    explicit TJSONSerializer(const TJSONObject* Object) : JSONObject(Object) {}
    bool ChildExist(std::string_view Name) override;
    // Empty when the member is absent or null.
    void ReadString(std::string_view Name, std::string& S) override;

    const TJSONObject* JSONObject = nullptr;
};

class TJSONServer : public TCustomObjectServer {
public:
    TJSONServer(THttpRequest& ARequest, THttpResponse& AResponse);
    const char* ClassName() const override { return "TJSONServer"; }
    void Execute() override;
    void HandleException(const std::exception& E) override;
    std::string FormatErrorText(const std::exception& E) override;
    std::string GetContextDescription() const override;

    // New serializers over the request object (kept by the handler); no response serializers.
    TSerializer* GetRequestSerializer() override;
    TSerializer* GetResponseSerializer() override { return nullptr; }
    TSerializer* GetRequestHeaderSerializer() override { return GetRequestSerializer(); }
    TSerializer* GetResponseHeaderSerializer() override { return nullptr; }

    std::string JSONMethodName;
    // The parsed request while Execute runs.
    std::optional<TJSONObject> JSONRequest;
    // The lists of a request of more than MaxRequestValues values, counted and left empty in
    // JSONRequest; empty for any other request.
    JSON::TListCounts CountedLists;

private:
    std::vector<std::unique_ptr<TJSONSerializer>> FSerializers;
};

// A text for a JSON string: the usual escapes, other control characters and "<", ">", "&" as
// "\u" and four upper-case hexadecimal digits (so the text is safe inside an HTML reply too).
std::string EncodeJsonString(std::string_view S);

// The monitor record of one JSON call for the development host; the request text of a
// sign-in method is masked.
void AddToDebugJSON(std::string_view MethodName, std::string_view RequestText, std::string_view ResponseText);

} // namespace ombrel
