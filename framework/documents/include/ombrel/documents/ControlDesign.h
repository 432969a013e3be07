// TControlDesign: the design values of a control that take heap memory or are rarely set (texts,
// font, property lines, styles, padding and margins). A control read from a template owns its
// block; a clone shares its template's block and takes a copy of its own only when it changes a
// value (EditDesign), so cloning a document copies no texts. A template outlives the requests
// cloned from it.
#pragma once

#include <string>
#include <vector>

#include <ombrel/documents/ControlStyles.h>
#include <ombrel/runtime/FieldTable.h>

namespace ombrel {

struct TControlDesign {
    TControlDesign();
    TControlDesign(const TControlDesign& Source);
    TControlDesign& operator=(const TControlDesign&) = delete;

    TControlFont fFont;
    std::vector<std::string> FProperties;
    _TControlStyleList FControlStyles; // owns its styles
    std::string fCaption, fFormat, fHint, fDataField;
    std::string FControlID, FTag;
    std::string FHyperlink, FHyperlinkTarget, FHyperlinkTitle;
    std::string ObjectType;
    TYQMargins fPadding, fMargins;
};

// The block of a control whose design values were never set (only read).
const TControlDesign& DefaultControlDesign();

// Published design values are written into the control's own block.
template <>
struct FieldAccess::MemberHolder<TControlDesign> {
    static TControlDesign& Of(TSerializable& O);
};

} // namespace ombrel
