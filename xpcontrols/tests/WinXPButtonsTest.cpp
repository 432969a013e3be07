// The button images: glyphs by kind, the check-box cells, the shield icon without a handle, and
// a failed load with its retry; the scroll bar's bitmaps and pattern load the same way.
#include <gtest/gtest.h>

#include "XPControlsFixture.h"
#include "xpcontrols/ResourceBitmaps.h"
#include "xpcontrols/WinXPButtons.h"
#include "xpcontrols/XPControlsLibrary.h"
#include "xpcontrols/XPScrollResources.h"

namespace xpcontrols {
namespace {

using winxpbuttons::TBitBtnKind;
using winxpbuttons::TResourceManager;

using WinXPButtonsTest = testing::XPStartedFixture;

TEST_F(WinXPButtonsTest, GlyphsByKindAndTheAlphaImages) {
    struct Case {
        TBitBtnKind Kind;
        const char* Resource;
    };
    const Case Cases[] = {
        {TBitBtnKind::bkCustom, nullptr},    {TBitBtnKind::bkOK, "BBOK"},       {TBitBtnKind::bkCancel, "BBCANCEL"},
        {TBitBtnKind::bkHelp, "BBHELP"},     {TBitBtnKind::bkYes, "BBYES"},     {TBitBtnKind::bkNo, "BBNO"},
        {TBitBtnKind::bkClose, "BBCLOSE"},   {TBitBtnKind::bkAbort, "BBABORT"}, {TBitBtnKind::bkRetry, "BBRETRY"},
        {TBitBtnKind::bkIgnore, "BBIGNORE"}, {TBitBtnKind::bkAll, "BBALL"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Kind));
        canvas::TBitmap& Glyph = TResourceManager::BitBtnGlyph(C.Kind);
        if (C.Resource == nullptr)
            EXPECT_TRUE(Glyph.Empty());
        else
            EXPECT_EQ(Glyph.Image(), LoadBitmapResource(C.Resource)->Image());
    }
    // Twelve square cells of the check-mark size in a column.
    EXPECT_EQ(TResourceManager::CheckBox().Width(), static_cast<std::uint32_t>(GetCheckMarkSize()));
    EXPECT_EQ(TResourceManager::CheckBox().Height(), 12u * static_cast<std::uint32_t>(GetCheckMarkSize()));
    EXPECT_EQ(&winxpbuttons::CheckBoxImage(), &TResourceManager::CheckBox());
    EXPECT_FALSE(TResourceManager::PushButton().Bits().Empty());
    EXPECT_FALSE(TResourceManager::RadioButton().Bits().Empty());
    EXPECT_FALSE(TResourceManager::ShieldIcon().HandleAllocated());
}

const TModuleResource* WithoutHelpGlyph(std::string_view Name, std::string_view Type) {
    return Name == "BBHELP" ? nullptr : FindModuleResource(Name, Type);
}

const TModuleResource* WithoutPattern(std::string_view Name, std::string_view Type) {
    return Name == "STDSCROLLPATTERN" ? nullptr : FindModuleResource(Name, Type);
}

TEST_F(WinXPButtonsTest, FailedLoadKeepsNothingAndTheNextCallLoadsAgain) {
    SetResourceFinder(&WithoutHelpGlyph);
    EXPECT_THROW(TResourceManager::CheckBox(), EResNotFound);
    EXPECT_THROW(TResourceManager::BitBtnGlyph(TBitBtnKind::bkOK), EResNotFound);
    SetResourceFinder(nullptr);
    EXPECT_FALSE(TResourceManager::BitBtnGlyph(TBitBtnKind::bkHelp).Empty());
    // The scroll bar's images likewise, the prepared pattern included.
    SetResourceFinder(&WithoutPattern);
    EXPECT_THROW(xpscrolls::TResourceManager::Arrows(), EResNotFound);
    SetResourceFinder(nullptr);
    EXPECT_EQ(xpscrolls::TResourceManager::Arrows().Height(), 4 * 17);
    EXPECT_EQ(xpscrolls::TResourceManager::ArrowGlyphs().Width(), 16 * 9);
    EXPECT_EQ(xpscrolls::TResourceManager::ThumbVertical().Width(), 15);
    EXPECT_EQ(xpscrolls::TResourceManager::ScrollPattern().Width(), 8u);
    // A colour change reaches the prepared pattern (and not a discarded one).
    const int Index = canvas::COLOR_BTNFACE;
    const canvas::TColor Before = canvas::SystemColor(Index);
    const canvas::TColor After = canvas::RGB(1, 2, 3);
    controls::SetSysColors(1, &Index, &After);
    EXPECT_EQ(canvas::PixelToColor(xpscrolls::TResourceManager::ScrollPattern().Bits().Pixel(1, 0)), After);
    controls::SetSysColors(1, &Index, &Before);
}

} // namespace
} // namespace xpcontrols
