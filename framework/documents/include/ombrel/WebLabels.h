// TextLabel shows text: a caption made rich text at load, or a bound field formatted for output,
// optionally as a link; in reports and script-less pages it fits its height to the text.
// PopupLabel and ProgressBarStatusLabel are labels serving as parts of composite controls. One
// request thread.
#pragma once

#include <ombrel/WebControl.h>

#include <cstdint>
#include <string>

namespace ombrel {

class TextLabel : public TWebControl {
    OMBREL_DECLARE_CLASS(TextLabel, TWebControl)
public:
    TextLabel();
    std::string RichTextFormat;
    bool fDoNotFormat = false; // nothing sets it: the label always formats
    std::uint8_t EncodeHTMLEntities = 0;

    void InitFromTemplate(TWebControl& Template) override;
};

class PopupLabel : public TextLabel {
    OMBREL_DECLARE_CLASS(PopupLabel, TextLabel)
};

class ProgressBarStatusLabel : public TextLabel {
    OMBREL_DECLARE_CLASS(ProgressBarStatusLabel, TextLabel)
};

using TWebLabel = TextLabel;

} // namespace ombrel
