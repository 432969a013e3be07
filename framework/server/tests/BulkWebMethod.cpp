// A JSON method for the end-to-end tests and the benchmark: replies with a text of the size
// asked for ({"Text":"aaa..."}), to try compression. Registered before the library starts.
#include <ombrel/server/JSONServer.h>

namespace {

using namespace ombrel;

std::optional<std::string> BulkReply(TJSONServer& Server) {
    int32_t Size = 0;
    Server.GetRequestSerializer()->ReadInteger("Size", Size);
    TJSONObject Reply;
    Reply["Text"] = std::string(static_cast<std::size_t>(std::clamp(Size, 0, 1 << 24)), 'a');
    return JSON::Stringify(Reply);
}

__attribute__((constructor(101))) void RegisterBulkReply() {
    JSONMethods().RegisterJSONWebMethod("BulkReply", BulkReply);
}

} // namespace
