#pragma once
// The JSON examples of the reference of the web methods, kept in docs/web-method-examples.txt:
// for each, the method, a line of text, the request, the reply it gets, and the values of the
// reply that later examples use ("$Name" in their requests). The reference shows them under their
// methods; the system tests send them, in their order, to a running catalogue.
//
// The file: blank lines and lines starting with "#" are skipped; "@@ <method>" starts an example,
// followed by "text: ", "request: " and "reply: " lines (a request and a reply are one JSON object
// each, on their line) and any "keep: <Name>=<path>" lines (path: keys and list positions joined by
// ".", as "UserAccount.SessionID" or "MethodResult.Results.0.GUID").

#include <string>
#include <utility>
#include <vector>

namespace ombrel::webmethodreference {

struct TWebMethodExample {
    std::string Method;
    std::string Text;
    std::string Request;
    std::string Reply;
    // Name and path of each value kept from the reply.
    std::vector<std::pair<std::string, std::string>> Keep;
};
using TExamples = std::vector<TWebMethodExample>;

// The examples of the file Path; raises std::runtime_error naming the line of a fault.
TExamples ReadWebMethodExamples(const std::string& Path);

} // namespace ombrel::webmethodreference
