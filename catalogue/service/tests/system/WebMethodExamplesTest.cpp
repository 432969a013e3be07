// The JSON examples of the reference of the web methods (docs/web-method-examples.txt), sent in
// their order to ombrel-host on embedded Firebird with the identity stand-in and the stub supplier
// StubA: each is answered with no error, with success where its reply holds a result, and with
// the keys the example shows, so that an example that stops working fails here.
#include "CatalogueRoad.h"
#include "ClientCalls.h"
#include "WebMethodExamples.h"

#include <map>
#include <set>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using webmethodreference::TWebMethodExample;

// Value with each string "$Name" replaced by the value kept as Name.
boost::json::value ExampleWithKept(const boost::json::value& Value,
                                   const std::map<std::string, boost::json::value>& Kept) {
    if (Value.is_string() && Value.as_string().starts_with("$")) {
        const auto Found = Kept.find(std::string(Value.as_string().subview().substr(1)));
        return Found == Kept.end() ? Value : Found->second;
    }
    if (Value.is_object()) {
        boost::json::object Object;
        for (const auto& Member : Value.as_object())
            Object[Member.key()] = ExampleWithKept(Member.value(), Kept);
        return Object;
    }
    if (Value.is_array()) {
        boost::json::array Array;
        for (const boost::json::value& Item : Value.as_array())
            Array.push_back(ExampleWithKept(Item, Kept));
        return Array;
    }
    return Value;
}

// The value at Path (keys and list positions joined by "."), or null.
boost::json::value ReplyAt(const boost::json::value& Reply, const std::string& Path) {
    const boost::json::value* Here = &Reply;
    std::size_t From = 0;
    while (Here && From <= Path.size()) {
        const std::size_t Dot = std::min(Path.find('.', From), Path.size());
        const std::string Step = Path.substr(From, Dot - From);
        if (Here->is_object())
            Here = Here->as_object().if_contains(Step);
        else if (Here->is_array() && !Step.empty() && Step.find_first_not_of("0123456789") == std::string::npos &&
                 std::stoul(Step) < Here->as_array().size())
            Here = &Here->as_array()[std::stoul(Step)];
        else
            Here = nullptr;
        From = Dot + 1;
    }
    return Here ? *Here : boost::json::value();
}

std::set<std::string> KeysOf(const boost::json::value& Object) {
    std::set<std::string> Names;
    if (Object.is_object())
        for (const auto& Member : Object.as_object())
            Names.emplace(Member.key());
    return Names;
}

TEST(WebMethodExamples, EachIsAnsweredAsTheReferenceShowsIt) {
    const std::vector<TWebMethodExample> Examples =
        webmethodreference::ReadWebMethodExamples((SourceDir() / "docs/web-method-examples.txt").string());
    ASSERT_EQ(Examples.size(), 10u);
    const fs::path State = FreshStateFolder("web-method-examples");
    TIdentityStandIn StandIn(State / "identity");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    // The stub plug-in as StubA's own file too, which the live searches open.
    const std::string Stub = (BuildDir() / "suppliers/Supplier_Stub.so").string();
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url(), "--plugin", Stub, "--plugin", Stub + ":Supplier_StubA.so"}));
    ASSERT_TRUE(
        Road.SetUpSuppliers({"--stub", "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string()}));

    std::map<std::string, boost::json::value> Kept;
    for (const TWebMethodExample& Example : Examples) {
        SCOPED_TRACE(Example.Method);
        const boost::json::value Request = ExampleWithKept(boost::json::parse(Example.Request), Kept);
        const boost::json::value Shown = boost::json::parse(Example.Reply);
        const boost::json::value Reply = Road.JSON(Example.Method, Request.as_object());
        const std::string Text = boost::json::serialize(Reply);
        ASSERT_TRUE(Reply.is_object()) << Text;
        EXPECT_EQ(Reply.as_object().if_contains("__jsonerror__"), nullptr) << Text;
        for (const char* Result : {"MethodResult", "UpdateResult"}) {
            const boost::json::value Success = ReplyAt(Reply, std::string(Result) + ".Success");
            if (!Success.is_null()) {
                EXPECT_EQ(Success, boost::json::value(1)) << Text;
            }
        }
        EXPECT_EQ(KeysOf(Reply), KeysOf(Shown)) << Text;
        for (const auto& [Name, Path] : Example.Keep) {
            Kept[Name] = ReplyAt(Reply, Path);
            EXPECT_FALSE(Kept[Name].is_null() || Kept[Name] == boost::json::value("")) << Name << " at " << Path;
        }
    }
}

} // namespace
} // namespace ombrel::system::testing
