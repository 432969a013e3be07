// The template reader of documents: as the plain reader, and a control also takes its name from
// "yrq:name" and gets its child controls from the child elements with "yrq:class", made through
// the control factory. "ImageEffect" elements set the parent's background instead; an unknown
// class with "IsCustomControl" becomes the registered "CustomControl"; design-time-only controls
// are dropped. Unknown classes are skipped with all they hold.
//
// Used while the catalogue starts, by one thread per document read.
#pragma once

#include <ombrel/server/TemplateReader.h>

namespace ombrel {

class TControlDocument;
class TWebControl;

class TControlReader : public TReader {
public:
    explicit TControlReader(TControlDocument* Document) : fWebDocument(Document) {}

    using TReader::ReadObject;
    void ReadObject(TSerializable& Object, const TXMLElement& Element) override;

    TControlDocument* fWebDocument; // the document read controls belong to (not owned)

private:
    void ReadChildControl(TWebControl& Parent, const TXMLElement& Element);
};

} // namespace ombrel
