// Text edits and the edit parts of composite controls.
#include <ombrel/WebEdits.h>

namespace ombrel {

// Publishes the edit classes' properties under their template names, gives text edits their style
// groups, and copies an edit's settings from a template. The caption field is published as "Text".
// An edit that is a part of a composite control starts with no border and no colour of its own.
OMBREL_DEFINE_CLASS(TextEdit, Field<&TextEdit::fCaption>("Text"), Field<&TextEdit::RichTextFormat>("RichTextFormat"),
                    Field<&TextEdit::IsPassword>("IsPassword"), Field<&TextEdit::MultiLine>("MultiLine"),
                    Field<&TextEdit::MaxLength>("MaxLength"), Field<&TextEdit::Mask>("Mask"),
                    EnumField<&TextEdit::CharCase>("CharCase", "ccNoChange|ccLowerCase|ccUpperCase"),
                    Field<&TextEdit::EmptyChar>("EmptyChar"), Field<&TextEdit::MaskEmptyChar>("MaskEmptyChar"))
OMBREL_DEFINE_CLASS(MaskEdit)
OMBREL_DEFINE_CLASS(TextEditPart)
OMBREL_DEFINE_CLASS(DateTimeInplaceEdit)
OMBREL_DEFINE_CLASS(ComboInplaceEdit)

TextEdit::TextEdit() { CtrlStyles |= csOverflow | csTextAlign | csBackgroundImg; }

void TextEdit::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    // A template of another class passes on only what the base class copies; the edit's own fields
    // then keep their values.
    if (auto* From = dynamic_cast<TextEdit*>(&Template)) {
        RichTextFormat = From->RichTextFormat;
        IsPassword = From->IsPassword;
        MultiLine = From->MultiLine;
        MaxLength = From->MaxLength;
        Mask = From->Mask;
        CharCase = From->CharCase;
        EmptyChar = From->EmptyChar;
        MaskEmptyChar = From->MaskEmptyChar;
    }
}

TextEditPart::TextEditPart() {
    fBorderWidth = 0;
    fBorderStyle = TBorderStyle::bsNone;
    fColor = clNone;
}

} // namespace ombrel
