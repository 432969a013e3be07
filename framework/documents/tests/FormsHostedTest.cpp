// Forms of the sample root served by ombrel-host over embedded Firebird: unknown and hostile
// names get the form handler's error reply; the proxy form ("fpxy") is answered by a second
// ombrel-host named in the proxy targets and refused for any other target.
#include "PackedRoot.h"
#include "SampleRootSuite.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrel {
namespace {

namespace fs = std::filesystem;

struct FormsHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Suite;

    static void SetUpTestSuite() {
        Suite = std::make_unique<testing::THostedSuite>("documents-forms");
        ASSERT_TRUE(testing::StartSampleRoot(*Suite));
    }
    static void TearDownTestSuite() { Suite.reset(); }
};

TEST_F(FormsHosted, UnknownAndHostileNamesGetTheErrorReply) {
    const struct {
        const char* Target;
        const char* Name;
    } Cases[] = {
        {"/NoSuchForm?cls=form", "NoSuchForm"},
        {"/NoSuchForm?cls=xform", "NoSuchForm"},
        {"/PartsReport?cls=form", "PartsReport"}, // a report, not a form
        {"/a%22b%3C%2Fscript%3E?cls=form", "a\"b</script>"},
        {"/x'%3B%20DROP%20TABLE%20PARTS?cls=form", "x'; DROP TABLE PARTS"},
    };
    for (const auto& c : Cases) {
        auto r = testing::Get(*Suite, c.Target);
        EXPECT_EQ(r.Status, 400) << c.Target;
        EXPECT_EQ(r.Header("Content-Type"), "text/plain") << c.Target;
        EXPECT_EQ(r.Body, std::string("####\r\nForm '") + c.Name + "' not found in catalog!\r\n") << c.Target;
    }
}

// The front host serves a root without forms; only its proxy targets lead to the sample root.
struct ProxyFormHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Upstream, Front;

    static void SetUpTestSuite() {
        Upstream = std::make_unique<testing::THostedSuite>("documents-proxy-upstream");
        ASSERT_TRUE(testing::StartSampleRoot(*Upstream));
        Front = std::make_unique<testing::THostedSuite>("documents-proxy-front");
        const fs::path Root = Front->Dir / "root";
        fs::create_directories(Root);
        ASSERT_TRUE(testing::PackRoot(Root, "[GlobalCatalog]\nTitle=Front\nAppType=1\nRequiresDatabase=false\n"));
        std::ofstream(Root / "Ombrel.ini") << "[ProxyTargets]\nForms=http://127.0.0.1:" << Upstream->Port
                                           << "/\n[HttpClient]\nReadTimeout=5000\nConnectTimeout=2000\n";
        ASSERT_TRUE(Front->Start(Root, OMBREL_DOCUMENTS_LIBRARY));
    }
    static void TearDownTestSuite() {
        Front.reset();
        Upstream.reset();
    }
    static std::string Service() { return "127.0.0.1:" + std::to_string(Upstream->Port); }
};

TEST_F(ProxyFormHosted, ListedServiceAnswersAsAnExternalForm) {
    auto Direct = testing::Get(*Upstream, "/Parts?cls=xform&PageSize=5");
    ASSERT_EQ(Direct.Status, 200) << Direct.Body;
    auto Proxied = testing::Get(*Front, "/Parts?cls=fpxy&PageSize=5&ServiceURL=" + Service());
    EXPECT_EQ(Proxied.Status, 200) << Proxied.Body;
    EXPECT_EQ(Proxied.Body, Direct.Body);
    // A name only the service could judge comes back with the service's own words.
    auto Unknown = testing::Get(*Front, "/NoSuchForm?cls=fpxy&ServiceURL=" + Service());
    EXPECT_NE(Unknown.Body.find("Form 'NoSuchForm' not found in catalog!"), std::string::npos) << Unknown.Body;
    // The front itself knows no form of that name.
    EXPECT_EQ(testing::Get(*Front, "/Parts?cls=form").Status, 400);
}

TEST_F(ProxyFormHosted, TargetsOutsideTheListAreRefused) {
    const std::string Port = std::to_string(Upstream->Port);
    const std::string Services[] = {
        "",                                         // no service
        "localhost:" + Port,                        // the same server under a name not listed
        "127.0.0.1:" + std::to_string(Front->Port), // a port not listed
        "127.0.0.1:" + Port + "%40other.example",   // user information before another host
        "other.example%2F127.0.0.1:" + Port,        // the listed address as a path
    };
    for (const auto& s : Services) {
        auto r = testing::Get(*Front, "/Parts?cls=fpxy&ServiceURL=" + s);
        EXPECT_EQ(r.Status, 400) << s;
        EXPECT_NE(r.Body.find("is not allowed"), std::string::npos) << s << ": " << r.Body;
    }
}

} // namespace
} // namespace ombrel
