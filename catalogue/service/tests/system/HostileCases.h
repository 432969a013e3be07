// The held hostile inputs: one file per class in hostile/, one case per line
//   who | METHOD target | content type | body | expected answer
// who is "user" (signed in, not the catalogue's administrator), "admin" (signed in as the
// administrator), "anon" or "both" (user and anon); the body may carry \r, \n, \0 and \\ escapes
// and ${N*PIECE} (N copies of PIECE, which holds no "}"), and target and body ${SESSION} (empty
// for anonymous callers), ${FOLDER} (the road's state folder), ${TRAP} (host:port of a listener
// nothing may reach), ${TRAP_PORT}, ${SUPPLIER} (a supplier's GUID), ${ODBC_SUPPLIER} and
// ${ODBC_OPTIONS} (the database supplier's GUID and that of its options row). The expected answer
// is a "; " separated list of "status 200", "status 4xx", "success 0|1", "has TEXT", "lacks TEXT",
// "json" (the body is a JSON object) and "empty" (no body); its texts may carry ${MISSING_FILE}
// (how the road refuses a database file missing in its folder). Plain values, read by one test
// thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ombrel::system::testing {

struct THostileCase {
    std::string Where; // file:line
    std::string Who;
    std::string Method;
    std::string Target;
    std::string ContentType;
    std::string Body;
    std::vector<std::string> Expected;
};

// The cases of one file; throws std::runtime_error naming the line of a malformed case.
std::vector<THostileCase> ReadHostileCases(const std::filesystem::path& File);

// The case's text with every ${NAME} of Values replaced.
std::string Substitute(std::string Text, const std::map<std::string, std::string>& Values);

// What the expected answer says against one reply: empty when it holds, else what failed.
std::string CheckExpected(const THostileCase& Case, int Status, const std::string& Body);

// Script in a reply that no context escaped: the hostile payloads' raw forms; empty when none.
std::string UnescapedScript(const std::string& Body);

} // namespace ombrel::system::testing
