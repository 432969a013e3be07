// The root control of a catalogued form or report. Its template is read from the catalogue's
// XML at catalogue start and shared, read only, by all request threads afterwards.
#pragma once

#include <ombrel/WebControl.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

class TWebDocumentData;

enum class TDocumentColumnLayout : std::uint8_t { clDownThenAcross, clAcrossThenDown };
enum class TContentLayout : std::uint8_t { clHorizontal, clHorizontalFixed, clVertical, clVerticalFixed, clFlow };
enum class TPageViewMode : std::uint8_t { vmSingle, vmContinuous, vmContinuousEditable };

class TWebDocument : public TControlDocument {
    OMBREL_DECLARE_CLASS(TWebDocument, TControlDocument)
public:
    std::int32_t fRowSpacing = 0, fColumnSpacing = 0, fColumnCount = 0, fColumnWidth = 0, fColumnHeight = 0;
    TDocumentColumnLayout fColumnLayout = TDocumentColumnLayout::clAcrossThenDown;
    TContentLayout fContentLayout = TContentLayout::clHorizontal;
    std::string fSQLFilter;
    std::int32_t fStartingOffset = 0;
    std::int32_t fPageSize = -1;
    TPageViewMode fViewMode = TPageViewMode::vmSingle;
    std::string DocumentName, TemplateFile;

    // Builds the template document at catalogue start: ObjectType from the data's XML object
    // type (without data, the root's "yrq:name"), then the template's properties and child
    // controls (TControlReader). A template that fails to parse is logged and leaves the document
    // as it was.
    void LoadFromXMLDocument(TWebDocumentData* Data, std::string_view TemplateText);
};

} // namespace ombrel
