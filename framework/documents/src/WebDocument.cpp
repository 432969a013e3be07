// The template part of the web document: its published values and its reading at catalogue start.
#include <ombrel/WebDocument.h>

#include <ombrel/CatalogData.h>
#include <ombrel/ControlReader.h>
#include <ombrel/Exception.h>
#include <ombrel/Log.h>
#include <ombrel/XMLDocument.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(
    TWebDocument, Field<&TWebDocument::fRowSpacing>("RowSpacing"),
    Field<&TWebDocument::fColumnSpacing>("ColumnSpacing"), Field<&TWebDocument::fColumnCount>("ColumnCount"),
    Field<&TWebDocument::fColumnWidth>("ColumnWidth"), Field<&TWebDocument::fColumnHeight>("ColumnHeight"),
    EnumField<&TWebDocument::fColumnLayout>("ColumnLayout", "clDownThenAcross|clAcrossThenDown"),
    EnumField<&TWebDocument::fContentLayout>("ContentLayout",
                                             "clHorizontal|clHorizontalFixed|clVertical|clVerticalFixed|clFlow"),
    Field<&TWebDocument::fDataSource>("DataSource"), Field<&TWebDocument::fSQLFilter>("SQLFilter"),
    Field<&TWebDocument::fPageSize>("PageSize"),
    EnumField<&TWebDocument::fViewMode>("ViewMode", "vmSingle|vmContinuous|vmContinuousEditable"))

TWebDocument::~TWebDocument() { fGenerator.reset(); }

TRect TWebDocument::GetDocumentBounds() { return TRect{0, 0, fWidth, fHeight}; }

// A count of 0 or 1 means a single column.
bool TWebDocument::IsMultiColumn() { return fColumnCount > 1; }

// Without a generator nothing is written to the canvas and no error is raised.
void TWebDocument::GenerateContent(TWebCanvas& Canvas) {
    if (TContentGenerator* Generator = GetProperty_Generator())
        Generator->Run(Canvas);
}

// Reads the template and then assigns the bands, each under its own handler. A failure is logged
// rather than passed on, so a broken template does not stop the caller, and the bands are still
// assigned to the controls read before the error.
void TWebDocument::LoadFromXMLDocument(TWebDocumentData* Data, std::string_view TemplateText) {
    try {
        TControlReader Reader(this);
        TXMLDocument Xml;
        TReader::ParseTemplate(TemplateText, Xml);
        // The object type comes from the catalogue data when given, otherwise from the root's
        // yrq:name attribute; with neither it keeps its value. It is set before the controls are
        // read.
        if (Data)
            ObjectType = Data->XMLObjectType;
        else if (const TXMLAttribute* Name = Xml.AttributeByName("yrq:name"))
            ObjectType = Name->AttributeData;
        Reader.ReadObject(*this, Xml);
    } catch (const std::exception& E) {
        Logger().Error("Template of \"%s\" not read: %s", {DocumentName, E.what()});
    }
    try {
        // Has to follow the reading, since it works on the child controls created there. Data may
        // be null; AssignBands then searches the catalogue itself.
        AssignBands(Data);
    } catch (const std::exception& E) {
        Logger().Error("Bands of \"%s\" not assigned: %s", {DocumentName, E.what()});
    }
}

} // namespace ombrel
