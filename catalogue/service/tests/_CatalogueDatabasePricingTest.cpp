// The conversion of suppliers' price texts shared by the live pricing and the price refresh.

#include <gtest/gtest.h>

#include <ombrel/catalogue/_CatalogueDatabasePricing.h>

namespace ombrel {
namespace {

TEST(StrToFloatExt, ReadsSupplierPriceTextsAndGivesZeroForTheRest) {
    struct Case {
        const char* Text;
        double Price;
    };
    const Case Cases[] = {
        {"1.25", 1.25},  {"$1,25", 1.25}, {"1,25", 1.25}, {"$0.99", 0.99}, {"12", 12},    {"-3.5", -3.5},
        {"1,234.50", 0}, {"1.234,50", 0}, {"$$5", 0},     {"", 0},         {"abc", 0},    {"0", 0},
        {"1.2.3", 0},    {"5 EUR", 0},    {"$", 0},       {",", 0},        {"1e3", 1000},
    };
    for (const Case& C : Cases) {
        EXPECT_DOUBLE_EQ(StrToFloatExt(C.Text), C.Price) << "\"" << C.Text << "\"";
        EXPECT_DOUBLE_EQ(StrToFloatExt(C.Text, "Acme"), C.Price) << "\"" << C.Text << "\"";
    }
}

} // namespace
} // namespace ombrel
