/*
 * Binds the SOAP outputs of a web method to the server's response message while the object is
 * constructed, and raises an error when the response serializer is no XML element.
 */
#include <ombrel/server/WebMethodOutputs.h>

#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {
namespace {

TXMLElement& ResponseMessage(TCustomObjectServer& Server) {
    auto* Message = dynamic_cast<TXMLElement*>(Server.GetResponseSerializer());
    if (!Message)
        RaiseError("The response of this request takes no SOAP outputs");
    return *Message;
}

} // namespace

TSoapWebMethodOutputs::TSoapWebMethodOutputs(TCustomObjectServer& Server) : FOut(ResponseMessage(Server)) {}

} // namespace ombrel
