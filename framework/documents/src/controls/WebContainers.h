// The plain containers and the sliced background they share: ContainerBackground lays a frame of
// named image slices out as absolutely placed divs that stretch with the control; Container is the
// general container, the other classes here are containers that serve as named parts of composite
// controls, and Rectangle is a plain box. Backgrounds belong to their control; the slice images to
// the document's image bundle. One request thread.
#pragma once

#include <ombrel/documents/WebControl.h>
#include "WebControlContainer.h"

#include <memory>
#include <string>

namespace ombrel {

class ContainerBackground : public TWebControlBackground {
public:
    using TWebControlBackground::TWebControlBackground;
    bool IsBackgroundTransparent() const override { return true; }
    void RenderBackground(TWebCanvas& Canvas) override;
    // Writes the slice divs as one text: nothing unless the background is resizable and has a
    // main image.
    void InsertBackgroundTable(TWebCanvas& Canvas) const;
    std::string BackgroundTable() const;
};

class BandBackground : public ContainerBackground {
public:
    using ContainerBackground::ContainerBackground;
};

class RectangleBackground : public ContainerBackground {
public:
    using ContainerBackground::ContainerBackground;
};

class Container : public TWebControlContainer {
    OMBREL_DECLARE_CLASS(Container, TWebControlContainer)
public:
    Container();
    bool RenderPDF(TWebCanvas& Canvas) override;

protected:
    TControlBackgroundPtr CreateControlBackground() override;
};

class TCustomControl : public Container {
    OMBREL_DECLARE_CLASS(TCustomControl, Container)
};

class ContainerSetPage : public Container {
    OMBREL_DECLARE_CLASS(ContainerSetPage, Container)
};

class ContainerSetRibbon : public Container {
    OMBREL_DECLARE_CLASS(ContainerSetRibbon, Container)
};

class PopupHeader : public Container {
    OMBREL_DECLARE_CLASS(PopupHeader, Container)
};

class PopupWindow : public Container {
    OMBREL_DECLARE_CLASS(PopupWindow, Container)
};

class PopupWindowContainer : public Container {
    OMBREL_DECLARE_CLASS(PopupWindowContainer, Container)
};

class ProgressBar : public Container {
    OMBREL_DECLARE_CLASS(ProgressBar, Container)
};

// The moving bar of a progress bar: grows with its content.
class ProgressBarProgress : public Container {
    OMBREL_DECLARE_CLASS(ProgressBarProgress, Container)
public:
    ProgressBarProgress();
};

// Draws its parts and nothing of its own.
class ContainerSet : public TWebControlContainer {
    OMBREL_DECLARE_CLASS(ContainerSet, TWebControlContainer)
public:
    ContainerSet();
};

// A plain box; its slices are written without the background's enclosing div. No printed form.
class Rectangle : public TWebControl {
    OMBREL_DECLARE_CLASS(Rectangle, TWebControl)
public:
    Rectangle();
    void RenderBackgroundHTML(TWebCanvas& Canvas) override;
    std::string GetCtrlInnerHTMLStyle() override;

protected:
    TControlBackgroundPtr CreateControlBackground() override;
};

using TWebPanel = Container;
using TWebRectangle = Rectangle;

} // namespace ombrel
