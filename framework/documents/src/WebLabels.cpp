// Text labels.
#include <ombrel/WebLabels.h>

namespace ombrel {

// Publishes the label properties, makes labels transparent with text-related style groups, and
// copies a label's two own settings from a template.
OMBREL_DEFINE_CLASS(TextLabel, Field<&TextLabel::RichTextFormat>("RichTextFormat"),
                    Field<&TextLabel::EncodeHTMLEntities>("EncodeHTMLEntities"))
OMBREL_DEFINE_CLASS(PopupLabel)
OMBREL_DEFINE_CLASS(ProgressBarStatusLabel)

TextLabel::TextLabel() {
    fTransparent = 1;
    CtrlStyles |= csOverflow | csTextAlign | csWordWrap | csBackgroundImg;
}

void TextLabel::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    // The cast fails for a template that is not a TextLabel, and both fields then keep their
    // values.
    if (auto* From = dynamic_cast<TextLabel*>(&Template)) {
        RichTextFormat = From->RichTextFormat;
        EncodeHTMLEntities = From->EncodeHTMLEntities;
    }
}

} // namespace ombrel
