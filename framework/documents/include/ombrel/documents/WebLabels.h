// TextLabel shows text: a caption made rich text at load, or a bound field formatted for output,
// optionally as a link; in reports and script-less pages it fits its height to the text.
// PopupLabel and ProgressBarStatusLabel are labels serving as parts of composite controls. One
// request thread.
#pragma once

#include <ombrel/runtime/RichText.h>
#include <ombrel/documents/WebControl.h>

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
    // The caption becomes rich text for the document's output kind.
    void Loaded() override;
    std::string GetProperty_DBValue() override;
    // Fitted to the text in reports and script-less pages.
    std::int32_t GetProperty_dynHeight() override;
    std::int32_t GetProperty_htmlHeight() override;
    std::string GetCtrlHTMLSizeStyle() override;
    std::string GetCtrlInnerPaddingStyle() const;
    std::string GetCtrlInnerHTMLStyle() override;
    // The whole element on the opening call: the text, as a checked link where it has one.
    bool RenderHTML(TWebCanvas& Canvas, bool Closing) override;
    bool RenderPDF(TWebCanvas& Canvas) override;
    // The font and alignment rich text and formatted values start from.
    TRichTextDefaultAttrs DefaultAttrs() const;
};

class PopupLabel : public TextLabel {
    OMBREL_DECLARE_CLASS(PopupLabel, TextLabel)
public:
    std::string GetCtrlHTMLOverflowStyle() const override { return "overflow:visible;"; }
};

class ProgressBarStatusLabel : public TextLabel {
    OMBREL_DECLARE_CLASS(ProgressBarStatusLabel, TextLabel)
};

using TWebLabel = TextLabel;

} // namespace ombrel
