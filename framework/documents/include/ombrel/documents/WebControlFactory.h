// The control factory: control classes registered with their categories, looked up by the class
// names templates carry (older designers' names first mapped to today's). Filled during module
// start, before any template is read; afterwards only read, by any thread.
#pragma once

#include <ombrel/runtime/ClassDescriptor.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace ombrel {

class TWebControl;

// The kinds of document a control is offered for (bits of TWebControlCategory).
enum TWebControlKind : std::uint8_t { ccForm = 1 << 0, ccReport = 1 << 1 };
using TWebControlCategory = std::uint8_t;

struct TWebControlInfo {
    TClass CtrlClass = nullptr; // a TWebControl class; null: TWebControl itself
    TWebControlCategory Category = 0;
};

class TWebControlFactory {
public:
    // Appends an entry; the category is recorded, lookups do not consult it.
    void RegisterWebControl(TClass CtrlClass, TWebControlCategory Category);
    // The first entry whose class name is Name, or "TWeb" and its class name is Name (ASCII case
    // ignored), after the old names are mapped; null when none.
    const TWebControlInfo* GetWebControlInfo(std::string_view Name) const;
    // A new control of the entry's class; null when Name is not registered.
    TOwned<TWebControl> CreateWebControl(std::string_view Name) const;

    std::vector<TWebControlInfo> CtrlList; // in registration order
};

// The factory, made on first use.
TWebControlFactory& WebControlFactory();

} // namespace ombrel
