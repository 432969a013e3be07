// TWebSubDocument: a control that embeds a whole second catalogued document (a sub-form or
// sub-report), generated inside it and linked to the master's current record by a field pair.
// The control owns the embedded document, which the master document creates when it is built;
// without one the control draws only its frame. One request thread.
#pragma once

#include <ombrel/documents/WebControl.h>

#include <string>

namespace ombrel {

class TWebDocument;
class TWebDocumentGenerator;

class TWebSubDocument : public TWebControl {
    OMBREL_DECLARE_CLASS(TWebSubDocument, TWebControl)
public:
    TWebSubDocument();
    ~TWebSubDocument() override;

    // The embedded document's field that must equal the master's current record's field.
    std::string fLinkChildField, fLinkMasterField;
    TOwned<TWebDocument> SubDocument; // null when the control names no catalogued document

    // The embedded document's generator, null without a sub-document.
    TWebDocumentGenerator* GetProperty_Generator() const;
    // The catalogue name of the embedded document; empty here, the sub-form and sub-report
    // controls name theirs.
    virtual std::string DocumentName() const { return {}; }

    std::int32_t GetProperty_htmlWidth() override;
    std::int32_t GetProperty_htmlHeight() override;
    // Cached until reset: with CanGrow Yes or CanShrink, the embedded document's total band
    // height from a measuring pass (and the side borders), where it is larger or smaller.
    std::int32_t GetProperty_dynHeight() override;
    // The frame, and the embedded document generated inside it (clipped to the frame on PDF).
    void Draw(TWebCanvas& Canvas) override;
    void InitFromTemplate(TWebControl& Template) override;
};

} // namespace ombrel
