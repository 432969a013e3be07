// The Apache configuration a stand-alone application writes: the whole "httpd.conf" against a
// golden file, and how certificates, a manual configuration, the run mode and unsafe paths
// change what is written.
#include "ServerTestSupport.h"

#include "ApacheConfiguration.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace ombrel {
namespace {

using namespace ombrel::testing;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& File) {
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // mismatch in the caller's comparison.
    std::ifstream In(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::string ReplaceAll(std::string Text, const std::string& Field, const std::string& Value) {
    // The search resumes behind the inserted value, so a value that itself contains Field is not
    // replaced again. Field must not be empty, since an empty text would match forever.
    for (auto p = Text.find(Field); p != std::string::npos; p = Text.find(Field, p + Value.size()))
        Text.replace(p, Field.size(), Value);
    return Text;
}

std::string ThisProgram() {
    Dl_info Info{};
    // Looking up an address inside this very module yields the file it was loaded from. That name
    // can be relative, hence the absolute path.
    dladdr(reinterpret_cast<void*>(&ThisProgram), &Info);
    return fs::absolute(Info.dli_fname).string();
}

// The name Apache is given without a listen address: the machine's (a plain host name here).
std::string HostName() {
    // The buffer is zeroed and its last byte held back, so even a truncated name ends with a NUL.
    char Host[256] = {};
    gethostname(Host, sizeof Host - 1);
    return Host;
}

// A stand-alone root with two MIME types, optionally the certificate resources, and an INI file
// whose Apache program does not exist (so every module is loaded) unless Settings says more.
struct StandAloneRoot {
    // Must stay before Cache, whose initializer uses Root.Dir; members are initialized in the
    // order of their declaration.
    TTestRoot Root;
    fs::path Cache = Root.Dir / "_OmbrelCache";

    explicit StandAloneRoot(const char* Mode, bool Certificates = true, const std::string& Settings = "") {
        setenv("OMBREL_SERVER_MODE", Mode, 1);
        // Cleared so that a value from the surrounding environment cannot change the generated
        // text.
        unsetenv("OMBREL_SERVING_HOST");
        auto Global = TTestRoot::PlugInGlobal();
        Global.AppType = xtStandAlone;
        Global.HttpPort = 8080;
        Global.HttpsPort = 8443;
        Global.CertificateFile = "server.crt";
        Global.CertificateKeyFile = "server.key";
        Global.MIMETypes = {{"text/html", "html"}, {"application/json", "json"}};
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        if (Certificates) {
            Root.Archive.Add("server.crt", "crt", "CERTIFICATE");
            Root.Archive.Add("server.key", "key", "PRIVATE KEY");
        }
        // The records and certificate resources have to be added before this call, and the
        // catalogue is loaded only after it.
        Root.WriteArchive();
        Root.WriteFile("Ombrel.ini", "[Apache]\nProgram=/nonexistent/apache2\nModulesFolder=/usr/lib/apache2/modules\n"
                                     "Module=/opt/ombrel/mod_ombrel.so\n" +
                                         Settings);
        Catalog().LoadResourcesFromYPKFile();
        XApp().ValidateYarquenServerCache();
    }
    // The environment outlives the object, so the mode is removed again for the tests that follow.
    ~StandAloneRoot() { unsetenv("OMBREL_SERVER_MODE"); }

    // Generation is left to the test and not done in the constructor, so that files can be placed
    // and XApp settings changed first.
    std::string Generated() {
        XApp().GenerateApacheConfigurationFile();
        return ReadAll(Cache / "httpd.conf");
    }
    std::string Golden() const {
        std::string Text = ReadAll(fs::path(OMBREL_TEST_DATA) / "httpd.conf");
        // The golden file has placeholders for what differs between machines and runs, and they
        // are filled with the values of this run.
        for (const auto& [Field, Value] : {std::pair<std::string, std::string>{"@ROOT@", Root.Dir.string()},
                                           {"@CACHE@", Cache.string()},
                                           {"@LIBRARY@", ThisProgram()},
                                           {"@USER@", XApp().ApacheUser},
                                           {"@GROUP@", XApp().ApacheGroup},
                                           {"@HOSTNAME@", HostName()}})
            Text = ReplaceAll(Text, Field, Value);
        return Text;
    }
};

TEST(ApacheConfiguration, HttpdConfHoldsTheApplicationsLinesInOrder) {
    StandAloneRoot r("Master");
    std::string Conf = r.Generated();
    EXPECT_EQ(Conf, r.Golden());
    // Values start in column 27; a line without a value ends in blanks.
    EXPECT_NE(Conf.find("\nMaxKeepAliveRequests      0\n"), std::string::npos);
    EXPECT_NE(Conf.find("\n</Files>                  \n"), std::string::npos);
    EXPECT_EQ(ReadAll(r.Cache / "mime.types"), "text/html html\napplication/json json\n");
    // The plug-in block names this file as the DirectoryIndex, so it has to exist even though it
    // is empty.
    EXPECT_TRUE(fs::exists(r.Cache / "Index.htm"));
    EXPECT_EQ(fs::file_size(r.Cache / "Index.htm"), 0u);
    EXPECT_EQ(ReadAll(r.Cache / "server.crt"), "CERTIFICATE");
    EXPECT_EQ(ReadAll(r.Cache / "server.key"), "PRIVATE KEY");
    struct stat Key {};
    ASSERT_EQ(stat((r.Cache / "server.key").c_str(), &Key), 0);
    // The mask drops the file type bits; what remains must let only the owner read and write the
    // private key.
    EXPECT_EQ(Key.st_mode & 0777, 0600u);
}

TEST(ApacheConfiguration, KeyFileLeftReadableByOthersIsNarrowed) {
    StandAloneRoot r("Master");
    // Opening an existing file for writing keeps its old mode, so the rights given at creation do
    // not help here and the generator has to narrow them itself.
    std::ofstream(r.Cache / "server.key") << "old";
    chmod((r.Cache / "server.key").c_str(), 0644);
    r.Generated();
    struct stat Key {};
    ASSERT_EQ(stat((r.Cache / "server.key").c_str(), &Key), 0);
    EXPECT_EQ(Key.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadAll(r.Cache / "server.key"), "PRIVATE KEY");
}

TEST(ApacheConfiguration, WithoutCertificatesNothingListensForHttps) {
    StandAloneRoot r("Master", false);
    std::string Conf = r.Generated();
    EXPECT_NE(Conf.find("\nListen                    8080\n"), std::string::npos) << Conf;
    // The first pattern would catch a Listen line for the HTTPS port, the next one the heading of
    // a virtual host.
    EXPECT_EQ(Conf.find("8443\n"), std::string::npos) << Conf;
    EXPECT_EQ(Conf.find(":8443>"), std::string::npos) << Conf;
    // Covers a directive at the start of a line as well as one behind a blank, such as an indented
    // line inside a block.
    for (const char* Directive : {"\nSSL", " SSL"})
        EXPECT_EQ(Conf.find(Directive), std::string::npos) << Directive << "\n" << Conf;
    EXPECT_EQ(Conf.find("ssl_module"), std::string::npos) << Conf;
    EXPECT_FALSE(fs::exists(r.Cache / "server.crt"));
    EXPECT_FALSE(fs::exists(r.Cache / "server.key"));
}

TEST(ApacheConfiguration, RunModeListenAddressAndBuiltInModules) {
    struct Case {
        const char* Mode;
        std::string Settings;
        std::vector<std::string> Present, Absent;
    };
    // All Present texts must occur and no Absent text may. Debug has thread numbers of 20 and none
    // of 500, and Service is written as the mode Worker. An IPv6 address gets brackets, so ::1
    // with port 8080 becomes [::1]:8080 and the port stays separable.
    for (const auto& [Mode, Settings, Present, Absent] : std::vector<Case>{
             {"Debug",
              "",
              {"\nThreadLimit               20\n", "\nThreadsPerChild           20\n",
               "\nMaxClients                20\n", "\nOmbrelServerMode          Debug\n"},
              {" 500\n"}},
             {"Service",
              "ListenAddress=127.0.0.1\n",
              {"\nListen                    127.0.0.1:8080\n", "\nListen                    127.0.0.1:8443\n",
               "\nServerName                127.0.0.1\n", "\n<VirtualHost 127.0.0.1:8443>\n",
               "\nOmbrelServerMode          Worker\n"},
              {"\nListen                    8080\n"}},
             {"Master",
              "ListenAddress=::1\n",
              {"\nListen                    [::1]:8080\n", "\nServerName                [::1]\n"},
              {"DefaultType"}},
         }) {
        // Each case needs a root of its own, since the mode and the settings go in through the
        // constructor.
        StandAloneRoot r(Mode, true, Settings);
        std::string Conf = r.Generated();
        for (const auto& Text : Present)
            EXPECT_NE(Conf.find(Text), std::string::npos) << Mode << " " << Text << "\n" << Conf;
        for (const auto& Text : Absent)
            EXPECT_EQ(Conf.find(Text), std::string::npos) << Mode << " " << Text << "\n" << Conf;
    }
}

TEST(ApacheConfiguration, BuiltInModulesAreTakenFromTheProgramsList) {
    TTestRoot Root;
    // The script takes Apache's place and prints a module list in the form of its -l option. The
    // heading must not end up in the set, and the names must lose their indentation.
    Root.WriteFile("apache2", "#!/bin/sh\nprintf 'Compiled in modules:\\n  core.c\\n  mod_so.c\\n  mod_mime.c\\n'\n");
    fs::permissions(Root.Dir / "apache2", fs::perms::owner_all);
    std::set<std::string> Expected = {"core.c", "mod_so.c", "mod_mime.c"};
    EXPECT_EQ(ApacheBuiltInModules((Root.Dir / "apache2").string()), Expected);
    // A program that cannot be run and an empty name both give an empty set and no exception, so
    // configuration can go on without a list.
    EXPECT_TRUE(ApacheBuiltInModules("/nonexistent/apache2").empty());
    EXPECT_TRUE(ApacheBuiltInModules("").empty());
}

TEST(ApacheConfiguration, ManualHttpdConfIsCopiedUnchanged) {
    StandAloneRoot r("Master");
    // Mixed line endings, trailing blanks and a missing final newline would each reveal a copy
    // that tidies the text.
    const std::string Manual = "Listen 1234\r\n# kept as it is  \n\nServerRoot \"/x\"";
    r.Root.WriteFile("httpd.conf", Manual);
    EXPECT_EQ(r.Generated(), Manual);
}

TEST(ApacheConfiguration, PathsThatWouldAddDirectivesAreRefused) {
    // A quote would end the quoted path early and a line feed would begin a new directive; a tab
    // is refused as well.
    for (const std::string& Bad : {std::string("quote\"d"), std::string("line\nfeed"), std::string("tab\there")}) {
        // The root directory itself.
        {
            StandAloneRoot r("Master");
            fs::path Odd = r.Root.Dir / Bad;
            fs::create_directories(Odd);
            // The copies make the odd directory a root of its own, so its name is what sets it
            // apart from a working one.
            for (const char* File : {"Ombrel.Ypk", "Ombrel.ini"})
                fs::copy_file(r.Root.Dir / File, Odd / File);
            setenv("OMBREL_ROOT_DIRECTORY", Odd.c_str(), 1);
            // Both global objects were set up for the first root. They are freed so that the next
            // use builds them anew under the changed environment variable.
            FreeXApp();
            FreeCatalog();
            Catalog().LoadResourcesFromYPKFile();
            XApp().ValidateYarquenServerCache();
            try {
                XApp().GenerateApacheConfigurationFile();
                // ADD_FAILURE records the failure and goes on, so the remaining names are still
                // tried.
                ADD_FAILURE() << "accepted the root " << Odd;
            } catch (const EApacheConfigurationPath& E) {
                EXPECT_NE(E.Message().find(Odd.string()), std::string::npos) << E.Message();
            }
            // The refusal must come before the configuration is written, or a partial file would
            // be left behind.
            EXPECT_FALSE(fs::exists(Odd / "_OmbrelCache" / "httpd.conf"));
        }
        // A cache folder set by the application.
        StandAloneRoot r("Master");
        XApp().CacheFolder = (r.Root.Dir / Bad).string() + "/";
        // The folder is created so that the refusal can be put down to its name and not to a
        // missing directory.
        fs::create_directories(XApp().GetYarquenCacheFolder());
        try {
            r.Generated();
            ADD_FAILURE() << "accepted the cache folder " << Bad;
        } catch (const EApacheConfigurationPath& E) {
            EXPECT_NE(E.Message().find(Bad), std::string::npos) << E.Message();
        }
    }
    // A blank in the address would add another argument to the directives that use it, so it is
    // refused with the same exception as a bad path.
    StandAloneRoot r("Master", true, "ListenAddress=127.0.0.1 9999\n");
    EXPECT_THROW(r.Generated(), EApacheConfigurationPath);
}

TEST(ApacheConfiguration, PluginBlockLinesKeepTheSeparator) {
    StandAloneRoot r("Master");
    std::string Root = r.Root.Dir.string();
    // The block still carries the mark !@~#$ between name and value, even behind the closing line,
    // which has no value. Its lines end in CR LF.
    EXPECT_EQ(XApp().GetHttpConfPluginBlock(), "<Directory!@~#$\"" + Root +
                                                   "\">\r\n    Options!@~#$MultiViews\r\n    AllowOverride!@~#$None\r\n"
                                                   "    Order!@~#$allow,deny\r\n    Allow!@~#$from all\r\n"
                                                   "    DirectoryIndex!@~#$\"_OmbrelCache/Index.htm\"\r\n"
                                                   "    SetHandler!@~#$ombrel\r\n</Directory>!@~#$\r\n");
}

} // namespace
} // namespace ombrel
