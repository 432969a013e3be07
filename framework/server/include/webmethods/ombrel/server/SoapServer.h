// SOAP web methods: unit stubs (one per unit of web methods, publishing its operations by
// name), the stub registry, and TSoapServer, the handler of "cls=soap" requests, which reads the
// envelope, calls the operation named by the body's first element and writes the reply
// envelope; exceptions become SOAP faults.
#pragma once

#include <ombrel/server/HttpServer.h>
#include <ombrel/server/SoapDocument.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TUnitStub;

// A published operation: reads its parameters through the handler's serializers, runs the web
// method and writes its results.
using TStubMethod = void (*)(TUnitStub& Stub, TCustomObjectServer& Server);

class TUnitStub {
public:
    explicit TUnitStub(std::string_view Name) : FName(Name) {}
    virtual ~TUnitStub() = default;
    const std::string& Name() const { return FName; }
    void SetName(std::string_view Value) { FName.assign(Value); }
    // Publishes an operation; the first of a name (letter case ignored) stays.
    void Publish(std::string_view MethodName, TStubMethod Method);
    // The published operation of that name (letter case ignored; names up to 255 characters).
    TStubMethod MethodAddress(std::string_view MethodName) const;

private:
    std::string FName;
    std::vector<std::pair<std::string, TStubMethod>> FMethods;
};

// An operation bound to the stub that publishes it.
struct TBoundStubMethod {
    TUnitStub* Stub = nullptr;
    TStubMethod Method = nullptr;
};

class TUnitStubManager {
public:
    void RegisterUnitStub(std::unique_ptr<TUnitStub> Stub);
    // S made an identifier (blank, "$", "." and "~" become "_"), then looked up in the stubs in
    // registration order; the first stub that publishes it wins.
    bool GetStubMethodByName(std::string_view S, TBoundStubMethod& Method) const;
    TUnitStub* StubByName(std::string_view Name) const;

private:
    std::vector<std::unique_ptr<TUnitStub>> FUnitStubs;
};

// The process-wide registry, filled at start-up and then only read.
TUnitStubManager& StubManager();

enum TSoapFaultCode : uint8_t { sfcVesionMismatch = 0, sfcMustUnderstand = 1, sfcClient = 2, sfcServer = 3 };

class TAbstractSoapServer : public TCustomObjectServer {
public:
    using TCustomObjectServer::TCustomObjectServer;
    void HandleException(const std::exception& E) override;

    TSerializer* GetRequestSerializer() override { return XMLSoapRequest.SoapMessage(); }
    TSerializer* GetResponseSerializer() override { return XMLSoapResponse.SoapMessage(); }
    TSerializer* GetRequestHeaderSerializer() override { return XMLSoapRequest.SoapHeader(); }
    TSerializer* GetResponseHeaderSerializer() override { return XMLSoapResponse.SoapHeader(); }

    static std::string FaultCode(TSoapFaultCode Code);
    // Parses the request body into the request document.
    void ReadXMLFromHTTPRequest();
    // The reply text into the body ("text/xml" for an XML text), moved there when the body is
    // empty; copied to the monitor in the debug run mode.
    void WriteXMLToHTTPResponse(std::string ReplyXML);

    TSoapDocument XMLSoapRequest, XMLSoapResponse;

protected:
    // Whether the reply's message element follows a fault.
    virtual bool FaultHasMessage() const { return true; }
};

class TSoapServer : public TAbstractSoapServer {
public:
    using TAbstractSoapServer::TAbstractSoapServer;
    const char* ClassName() const override { return "TSoapServer"; }
    // Reads the envelope, finds and calls the operation, writes the reply envelope.
    void Execute() override;
    std::string FormatErrorText(const std::exception& E) override;

    TXMLElement* TopXMLElement = nullptr;
    TSOAPStyle SoapStyle = ssRPC;
    std::string SoapAction;
    std::string WebMethodName = "Unknown";

protected:
    bool FaultHasMessage() const override { return TopXMLElement != nullptr; }
};

} // namespace ombrel
