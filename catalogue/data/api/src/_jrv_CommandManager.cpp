/*
 * Keeps a list of commands, each with its own list of parameters, and looks the parameters up by
 * command. The parameter lists hang on FCommands as objects; Clear, which the destructor calls,
 * frees them before it empties the list.
 */
#include <ombrel/api/_jrv_CommandManager.h>

namespace ombrel {

TCommandManager::TCommandManager() : FCommands(true, TDuplicates::dupIgnore, false) {}

TCommandManager::~TCommandManager() { Clear(); }

void TCommandManager::AddCommandAndParameter(std::string_view Command, std::string_view Parameter) {
    if (Command.empty())
        return;
    std::int32_t Index;
    if (!FCommands.Find(Command, Index)) {
        TOwned<TStringList> Parameters(new TStringList());
        // Until AddObject has returned, Parameters still owns the new list and frees it should the
        // call throw.
        Index = FCommands.AddObject(Command, Parameters.get());
        Parameters.release();
    }
    if (!Parameter.empty())
        static_cast<TStringList*>(FCommands.Objects(Index))->Add(Parameter);
}

// Null means the command was not added; one added without parameters gives an empty list. The
// pointer is valid until Clear.
const TStringList* TCommandManager::GetCommandParamList(std::string_view Command) const {
    std::int32_t Index;
    if (!FCommands.Find(Command, Index))
        return nullptr;
    return static_cast<const TStringList*>(FCommands.Objects(Index));
}

void TCommandManager::Clear() {
    for (std::int32_t i = 0; i < FCommands.Count(); ++i)
        Free(FCommands.Objects(i));
    FCommands.Clear();
}

} // namespace ombrel
