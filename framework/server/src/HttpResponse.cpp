/*
 * Gathers a response's status, header lines and body and passes them to the host's server
 * implementation. ComposeErrorPage only fills the fields, so nothing reaches the host until
 * Compose runs after it.
 */
#include <ombrel/HttpResponse.h>

#include <ombrel/Catalog.h>

namespace ombrel {

void THttpResponse::AddHeader(std::string_view Name, std::string_view Value) {
    HeaderLines.push_back(std::string(Name) + ": " + std::string(Value));
}

void THttpResponse::Compose() {
    // The host is then told nothing, not even the status.
    if (DoNotRespond)
        return;
    ServerImplementation.SetProperty_StatusCode(StatusCode);
    std::vector<std::string> Lines;
    if (!ContentType.empty())
        Lines.push_back("Content-Type: " + ContentType);
    Lines.insert(Lines.end(), HeaderLines.begin(), HeaderLines.end());
    // A normal response with an empty body still announces a length of 0; a headers-only one names
    // no length.
    if (!HeadersOnly)
        Lines.push_back("Content-Length: " + std::to_string(Content.size()));
    // The headers go out before the body, so the length must be known by now.
    ServerImplementation.SendHeaders(Lines);
    if (!HeadersOnly && !Content.empty())
        ServerImplementation.SendData(Content.data(), static_cast<uint32_t>(Content.size()));
}

void THttpResponse::ComposeErrorPage(std::string_view Title, std::string_view Description,
                                     std::string_view ResourceUrl) {
    Content = "<html>\r\n  <head>\r\n    <title>" + std::string(Title) + "</title>\r\n  </head>\r\n  <body>\r\n" +
              "    <h1>" + std::string(Title) + "</h1>\r\n    <p>" + std::string(Description) + "</p>\r\n" +
              "    <p>" + std::string(ResourceUrl) + "</p>\r\n    <p class=\"version\">" +
              TCatalog::GetProperty_ApplicationName() + " " + Catalog().CompilerVersion + "</p>\r\n" +
              "  </body>\r\n</html>\r\n";
    StatusCode = 200;
    ContentType = "text/html";
}

} // namespace ombrel
