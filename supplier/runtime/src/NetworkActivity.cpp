/*
 * Decides whether the calling thread may use the network, from the host's current preferences and
 * a shared list of tickets. AllowActivity checks the preferences and files a ticket for the
 * thread; FinishActivity removes that thread's newest one, so activities nest. Code about to use
 * the network calls CheckIsAllowedRaise, which needs a ticket and a preference that still permits
 * its area. One manager is shared by all callers and created on first use.
 */
#include "tessaly/NetworkActivity.h"

#include <mutex>
#include <thread>
#include <vector>

#include "tessaly/Dialogs.h"
#include "tessaly/HostExports.h"
#include "winmsg/last_error.h"

namespace tessaly {
namespace {

// Indexed by TAllowedNetworkArea, so the order must follow the enum, and kLastArea must stay the
// last index.
constexpr const char* kCaptions[] = {
    "Vormex Portal",      "Vormex Cloud",    "Vormex Orrin",          "Built-In Browser",      "",
    "Suppliers",          "Tarnix Firmware", "Global Update Service", "Sending Crash Reports", "Publishing",
    "Product Improvement"};
constexpr int kLastArea = anaProductImprovement;

constexpr const char* kPreferencesHint = ".\r\nTo change please go to Preferences|System|Network activity.";

class TNetworkActivityManager final : public INetworkActivityManager {
public:
    // Holds a ticket just while the procedure runs, and gives it back when the procedure throws.
    // False means the procedure was not run; the user has then seen the warning.
    bool RunProcedure(const TCertifiedProcedure& procedure, TAllowedNetworkArea area) override {
        if (!procedure)
            throw std::logic_error("Assertion failed: RunProcedure needs a procedure");
        if (!AllowActivity(area, false))
            return false;
        try {
            procedure();
        } catch (...) {
            FinishActivity();
            throw;
        }
        FinishActivity();
        return true;
    }

    bool AllowedInPreferences(TAllowedNetworkArea area, bool isSilent) override {
        const bool allowed = TAllowedNetworkAreas(ClientAPI_GetCurrentAllowedNetworkAreas()).Contains(area);
        if (!allowed && !isSilent)
            ShowWarningDialog("Network activity \"" + NetworkAreaCaption(area) + "\" is disabled in Preferences" +
                              kPreferencesHint);
        return allowed;
    }

    // One permitted area of the set is enough. The warning names the first two areas in enum
    // order, which is why the search stops at two.
    bool AllowedInPreferences(TAllowedNetworkAreas multiArea, bool isSilent) override {
        const bool allowed = (ClientAPI_GetCurrentAllowedNetworkAreas() & multiArea.Bits) != 0;
        if (!allowed && !isSilent) {
            std::string captions[2];
            int found = 0;
            for (int a = 0; a <= kLastArea && found < 2; ++a)
                if (multiArea.Contains(static_cast<TAllowedNetworkArea>(a)))
                    captions[found++] = NetworkAreaCaption(static_cast<TAllowedNetworkArea>(a));
            ShowWarningDialog("Network activities \"" + captions[0] + "\" or \"" + captions[1] +
                              "\" are disabled in Preferences" + kPreferencesHint);
        }
        return allowed;
    }

    // Each true result must be matched by one FinishActivity on the same thread. The preferences
    // check comes before the lock, so no other thread waits while a warning is open.
    bool AllowActivity(TAllowedNetworkArea area, bool isSilent) override {
        if (!AllowedInPreferences(area, isSilent))
            return false;
        std::lock_guard guard(FCriticalSection);
        FTickets.push_back({std::this_thread::get_id(), area});
        return true;
    }

    // Files a single ticket, for the lowest-numbered area that is permitted, and shows no
    // warnings.
    bool AllowActivity(TAllowedNetworkAreas multiArea) override {
        for (int a = 0; a <= kLastArea; ++a) {
            const auto area = static_cast<TAllowedNetworkArea>(a);
            if (multiArea.Contains(area) && AllowActivity(area, true))
                return true;
        }
        return false;
    }

    void FinishActivity() override {
        std::lock_guard guard(FCriticalSection);
        const auto ticket = FindLatestTicket();
        if (ticket == FTickets.end())
            throw std::runtime_error("TNetworkActivityManager.RemoveTicket: Unable To Remove Latest Ticket");
        FTickets.erase(ticket);
    }

    // The preferences are read again here, so switching an area off also stops an activity that
    // already has its ticket. Only the newest ticket counts, even if an outer activity's area is
    // permitted. The area is copied out so that the host is called without the lock.
    bool CheckIsAllowedRaise(bool doRaise) override {
        bool hasTicket = false;
        TAllowedNetworkArea area{};
        {
            std::lock_guard guard(FCriticalSection);
            if (const auto ticket = FindLatestTicket(); ticket != FTickets.end()) {
                hasTicket = true;
                area = ticket->Area;
            }
        }
        if (hasTicket && AllowedInPreferences(area, true))
            return true;
        if (doRaise)
            throw ENetworkAccessDenied();
        winmsg::SetLastError(winmsg::ERROR_ACCESS_DENIED);
        return false;
    }

private:
    struct TActivityTicket {
        std::thread::id ThreadId;
        TAllowedNetworkArea Area;
    };

    // Under the lock: the calling thread's newest ticket.
    std::vector<TActivityTicket>::iterator FindLatestTicket() {
        const auto self = std::this_thread::get_id();
        for (auto it = FTickets.end(); it != FTickets.begin();)
            if ((--it)->ThreadId == self)
                return it;
        return FTickets.end();
    }

    std::mutex FCriticalSection;
    std::vector<TActivityTicket> FTickets; // newest last
};

std::mutex gManagerLock;
std::shared_ptr<INetworkActivityManager> gManager;

} // namespace

std::string NetworkAreaCaption(TAllowedNetworkArea area) { return area <= kLastArea ? kCaptions[area] : ""; }

std::shared_ptr<INetworkActivityManager> NetworkActivityManager() {
    std::lock_guard guard(gManagerLock);
    if (!gManager)
        gManager = std::make_shared<TNetworkActivityManager>();
    return gManager;
}

// Callers that still hold the old manager keep it alive, but a later NetworkActivityManager call
// creates a new one without its tickets.
void FinalizeNetworkActivityManager() {
    std::lock_guard guard(gManagerLock);
    gManager.reset();
}

} // namespace tessaly
