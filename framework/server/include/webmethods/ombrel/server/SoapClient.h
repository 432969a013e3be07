// The SOAP client: TClientWebMethod holds one call's address, action and envelopes;
// TSoapClient posts a request envelope and reads the reply; TSoapHttpClient runs calls in the
// order BeginInvoke, request written, Invoke, reply read, EndInvoke, and keeps the fault and
// error texts of the last reply.
#pragma once

#include <ombrel/server/HttpClient.h>
#include <ombrel/server/PeerBreaker.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/server/SoapDocument.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// Debug switches of every SOAP call: sizes and errors to the debug channel, and the XML texts.
inline std::atomic<bool> soap_debug{true};
inline std::atomic<bool> soap_debug_xml{false};

class TClientWebMethod : public TSerializable {
    OMBREL_DECLARE_CLASS(TClientWebMethod, TSerializable)
public:
    TClientWebMethod() = default;
    TClientWebMethod(std::string_view AServiceURL, std::string_view ReplyMessageName,
                     std::string_view RequestMessageName);

    // Sets the style on both envelopes and on the method.
    void SetProperty_SoapStyle(TSOAPStyle Value);
    TSOAPStyle GetProperty_SoapStyle() const { return fSOAPStyle; }

    void Serialize(TSerializer&) override {}
    void DeSerialize(TSerializer&) override {}

    std::string ServiceURL;
    std::string SoapAction;
    TSoapDocument Request;
    TSoapDocument Reply;
    TSoapSSLVersion SSLVersion = lvSSLv3;

private:
    TSOAPStyle fSOAPStyle = ssRPC;
};

class TSoapClient {
public:
    TSoapClient(TSoapDocument* ARequest, TSoapDocument* AReply) : Request(ARequest), Reply(AReply) {}
    virtual ~TSoapClient() = default;

    // Posts the request envelope; true for a 2xx reply, and for a 500 reply carrying a fault.
    // A reply that is not a whole SOAP envelope, and a failed post, are failures.
    bool Execute(const std::string& ServiceURL, const std::string& SoapAction, std::int32_t& ReplyCode);

    TSoapDocument* Request;
    TSoapDocument* Reply;
    TSoapSSLVersion SSLVersion = lvSSLv3;
    // The status text of the last post (the transport's error message when it failed).
    std::string StatusText;
    // Names of elements whose text is secret (passwords, session identifiers): the debug
    // channel's XML dumps and records show "***" in their place.
    std::vector<std::string> SecretElements;
};

// Replaces the text of every element below Root (Root included) whose name (without prefix)
// is one of Names by "***".
void MaskSecretElements(TXMLElement& Root, const std::vector<std::string>& Names);

enum TSoapClientSSLMode : std::uint8_t { smSSLRequired = 0, smSSLDefault = 1, smSSLDisabled = 2 };

class TSoapHttpClient : public TSoapClient {
public:
    TSoapHttpClient() : TSoapClient(nullptr, nullptr) {}
    ~TSoapHttpClient() override;
    TSoapHttpClient(const TSoapHttpClient&) = delete;
    TSoapHttpClient& operator=(const TSoapHttpClient&) = delete;

    // Nothing here; a client that reports its failures overrides it.
    virtual void ReportSoapError(std::int32_t) {}

    void BeginInvoke(std::string_view ServiceURL, std::string_view RequestMessageName, TSOAPStyle SOAPStyle,
                     std::string_view SoapAction, std::string_view ReplyMessageName);
    // Raises EYRQException "SOAP error in <action> : unable to connect to server <url> with code
    // <code>" when Execute fails, and at once, with code 0, when the Breaker is open; otherwise
    // takes the fault and error texts of the reply.
    void Invoke();
    void EndInvoke();

    // The object dies with the client unless it is freed first.
    void RegisterObject(TSerializable* Object);
    void UnRegisterObject(TSerializable* Object);

    TXMLElement* RequestBody() { return Request->SoapMessage(); }
    TXMLElement* RequestHeader() { return Request->SoapHeader(); }
    TXMLElement* ReplyBody() { return Reply->SoapMessage(); }

    std::vector<TSerializable*> GarbageCollector;
    std::unique_ptr<TClientWebMethod> Method;
    std::string FUrl;
    std::string FFaultCode, FFaultActor, FFaultString, FFaultDetail, FErrorCode, FErrorMessage;
    TSoapClientSSLMode SSLMode = smSSLDefault;
    // A peer with limits of its own: the time-outs and resend rule of the posts (the settings'
    // when unset), and the breaker that Invoke asks first and tells whether the peer answered
    // (none when null; not owned, it outlives the client).
    std::optional<THttpCallOptions> CallOptions;
    TPeerBreaker* Breaker = nullptr;
};

} // namespace ombrel
