#pragma once
// Permission for network work. The design host lets the user switch areas of network use on and
// off; before network work of an area the runtime asks the manager, which answers from the
// host's current set (ClientAPI_GetCurrentAllowedNetworkAreas), warns the user when the area is
// off (unless asked silently) and keeps per-thread activity tickets, so code running inside a
// granted activity can check later that it is still covered.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

namespace tessaly {

enum TAllowedNetworkArea : uint8_t {
    anaVormexPortal = 0,
    anaVormexCloud = 1,
    anaVormexOrrin = 2,
    anaBrowser = 3,
    // 4 is reserved
    anaSuppliers = 5,
    anaTarnix = 6,
    anaGlobalUpdService = 7,
    anaCrashReports = 8,
    anaPublishing = 9,
    anaProductImprovement = 10,
};

// The caption used in messages; empty for the reserved ordinal and unknown values.
std::string NetworkAreaCaption(TAllowedNetworkArea area);

// A set of areas in 16 bits, bit n = ordinal n.
struct TAllowedNetworkAreas {
    uint16_t Bits = 0;
    constexpr TAllowedNetworkAreas() = default;
    constexpr explicit TAllowedNetworkAreas(uint16_t bits) : Bits(bits) {}
    constexpr TAllowedNetworkAreas(std::initializer_list<TAllowedNetworkArea> areas) {
        for (auto a : areas)
            if (a < 16)
                Bits |= static_cast<uint16_t>(1u << a);
    }
    constexpr bool Contains(TAllowedNetworkArea a) const { return a < 16 && (Bits & (1u << a)) != 0; }
};

class ENetworkAccessDenied : public std::runtime_error {
public:
    ENetworkAccessDenied() : std::runtime_error("NetworkActivity: Access Denied.") {}
};

using TCertifiedProcedure = std::function<void()>;

class INetworkActivityManager {
public:
    virtual ~INetworkActivityManager() = default;
    // Runs `procedure` inside a ticket for `area` when the area is allowed (the user is warned when
    // it is not); the ticket is finished also when the procedure throws. An empty procedure is a
    // programming error (std::logic_error).
    virtual bool RunProcedure(const TCertifiedProcedure& procedure, TAllowedNetworkArea area) = 0;
    // Whether the host allows the area; when not and not silent, a warning dialog names it.
    virtual bool AllowedInPreferences(TAllowedNetworkArea area, bool isSilent) = 0;
    // Whether the host allows any area of the set.
    virtual bool AllowedInPreferences(TAllowedNetworkAreas multiArea, bool isSilent) = 0;
    // Takes a ticket for the calling thread when the area is allowed.
    virtual bool AllowActivity(TAllowedNetworkArea area, bool isSilent) = 0;
    // Takes one ticket for the lowest allowed area of the set; silent.
    virtual bool AllowActivity(TAllowedNetworkAreas multiArea) = 0;
    // Removes the calling thread's newest ticket; std::runtime_error when it has none.
    virtual void FinishActivity() = 0;
    // Whether the calling thread's newest ticket exists and its area is still allowed. When not:
    // throws ENetworkAccessDenied when `doRaise`, else sets the thread's last error
    // (winmsg::GetLastError) to ERROR_ACCESS_DENIED (5) and answers false.
    virtual bool CheckIsAllowedRaise(bool doRaise) = 0;
};

// The process-wide manager, created on first use; every caller shares it.
std::shared_ptr<INetworkActivityManager> NetworkActivityManager();
// Releases the process-wide reference at unload (callers' references stay valid).
void FinalizeNetworkActivityManager();

} // namespace tessaly
