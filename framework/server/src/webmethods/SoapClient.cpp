/*
 * Sends SOAP requests over HTTP and reads the replies. A call goes BeginInvoke, Invoke, EndInvoke:
 * the first builds the request and reply documents, the second posts the request and collects a
 * fault into fields, the last frees both documents. Execute does the posting and judges the reply;
 * it turns a failed send into a false result, which Invoke raises as an exception. When secret
 * element names are given, the debug output gets masked copies of the documents.
 */
#include <ombrel/server/SoapClient.h>

#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace ombrel {
namespace {

// The element's text, empty without the element.
std::string TextOf(TXMLElement* Element) { return Element ? Element->ElementData() : std::string(); }

// Reads Text into Doc; false when it is not one whole SOAP envelope.
bool ReadEnvelope(TSoapDocument& Doc, const std::string& Text) {
    try {
        Doc.Clear();
        Doc.SetValue(Text);
    } catch (const std::exception& E) {
        Logger().Error(E, "SOAP reply is not valid XML", "TSoapClient.Execute");
        return false;
    }
    return Doc.ShortName() == "Envelope";
}

// Doc on the debug channel, secret element texts masked.
void DumpWithoutSecrets(TSoapDocument* Doc, const std::vector<std::string>& Secrets) {
    if (Secrets.empty()) {
        DumpXML(Doc);
        return;
    }
    // The masking works on a copy parsed from the text, since Doc itself is still to be sent or
    // read by the caller.
    TXMLDocument Copy;
    Copy.Clear();
    Copy.SetValue(Doc->Value());
    MaskSecretElements(Copy, Secrets);
    DumpXML(&Copy);
}

void RecordWithoutSecrets(TSoapDocument& Request, TSoapDocument& Reply, const std::vector<std::string>& Secrets) {
    if (Secrets.empty()) {
        AddToDebug_XML(Request, Reply);
        return;
    }
    TXMLDocument RequestCopy, ReplyCopy;
    RequestCopy.Clear();
    RequestCopy.SetValue(Request.Value());
    ReplyCopy.Clear();
    ReplyCopy.SetValue(Reply.Value());
    MaskSecretElements(RequestCopy, Secrets);
    MaskSecretElements(ReplyCopy, Secrets);
    AddToDebug_XML(RequestCopy, ReplyCopy);
}

} // namespace

void MaskSecretElements(TXMLElement& Root, const std::vector<std::string>& Names) {
    if (std::find(Names.begin(), Names.end(), Root.ShortName()) != Names.end())
        Root.SetElementData("***");
    for (std::int32_t i = 0; i < Root.ChildCount(); ++i)
        MaskSecretElements(*Root.ChildByIndex(i), Names);
}

TClientWebMethod::TClientWebMethod(std::string_view AServiceURL, std::string_view ReplyMessageName,
                                   std::string_view RequestMessageName)
    : ServiceURL(AServiceURL), Request(RequestMessageName), Reply(ReplyMessageName) {}

// The style is held in three places; setting only fSOAPStyle would leave the documents finding
// their message element by the old rule.
void TClientWebMethod::SetProperty_SoapStyle(TSOAPStyle Value) {
    fSOAPStyle = Value;
    Request.SoapStyle = Value;
    Reply.SoapStyle = Value;
}

bool TSoapClient::Execute(const std::string& ServiceURL, const std::string& SoapAction, std::int32_t& ReplyCode) {
    if (soap_debug_xml)
        DumpWithoutSecrets(Request, SecretElements);
    Request->ValidateSoapMessage();
    std::string RequestText = Request->Value();
    if (soap_debug)
        DebugOut("SOAP: Send request (" + IntToStr(static_cast<std::int64_t>(RequestText.size())) + " bytes).");
    ReplyCode = 0;
    std::string ReplyText;
    bool Success = false;
    // Cleared first, so that the catch below can tell a text set by this send from one left by an
    // earlier call.
    StatusText.clear();
    try {
        ReplyCode = SendSoapHTTPRequest(ServiceURL, SoapAction, SSLVersion, StatusText, ReplyText, RequestText);
        Success = ReplyCode / 100 == 2;
    } catch (const std::exception& E) {
        if (StatusText.empty())
            StatusText = ExceptionMessage(E);
        Logger().Error(ExceptionMessage(E), "TSoapClient.Execute");
        Success = false;
        ReplyText.clear();
    }
    if (soap_debug)
        DebugOut("SOAP: Got reply (" + IntToStr(static_cast<std::int64_t>(ReplyText.size())) + " bytes).");
    // rfind with position 0 tests only the start of the text, so a reply with a blank before its
    // declaration does not count as XML.
    bool IsXML = ReplyText.rfind("<?xml", 0) == 0 || StartsWithNoCase(ReplyText, "<soap");
    if (IsXML) {
        auto Start = std::chrono::steady_clock::now();
        // A broken envelope fails even a 200, while a 500 passes only with a fault whose string is
        // not empty, so that Invoke can read the fault fields instead of raising.
        if (!ReadEnvelope(*Reply, ReplyText))
            Success = false;
        else if (ReplyCode == 500 && Reply->HasFault() && !Reply->FaultString()->ElementData().empty())
            Success = true; // a SOAP fault is an answer
        if (soap_debug) {
            auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
            DebugOut("SOAP: XML processed . (" + IntToStr(static_cast<std::int64_t>(Ms.count())) + " msecs).");
        }
    } else if (Success) {
        // A 2xx reply without an envelope carries no answer to read.
        Logger().Error("SOAP reply is not an envelope (" + IntToStr(static_cast<std::int64_t>(ReplyText.size())) +
                           " bytes)",
                       "TSoapClient.Execute");
        Success = false;
    }
    if (!Success)
        DebugOut("SOAP: Error (" + IntToStr(ReplyCode) + " " + StatusText + ").");
    if (!IsXML)
        return Success;
    if ((!Success && soap_debug) || soap_debug_xml)
        DumpWithoutSecrets(Reply, SecretElements);
    if (ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug && ServerSettings().SOAPMonitorEnabled)
        RecordWithoutSecrets(*Request, *Reply, SecretElements);
    return Success;
}

TSoapHttpClient::~TSoapHttpClient() {
    for (TSerializable* Object : GarbageCollector) {
        // The handler set by RegisterObject would erase from the list this loop is walking, so it
        // is removed before the object is freed.
        Object->OnDestroy = nullptr;
        Free(Object);
    }
}

void TSoapHttpClient::BeginInvoke(std::string_view ServiceURL, std::string_view RequestMessageName,
                                  TSOAPStyle SOAPStyle, std::string_view SoapAction,
                                  std::string_view ReplyMessageName) {
    std::string Address(FUrl.empty() ? ServiceURL : std::string_view(FUrl));
    // Only the scheme is swapped: cutting the 5 characters of "http:" leaves the address from its
    // slashes on, and a port in it stays as it was. A non-empty FUrl has already taken the place
    // of ServiceURL here.
    if (SSLMode == smSSLRequired && StartsWithNoCase(Address, "http:"))
        Address = "https:" + Address.substr(5);
    else if (SSLMode == smSSLDisabled && StartsWithNoCase(Address, "https:"))
        Address = "http:" + Address.substr(6);
    Method = std::make_unique<TClientWebMethod>(Address, ReplyMessageName, RequestMessageName);
    Method->SoapAction.assign(SoapAction);
    Method->SSLVersion = SSLVersion;
    Method->SetProperty_SoapStyle(SOAPStyle);
    // Both point into Method, which owns the documents; another BeginInvoke replaces them, so
    // pointers taken from an earlier call must not be kept.
    Request = &Method->Request;
    Reply = &Method->Reply;
}

void TSoapHttpClient::Invoke() {
    std::int32_t Code = 0;
    FFaultCode.clear();
    FFaultActor.clear();
    FFaultString.clear();
    FFaultDetail.clear();
    FErrorCode.clear();
    FErrorMessage.clear();
    bool Success = false;
    // When the breaker refuses, nothing is sent: Success stays false and Code 0, and the exception
    // below is raised as for a failed post.
    if (!Breaker || Breaker->Allow()) {
        std::optional<THttpCallScope> Scope;
        if (CallOptions)
            Scope.emplace(*CallOptions);
        Success = Execute(Method->ServiceURL, Method->SoapAction, Code);
        // Any status, even an error page, is an answer; a failed post leaves the code 0.
        if (Breaker && Code > 0)
            Breaker->Answered();
        else if (Breaker)
            Breaker->NoAnswer();
    }
    if (!Success) {
        ReportSoapError(Code);
        if (soap_debug)
            DebugOut("SOAP error : unable to connect to server.");
        throw EYRQException(Format("SOAP error in %s : unable to connect to server %s with code %d",
                                   {Method->SoapAction, Method->ServiceURL, Code}),
                            "", 0, llError);
    }
    // A fault is not raised: the caller learns of it from the fields, which were emptied above and
    // stay empty without one.
    if (!Reply->HasFault())
        return;
    // These getters add a part that is absent from the reply, so Detail is not null, while
    // Children may return null, which TextOf turns into an empty text.
    FFaultCode = TextOf(Reply->FaultCode());
    FFaultActor = TextOf(Reply->FaultActor());
    FFaultString = TextOf(Reply->FaultString());
    TXMLElement* Detail = Reply->Faultdetail();
    FFaultDetail = TextOf(Detail);
    FErrorCode = TextOf(Detail->Children("ErrorCode"));
    FErrorMessage = TextOf(Detail->Children("ErrorMessage"));
}

void TSoapHttpClient::EndInvoke() {
    Method.reset();
    // Request and Reply pointed into Method and would dangle after the reset.
    Request = nullptr;
    Reply = nullptr;
}

// Puts the object on the list the destructor frees. If it is destroyed sooner, OnDestroy takes it
// off, so that it is not freed twice.
void TSoapHttpClient::RegisterObject(TSerializable* Object) {
    GarbageCollector.push_back(Object);
    Object->OnDestroy = [this](TSerializable* Sender) { UnRegisterObject(Sender); };
}

void TSoapHttpClient::UnRegisterObject(TSerializable* Object) {
    Object->OnDestroy = nullptr;
    std::erase(GarbageCollector, Object);
}

OMBREL_DEFINE_CLASS(TClientWebMethod)

} // namespace ombrel
