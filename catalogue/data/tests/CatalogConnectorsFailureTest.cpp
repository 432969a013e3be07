// The built-in connector's loader when an allocation fails, at each allocation in turn (reading
// the configuration file included): the loader raises, the catalogue's lists hold only whole
// objects, which they free, and nothing else is left behind (the sanitizer build's leak check
// reports what is). This program replaces the global allocation functions, so it holds these
// cases alone.
#include "ServerTestSupport.h"

#include <ombrel/data/CatalogConnectors.h>
#include <ombrel/data/_Config.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// The allocations of this thread still to succeed before one fails; negative: none fails.
thread_local long tvAllocationsBeforeFailure = -1;

void* Allocate(std::size_t Size) {
    if (tvAllocationsBeforeFailure >= 0 && tvAllocationsBeforeFailure-- == 0)
        throw std::bad_alloc();
    if (void* Block = std::malloc(Size == 0 ? 1 : Size))
        return Block;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t) noexcept { std::free(Block); }

namespace ombrel {
namespace {

using namespace ombrel::testing;

TEST(CatalogConnectors, AFailedAllocationAnywhereLeavesOnlyWholeOwnedObjects) {
    TTestRoot Root;
    setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir / "root").c_str(), 1);
    Root.WriteFile("LocalOrrin.ini", "[DataSource]\nDataSourceType=MySQL\nDBLocation=db.internal.example\n"
                                     "User=catalogue-account\nPassword=a-password-long-enough\n");
    ASSERT_EQ(ConfigFileName(), (Root.Dir / "LocalOrrin.ini").string()); // the catalogue made beforehand

    bool FailedBeforeTheType = false, FailedAfterTheType = false;
    for (long Failing = 0;; ++Failing) {
        ASSERT_LT(Failing, 10000) << "the loader never got through";
        _TServiceConnectorTypeList Types(TServiceConnectorType::StaticClass());
        _TServiceConnectorList Connectors(TServiceConnector::StaticClass());
        bool Raised = false;
        tvAllocationsBeforeFailure = Failing;
        try {
            LoadCatalogConnectors(Types, Connectors);
        } catch (const std::bad_alloc&) {
            Raised = true;
        }
        const bool Failed = tvAllocationsBeforeFailure < 0;
        tvAllocationsBeforeFailure = -1;
        ASSERT_EQ(Raised, Failed) << "allocation " << Failing;
        if (!Failed) {
            ASSERT_EQ(Types.Count(), 1);
            ASSERT_EQ(Connectors.Count(), 1);
            auto* Connector = static_cast<TRemoteDatabaseServiceConnector*>(Connectors.GetItems(0));
            EXPECT_EQ(Connector->ConnectorType, Types.GetItems(0));
            EXPECT_EQ(Connector->DBLocation, "db.internal.example");
            EXPECT_EQ(Connector->DBPassword, "a-password-long-enough");
            break;
        }
        EXPECT_EQ(Connectors.Count(), 0) << "allocation " << Failing;
        (Types.Count() == 0 ? FailedBeforeTheType : FailedAfterTheType) = true;
    }
    EXPECT_TRUE(FailedBeforeTheType);
    EXPECT_TRUE(FailedAfterTheType);
}

} // namespace
} // namespace ombrel
