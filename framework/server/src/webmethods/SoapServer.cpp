#include <ombrel/server/SoapServer.h>

#include <ombrel/runtime/Facade.h>
#include <ombrel/server/HttpMonitor.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/runtime/XMLTextSerializer.h>
#include <ombrel/runtime/XmlParser.h>

namespace ombrel {

namespace {

constexpr std::size_t cMaxMethodName = 255;

} // namespace

void TUnitStub::Publish(std::string_view MethodName, TStubMethod Method) {
    if (!MethodAddress(MethodName))
        FMethods.emplace_back(std::string(MethodName), Method);
}

TStubMethod TUnitStub::MethodAddress(std::string_view MethodName) const {
    if (MethodName.size() > cMaxMethodName)
        return nullptr;
    for (const auto& [Name, Method] : FMethods)
        if (StringsEqual(Name, MethodName))
            return Method;
    return nullptr;
}

void TUnitStubManager::RegisterUnitStub(std::unique_ptr<TUnitStub> Stub) { FUnitStubs.push_back(std::move(Stub)); }

bool TUnitStubManager::GetStubMethodByName(std::string_view S, TBoundStubMethod& Method) const {
    std::string Name = ConvertToYarquenIdentifier(S);
    for (const auto& Stub : FUnitStubs)
        if (TStubMethod Found = Stub->MethodAddress(Name)) {
            Method = {Stub.get(), Found};
            return true;
        }
    return false;
}

TUnitStub* TUnitStubManager::StubByName(std::string_view Name) const {
    for (const auto& Stub : FUnitStubs)
        if (StringsEqual(Stub->Name(), Name))
            return Stub.get();
    return nullptr;
}

TUnitStubManager& StubManager() {
    static TUnitStubManager Manager;
    return Manager;
}

std::string TAbstractSoapServer::FaultCode(TSoapFaultCode Code) {
    switch (Code) {
    case sfcVesionMismatch:
        return "soap:VersionMismatch";
    case sfcMustUnderstand:
        return "soap:MustUnderstand";
    case sfcClient:
        return "soap:Client";
    case sfcServer:
        break;
    }
    return "soap:Server";
}

void TAbstractSoapServer::ReadXMLFromHTTPRequest() {
    const std::string Text = Request.GetAsText();
    // XML holds no control byte but tab and line breaks. The reader drops such a byte from the
    // text it stands in, so a method would take a value other than the one sent: the envelope is
    // refused instead. Start tags ("<" and a name) are counted on the way, so that an envelope of
    // more elements than a request may hold is refused before its tree is made.
    std::size_t Elements = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto C = static_cast<unsigned char>(Text[i]);
        if (!IsValidXmlChar(C))
            RaiseError("XML Parse error ( control byte " + EscapeLogText(Text.substr(i, 1)) + " at " +
                       std::to_string(i) + " )");
        if (C == '<' && i + 1 < Text.size() && IsXmlNameStart(static_cast<unsigned char>(Text[i + 1])) &&
            ++Elements > MaxRequestValues)
            RaiseError(TooManyValuesText("elements"));
    }
    XMLSoapRequest.SetValue(Text);
}

void TAbstractSoapServer::WriteXMLToHTTPResponse(std::string ReplyXML) {
    try {
        const bool IsXML = ReplyXML.rfind("<?xml", 0) == 0;
        // A long reply is not copied once more: taken whole into an empty body, else appended.
        const std::size_t At = Response.Content.size();
        if (At == 0)
            Response.Content = std::move(ReplyXML);
        else
            Response.Content += ReplyXML;
        Response.Content += '\r';
        const std::string_view Reply = std::string_view(Response.Content).substr(At, Response.Content.size() - At - 1);
        Response.ContentType = IsXML ? "text/xml" : "text/plain";
        if (ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug && ServerSettings().SOAPMonitorEnabled) {
            std::string RequestText = IsSignInMethod(Request.GetFieldByName("HTTP_SOAPACTION")) ||
                                              IsSignInMethod(XMLSoapRequest.GetProperty_SoapBodyName())
                                          ? std::string(cMaskedText)
                                          : Request.GetAsText();
            if (IsXML)
                AddToDebug_XML(RequestText, Reply);
            else
                DebugOutExt("<Soap Request>\r\n" + RequestText + "\r\n\r\n<Soap Response>\r\n" + std::string(Reply));
        }
    } catch (const std::exception&) {
        // The reply is what could be written; a failing monitor does not change it.
    }
}

void TAbstractSoapServer::HandleException(const std::exception& E) {
    std::string ClientText = FormatErrorTextForClient(E);
    XMLSoapResponse.FaultCode()->SetElementData(FaultCode(sfcServer));
    XMLSoapResponse.FaultString()->SetElementData(ClientText.substr(0, 255));
    XMLSoapResponse.FaultActor()->SetElementData("");
    if (auto* y = dynamic_cast<const EYRQException*>(&E)) {
        TXMLElement* Detail = XMLSoapResponse.Faultdetail();
        Detail->AddChild("ErrorCode", IntToStr(y->ErrorCode()));
        Detail->AddChild("ErrorMessage", ClientText);
    } else {
        XMLSoapResponse.Faultdetail()->SetElementData(ClientText);
    }
    if (FaultHasMessage())
        XMLSoapResponse.ValidateSoapMessage();
    WriteXMLToHTTPResponse(XMLSoapResponse.Value());
}

void TSoapServer::Execute() {
    // Read here rather than at construction: a malformed envelope is answered with a fault.
    ReadXMLFromHTTPRequest();
    TXMLElement* Body = XMLSoapRequest.Children("Body");
    if (Body && Body->ChildCount() > 0) {
        TopXMLElement = Body->ChildByIndex(0);
        std::string_view Name = TopXMLElement->ElementName;
        Name = Name.substr(0, Name.find(' '));
        auto Colon = Name.find(':');
        WebMethodName = std::string(Colon == std::string_view::npos ? Name : Name.substr(Colon + 1));
        XMLSoapRequest.SetProperty_SoapBodyName(WebMethodName);
        XMLSoapResponse.SetProperty_SoapBodyName(WebMethodName + "Response");
    }
    TBoundStubMethod Method;
    if (!StubManager().GetStubMethodByName(WebMethodName, Method) &&
        !StubManager().GetStubMethodByName(WebMethodName + "_", Method))
        throw Exception("Unknown operation \"" + WebMethodName + "\"!");
    Method.Method(*Method.Stub, *this);
    XMLSoapResponse.ValidateSoapMessage();
    WriteXMLToHTTPResponse(XMLSoapResponse.Value());
}

std::string TSoapServer::FormatErrorText(const std::exception& E) {
    return THttpServer::FormatErrorText(E) +
           "  |_SOAP METHOD: " + (TopXMLElement ? EscapeLogText(WebMethodName) : "Unknown!") + "\r\n";
}

} // namespace ombrel
