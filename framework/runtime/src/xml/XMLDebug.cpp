// XML messages on the debug channel to the development host.

#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XMLTextSerializer.h>

namespace ombrel {

void DumpXML(TSerializable* o) {
    if (!o)
        return;
    TXMLDebug Debug;
    o->Serialize(Debug);
}

void DebugOutExt(std::string_view S) {
    if (S.size() <= cMaxDebugOutSize) {
        DebugOut(S);
        return;
    }
    // The limit counts bytes of S and leaves out the marker, so a cut message is longer than
    // cMaxDebugOutSize by the marker's length.
    std::string Cut(S.substr(0, cMaxDebugOutSize));
    Cut += "<!-- Message Too Large --!>";
    DebugOut(Cut);
}

// Request and response share one record and one limit, so a long Req can push Res out of the
// message.
void AddToDebug_XML(std::string_view Req, std::string_view Res) {
    std::string Record = "XML~$!@$^";
    Record += Req;
    Record += "@@@@";
    Record += Res;
    DebugOutExt(Record);
}

void AddToDebug_XML(TXMLElement& Req, TXMLElement& Res) {
    TXMLStringSerializer ReqText;
    Req.Serialize(ReqText);
    // Flushed before Buffer is read, in the same order as TXMLElement::Getproperty_Value.
    ReqText.Flush();
    TXMLStringSerializer ResText;
    Res.Serialize(ResText);
    ResText.Flush();
    AddToDebug_XML(ReqText.Buffer(), ResText.Buffer());
}

} // namespace ombrel
