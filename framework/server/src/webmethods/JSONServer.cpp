#include <ombrel/server/JSONServer.h>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/server/HttpMonitor.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include <algorithm>
#include <cstddef>

#include <boost/json/monotonic_resource.hpp>

namespace ombrel {

namespace {

std::string UnknownOperation(std::string_view Name) { return "Unknown operation \"" + std::string(Name) + "\"!"; }

// Room for the values of a small request (a session and a few fields) without allocating.
constexpr std::size_t cRequestRoom = 1024;

// Method names this long or shorter are lowered on the stack for a look-up.
constexpr std::size_t cNameRoom = 64;

} // namespace

void TJSONMethods::RegisterJSONWebMethod(std::string_view Name, TJSONMethod Method) {
    std::string Key = LowerCase(Name);
    auto At = std::lower_bound(FMethods.begin(), FMethods.end(), Key,
                               [](const TEntry& e, const std::string& k) { return e.Name < k; });
    if (At != FMethods.end() && At->Name == Key)
        return;
    FMethods.insert(At, TEntry{Key, Method});
}

TJSONMethod TJSONMethods::GetJSONWebMethod(std::string_view Name) const {
    // A usual name is lowered into room on the stack, a longer one into a string of its own.
    char Room[cNameRoom];
    std::string Long;
    std::string_view Key;
    if (Name.size() <= sizeof Room) {
        std::transform(Name.begin(), Name.end(), Room,
                       [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; });
        Key = std::string_view(Room, Name.size());
    } else {
        Long = LowerCase(Name);
        Key = Long;
    }
    auto At = std::lower_bound(FMethods.begin(), FMethods.end(), Key,
                               [](const TEntry& e, std::string_view k) { return std::string_view(e.Name) < k; });
    return At != FMethods.end() && At->Name == Key ? At->Method : nullptr;
}

TJSONMethods& JSONMethods() {
    static TJSONMethods Methods;
    return Methods;
}

bool TJSONSerializer::ChildExist(std::string_view Name) { return JSONObject && JSONObject->if_contains(Name); }

void TJSONSerializer::ReadString(std::string_view Name, std::string& S) {
    const TJSONValue* Value = JSONObject ? JSONObject->if_contains(Name) : nullptr;
    S = !Value || Value->is_null() ? std::string() : JSONValueToString(*Value);
}

OMBREL_DEFINE_CLASS(TJSONSerializer)

TJSONServer::TJSONServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : TCustomObjectServer(ARequest, AResponse), JSONMethodName(ARequest.GetURLParameterValue("jsonmethod")) {}

std::string TJSONServer::GetContextDescription() const { return "JSON " + THttpServer::GetContextDescription(); }

std::string TJSONServer::FormatErrorText(const std::exception& E) {
    return THttpServer::FormatErrorText(E) + "  |_JSON METHOD: " + EscapeLogText(JSONMethodName) + "\r\n";
}

TSerializer* TJSONServer::GetRequestSerializer() {
    FSerializers.push_back(std::make_unique<TJSONSerializer>(JSONRequest ? &*JSONRequest : nullptr));
    return FSerializers.back().get();
}

void TJSONServer::Execute() {
    TJSONMethod Method = JSONMethods().GetJSONWebMethod(JSONMethodName);
    if (!Method)
        throw Exception(UnknownOperation(JSONMethodName));
    std::string RequestText = Request.GetAsText();
    // The request's values are allocated in room on this stack (the heap only past it): they and
    // JSONRequest go before this returns, and the methods read them into their own fields.
    alignas(std::max_align_t) unsigned char Room[cRequestRoom];
    boost::json::monotonic_resource Storage(Room, sizeof Room);
    if (JSON::HoldsAtMost(RequestText, MaxRequestValues)) {
        try {
            JSONRequest = JSON::Parse(RequestText, &Storage);
        } catch (const EInvalidCast&) {
            JSONRequest.reset(); // a JSON value that is not an object
        }
    } else {
        // Too many values to be made: the request is made without its lists, which are counted
        // (a method that reads one is refused; one that counts it can refuse it by its length).
        JSONRequest = JSON::ParseCountingLists(RequestText, MaxRequestValues, CountedLists, &Storage);
        if (!JSONRequest)
            throw Exception(TooManyValuesText("values"));
    }
    if (!JSONRequest)
        throw Exception("Missing request details for \"" + JSONMethodName + "\"!");
    std::string ReplyText;
    try {
        std::optional<std::string> Reply = Method(*this);
        ReplyText = Reply ? std::move(*Reply) : "{}";
    } catch (...) {
        FSerializers.clear();
        JSONRequest.reset();
        CountedLists.clear();
        throw;
    }
    FSerializers.clear();
    JSONRequest.reset();
    CountedLists.clear();
    if (ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug && ServerSettings().JSONMonitorEnabled)
        AddToDebugJSON(JSONMethodName, RequestText, ReplyText);
    // A large reply is moved, not copied, into a body that holds nothing yet.
    if (Response.Content.empty())
        Response.Content = std::move(ReplyText);
    else
        Response.Content += ReplyText;
}

void TJSONServer::HandleException(const std::exception& E) {
    auto* Coded = dynamic_cast<const EExceptionWithCode*>(&E);
    int32_t Code = Coded ? Coded->ErrorCode() : -1;
    Response.AddHeader("ErrorCode", IntToStr(Code));
    Response.Content += "{\"__jsonerror__\":\"" + EncodeJsonString(FormatErrorTextForClient(E)) +
                        "\", \"__errorcode__\":\"" + IntToStr(Code) + "\"}\r";
}

std::string EncodeJsonString(std::string_view S) {
    std::string Out;
    Out.reserve(S.size() + 8);
    AppendJSONEscaped(Out, S);
    return Out;
}

void AddToDebugJSON(std::string_view MethodName, std::string_view RequestText, std::string_view ResponseText) {
    std::string_view Shown = IsSignInMethod(MethodName) ? cMaskedText : RequestText;
    DebugOutExt("JSON~$!@$^" + std::string(MethodName) + "@@@@" + std::string(Shown) + "@@@@" +
                std::string(ResponseText));
}

} // namespace ombrel
