// The layer's start-up and shut-down pair: its modules in load order, and what start-up
// registers.
#include <gtest/gtest.h>

#include <ombrel/api/APILayerStartup.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/api/_SettingsService.h>

namespace ombrel {
namespace {

TEST(APILayerStartup, ModulesInLoadOrder) {
    std::string Names;
    for (const TAPILayerModule& M : APILayerModules())
        Names += std::string(M.Name) + " ";
    EXPECT_EQ(
        Names,
        "_SettingsService WinUtils _S3 _ServerProfile _jrv_Utilities _jrv_GlobalConfig _jrv_AccessControlClasses ");
}

TEST(APILayerStartup, InitializeRegistersTheSettingsResponse) {
    UnregisterSerializables();
    EXPECT_EQ(FindRegisteredSerializable("SettingsResponse", nullptr), nullptr);
    InitializeAPILayer();
    EXPECT_EQ(FindRegisteredSerializable("SettingsResponse", nullptr), TSettingsResponse::StaticClass());
    FinalizeAPILayer();
    UnregisterSerializables();
}

} // namespace
} // namespace ombrel
