// TWebControlContainer: a control that holds other controls, laid out absolutely or in a flow,
// and that grows to its lowest child (CanGrow Yes) or shrinks to it (CanShrink). Children are
// owned through the control base; one request thread, as every control.
#pragma once

#include <ombrel/documents/WebControl.h>

namespace ombrel {

class TWebControlContainer : public TWebControl {
    OMBREL_DECLARE_CLASS(TWebControlContainer, TWebControl)
public:
    TLayout fLayout = TLayout::lAbsolute;

    std::int32_t GetProperty_htmlWidth() override;
    std::int32_t GetProperty_htmlHeight() override;
    // Cached until reset: the height grown or shrunk to the lowest child that lies within the
    // designed height, keeping the designed gap below it.
    std::int32_t GetProperty_dynHeight() override;
    TLayout GetProperty_Layout() const override { return fLayout; }
    void SetProperty_Layout(TLayout Value) override { fLayout = Value; }
    // A horizontal flow inside an absolute parent writes an inner flow div of at least 4096px.
    bool RenderHTML(TWebCanvas& Canvas, bool Closing) override;
    void InitFromTemplate(TWebControl& Template) override;
};

// The HTML width and height of a control sized by its content: the dynamic size when the
// document writes no script, else the designed one; less the borders either way.
std::int32_t ContentHtmlWidth(TWebControl& Control);
std::int32_t ContentHtmlHeight(TWebControl& Control);

} // namespace ombrel
