// The command registry: names without regard to case, parameter lists that grow, clearing, and
// the one registry of the global configuration.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <ombrel/api/_jrv_CommandManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

namespace ombrel {
namespace {

std::string Joined(const TStringList* List) {
    if (!List)
        return "<none>";
    std::string Text;
    for (std::int32_t i = 0; i < List->Count(); ++i)
        Text += List->Strings(i) + ";";
    return Text;
}

TEST(CommandManager, CommandsAndTheirParameters) {
    TCommandManager Commands;
    Commands.AddCommandAndParameter("TPart", "");
    EXPECT_EQ(Joined(Commands.GetCommandParamList("TPart")), "");
    Commands.AddCommandAndParameter("tpart", "Name");
    // A repeated parameter is kept, not merged, and the empty one after it adds no entry, so the
    // list ends with two names.
    Commands.AddCommandAndParameter("TPART", "Name");
    Commands.AddCommandAndParameter("TPart", "");
    EXPECT_EQ(Joined(Commands.GetCommandParamList("TPart")), "Name;Name;");
    // An empty command name registers nothing: the count stays 1 and asking for it gives a null
    // list.
    Commands.AddCommandAndParameter("", "Ignored");
    EXPECT_EQ(Commands.Commands().Count(), 1);
    EXPECT_EQ(Joined(Commands.GetCommandParamList("")), "<none>");
    Commands.AddCommandAndParameter("Alpha", "x");
    // "Alpha" was added second yet stands at index 0, so an index is not the order of adding.
    EXPECT_EQ(Commands.Commands().Strings(0), "Alpha");
    EXPECT_EQ(Joined(Commands.GetCommandParamList("TFamily")), "<none>");
    Commands.Clear();
    EXPECT_EQ(Commands.Commands().Count(), 0);
    EXPECT_EQ(Joined(Commands.GetCommandParamList("TPart")), "<none>");
    Commands.AddCommandAndParameter("TPart", "After");
    EXPECT_EQ(Joined(Commands.GetCommandParamList("TPart")), "After;");
}

TEST(GlobalConfig, OneConfigurationUntilFreed) {
    TGlobalConfig& First = GlobalConfig();
    EXPECT_EQ(&GlobalConfig(), &First);
    EXPECT_EQ(&GetCommandManager(), &First.CommandManager());
    EXPECT_EQ(&GetRequestHandlerManager(), &First.RequestHandlerManager());
    EXPECT_EQ(&GetConnectionManager(), &First.ConnectionManager());
    EXPECT_EQ(&GetAdapterManager(), &First.AdapterManager());
    GetCommandManager().AddCommandAndParameter("Kept", "");
    EXPECT_NE(GetCommandManager().GetCommandParamList("Kept"), nullptr);
    FreeGlobalConfig();
    // Freeing twice in a row must do no harm. The next access makes a fresh configuration, which
    // no longer knows "Kept".
    FreeGlobalConfig();
    EXPECT_EQ(GetCommandManager().GetCommandParamList("Kept"), nullptr);
    FreeGlobalConfig();
}

TEST(GlobalConfig, FirstUseFromManyThreadsMakesOne) {
    // Start without a configuration, so that the threads below compete to make it.
    FreeGlobalConfig();
    constexpr int cThreads = 8;
    // Sized before the threads start: each writes its own slot and the vector never moves, so no
    // lock is needed. The slots are read after the joins.
    std::vector<TGlobalConfig*> Seen(cThreads);
    std::vector<std::thread> Threads;
    for (int i = 0; i < cThreads; ++i)
        Threads.emplace_back([&Seen, i] { Seen[i] = &GlobalConfig(); });
    for (std::thread& T : Threads)
        T.join();
    for (TGlobalConfig* C : Seen)
        EXPECT_EQ(C, &GlobalConfig());
    FreeGlobalConfig();
}

} // namespace
} // namespace ombrel
