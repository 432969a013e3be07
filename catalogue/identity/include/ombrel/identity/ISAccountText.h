#pragma once
// The JSON object text of a shared session account, as TJSONWriter::Object writes it, made once
// and then reused: an account shared by the sessions cache never changes while anyone holds it,
// so its text is a function of the account alone.
//
// Threads: each thread keeps its own few texts (no lock); a text is taken only for the very account
// it was made of (the same object of the same owner), which a caller holding the account keeps
// alive. The returned text stays valid until the thread's next call.

#include <memory>
#include <string>

namespace ombrel {

class TISUserAccount;

const std::string& SharedAccountJSON(const std::shared_ptr<const TISUserAccount>& Account);

} // namespace ombrel
