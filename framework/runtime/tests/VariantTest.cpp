// The tagged value of database columns and parameters: its kinds and the conversions the
// getters need, with the errors of nulls, bad texts and values that do not fit.
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/Variant.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(Variant, KeepsItsKindAndConverts) {
    EXPECT_TRUE(Variant().IsEmpty());
    // Empty and null are different states: an empty value converts to an empty text and to 0,
    // while a null raises, as the next test shows.
    EXPECT_EQ(Variant().AsString(), "");
    EXPECT_EQ(Variant().AsInteger(), 0);
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_EQ(Variant(int32_t{42}).Kind(), TVariantKind::vkInteger);
    EXPECT_EQ(Variant(int32_t{42}).AsString(), "42");
    // Bit 40 lies beyond 32 bits, so the value would be lost if it passed through a 32-bit integer
    // on the way.
    EXPECT_EQ(Variant(int64_t{1} << 40).AsInt64(), int64_t{1} << 40);
    EXPECT_EQ(Variant("12").AsInteger(), 12);
    EXPECT_DOUBLE_EQ(Variant("2.5").AsDouble(), 2.5);
    // Currency counts ten-thousandths: 2.5 becomes 25000, and the integer 3 below becomes 30000.
    EXPECT_EQ(Variant(2.5).AsCurrency(), Currency{25000});
    EXPECT_EQ(Variant(Currency{25000}).AsString(), "2.5");
    EXPECT_DOUBLE_EQ(Variant(Currency{25000}).AsDouble(), 2.5);
    EXPECT_EQ(Variant(int32_t{3}).AsCurrency(), Currency{30000});
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_EQ(Variant::FromDate(45000.5).Kind(), TVariantKind::vkDate);
    // The value counts days, with the time of day as the fraction: .5 is noon.
    EXPECT_DOUBLE_EQ(Variant::FromDate(45000.5).AsDateTime(), 45000.5);
    // Wide text is UTF-16 and narrow text UTF-8, so U+00E9 becomes the bytes C3 A9, and back again
    // in the next check.
    EXPECT_EQ(Variant(std::u16string(u"\u00e9t\u00e9")).AsString(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Variant("\xC3\xA9").AsWideString(), u"\u00e9");
    EXPECT_FLOAT_EQ(static_cast<float>(Variant::FromSingle(1.5f).AsDouble()), 1.5f);
    EXPECT_EQ(Variant::FromSingle(1.5f).Kind(), TVariantKind::vkSingle);
    EXPECT_EQ(Variant::FromInteger(TVariantKind::vkByte, 255).AsInteger(), 255);
    EXPECT_EQ(Variant::FromInteger(TVariantKind::vkWord, 65535).Kind(), TVariantKind::vkWord);
    EXPECT_EQ(Variant(int32_t{5}), Variant(int32_t{5}));
    // Equality takes the kind into account: the same 5 in 32 and in 64 bits is not equal.
    EXPECT_NE(Variant(int32_t{5}), Variant(int64_t{5}));
}

TEST(Variant, RaisesForNullsBadTextsAndValuesThatDoNotFit) {
    EXPECT_THROW(Variant::Null().AsString(), EVariantError);
    EXPECT_THROW(Variant::Null().AsInteger(), EVariantError);
    EXPECT_THROW(Variant::Null().AsBoolean(), EVariantError);
    EXPECT_THROW(Variant::Null().AsDouble(), EVariantError);
    // A text that is no number raises EConvertError; nulls and values out of range raise
    // EVariantError. Handlers can tell the two apart.
    EXPECT_THROW(Variant("P1").AsInteger(), EConvertError);
    EXPECT_THROW(Variant("P1").AsDouble(), EConvertError);
    EXPECT_THROW(Variant("P1").AsCurrency(), EConvertError);
    EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EVariantError);
    // A SmallInt ends at 32767.
    EXPECT_THROW(Variant(int32_t{40000}).AsSmallInt(), EVariantError);
    EXPECT_THROW(Variant(1e300).AsInt64(), EVariantError);
    EXPECT_THROW(Variant(1e300).AsCurrency(), EVariantError);
    // 2^62 itself fits in 64 bits, but scaled by 10000 it no longer does, so the range must be
    // checked before the multiplication.
    EXPECT_THROW(Variant(int64_t{1} << 62).AsCurrency(), EVariantError);
    EXPECT_THROW(Variant::FromInteger(TVariantKind::vkByte, 256), EVariantError);
    EXPECT_THROW(Variant::FromInteger(TVariantKind::vkLongWord, -1), EVariantError);
    // FromInteger takes integer kinds; a string kind is refused even though 1 could be written as
    // text.
    EXPECT_THROW(Variant::FromInteger(TVariantKind::vkString, 1), EVariantError);
    // That this call raises is already asserted at the top of the test; here the wording is
    // checked.
    try {
        Variant::Null().AsString();
    } catch (const EVariantError& E) {
        EXPECT_STREQ(E.what(), "Could not convert variant of type (Null) into type (String)");
    }
}

} // namespace
} // namespace ombrel
