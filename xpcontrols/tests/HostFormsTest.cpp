// Forms read inside a design host (this program exports the test host's functions): texts
// translated or given as tool-tips, fonts offered to the host once a read ends, controls
// announced to their base form, the host's failure handler, anchoring while a form is scaled.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include <controls/Application.h>
#include <controls/CustomControl.h>
#include <controls/FormClasses.h>
#include <controls/FormReader.h>
#include <supplier/OleErrors.h>
#include <tessaly/HighDPI.h>

#include "FakeHost.h"
#include "MemoryTranslations.h"
#include "xpcontrols/BaseForms.h"
#include "xpcontrols/FormScaling.h"
#include "xpcontrols/FormReaderHooks.h"
#include "xpcontrols/HostFonts.h"
#include "xpcontrols/XPControlsLibrary.h"

namespace xpcontrols {
namespace {

using controls::TControl;
using controls::TCustomControl;
using controls::TWinControl;

// A base form that records the controls announced to it, in the order of the announcements.
class TDialogForm : public TBaseFormWithHelp {
public:
    using TBaseFormWithHelp::TBaseFormWithHelp;
    std::vector<TControl*> Inserted;
    void ControlInserted(TControl* Control) override { Inserted.push_back(Control); }
};

// The form text that most reads here use. Mark has no font of its own and follows the button's,
// and Note has a Text but no Caption, which sets it apart in the translation tests. A doubled
// quote stands for a single one inside a string.
constexpr const char* kDialog = "object DialogForm: TDialogForm\n"
                                "  Caption = 'Settings'\n"
                                "  object OkButton: TCustomControl\n"
                                "    Caption = 'OK'\n"
                                "    Font.Height = -15\n"
                                "    object Mark: TControl\n"
                                "      Caption = 'It''s on'\n"
                                "    end\n"
                                "  end\n"
                                "  object Note: TControl\n"
                                "    Text = 'Plain'\n"
                                "  end\n"
                                "end\n";

// What a read left on one control.
struct TSnapshot {
    std::string Name;
    std::u16string Text, Hint;
    bool ShowHint;
    std::string Face;
    std::int32_t FontHeight;
    // Memberwise equality lets a test compare two whole reads at once.
    bool operator==(const TSnapshot&) const = default;
};

// Visits a control before its children, so the dialog always gives form, button, Mark, Note at
// indexes 0 to 3; the tests rely on that order.
void Snap(TControl* C, std::vector<TSnapshot>& Out) {
    Out.push_back({C->Name(), C->Text(), C->Hint(), C->ShowHint(), C->Font().Name, C->Font().Height});
    if (auto* W = dynamic_cast<TWinControl*>(C))
        for (TControl* Child : W->Controls())
            Snap(Child, Out);
}

class HostFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        controls::RegisterFormClass({"TDialogForm", "TCustomForm", &controls::IsFormClass<TDialogForm>, nullptr, {}});
        Manager = new fakehost::TMemoryTranslations;
        // Each key pairs an object name with a property and its original value, quoted as in the
        // form text. Note's 'Plain' has no entry and so stays untranslated, while its missing hint
        // is looked up as an empty one.
        Manager->Texts = {{{u"DialogForm", u"Caption.'Settings'"}, u"Einstellungen"},
                          {{u"OkButton", u"Caption.'OK'"}, u"Gut"},
                          {{u"Mark", u"Caption.'It''s on'"}, u"Es ist an"},
                          {{u"Note", u"Hint.''"}, u"Nur Text"}};
        fakehost::TranslationManager = Manager;
        fakehost::UseLocalizedDialogs = false;
        fakehost::UpdateFont = nullptr;
    }
    void TearDown() override {
        // The hooks come down first, while the manager they consult still exists; only then is the
        // host's pointer cleared and the reference released. Some tests have already called the
        // finish themselves, so it must bear a second call.
        FinishXPControls();
        fakehost::TranslationManager = nullptr;
        fakehost::UseLocalizedDialogs = false;
        fakehost::UpdateFont = nullptr;
        Manager->Release();
        controls::UnregisterFormClass("TDialogForm");
    }
    // Reads into a form that lives only for this call; the snapshots hold values, not pointers to
    // controls, and so outlive it.
    std::vector<TSnapshot> ReadDialog() {
        TDialogForm Form(nullptr);
        controls::ReadComponentText(&Form, kDialog);
        std::vector<TSnapshot> Out;
        Snap(&Form, Out);
        return Out;
    }
    // Kept apart from the host's global pointer, which one test clears, so that TearDown can still
    // release the object.
    fakehost::TMemoryTranslations* Manager = nullptr;
};

TEST_F(HostFormsTest, WithoutATranslationManagerFormsReadAsWithoutTheHooks) {
    // Taken before the library starts, as the reference for the read with the hooks in place.
    const std::vector<TSnapshot> Plain = ReadDialog();
    fakehost::TranslationManager = nullptr;
    fakehost::UseLocalizedDialogs = true;
    // Would give every offered font a height of 99, so any font that reached it would show in the
    // comparison.
    fakehost::UpdateFont = [](tessaly::LOGFONTW* Font) {
        Font->lfHeight = 99;
        return 1;
    };
    StartXPControls();
    EXPECT_EQ(ReadDialog(), Plain);
    EXPECT_EQ(Plain[0].Text, u"Settings");
    EXPECT_EQ(Plain[1].FontHeight, -15);
}

TEST_F(HostFormsTest, TextsAreTranslatedWithLocalisedDialogsElseCaptionsGainTranslatedToolTips) {
    struct {
        const char* what;
        bool localised;
        std::vector<std::u16string> texts, hints;
    } cases[] = {
        {"localised dialogs", true, {u"Einstellungen", u"Gut", u"Es ist an", u"Plain"}, {u"", u"", u"", u"Nur Text"}},
        {"dialogs not localised",
         false,
         {u"Settings", u"OK", u"It's on", u"Plain"},
         {u"Einstellungen", u"Gut", u"Es ist an", u"Nur Text"}},
    };
    StartXPControls();
    for (const auto& c : cases) {
        // Switched while the library is running: the setting is followed by the next read without
        // a restart.
        fakehost::UseLocalizedDialogs = c.localised;
        // The manager records each context it is given, so the list is emptied to show this read
        // alone.
        Manager->Contexts.clear();
        const std::vector<TSnapshot> Read = ReadDialog();
        ASSERT_EQ(Read.size(), 4u) << c.what;
        for (std::size_t I = 0; I < Read.size(); ++I) {
            EXPECT_EQ(Read[I].Text, c.texts[I]) << c.what << " " << Read[I].Name;
            EXPECT_EQ(Read[I].Hint, c.hints[I]) << c.what << " " << Read[I].Name;
            // Showing the hint is turned on exactly for the controls that received one.
            EXPECT_EQ(Read[I].ShowHint, !c.hints[I].empty()) << c.what << " " << Read[I].Name;
        }
        // The empty second entry is the reset at the end of the read; without it a later read
        // would look up its texts under this form's name.
        EXPECT_EQ(Manager->Contexts, (std::vector<std::u16string>{u"DialogForm", u""}))
            << c.what << ": the form's class without its T names the context, then nothing";
        EXPECT_TRUE(TranslationContext().empty()) << c.what;
    }
}

TEST_F(HostFormsTest, AFailingTranslationManagerFailsTheReadWithItsErrorAndBuildsNothing) {
    fakehost::UseLocalizedDialogs = true;
    StartXPControls();
    // From here on the manager fails with this code, which must arrive unchanged in the exception
    // raised by the read.
    Manager->FailWith = static_cast<HRESULT>(0x80004005);
    TDialogForm Form(nullptr);
    try {
        controls::ReadComponentText(&Form, kDialog);
        ADD_FAILURE() << "no error";
    } catch (const supplier::EOleSysError& E) {
        EXPECT_EQ(E.ErrorCode(), static_cast<HRESULT>(0x80004005));
    }
    EXPECT_EQ(Form.ComponentCount(), 0);
    // The context is reset on the failing path too, so the next read starts clean.
    EXPECT_TRUE(TranslationContext().empty());
    Manager->FailWith = S_OK;
    // Reads into the same form again, so the failure must have left nothing behind that gets in
    // the way.
    controls::ReadComponentText(&Form, kDialog);
    EXPECT_EQ(Form.Text(), u"Einstellungen") << "the next read works";
}

// Doubles the height of Tahoma fonts and moves them to another face; records the faces offered.
std::vector<std::u16string> Offered;
std::int32_t DoubleTahoma(tessaly::LOGFONTW* Font) {
    // Recorded before the face is tested, so declined offers count as well.
    Offered.emplace_back(Font->lfFaceName);
    // After the change the face is no longer Tahoma, so a second offer would not double the height
    // again. A repeated offer therefore shows only in the Offered list, not in the sizes.
    if (std::u16string(Font->lfFaceName) != u"Tahoma")
        return 0;
    const std::u16string Face = u"DejaVu Sans";
    std::copy(Face.begin(), Face.end() + 1, Font->lfFaceName);
    // Heights are negative here, so doubling -11 gives -22 and the sign is kept.
    Font->lfHeight *= 2;
    return 1;
}

TEST_F(HostFormsTest, FontsAreOfferedToTheHostOnceWhenTheOutermostReadEnds) {
    struct {
        const char* what;
        int32_t active;
        bool adjusted;
    } cases[] = {{"translation active", 1, true}, {"translation inactive", 0, false}};
    fakehost::UpdateFont = &DoubleTahoma;
    for (const auto& c : cases) {
        // Set before the library starts in each pass; with 0 the fonts must stay as they were
        // read.
        Manager->Active = c.active;
        StartXPControls();
        Offered.clear();
        const std::vector<TSnapshot> Read = ReadDialog();
        const std::string Face = c.adjusted ? "DejaVu Sans" : "Tahoma";
        EXPECT_EQ(Read[0].Face, Face) << c.what;
        EXPECT_EQ(Read[0].FontHeight, c.adjusted ? -22 : -11) << c.what << ": the form's own font";
        EXPECT_EQ(Read[1].FontHeight, c.adjusted ? -30 : -15) << c.what << ": a child's own font, once";
        EXPECT_EQ(Read[2].FontHeight, c.adjusted ? -30 : -15) << c.what << ": the parent's font followed";
        EXPECT_EQ(Read[3].FontHeight, c.adjusted ? -22 : -11) << c.what;
        EXPECT_EQ(Read[3].Face, Face) << c.what;
        if (c.adjusted) {
            // Two offers for four controls: Mark and Note take their fonts from their parents and
            // change along with them. Offering them as well would add entries here.
            EXPECT_EQ(Offered, (std::vector<std::u16string>{u"Tahoma", u"Tahoma"}))
                << "only the form's and the button's own fonts";
        }
        // Ends each pass with the hooks removed, so the next case starts the library afresh.
        FinishXPControls();
    }
}

TEST_F(HostFormsTest, AControlInsertedAnywhereInsideABaseFormIsAnnouncedToIt) {
    StartXPControls();
    TDialogForm Form(nullptr);
    auto* Panel = new TCustomControl(&Form);
    Panel->SetParent(&Form);
    // All three controls are owned by the form but nested by parent, so the announcement has to
    // climb the chain of parents: Grandchild reaches the form through Inner and Panel.
    auto* Inner = new TCustomControl(&Form);
    Inner->SetParent(Panel);
    auto* Grandchild = new TControl(&Form);
    Grandchild->SetParent(Inner);
    EXPECT_EQ(Form.Inserted, (std::vector<TControl*>{Panel, Inner, Grandchild}));

    TCustomControl Loose(nullptr);
    auto* OnLoose = new TControl(&Loose);
    OnLoose->SetParent(&Loose);
    EXPECT_EQ(Form.Inserted.size(), 3u) << "a control outside any base form is announced to none";

    // Controls created by a read must be announced in the same way as those parented by hand, the
    // outer Box before the Tick inside it.
    Form.Inserted.clear();
    controls::ReadComponentText(&Form,
                                "object DialogForm: TDialogForm\n"
                                "  object Box: TCustomControl\n    object Tick: TControl\n    end\n  end\nend\n");
    ASSERT_EQ(Form.Inserted.size(), 2u);
    EXPECT_EQ(Form.Inserted[1]->Name(), "Tick");

    FinishXPControls();
    Form.Inserted.clear();
    auto* Late = new TControl(&Form);
    // Panel still sits inside the form, so the only difference from the earlier insertions is that
    // the library has finished.
    Late->SetParent(Panel);
    EXPECT_TRUE(Form.Inserted.empty()) << "the library's finish put the model's insertion back";
}

TEST_F(HostFormsTest, FailuresNobodyCaughtGoToTheHostWhileTheLibraryRuns) {
    StartXPControls();
    fakehost::ErrorEvents.clear();
    // Hands over an exception that was never thrown, as the application would do with one that
    // nobody caught.
    controls::Application().HandleException(std::make_exception_ptr(std::bad_alloc()));
    ASSERT_EQ(fakehost::ErrorEvents.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(fakehost::ErrorEvents[0].rfind(u"set:", 0), 0u);
    EXPECT_EQ(fakehost::ErrorEvents[1], u"handle");
    FinishXPControls();
    EXPECT_FALSE(controls::Application().OnException) << "the finish restored the handler";
}

TEST_F(HostFormsTest, ChildrenAnchorToTheDesignSizeWhileAFormIsScaled) {
    StartXPControls();
    TWinControl Parent(nullptr);
    Parent.SetBounds(0, 0, 200, 100);
    // The design width sits in the low 16 bits and the height in the high 16 bits: 80 by 60,
    // unlike the real 200 by 100, so the two sources cannot be confused.
    Parent.DesignSize() = 80 | (60 << 16);
    auto* Child = new TControl(&Parent);
    Child->SetParent(&Parent);
    EXPECT_EQ(Child->AnchorParentSize(), (canvas::TSize{200, 100}));
    {
        // Counts a scaling operation for the length of this block. The anchor rules have to be
        // updated inside it, because they store the parent size at the time of the call.
        tessaly::TScalingControlsScope Scaling;
        Child->UpdateAnchorRules();
        EXPECT_EQ(Child->AnchorParentSize(), (canvas::TSize{80, 60}));
    }
    // Leaving the scope does not change the stored size; a new update brings back the parent's
    // real one.
    Child->UpdateAnchorRules();
    EXPECT_EQ(Child->AnchorParentSize(), (canvas::TSize{200, 100}));
}

TEST_F(HostFormsTest, ReadsOffTheGuiThreadAreTheModelsOwn) {
    fakehost::UseLocalizedDialogs = true;
    fakehost::UpdateFont = &DoubleTahoma;
    StartXPControls();
    // Shows first that the hooks are in force on this thread, so the plain result from the other
    // thread is due to the thread alone.
    const std::vector<TSnapshot> OnGui = ReadDialog();
    ASSERT_EQ(OnGui[0].Text, u"Einstellungen");
    std::vector<TSnapshot> Elsewhere;
    std::thread Reader([&] { Elsewhere = ReadDialog(); });
    // The join comes before the first look at Elsewhere, which the other thread fills.
    Reader.join();
    ASSERT_EQ(Elsewhere.size(), 4u);
    EXPECT_EQ(Elsewhere[0].Text, u"Settings");
    EXPECT_EQ(Elsewhere[0].FontHeight, -11);
    EXPECT_EQ(Elsewhere[3].Hint, u"");
}

TEST_F(HostFormsTest, AReadFormScalesByItsTextHeightsWithItsFarEdges) {
    StartXPControls();
    // Serves only to measure the current text height, since the form text below needs twice that
    // value to make the scale exactly one half.
    TDialogForm Probe(nullptr);
    int Current = 0, Design = 0;
    ASSERT_TRUE(GetFormTextHeights(&Probe, Current, Design));
    TDialogForm Form(nullptr);
    controls::ReadComponentText(&Form, "object DialogForm: TDialogForm\n"
                                       "  ClientWidth = 300\n"
                                       "  ClientHeight = 200\n"
                                       "  TextHeight = " +
                                           std::to_string(Current * 2) +
                                           "\n"
                                           "  object Box: TCustomControl\n"
                                           "    Left = 11\n    Top = 4\n    Width = 15\n    Height = 10\n"
                                           "  end\nend\n");
    // The client size read from the text is kept as the design size, packed as width in the low
    // and height in the high 16 bits.
    EXPECT_EQ(Form.DesignSize(), 300 | (200 << 16));
    TControl* Box = Form.Controls()[0];
    EXPECT_EQ(Box->AnchorParentSize(), (canvas::TSize{300, 200}));
    ScaleControlsByForm(&Form, {Box});
    EXPECT_EQ(Box->BoundsRect(), canvas::Bounds(6, 2, 7, 5)) << "half: far edges 13 and 7 less near edges 6 and 2";
    // The size the control is anchored to shrinks by the same half as its bounds, 300 by 200 to
    // 150 by 100, so its anchors still fit the scaled parent.
    EXPECT_EQ(Box->AnchorParentSize(), (canvas::TSize{150, 100}));
}

TEST(HostFontRecordTest, FontsBecomeRecordsAndBack) {
    struct {
        const char* what;
        canvas::TFont font;
        std::int32_t weight;
        std::uint8_t pitch;
    } cases[] = {
        {"plain", {}, tessaly::FW_NORMAL, tessaly::DEFAULT_PITCH},
        {"bold italic fixed",
         {"Courier New", -13, true, true, false, false, canvas::TFontPitch::fpFixed, 0},
         tessaly::FW_BOLD,
         tessaly::FIXED_PITCH},
        {"underlined struck variable",
         {"\xC3\x9C"
          "bersicht",
          12, false, false, true, true, canvas::TFontPitch::fpVariable, 0},
         tessaly::FW_NORMAL,
         tessaly::VARIABLE_PITCH},
    };
    // The third name begins with a letter that takes two bytes in UTF-8, so the way there and back
    // also covers the conversion to and from UTF-16.
    for (const auto& c : cases) {
        tessaly::LOGFONTW R = LogFontOf(c.font);
        EXPECT_EQ(R.lfHeight, c.font.Height) << c.what;
        EXPECT_EQ(R.lfWeight, c.weight) << c.what;
        EXPECT_EQ(R.lfPitchAndFamily, c.pitch) << c.what;
        EXPECT_EQ(R.lfCharSet, tessaly::DEFAULT_CHARSET) << c.what;
        // The record has no field for a colour, so the caller passes it in; without that the fonts
        // could not compare equal.
        EXPECT_EQ(FontFromLogFont(R, c.font.Color), c.font) << c.what;
    }
    canvas::TFont Long;
    Long.Name = std::string(40, 'x');
    tessaly::LOGFONTW R = LogFontOf(Long);
    // The face name array holds 32 units, one of them for the terminator.
    EXPECT_EQ(std::u16string(R.lfFaceName), std::u16string(31, u'x')) << "cut to 31 characters and ended";
    // Semi-bold is no weight that LogFontOf gave above, but a record changed by the host may carry
    // it; on the way back it counts as bold.
    R.lfWeight = tessaly::FW_SEMIBOLD;
    EXPECT_TRUE(FontFromLogFont(R, 0).Bold);
}

} // namespace
} // namespace xpcontrols
