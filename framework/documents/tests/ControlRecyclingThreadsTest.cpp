// Control objects recycled between threads: controls of several sizes (one beyond the kept
// sizes) with backgrounds, made on one thread and freed on another, come back as fresh controls
// without a background; clones made from recycled blocks match their template; clones
// made on many threads at once share the template's texts and change only their own. Run under
// AddressSanitizer, a block handed out twice or too small is reported; under ThreadSanitizer, a
// write into a shared template.
#include "controls/WebButtons.h"
#include <ombrel/documents/WebControl.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace ombrel {
namespace {

// A control a little over two kilobytes, with a background class of its own.
class WideControl : public TWebControl {
    OMBREL_DECLARE_CLASS(WideControl, TWebControl)
public:
    class WideBackground : public TWebControlBackground {
    public:
        using TWebControlBackground::TWebControlBackground;
        std::array<char, 512> Extra{};
    };
    std::array<char, 2100> Extra{};

protected:
    TControlBackgroundPtr CreateControlBackground() override { return std::make_unique<WideBackground>(*this); }
};
OMBREL_DEFINE_CLASS_INLINE(WideControl)

// A control larger than any kept block.
class HugeControl : public TWebControl {
    OMBREL_DECLARE_CLASS(HugeControl, TWebControl)
public:
    std::array<char, 6000> Extra{};
};
OMBREL_DEFINE_CLASS_INLINE(HugeControl)

const struct {
    const char* Name;
    TClass Class;
    bool OwnBackground; // the background's class is the control's own
} Kinds[] = {
    {"plain", TWebControl::StaticClass(), false},
    {"button", Button::StaticClass(), true},
    {"wide", WideControl::StaticClass(), true},
    {"huge", HugeControl::StaticClass(), false},
};

void RunOnThread(const std::function<void()>& Work) { std::thread(Work).join(); }

bool AllZero(const auto& Bytes) {
    for (char B : Bytes)
        if (B != 0)
            return false;
    return true;
}

// A fresh control of every kind; children of the plain ones.
std::vector<TWebControl*> MakeControls(int Rounds) {
    std::vector<TWebControl*> Made;
    for (int r = 0; r < Rounds; ++r)
        for (const auto& K : Kinds) {
            auto* C = static_cast<TWebControl*>(K.Class->Create());
            if (auto* W = dynamic_cast<WideControl*>(C))
                W->Extra.fill('w');
            if (auto* H = dynamic_cast<HugeControl*>(C))
                H->Extra.fill('h');
            C->EditDesign().fCaption = std::string(40, 'c');
            C->ControlBackground().SetBackgroundImage("frame.png");
            New<TWebControl>().release()->CreateAsChild(C, "Child");
            Made.push_back(C);
        }
    return Made;
}

void FreeAll(std::vector<TWebControl*>& Controls) {
    for (TWebControl* C : Controls)
        Free(C);
    Controls.clear();
}

TEST(ControlRecycling, ControlsFreedOnAnotherThreadComeBackFresh) {
    std::vector<TWebControl*> Controls;
    RunOnThread([&] { Controls = MakeControls(32); });
    RunOnThread([&] {
        FreeAll(Controls);
        Controls = MakeControls(32);
        for (TWebControl* C : Controls) {
            SCOPED_TRACE(std::string(C->ClassName()));
            ASSERT_EQ(C->ChildObjects->Count(), 1);
            C->ChildObjects->Delete(0);
            auto* Fresh = static_cast<TWebControl*>(C->ClassType()->Create());
            EXPECT_EQ(Fresh->fColor, 0xFFFFFFu);
            EXPECT_TRUE(Fresh->Design().fCaption.empty());
            EXPECT_EQ(Fresh->ChildObjects->Count(), 0);
            EXPECT_EQ(Fresh->Background(), nullptr);
            EXPECT_EQ(&Fresh->ControlBackground().fOwner, Fresh);
            for (const auto& K : Kinds) {
                if (K.Class == Fresh->ClassType()) {
                    EXPECT_EQ(typeid(Fresh->ControlBackground()) != typeid(TWebControlBackground), K.OwnBackground);
                }
            }
            if (auto* W = dynamic_cast<WideControl*>(Fresh)) {
                EXPECT_TRUE(AllZero(W->Extra));
            }
            if (auto* H = dynamic_cast<HugeControl*>(Fresh)) {
                EXPECT_TRUE(AllZero(H->Extra));
            }
            Free(Fresh);
        }
        FreeAll(Controls);
    });
}

// A template of Count children of every kind in turn, each given its texts by Write; every
// other one has a background.
TOwned<TWebControl> TemplateOfEveryKind(int Count, const std::function<void(TControlDesign&, int)>& Write) {
    TOwned<TWebControl> Template = New<TWebControl>();
    for (int i = 0; i < Count; ++i) {
        auto* C = static_cast<TWebControl*>(Kinds[i % std::size(Kinds)].Class->Create());
        C->CreateAsChild(Template.get(), "C" + std::to_string(i));
        Write(C->EditDesign(), i);
        if (i % 2)
            C->ControlBackground().SetBackgroundImage("frame.png");
    }
    return Template;
}

TEST(ControlRecycling, ClonesFromRecycledBlocksMatchTheirTemplate) {
    const TOwned<TWebControl> Template = TemplateOfEveryKind(
        40, [](TControlDesign& Texts, int i) { Texts.fHint = "Hint of control number " + std::to_string(i); });
    std::vector<TOwned<TWebControl>> Clones;
    for (int Round = 0; Round < 4; ++Round) {
        // Clones made on one thread, freed on the next, whose own clones reuse the blocks.
        RunOnThread([&] {
            Clones.clear();
            for (int i = 0; i < 3; ++i) {
                Clones.push_back(New<TWebControl>());
                Clones.back()->InitFromTemplate(*Template);
            }
        });
        for (const auto& Clone : Clones) {
            ASSERT_EQ(Clone->ChildObjects->Count(), Template->ChildObjects->Count());
            for (std::int32_t i = 0; i < Clone->ChildObjects->Count(); ++i) {
                const TWebControl* C = Clone->ChildObjects->GetItems(i);
                const TWebControl* T = Template->ChildObjects->GetItems(i);
                EXPECT_EQ(C->ClassType(), T->ClassType());
                EXPECT_EQ(C->Name, T->Name);
                EXPECT_EQ(C->Design().fHint, T->Design().fHint);
                EXPECT_EQ(C->Parent, Clone.get());
                ASSERT_EQ(C->Background() != nullptr, T->Background() != nullptr);
                if (C->Background()) {
                    EXPECT_EQ(&C->Background()->fOwner, C);
                }
            }
        }
    }
}

TEST(ControlRecycling, ClonesOnManyThreadsChangeOnlyTheirOwnTexts) {
    const TOwned<TWebControl> Template = TemplateOfEveryKind(
        20, [](TControlDesign& Texts, int i) { Texts.fCaption = "Caption of template control " + std::to_string(i); });
    std::vector<std::thread> Threads;
    std::array<int, 8> Wrong{};
    for (std::size_t t = 0; t < Wrong.size(); ++t)
        Threads.emplace_back([&, t] {
            for (int Round = 0; Round < 50; ++Round) {
                TOwned<TWebControl> Clone = New<TWebControl>();
                Clone->InitFromTemplate(*Template);
                for (std::int32_t i = 0; i < Clone->ChildObjects->Count(); i += 2)
                    Clone->ChildObjects->GetItems(i)->SetProperty_Value("Thread " + std::to_string(t));
                for (std::int32_t i = 0; i < Clone->ChildObjects->Count(); ++i) {
                    const std::string& Caption = Clone->ChildObjects->GetItems(i)->Design().fCaption;
                    if (Caption != (i % 2 == 0 ? "Thread " + std::to_string(t)
                                               : "Caption of template control " + std::to_string(i)))
                        ++Wrong[t];
                }
            }
        });
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(Wrong, (std::array<int, 8>{}));
    for (std::int32_t i = 0; i < Template->ChildObjects->Count(); ++i)
        EXPECT_EQ(Template->ChildObjects->GetItems(i)->Design().fCaption,
                  "Caption of template control " + std::to_string(i));
}

#if defined(__SANITIZE_ADDRESS__)
// A kept block stays poisoned until it is handed out again: reading a freed control is reported.
TEST(ControlRecyclingDeathTest, ReadingAFreedControlIsReported) {
    EXPECT_DEATH(
        {
            TWebControl* C = New<TWebControl>().release();
            volatile std::int32_t* Left = &C->fLeft;
            Free(C);
            std::printf("%d\n", *Left);
        },
        "use-after-poison|heap-use-after-free");
}
#endif

} // namespace
} // namespace ombrel
