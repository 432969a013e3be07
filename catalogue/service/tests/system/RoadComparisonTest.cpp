// The walk-through's requests through Apache (mod_ombrel) on MariaDB and through ombrel-host on
// MariaDB and on embedded Firebird, each road over one kept-alive connection: every road answers
// what Apache answers, GUIDs, session ids and times aside.
#include "CatalogueRoad.h"

#include <HostProcess.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <set>
#include <thread>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using host::testing::TClientConnection;

// GUIDs, session ids and times replaced by placeholders, so that answers of two roads compare.
boost::json::value Normalised(const boost::json::value& Value, const std::string& Key = "") {
    // Both patterns are compiled once, on the first call. They are applied with regex_match, so a
    // GUID inside a longer text is left as it is and must agree between the roads.
    static const std::regex cGuid(
        "\\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}?");
    // Needs a date, a T or blank, hours and minutes at the start; the rest of the line may be
    // anything, so "2024-05-01T10:20:33Z" and "2024-05-01 10:20" both become "<time>", while a
    // bare "2024-05-01" stays.
    static const std::regex cTime("\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}.*");
    if (Value.is_object()) {
        boost::json::object Object;
        // The member's name goes down with its value, because the session test below depends on
        // it. Members keep their order, so a road that writes them in another order counts as
        // different.
        for (const auto& [Name, Member] : Value.as_object())
            Object[Name] = Normalised(Member, std::string(Name));
        return Object;
    }
    if (Value.is_array()) {
        // Rows in a stable order: the queries leave the order of equal keys to the database.
        std::vector<std::string> Elements;
        // Elements are normalised before they are sorted; otherwise the roads' differing GUIDs
        // would decide the order. They are sorted as serialised text and then parsed back.
        for (const auto& Element : Value.as_array())
            Elements.push_back(boost::json::serialize(Normalised(Element, Key)));
        std::sort(Elements.begin(), Elements.end());
        boost::json::array Array;
        for (const auto& Element : Elements)
            Array.push_back(boost::json::parse(Element));
        return Array;
    }
    // Goes by the member's name, so a session id is replaced whatever its form.
    if (Key == "SessionID" && Value.is_string())
        return "<session>";
    if (Value.is_string()) {
        const std::string Text(Value.as_string());
        if (std::regex_match(Text, cGuid))
            return "<guid>";
        if (std::regex_match(Text, cTime))
            return "<time>";
    }
    // Numbers, booleans, null and all other texts must be equal on both roads.
    return Value;
}

// One road's side of the walk-through: every call on one kept connection.
class TWalker {
public:
    // Connects at once. The road is held by reference and must outlive the walker, which the test
    // ensures by declaring Started before Walkers.
    explicit TWalker(TCatalogueRoad& Road)
        : FRoad(Road), FConnection(std::make_unique<TClientConnection>(Road.Port())) {}

    // Sends one JSON request and reads its reply. Failures are recorded without ending the test,
    // since gtest's ASSERT macros cannot be used in a function that returns a value; the caller
    // gets JSON null and has to check for it.
    boost::json::value Call(const std::string& Method, const boost::json::object& Body) {
        const std::string Text = boost::json::serialize(Body);
        const std::string Raw = "POST /?cls=json&jsonmethod=" + Method +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(Text.size()) + "\r\n\r\n" + Text;
        EXPECT_TRUE(FConnection->Send(Raw)) << FRoad.Env("ROAD") << ": the kept connection ended before " << Method;
        host::testing::THttpReply Reply;
        try {
            Reply = FConnection->Read();
        } catch (const std::exception& E) {
            ADD_FAILURE() << FRoad.Env("ROAD") << ": no reply to " << Method << " on the kept connection: " << E.what();
            // The old connection may be dead or hold half a reply, so later calls go over a new
            // one.
            FConnection = std::make_unique<TClientConnection>(FRoad.Port());
            return nullptr;
        }
        EXPECT_EQ(Reply.Status, 200) << FRoad.Env("ROAD") << " " << Method << ": " << Reply.Body;
        EXPECT_NE(Reply.Header("Connection"), "close") << FRoad.Env("ROAD") << " " << Method;
        boost::system::error_code Error;
        // With an error code, a body that is not JSON is reported with its text instead of
        // throwing.
        boost::json::value Value = boost::json::parse(Reply.Body, Error);
        EXPECT_FALSE(Error) << FRoad.Env("ROAD") << " " << Method << ": " << Reply.Body;
        return Error ? boost::json::value() : Value;
    }

    // What each step answered, in order.
    std::vector<std::pair<std::string, boost::json::value>> Answers;
    // This road's own session id and part GUID; both differ between roads, so later calls must use
    // the ones issued here.
    std::string Session, Part;
    // Set once the prices are recorded, so that they enter Answers a single time.
    bool Priced = false;

private:
    TCatalogueRoad& FRoad;
    std::unique_ptr<TClientConnection> FConnection;
};

// Counts distinct supplier names, not records: three records named A, A and B give 2. An answer
// that is null or has no Records array gives 0, so the polling simply goes on.
std::size_t SuppliersPriced(const boost::json::value& Details) {
    std::set<std::string> Names;
    if (const auto* Records = Details.is_object() ? Details.as_object().if_contains("Records") : nullptr;
        Records && Records->is_array())
        for (const auto& Record : Records->as_array())
            if (const auto* Name = Record.as_object().if_contains("SItemSupplierName"); Name && Name->is_string())
                Names.insert(std::string(Name->as_string()));
    return Names.size();
}

TEST(RoadComparison, OmbrelHostAnswersTheWalkThroughAsApacheDoes) {
    if (!fs::exists(SourceDir() / "build/services/mariadb.env"))
        GTEST_SKIP() << "no MariaDB server (scripts/services start)";
    const fs::path State = FreshStateFolder("road-comparison");
    const TServedFolder Sample(State / "sample");
    std::string Output;
    ASSERT_EQ(
        RunShell("'" + (SourceDir() / "odbcsupplier/demo/make-sample").string() + "' '" + Sample.Path().string() + "'",
                 Output),
        0)
        << Output;
    // Declared before the roads, so it is destroyed after them and can serve them until they end.
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());

    // Apache must stay first: the comparison takes index 0 as its reference, and Roads[I] names
    // the road of Walkers[I] in the messages.
    const std::vector<std::string> Roads{"apache-mariadb", "host-mariadb", "host-firebird"};
    std::vector<std::unique_ptr<TCatalogueRoad>> Started;
    for (const auto& Name : Roads) {
        std::string Database = "comparison_" + Name;
        // "host-mariadb" gives "comparison_host_mariadb", a name SQL accepts without quoting.
        std::replace(Database.begin(), Database.end(), '-', '_');
        Started.push_back(std::make_unique<TCatalogueRoad>(Name, State / Name));
        // Fresh databases, so that every road adds the part rather than finding it.
        ASSERT_TRUE(Started.back()->Start({"--identity", StandIn.Url(), "--fresh", "--database", Database, "--plugin",
                                           (BuildDir() / "suppliers/Supplier_Stub.so").string()}));
    }
    for (auto& Road : Started)
        ASSERT_TRUE(Road->SetUpSuppliers({"--stub",
                                          "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string(),
                                          "--odbc", (Sample.Path() / "odbc.options").string()}));

    std::vector<std::unique_ptr<TWalker>> Walkers;
    for (auto& Road : Started) {
        auto Walker = std::make_unique<TWalker>(*Road);
        boost::json::value SignedIn =
            Walker->Call("ISLogin", {{"Username", "demo"}, {"Password", "demo"}, {"PasswordEncoded", false}});
        Walker->Answers.emplace_back("ISLogin", SignedIn);
        const auto* Session = SignedIn.is_object() ? SignedIn.as_object().if_contains("UserAccount") : nullptr;
        ASSERT_TRUE(Session && Session->is_object()) << boost::json::serialize(SignedIn);
        Walker->Session = std::string(Session->as_object().at("SessionID").as_string());
        boost::json::value Added =
            Walker->Call("UpsertCAT_ManufacturedItem", {{"SessionID", Walker->Session},
                                                        {"ManufacturerHRID", "TI"},
                                                        {"ManufacturerName", "Texas Instruments"},
                                                        {"Category1Name", "Amplifiers"},
                                                        {"ItemSKU", "LM358DR"}});
        Walker->Answers.emplace_back("UpsertCAT_ManufacturedItem", Added);
        ASSERT_TRUE(Added.is_object() && Added.as_object().contains("Guid")) << boost::json::serialize(Added);
        Walker->Part = std::string(Added.as_object().at("Guid").as_string());
        Walkers.push_back(std::move(Walker));
    }

    // Each road's prices once both suppliers have priced the part there, asked every 2 s on every
    // road (within the hosts' 5 s keep-alive) for at most three minutes.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    std::size_t Waiting = Walkers.size();
    while (Waiting > 0 && std::chrono::steady_clock::now() < Until) {
        // A road already priced is still asked: its answer is dropped, but the call keeps its
        // connection from idling out while the others wait.
        for (auto& Walker : Walkers) {
            boost::json::value Details =
                Walker->Call("GETCAT_PricingDetails",
                             {{"SessionID", Walker->Session}, {"MItemGUIDs", boost::json::array{Walker->Part}}});
            // Without the Priced test a road would be counted down twice, and the unsigned Waiting
            // could wrap past zero.
            if (!Walker->Priced && SuppliersPriced(Details) >= 2) {
                Walker->Priced = true;
                Walker->Answers.emplace_back("GETCAT_PricingDetails", Details);
                --Waiting;
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    // A road without prices would have one answer fewer, and its later steps would be compared
    // with the wrong ones.
    for (std::size_t I = 0; I < Walkers.size(); ++I)
        ASSERT_TRUE(Walkers[I]->Priced) << Roads[I] << ": both suppliers did not price LM358DR within three minutes";
    // Each road appends the same steps in the same order, five in all, because the comparison
    // pairs answers by position.
    for (auto& Walker : Walkers) {
        Walker->Answers.emplace_back("GetCAT_Suppliers", Walker->Call("GetCAT_Suppliers", {}));
        Walker->Answers.emplace_back("SearchByManufacturerPartNumber",
                                     Walker->Call("SearchByManufacturerPartNumber",
                                                  {{"Supplier", "ODBC"}, {"ManufacturerPartNumber", "LM358"}}));
    }

    const auto& Apache = Walkers[0]->Answers;
    for (std::size_t I = 1; I < Walkers.size(); ++I) {
        const auto& Host = Walkers[I]->Answers;
        ASSERT_EQ(Host.size(), Apache.size());
        // EXPECT lets the loop go on, so one run reports each step that differs on each host road.
        for (std::size_t Step = 0; Step < Apache.size(); ++Step)
            EXPECT_EQ(boost::json::serialize(Normalised(Host[Step].second)),
                      boost::json::serialize(Normalised(Apache[Step].second)))
                << Roads[I] << " and Apache differ in " << Apache[Step].first;
    }
    for (auto& Road : Started)
        EXPECT_EQ(Road->Stop(), 0);
}

} // namespace
} // namespace ombrel::system::testing
