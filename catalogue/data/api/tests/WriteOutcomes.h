#pragma once
// Writes of a data connection as the tests read them: the entities an insert or update did not
// write, and the text a delete raised.

#include <string>
#include <vector>

#include <ombrel/api/_jrv_DataSource_Abstract.h>

namespace ombrel {

// "<GUID>: <message>" of each entity not written, one a line; "" when all were written.
inline std::string Unwritten(const std::vector<TWriteOutcome>& Outcomes) {
    std::string Text;
    for (const TWriteOutcome& Outcome : Outcomes)
        if (!Outcome.Success)
            Text += Outcome.GUID + ": " + Outcome.Message + "\n";
    return Text;
}

// The text DeleteObjects raised as EDataAccessError; "" when it deleted.
inline std::string DeleteFailure(TDataConnection_Abstract& Connection, const std::vector<std::string>& GUIDs,
                                 TClass EntityClass) {
    try {
        Connection.DeleteObjects(GUIDs, EntityClass);
    } catch (const EDataAccessError& E) {
        return E.Message();
    }
    return {};
}

} // namespace ombrel
