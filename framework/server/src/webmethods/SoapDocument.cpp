/*
 * Gives a SOAP envelope named access to its header, body, message and fault elements. The getters
 * find an element on first use, add it if the tree lacks it, and keep the pointer, so reading a
 * part can change the document; HasFault asks without adding. The kept pointers belong to the
 * current tree and are dropped before it is cleared or read anew.
 */
#include <ombrel/server/SoapDocument.h>

#include <ombrel/runtime/Serializable.h>

namespace ombrel {

namespace {

// The name up to its first blank, without any prefix up to and including ":".
std::string_view LocalName(std::string_view Name) {
    // The blank is cut first, since a colon in what follows it would mislead the search: "Add
    // xmlns:m" gives Add, not m, and "m:Add" gives Add.
    Name = Name.substr(0, Name.find(' '));
    auto Colon = Name.find(':');
    return Colon == std::string_view::npos ? Name : Name.substr(Colon + 1);
}

} // namespace

TSoapDocument::TSoapDocument(std::string_view BodyName) : TXMLDocument("SOAP-ENV:Envelope"), FSoapBodyName(BodyName) {
    SetProperty_Attribute("xmlns:SOAP-ENV", cSoapEnvelopeNamespace);
}

void TSoapDocument::SetProperty_SoapBodyName(std::string_view Value) {
    FSoapBodyName.assign(Value);
    // The kept message element was found by the old name; outside document style the next
    // SoapMessage call looks up or adds one by the new name.
    fSoapMessage = nullptr;
}

TXMLElement* TSoapDocument::SoapHeader() {
    if (!fSoapHeader) {
        fSoapHeader = Children("Header");
        if (!fSoapHeader)
            fSoapHeader = AddChild("SOAP-ENV:Header");
    }
    return fSoapHeader;
}

TXMLElement* TSoapDocument::SoapBody() {
    if (!fSoapBody) {
        fSoapBody = Children("Body");
        if (!fSoapBody) {
            fSoapBody = AddChild("SOAP-ENV:Body");
            fSoapBody->SetProperty_Attribute("xmlns", cSoapBodyNamespace);
        }
    }
    return fSoapBody;
}

TXMLElement* TSoapDocument::SoapMessage() {
    if (!fSoapMessage) {
        TXMLElement* Body = SoapBody();
        // In document style the body itself serves as the message, and FSoapBodyName plays no
        // part.
        if (SoapStyle == ssDocument) {
            fSoapMessage = Body;
        } else {
            std::string_view Local = LocalName(FSoapBodyName);
            fSoapMessage = Local.empty() ? nullptr : Body->Children(Local);
            if (!fSoapMessage)
                fSoapMessage = Body->AddChild(FSoapBodyName);
        }
    }
    return fSoapMessage;
}

// A fault element added by SoapFault counts too, so ask before calling it or a getter of a fault
// part.
bool TSoapDocument::HasFault() {
    if (fSoapFault)
        return true;
    TXMLElement* Body = Children("Body");
    return Body && (Body->Children("Fault") || Body->Children("fault"));
}

TXMLElement* TSoapDocument::SoapFault() {
    if (!fSoapFault) {
        TXMLElement* Body = SoapBody();
        fSoapFault = Body->Children("Fault");
        if (!fSoapFault)
            fSoapFault = Body->Children("fault");
        if (!fSoapFault)
            fSoapFault = Body->AddChild("SOAP-ENV:Fault");
    }
    return fSoapFault;
}

// Cached is the caller's field, taken by reference, so the element found or added here is kept for
// later calls. The first call may also add the fault itself through SoapFault.
TXMLElement* TSoapDocument::FaultPart(TXMLElement*& Cached, const char* Name, const char* LowerName,
                                      const char* NewName) {
    if (!Cached) {
        TXMLElement* Fault = SoapFault();
        Cached = Fault->Children(Name);
        if (!Cached)
            Cached = Fault->Children(LowerName);
        if (!Cached)
            Cached = Fault->AddChild(NewName);
    }
    return Cached;
}

TXMLElement* TSoapDocument::FaultCode() {
    return FaultPart(fFaultCode, "FaultCode", "faultcode", "SOAP-ENV:FaultCode");
}
TXMLElement* TSoapDocument::FaultString() {
    return FaultPart(fFaultString, "FaultString", "faultstring", "SOAP-ENV:FaultString");
}
TXMLElement* TSoapDocument::FaultActor() {
    return FaultPart(fFaultActor, "FaultActor", "faultactor", "SOAP-ENV:FaultActor");
}
TXMLElement* TSoapDocument::Faultdetail() {
    return FaultPart(fFaultDetail, "FaultDetail", "faultdetail", "SOAP-ENV:FaultDetail");
}

void TSoapDocument::ForgetElements() {
    fSoapHeader = fSoapBody = fSoapMessage = fSoapFault = nullptr;
    fFaultCode = fFaultString = fFaultActor = fFaultDetail = nullptr;
}

void TSoapDocument::Clear() {
    ForgetElements();
    TXMLDocument::Clear();
}

void TSoapDocument::Serialize(TSerializer& Serializer) { TXMLDocument::Serialize(Serializer); }

void TSoapDocument::DeSerialize(TSerializer& Serializer) {
    // Reading replaces the tree, and the references into it.
    Clear();
    TXMLDocument::DeSerialize(Serializer);
}

OMBREL_DEFINE_CLASS(TSoapDocument)

} // namespace ombrel
