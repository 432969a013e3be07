#pragma once
// The generic catalogue web methods: for each catalogue record class a get, an add, an update and
// a delete (with the gaps of the table in _API_WebMethods.cpp), 42 methods, each served under its
// name as an operation "<name>_" of the SOAP stub "_API_WebMethods" and as a JSON method "<name>".
// Their bodies hand the record class and the inputs to the generic get, add, update and delete;
// the entries around them are those of _API_WebMethodEndpoints.h.
//
// Threads: the registries are filled once at start-up and only read afterwards; each call runs on
// its request thread with its own objects.

#include <span>
#include <string_view>
#include <type_traits>

#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>
#include "_API_WebMethodEndpoints.h"
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>

namespace ombrel {

// A get whose run skips the session check and the option import: the request context and its
// connection check only, whose failure is reported in MethodResult while the body runs all the
// same. Published itself as a web method with the empty body: it answers MethodResult alone.
class AbstractGetMethodWithoutAuth : public AbstractGetMethod {
public:
    OMBREL_WEB_METHOD(AbstractGetMethodWithoutAuth, AbstractGetMethod);
    bool PreProcess() override;
};

// Reads every input of a method from In and writes every output to Out, as its entries do but
// without running it, and answers who may call it: what the reference of the web methods shows.
using TDescribeWebMethod = TWebMethodCallers (*)(TWebMethodInputs& In, TWebMethodOutputs& Out);

// One published web method: its name, its two entries, its description and the notes of its
// fields.
struct TAPIWebMethod {
    std::string_view Name;
    TStubMethod Stub = nullptr;
    TJSONMethod JSON = nullptr;
    TDescribeWebMethod Describe = nullptr;
    std::span<const TWebFieldNote> Notes;
};

template <class TMethod>
TWebMethodCallers DescribeWebMethod(TWebMethodInputs& In, TWebMethodOutputs& Out) {
    WebMethodEndpoint::TCallData<TMethod> Data(In);
    Data.Write(Out);
    if constexpr (!std::is_base_of_v<AuthenticatedMethod, TMethod> ||
                  std::is_base_of_v<AbstractGetMethodWithoutAuth, TMethod>)
        return {TCallers::Anyone, {}};
    else
        return {TMethod::cForAdministrators ? TCallers::Administrators : TCallers::SignedIn, {}};
}

// The entries of the method class TMethod, published under the name it declares
// (OMBREL_WEB_METHOD).
template <class TMethod>
constexpr TAPIWebMethod WebMethodEntry() {
    return {TMethod::cWebName, SoapWebMethod<TMethod>, JSONWebMethod<TMethod>, DescribeWebMethod<TMethod>,
            cWebFieldNotes<TMethod>};
}

// Registers the stub StubName publishing "<name>_" of each method and the JSON methods by name,
// in the order of Methods; nothing when a stub of that name is registered already.
void RegisterWebMethodStub(std::string_view StubName, std::span<const TAPIWebMethod> Methods);

// The 42 methods in registration order.
std::span<const TAPIWebMethod> APIWebMethods();

// Registers the stub "_API_WebMethods" with its operations and the JSON methods, in the order of
// APIWebMethods(); a second call changes nothing.
void Initialize_API_WebMethods();

} // namespace ombrel
