// A JSON web method call as a client sees it, on a connection of its own: whether and how the
// catalogue answered and how long that took. Any thread may call; nothing is shared.
#pragma once

#include "CatalogueRoad.h"

#include <boost/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace ombrel::system::testing {

// What a client saw of one call.
struct TAnswer {
    double Seconds = 0;
    bool Answered = false; // a JSON reply came
    int Status = 0;
    int Success = -1; // MethodResult.Success, -1 without one
    std::string Message;
    boost::json::value Body;
};

// The call, waiting up to a minute for the reply; a reply that does not come is "no reply: ...".
TAnswer Call(const TCatalogueRoad& Road, const std::string& Method, const boost::json::object& Body);

// The body of UpsertCAT_ManufacturedItem adding the part SKU of Texas Instruments ("TI"), category
// Amplifiers.
boost::json::object AddPart(const std::string& Session, const std::string& SKU);

// Prints, per phase, the calls, those answered Success 1, the slowest and the distinct failures,
// each line headed by [Test].
void PrintSeen(const std::string& Test, const std::vector<std::pair<std::string, TAnswer>>& Calls);

} // namespace ombrel::system::testing
