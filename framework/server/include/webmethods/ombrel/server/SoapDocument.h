// TSoapDocument: a SOAP 1.1 envelope as an XML tree, shared by the SOAP server and the SOAP
// client. It finds (or creates on first use) the header, the body, the message element named
// after SoapBodyName, and the fault with its code, string, actor and detail elements; each
// reference is looked up once and then kept. Element names compare with case counting.
#pragma once

#include <ombrel/runtime/XMLDocument.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

// How a message sits in the body: the body itself (document) or a child of it.
enum TSOAPStyle : std::uint8_t { ssDocument = 0, ssDocumentWrapped = 1, ssRPC = 2 };

// The SOAP 1.1 envelope namespace, and the default namespace given to a new body.
inline constexpr std::string_view cSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view cSoapBodyNamespace = "http://tempuri.org/";

class TSoapDocument : public TXMLDocument {
    OMBREL_DECLARE_CLASS(TSoapDocument, TXMLDocument)
public:
    TSoapDocument() : TSoapDocument(std::string_view{}) {}
    // An envelope "SOAP-ENV:Envelope" whose message element will be named BodyName.
    explicit TSoapDocument(std::string_view BodyName);

    TXMLElement* SoapHeader();
    TXMLElement* SoapBody();
    // The body (ssDocument) or the body's child whose local name is that of SoapBodyName.
    TXMLElement* SoapMessage();
    // The body's "Fault" (or "fault") child; asking creates the fault when there is none.
    TXMLElement* SoapFault();
    TXMLElement* FaultCode();
    TXMLElement* FaultString();
    TXMLElement* FaultActor();
    TXMLElement* Faultdetail();
    // Makes sure the message element exists.
    void ValidateSoapMessage() { SoapMessage(); }
    // Whether the body holds a fault, without creating one.
    bool HasFault();

    // Changing the name forgets the message element found for the old name.
    const std::string& GetProperty_SoapBodyName() const { return FSoapBodyName; }
    void SetProperty_SoapBodyName(std::string_view Value);
    TSOAPStyle SoapStyle = ssRPC;

    void Clear() override;
    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;

private:
    void ForgetElements();
    TXMLElement* FaultPart(TXMLElement*& Cached, const char* Name, const char* LowerName, const char* NewName);

    TXMLElement* fSoapHeader = nullptr;
    TXMLElement* fSoapBody = nullptr;
    TXMLElement* fSoapMessage = nullptr;
    TXMLElement* fSoapFault = nullptr;
    TXMLElement* fFaultCode = nullptr;
    TXMLElement* fFaultString = nullptr;
    TXMLElement* fFaultActor = nullptr;
    TXMLElement* fFaultDetail = nullptr;
    std::string FSoapBodyName;
};

} // namespace ombrel
