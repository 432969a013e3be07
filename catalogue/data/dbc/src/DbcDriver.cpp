/*
 * Keeps the process-wide table of database drivers by protocol name, gives TDbcResult
 * column-reading methods that just throw, and splits a location into host and port. Registration
 * takes the table's lock exclusively and lookup takes it shared, so lookups can run side by side.
 * A driver must be registered before FindDbcDriver is asked for its protocol.
 */
#include <ombrel/dbc/DbcDriver.h>

#include <charconv>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace ombrel {

namespace {

struct TDriverTable {
    std::shared_mutex Lock;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::shared_ptr<TDbcDriver>, std::less<>> Drivers;
};

TDriverTable& DriverTable() {
    static TDriverTable Table;
    return Table;
}

// Declared noreturn because bool methods such as Fetch end in this call and return no value.
[[noreturn]] void NoColumnReads() { throw EDbcError("The result cannot be read column by column"); }

} // namespace

bool TDbcResult::Fetch() { NoColumnReads(); }
void TDbcResult::Column(std::size_t, TDbcValue&) { NoColumnReads(); }
bool TDbcResult::TextOrNull(std::size_t, std::string_view&) { NoColumnReads(); }
bool TDbcResult::DateTimeOrNull(std::size_t, TDateTime&) { NoColumnReads(); }

// A null Driver just removes the entry. The caller gets the replaced driver, or null if there was
// none, and can register it again to restore it.
std::shared_ptr<TDbcDriver> RegisterDbcDriver(std::string_view Protocol, std::shared_ptr<TDbcDriver> Driver) {
    TDriverTable& Table = DriverTable();
    std::unique_lock Lock(Table.Lock);
    std::shared_ptr<TDbcDriver> Previous;
    auto It = Table.Drivers.find(Protocol);
    if (It != Table.Drivers.end()) {
        Previous = std::move(It->second);
        Table.Drivers.erase(It);
    }
    if (Driver)
        Table.Drivers.emplace(std::string(Protocol), std::move(Driver));
    return Previous;
}

std::shared_ptr<TDbcDriver> FindDbcDriver(std::string_view Protocol) {
    TDriverTable& Table = DriverTable();
    std::shared_lock Lock(Table.Lock);
    auto It = Table.Drivers.find(Protocol);
    if (It == Table.Drivers.end())
        throw EDbcError("No database driver for protocol \"" + std::string(Protocol) + "\"");
    // The copied shared_ptr keeps the driver alive for the caller even if the table's entry is
    // replaced.
    return It->second;
}

void SplitDbcLocation(std::string_view Location, std::string& Host, std::uint16_t& Port) {
    Port = 0;
    std::string_view HostPart = Location;
    std::string_view PortPart;
    if (!Location.empty() && Location.front() == '[') {
        size_t Close = Location.find(']');
        if (Close != std::string_view::npos) {
            HostPart = Location.substr(1, Close - 1);
            if (Close + 1 < Location.size() && Location[Close + 1] == ':')
                PortPart = Location.substr(Close + 2);
            else if (Close + 1 < Location.size())
                throw EDbcError("Invalid database location \"" + std::string(Location) + "\"");
        }
    } else if (size_t Colon = Location.rfind(':'); Colon != std::string_view::npos) {
        HostPart = Location.substr(0, Colon);
        PortPart = Location.substr(Colon + 1);
    }
    // A null data pointer means no port was given, while "db:" leaves an empty view with a
    // non-null pointer and is refused. "[a:b]:3050" gives host a:b and port 3050; "db" gives port
    // 0.
    if (PortPart.data() != nullptr) {
        unsigned Value = 0;
        auto [End, Error] = std::from_chars(PortPart.data(), PortPart.data() + PortPart.size(), Value);
        if (PortPart.empty() || Error != std::errc() || End != PortPart.data() + PortPart.size() || Value == 0 ||
            Value > 65535)
            throw EDbcError("Invalid port in database location \"" + std::string(Location) + "\"");
        Port = static_cast<std::uint16_t>(Value);
    }
    Host = HostPart;
}

} // namespace ombrel
