// The outgoing client over TLS, against a local "openssl s_server" with a certificate of a test
// authority made here: verified with that authority, refused without it or for another name.
#include <ombrel/server/HttpClient.h>
#include <TestPorts.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the client against a TLS server started as a child process. SetUp makes the authority's key
// and certificate, Serve signs a server certificate with them and starts the server on a port it
// picks, so Url() has a usable port once Serve has run. The tests vary the name in the certificate
// and whether UseTestAuthority was called. Client settings are set through free functions and
// outlive a test, so TearDown puts the saved ones back.
extern char** environ;

namespace ombrel {
namespace {

using host::testing::FreePort;

namespace fs = std::filesystem;

bool Shell(const std::string& Command) { return std::system(Command.c_str()) == 0; }

// A bare TCP connect, closed at once without a TLS handshake, is enough to tell that the server is
// listening.
bool Accepts(int Port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool Ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(s);
    return Ok;
}

// A test authority, a server certificate it signs for SubjectAltName, and s_server serving it.
struct Https : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path Dir = fs::temp_directory_path() / ("ombrel-tls-" + std::to_string(getpid()));
    THttpClientSettings Saved = GetHttpClientSettings();
    // Stays negative until a spawn succeeds; TearDown tests for that, because kill with -1 would
    // signal every process it may reach.
    pid_t Server = -1;
    int Port = 0;

    void SetUp() override {
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        std::string d = Dir.string();
        ASSERT_TRUE(Shell("cd " + d +
                          " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem"
                          " -days 2 -subj '/CN=Ombrel Test CA' >/dev/null 2>&1"));
    }
    void Serve(const std::string& SubjectAltName) {
        std::string d = Dir.string();
        ASSERT_TRUE(Shell("cd " + d +
                          " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr"
                          " -subj '/CN=test server' >/dev/null 2>&1 && echo 'subjectAltName=" +
                          SubjectAltName +
                          "' > ext && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                          " -out srv.pem -days 2 -extfile ext >/dev/null 2>&1"));
        Port = FreePort();
        std::string Accept = "127.0.0.1:" + std::to_string(Port), Cert = d + "/srv.pem", Key = d + "/srv.key";
        // The array holds pointers into Accept, Cert and Key, so those strings must live until the
        // spawn call; the null pointer ends the list.
        const char* Args[] = {"openssl", "s_server",  "-accept", Accept.c_str(), "-cert", Cert.c_str(),
                              "-key",    Key.c_str(), "-www",    "-quiet",       nullptr};
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawnp(&Server, "openssl", &Actions, nullptr, const_cast<char**>(Args), environ), 0);
        posix_spawn_file_actions_destroy(&Actions);
        // The spawn returns before the server listens, so this polls, at most 200 times with 25 ms
        // between, about 5 seconds.
        for (int i = 0; i < 200 && !Accepts(Port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    void TearDown() override {
        SetHttpClientSettings(Saved);
        if (Server > 0) {
            kill(Server, SIGTERM);
            // Reaps the child, so no zombie remains and the certificate folder is removed after
            // its user has ended.
            waitpid(Server, nullptr, 0);
        }
        fs::remove_all(Dir);
    }
    void UseTestAuthority() {
        THttpClientSettings s = Saved;
        s.CAFile = (Dir / "ca.pem").string();
        SetHttpClientSettings(s);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(Port) + "/"; }
};

TEST_F(Https, VerifiedWithTheTestAuthority) {
    Serve("IP:127.0.0.1");
    UseTestAuthority();
    THttpReply r = HttpSendRequest("GET", Url(), {}, "");
    EXPECT_EQ(r.Code, 200);
    // With -www the server answers with a status page naming the protocol, so a match shows the
    // reply came over TLS 1.x.
    EXPECT_NE(r.Body.find("TLSv1."), std::string::npos) << r.Body;
}

TEST_F(Https, RefusedWithoutTheAuthority) {
    Serve("IP:127.0.0.1");
    std::string Status, Reply;
    EXPECT_THROW(SendSoapHTTPRequest(Url(), "", lvSSLv3, Status, Reply, "<r/>"), EHttpClientError);
    // The call throws, yet the caller's Status must already hold some text, while Reply stays
    // empty.
    EXPECT_NE(Status, "");
    EXPECT_EQ(Reply, "");
}

TEST_F(Https, RefusedForAnotherHostName) {
    // The authority is trusted here, so the name is what fails: the certificate covers
    // elsewhere.invalid and the URL asks for 127.0.0.1.
    Serve("DNS:elsewhere.invalid");
    UseTestAuthority();
    EXPECT_THROW(HttpSendRequest("GET", Url(), {}, ""), EHttpClientError);
}

} // namespace
} // namespace ombrel
