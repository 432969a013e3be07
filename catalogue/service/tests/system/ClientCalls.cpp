/*
 * Sends one JSON web method over HTTP and boils the reply down to a TAnswer, which tests collect
 * with a phase name and hand on for a per-phase summary. Failures become data rather than
 * exceptions: what goes wrong on the connection ends up in the answer's message, so client threads
 * can go on calling while the catalogue is down.
 */
#include "ClientCalls.h"

#include <HostProcess.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace ombrel::system::testing {

TAnswer Call(const TCatalogueRoad& Road, const std::string& Method, const boost::json::object& Body) {
    using Clock = std::chrono::steady_clock;
    TAnswer Answer;
    const auto Start = Clock::now();
    try {
        const std::string Text = boost::json::serialize(Body);
        host::testing::TClientConnection Connection(Road.Port());
        Connection.Send("POST /?cls=json&jsonmethod=" + Method +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
                        "Content-Length: " +
                        std::to_string(Text.size()) + "\r\n\r\n" + Text);
        const host::testing::THttpReply Reply = Connection.Read(false, 60000);
        Answer.Status = Reply.Status;
        boost::system::error_code Error;
        // With an error code, malformed text does not throw: Body becomes null, Answered stays
        // false and the HTTP status is kept.
        Answer.Body = boost::json::parse(Reply.Body, Error);
        Answer.Answered = !Error;
        if (const auto* Result =
                Answer.Body.is_object() ? Answer.Body.as_object().if_contains("MethodResult") : nullptr;
            Result && Result->is_object()) {
            // Only an integer counts; a Success of true or 1.0 leaves -1, which the summary counts
            // as a failure.
            if (const auto* Success = Result->as_object().if_contains("Success"); Success && Success->is_int64())
                Answer.Success = static_cast<int>(Success->as_int64());
            if (const auto* Message = Result->as_object().if_contains("Message"); Message && Message->is_string())
                Answer.Message = std::string(Message->as_string());
        } else if (Answer.Answered) {
            Answer.Message = boost::json::serialize(Answer.Body).substr(0, 200);
        }
    } catch (const std::exception& E) {
        Answer.Message = std::string("no reply: ") + E.what();
    }
    // Taken after the catch, so a call that got no reply also has its duration.
    Answer.Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    return Answer;
}

boost::json::object AddPart(const std::string& Session, const std::string& SKU) {
    return {{"SessionID", Session},
            {"ManufacturerHRID", "TI"},
            {"ManufacturerName", "Texas Instruments"},
            {"Category1Name", "Amplifiers"},
            {"ItemSKU", SKU}};
}

void PrintSeen(const std::string& Test, const std::vector<std::pair<std::string, TAnswer>>& Calls) {
    // The map sorts phases by name, hence leading digits such as "1 before" give the order. It
    // points into Calls, which must outlive it unchanged.
    std::map<std::string, std::vector<const TAnswer*>> Phases;
    for (const auto& [Phase, Answer] : Calls)
        Phases[Phase].push_back(&Answer);
    for (const auto& [Phase, Answers] : Phases) {
        int Succeeded = 0;
        double Slowest = 0;
        // Failures sharing status and the first 160 bytes of message merge: three alike print as
        // one line, "3 x HTTP 503: ...".
        std::map<std::string, int> Failures;
        for (const TAnswer* A : Answers) {
            Succeeded += A->Success == 1;
            Slowest = std::max(Slowest, A->Seconds);
            if (A->Success != 1)
                ++Failures["HTTP " + std::to_string(A->Status) + ": " + A->Message.substr(0, 160)];
        }
        std::printf("[%s] %-28s %4zu calls, %4d answered Success 1, slowest %.2f s\n", Test.c_str(), Phase.c_str(),
                    Answers.size(), Succeeded, Slowest);
        for (const auto& [Failure, Count] : Failures)
            std::printf("[%s]     %4d x %s\n", Test.c_str(), Count, Failure.c_str());
    }
    std::fflush(stdout);
}

} // namespace ombrel::system::testing
