// Reading form descriptions: the tree they make, what they assign, the faults they refuse, the
// replaceable routines, and the sizes a read records for scaling and anchoring.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/CustomControl.h"
#include "controls/FormClasses.h"
#include "controls/FormReader.h"
#include "controls/Forms.h"
#include "controls/ModelRoutines.h"

namespace controls {
namespace {

// Feeds textual form descriptions to the reader and checks the component tree, the property values
// and the bookkeeping left on the form. The root object is supplied by the caller and filled in,
// while nested objects are created, owned by the root and parented to the object that encloses
// them. Reading and insertion pass through a shared table of routines, which some tests replace
// and must put back. The last test needs no description and calls the parent-size calculation
// directly.
class TDialogForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// Registers the test's form class for one test and puts the routines back after it.
class FormReaderTest : public ::testing::Test {
protected:
    // The descriptions name TDialogForm as the class of their root, so it has to be registered
    // before a read can resolve it.
    void SetUp() override { RegisterFormClass({"TDialogForm", "TCustomForm", &IsFormClass<TDialogForm>, nullptr, {}}); }
    // Runs before the fixture's members are destroyed, so Form and its children are torn down with
    // the default routines in place, even when a test has stopped at a failed assertion.
    void TearDown() override {
        UnregisterFormClass("TDialogForm");
        ModelRoutines() = DefaultModelRoutines();
    }
    TDialogForm Form{nullptr};
};

// The texts cover the quoting rules: a doubled quote stands for one apostrophe, and #n adds the
// character with that decimal code, so #32 between two quoted parts is a space.
constexpr const char* kDialog = R"(object Dialog: TDialogForm
  ClientWidth = 300
  ClientHeight = 200
  TextHeight = 16
  Caption = 'It''s a'#32'dialog'
  object Body: TCustomControl
    Left = 8
    Top = 10
    Width = 120
    Height = 90
    Align = alNone
    Font.Height = -15
    Font.Name = 'Verdana'
    Constraints.MinWidth = 100
    Hint = 'Body part'
    ShowHint = True
    object Inner: TControl
      Left = -4
      Caption = 'Line one'#13#10'line two'
      Visible = false
    end
  end
  object Status: TGraphicControl
    Margins.Left = 7
    Text = #1055#1088#1080
  end
end
)";

TEST_F(FormReaderTest, ReadsNestedComponentsWithTheirPropertiesTextsAndPaths) {
    ReadComponentText(&Form, kDialog);

    EXPECT_EQ(Form.Name(), "Dialog");
    EXPECT_EQ(Form.ClientWidth(), 300);
    EXPECT_EQ(Form.ClientHeight(), 200);
    EXPECT_EQ(Form.DesignTextHeight(), 16);
    EXPECT_EQ(Form.Text(), u"It's a dialog");
    // The three are Body, Inner and Status. Only Body and Status are direct child controls, since
    // Inner sits inside Body, hence the count of two below.
    ASSERT_EQ(Form.ComponentCount(), 3) << "the root owns every component the read made";
    ASSERT_EQ(Form.ControlCount(), 2);
    // The cast checks that the reader made the class named in the description, and the assertion
    // after it stops the test before a null pointer is used.
    auto* Body = dynamic_cast<TCustomControl*>(Form.Controls()[0]);
    ASSERT_NE(Body, nullptr);
    EXPECT_EQ(Body->Name(), "Body");
    EXPECT_EQ(Body->BoundsRect(), canvas::Bounds(8, 10, 120, 90));
    EXPECT_EQ(Body->Font().Height, -15);
    EXPECT_EQ(Body->Font().Name, "Verdana");
    EXPECT_EQ(Body->Constraints().MinWidth, 100);
    EXPECT_EQ(Body->Hint(), u"Body part");
    EXPECT_TRUE(Body->ShowHint());
    ASSERT_EQ(Body->ControlCount(), 1);
    TControl* Inner = Body->Controls()[0];
    // Ownership and parenting differ here: Body is the parent, yet the root is the owner.
    EXPECT_EQ(Inner->Owner(), &Form);
    EXPECT_EQ(Inner->Left(), -4);
    EXPECT_EQ(Inner->Text(), u"Line one\r\nline two");
    EXPECT_FALSE(Inner->Visible()) << "names compare without regard to case";
    TControl* Status = Form.Controls()[1];
    EXPECT_EQ(Status->Margins().Left, 7);
    // The codes 1055, 1088 and 1080 are 41F, 440 and 438 in hexadecimal.
    EXPECT_EQ(Status->Text(), u"\u041F\u0440\u0438");
    for (TComponent* C : Form.Components())
        EXPECT_FALSE(C->Loading()) << C->Name();
    EXPECT_FALSE(Form.Loading());
}

TEST_F(FormReaderTest, FaultyDescriptionsRaiseAClearErrorAndLeaveNothingBuilt) {
    const std::string Good = "object Dialog: TDialogForm\n  object A: TCustomControl\n    Left = 1\n  end\n";
    // The numeric cases fail at different stages: 4294967296 is 2 to the power 32, which can be
    // read as a number but does not fit the property, while the twenty-digit value cannot be read
    // as a number at all.
    struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"unknown class", Good + "  object B: TNoSuchControl\n  end\nend\n", "Class TNoSuchControl not found"},
        {"unknown property", Good + "  object B: TControl\n    Colour = 1\n  end\nend\n",
         "Property Colour does not exist"},
        {"unknown member of a path", Good + "  object B: TControl\n    Font.Weight = 1\n  end\nend\n",
         "Property Font.Weight does not exist"},
        {"path through a plain property", Good + "  object B: TControl\n    Left.X = 1\n  end\nend\n",
         "Property Left.X does not exist"},
        {"object property assigned whole", Good + "  object B: TControl\n    Font = 1\n  end\nend\n",
         "Property Font does not exist"},
        {"unterminated text", Good + "  object B: TControl\n    Caption = 'open\n  end\nend\n",
         "Unterminated string at line 6"},
        {"unterminated at the end", Good + "  object B: TControl\n    Caption = 'open", "Unterminated string"},
        {"text where a number goes", Good + "  object B: TControl\n    Left = 'x'\n  end\nend\n",
         "Invalid property value"},
        {"number where a text goes", Good + "  object B: TControl\n    Caption = 3\n  end\nend\n",
         "Invalid property value"},
        {"unknown named value", Good + "  object B: TControl\n    Align = alMiddle\n  end\nend\n",
         "Invalid property value"},
        {"number beyond 32 bits", Good + "  object B: TControl\n    Left = 4294967296\n  end\nend\n",
         "Invalid property value"},
        {"number beyond 64 bits", Good + "  object B: TControl\n    Left = 99999999999999999999\n  end\nend\n",
         "Number out of range"},
        {"character code beyond 16 bits", Good + "  object B: TControl\n    Caption = #70000\n  end\nend\n",
         "Invalid character code"},
        {"stray character", Good + "  object B: TControl\n    Left = [1]\n  end\nend\n", "Invalid character '['"},
        {"missing end", Good + "  object B: TControl\n    Left = 1\n", "'end' expected"},
        {"text after the root", Good + "end\nend\n", "End of description expected"},
        {"a form inside", Good + "  object B: TCustomForm\n  end\nend\n", "cannot be made from a description"},
        {"root of another class", "object Dialog: TGraphicControl\nend\n", "The root is not a TGraphicControl"},
        {"nothing at all", "", "'object' expected"},
    };
    // All cases share one form, so anything left over from one failure would show up in the next.
    for (const auto& c : cases) {
        try {
            ReadComponentText(&Form, c.text);
            // Reached only if the read did not throw. The failure is recorded without ending the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EReadError& E) {
            // Only part of the message has to match, which leaves room for details such as a line
            // number.
            EXPECT_NE(std::string(E.what()).find(c.message), std::string::npos) << c.what << ": " << E.what();
        }
        EXPECT_EQ(Form.ComponentCount(), 0) << c.what;
        EXPECT_EQ(Form.ControlCount(), 0) << c.what;
        EXPECT_FALSE(Form.Loading()) << c.what;
    }
    // The added end closes the root, so this is the same text in its valid form, with A as the
    // only component.
    ReadComponentText(&Form, Good + "end\n");
    EXPECT_EQ(Form.ComponentCount(), 1) << "the form reads well after the failures";
}

// What the replaced routines saw, in order.
std::vector<std::string> Seen;

TEST_F(FormReaderTest, EveryReadAndInsertionGoesThroughTheReplaceableRoutines) {
    // The replacements below capture nothing and write to this namespace-scope list, so it must
    // start empty.
    Seen.clear();
    // Logs before delegating, so an object's entry comes ahead of those for its properties and
    // children. The other replacements log after the default has done its work.
    ModelRoutines().ReadData = [](TReader& Reader, TComponent* Instance) {
        Seen.push_back("data " + Instance->Name() + " " + Reader.ComponentClass()->Name);
        DefaultModelRoutines().ReadData(Reader, Instance);
    };
    ModelRoutines().ReadProperty = [](TReader& Reader, TComponent* Instance) {
        DefaultModelRoutines().ReadProperty(Reader, Instance);
        // For a path such as Font.Name the reader reports only the last part, so the entry reads
        // Panel.Name.
        Seen.push_back("property " + Instance->Name() + "." + Reader.PropName());
    };
    ModelRoutines().ReadString = [](TReader& Reader) {
        std::u16string Text = DefaultModelRoutines().ReadString(Reader);
        Seen.push_back("string " + Reader.PropName());
        // The brackets show in the final property values that the replacement's result is what
        // gets assigned.
        return u"[" + Text + u"]";
    };
    ModelRoutines().InsertComponent = [](TComponent& Owner, TComponent* Component) {
        DefaultModelRoutines().InsertComponent(Owner, Component);
        Seen.push_back("component into " + Owner.Name());
    };
    ModelRoutines().InsertControl = [](TWinControl& Parent, TControl* Control) {
        DefaultModelRoutines().InsertControl(Parent, Control);
        Seen.push_back("control " + Control->Name() + " into " + Parent.Name());
    };
    ReadComponentText(&Form, "object Dialog: TDialogForm\n"
                             "  object Panel: TCustomControl\n"
                             "    Font.Name = 'Arial'\n"
                             "    object Label: TControl\n"
                             "      Caption = 'Hi'\n"
                             "    end\n"
                             "  end\n"
                             "end\n");
    // Each nested object is given its owner, then its parent, and only then has its data read. A
    // text is fetched before its property counts as read, so string entries precede property
    // entries. Object names cause no string entry, which is why they carry no brackets.
    const std::vector<std::string> Expected{
        "data Dialog TDialogForm",
        "component into Dialog",
        "control Panel into Dialog",
        "data Panel TCustomControl",
        "string Name",
        "property Panel.Name",
        "component into Dialog",
        "control Label into Panel",
        "data Label TControl",
        "string Caption",
        "property Label.Caption",
    };
    EXPECT_EQ(Seen, Expected);
    EXPECT_EQ(Form.Controls()[0]->Font().Name, "[Arial]");
    EXPECT_EQ(static_cast<TWinControl*>(Form.Controls()[0])->Controls()[0]->Text(), u"[Hi]");

    ModelRoutines() = DefaultModelRoutines();
    Seen.clear();
    TCustomControl Plain(nullptr);
    // With the replacement still installed, this insertion would add an entry to the list.
    Plain.SetParent(&Form);
    EXPECT_TRUE(Seen.empty()) << "the defaults are back";
    // Plain is a local and ends before the form does, so it is detached first.
    Plain.SetParent(nullptr);
}

TEST_F(FormReaderTest, AReadRecordsTheDesignSizeAndTheScalingFlagsOfWhatItAssigned) {
    ReadComponentText(&Form, "object Dialog: TDialogForm\n"
                             "  ClientWidth = 321\n"
                             "  ClientHeight = 123\n"
                             "  object Panel: TCustomControl\n"
                             "    Width = 50\n"
                             "    Height = 40\n"
                             "    object Label: TControl\n"
                             "      Left = 11\n"
                             "      Width = 15\n"
                             "    end\n"
                             "  end\n"
                             "end\n");
    // The width is in the low 16 bits and the height in the high 16 bits.
    EXPECT_EQ(Form.DesignSize(), 321 | (123 << 16)) << "a form keeps its client size";
    auto* Panel = static_cast<TWinControl*>(Form.Controls()[0]);
    EXPECT_EQ(Panel->DesignSize(), 50 | (40 << 16)) << "other windowed controls their size";
    TControl* Label = Panel->Controls()[0];
    // Only Left and Width appear in the label's description, so Top and Height leave no flag.
    EXPECT_EQ(Label->ScalingFlags(), sfLeft | sfWidth);
    EXPECT_EQ(Label->AnchorParentSize(), (canvas::TSize{50, 40})) << "measured once the read is done";

    // The finished read has cleared the loading state, so it is set again by hand before scaling.
    Label->SetComponentState(csLoading, true);
    Label->ChangeScale(3, 2);
    // 11 * 3 / 2 is 16.5, rounded to 17. The right edge, 11 + 15 = 26, becomes 39, and 39 - 17
    // gives the width 22.
    EXPECT_EQ(Label->Left(), 17);
    EXPECT_EQ(Label->Width(), 22) << "the scaled right edge less the scaled left edge";
    EXPECT_EQ(Label->Height(), 0);
}

TEST(AnchoringSizeTest, AParentGivesItsDesignSizeWhileScalingElseItsOwnSizeLessPadding) {
    // Static, so that the routine installed below can read it without a capture.
    static bool Scaling = false;
    // Three different sizes show which source was used: 80 by 60 is the design size, 200 by 100
    // the parent's own size and 500 by 500 the value passed in. Every result then loses the
    // padding. The packed value -65537 is FFFEFFFF in hexadecimal, so its low half is -1 and its
    // high half -2.
    struct {
        const char* what;
        bool scaling, reading, designing;
        std::int32_t designSize;
        canvas::TSize expected;
    } cases[] = {
        {"design size while a scaling pass runs", true, false, false, 80 | (60 << 16), {80 - 3, 60 - 7}},
        {"no design size recorded while scaling", true, false, false, 0, {200 - 3, 100 - 7}},
        {"own size outside a read", false, false, false, 80 | (60 << 16), {200 - 3, 100 - 7}},
        {"design size while read", false, true, false, 80 | (60 << 16), {80 - 3, 60 - 7}},
        {"a child in design mode keeps its size while read", false, true, true, 80 | (60 << 16), {500 - 3, 500 - 7}},
        {"negative design sizes unpack with their sign", true, false, false, -65537, {-1 - 3, -2 - 7}},
    };
    ModelRoutines().FormScalingRunning = [] { return Scaling; };
    for (const auto& c : cases) {
        Scaling = c.scaling;
        TWinControl Parent(nullptr);
        Parent.SetBounds(0, 0, 200, 100);
        // Left and right add up to 1 + 2 = 3, top and bottom to 3 + 4 = 7, the amounts subtracted
        // in the table.
        Parent.Padding() = {1, 3, 2, 4};
        Parent.DesignSize() = c.designSize;
        if (c.reading)
            Parent.SetControlState(Parent.ControlState() | csReadingState);
        TControl Child(nullptr);
        Child.SetComponentState(csDesigning, c.designing);
        canvas::TSize Size{500, 500};
        // Size goes in as the child's current value and is overwritten with the result.
        Parent.UpdateControlOriginalParentSize(&Child, Size);
        EXPECT_EQ(Size, c.expected) << c.what;
    }
    // This test does not use the fixture, so it has to restore the shared routines itself.
    ModelRoutines() = DefaultModelRoutines();
}

} // namespace
} // namespace controls
