// Widget: the base of reusable composite controls. It takes part in the document's event
// rebinding when cloned and lets derived widgets set up their parts (InitializeParts) once
// loaded or cloned. Parts are its children, owned through the control base. One request thread.
#pragma once

#include "WebContainers.h"

namespace ombrel {

class Widget : public Container {
    OMBREL_DECLARE_CLASS(Widget, Container)
public:
    Widget();
    void Loaded() override;
    void InitFromTemplate(TWebControl& Template) override;
    // Only a widget of exactly one child sized by its content is sized by its content.
    bool IsSizeDefinedByContent() const override;
    // Sets up the widget's parts; nothing here.
    virtual void InitializeParts() {}
};

} // namespace ombrel
