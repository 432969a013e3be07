#pragma once
// TCommandManager: the registry of command names, each with its list of parameter names, kept
// sorted without regard to ASCII case. It owns the parameter lists. Filled at start-up, before
// requests are served, and only read afterwards; it takes no lock.

#include <string_view>

#include <ombrel/runtime/StringList.h>

namespace ombrel {

class TCommandManager : public TObject {
public:
    TCommandManager();
    ~TCommandManager() override;

    // Ignored for an empty command name. Registers the command (with an empty parameter list)
    // when it is new and appends Parameter to its list when Parameter is not empty.
    void AddCommandAndParameter(std::string_view Command, std::string_view Parameter);
    // The command's parameter list (owned by the registry), or null when it is not registered.
    const TStringList* GetCommandParamList(std::string_view Command) const;
    // Frees every parameter list and empties the registry.
    void Clear();

    const TStringList& Commands() const { return FCommands; }

private:
    TStringList FCommands;
};

} // namespace ombrel
