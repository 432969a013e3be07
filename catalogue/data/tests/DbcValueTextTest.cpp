#include <ombrel/DbcValueText.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(DbcValueTextTest, CurrencyTextIsExactBothWays) {
    struct Case {
        const char* Text;
        std::int64_t Scaled;
        const char* Written;
    };
    const Case Cases[] = {{"0", 0, "0.0000"},
                          {"12.34", 123400, "12.3400"},
                          {"-12.3456", -123456, "-12.3456"},
                          {"-0.0001", -1, "-0.0001"},
                          {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
                          {"1.23456789", 12345, "1.2345"},
                          {"7.", 70000, "7.0000"},
                          {"", 0, "0.0000"},
                          {"abc", 0, "0.0000"}};
    for (const Case& C : Cases) {
        EXPECT_EQ(DbcCurrencyFromText(C.Text), C.Scaled) << C.Text;
        EXPECT_EQ(DbcCurrencyText(C.Scaled), C.Written) << C.Text;
    }
    EXPECT_EQ(DbcCurrencyText(INT64_MIN), "-922337203685477.5808");
}

} // namespace
} // namespace ombrel
