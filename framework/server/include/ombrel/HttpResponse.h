// One response: status, content type, header lines and body, composed through the host binding.
#pragma once

#include <ombrel/ServerImplementation.h>

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class THttpResponse {
public:
    explicit THttpResponse(THttpServerImplementation& Binding) : ServerImplementation(Binding) {}

    void AddHeader(std::string_view Name, std::string_view Value);
    // Sends the status, the headers and (unless headers only) the body; nothing when DoNotRespond.
    void Compose();
    // An HTML page telling the client what went wrong (status 200, "text/html").
    void ComposeErrorPage(std::string_view Title, std::string_view Description, std::string_view ResourceUrl);

    int32_t StatusCode = 200;
    std::string ContentType = "text/html";
    std::vector<std::string> HeaderLines;
    std::string Content;
    bool HeadersOnly = false;
    bool DoNotRespond = false;
    THttpServerImplementation& ServerImplementation;
};

} // namespace ombrel
