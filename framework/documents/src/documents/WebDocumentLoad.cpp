// Building documents: the template at catalogue start (bands by name, the flags of the controls
// they own) and, after each clone, the bands' controls and the embedded sub-documents.
#include <ombrel/documents/WebDocument.h>

#include "AbstractWebBand.h"
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include "controls/ControlReader.h"
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include "WebSubDocument.h"
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {

void TWebDocument::UpdateBands() {
    for (std::int32_t i = 0; i < ChildObjects->Count(); ++i) {
        auto* Band = dynamic_cast<TAbstractWebBand*>(ChildObjects->GetItems(i));
        if (!Band)
            continue;
        Bands[static_cast<std::size_t>(BandTypeOfName(Band->Name))] = Band;
        SetGroupingInfo(*Band);
        Band->OwnerBand = Band;
        ForEachBelow(*Band, [Band](TWebControl& Control) { Control.OwnerBand = Band; });
        SetupLayoutMap(*Band);
    }
    ForEachBelow(*this, [this](TWebControl& Control) {
        if (auto* Holder = dynamic_cast<TWebSubDocument*>(&Control))
            CreateSubDocument(*Holder);
    });
}

void TWebDocument::CreateSubDocument(TWebSubDocument& Control) {
    const std::string Embedded = Control.DocumentName();
    if (Embedded.empty() || Embedded.find('|') != std::string::npos || Control.SubDocument)
        return;
    TWebDocumentData* Data = Catalog().GetProperty_DocumentData(Embedded);
    if (!Data)
        return;
    // A document that embeds itself, directly or through others, would be built without end.
    std::int32_t Depth = 0;
    for (const TControlDocument* Master = this; Master; ++Depth) {
        const auto* Document = dynamic_cast<const TWebDocument*>(Master);
        if (Document && StringsEqual(Document->DocumentName, Embedded)) {
            Logger().Warn("Sub-document \"%s\" of \"%s\" embeds itself and is left out", {Embedded, DocumentName});
            return;
        }
        Master = Master->SubDocumentControl ? Master->SubDocumentControl->WebDocument : nullptr;
    }
    if (Depth >= cMaxSubDocumentDepth) {
        Logger().Warn("Sub-document \"%s\" of \"%s\" nests deeper than %d documents and is left out",
                      {Embedded, DocumentName, cMaxSubDocumentDepth});
        return;
    }
    Control.SubDocument = CreateWebDocument(Data->DocumentClass, HttpServer, UserAgentCapabilities.CommaText(),
                                            Data->TemplateName, Embedded, &Control);
}

void TWebDocument::LoadFromXMLDocument(TWebDocumentData* Data, std::string_view TemplateText) {
    try {
        TControlReader Reader(this);
        TXMLDocument Xml;
        TReader::ParseTemplate(TemplateText, Xml);
        if (Data)
            EditDesign().ObjectType = Data->XMLObjectType;
        else if (const TXMLAttribute* Root = Xml.AttributeByName("yrq:name"))
            EditDesign().ObjectType = Root->AttributeData;
        Reader.ReadObject(*this, Xml);
    } catch (const std::exception& E) {
        Logger().Error("Template of \"%s\" not read: %s", {DocumentName, E.what()});
    }
    if (!Data)
        Data = Catalog().GetProperty_ReportData(DocumentName);
    if (!Data)
        Data = Catalog().GetProperty_FormData(DocumentName);
    try {
        for (std::int32_t i = 0; i < ChildObjects->Count(); ++i) {
            auto* Band = dynamic_cast<TAbstractWebBand*>(ChildObjects->GetItems(i));
            if (!Band)
                continue;
            const std::int32_t Type = BandTypeOfName(Band->Name);
            Bands[static_cast<std::size_t>(Type)] = Band;
            Band->Kind = Type;
            auto Own = [&](TWebControl& Control) {
                Control.OwnerBandKind = Type;
                Control.OwnerBand = Band;
                if (Control.Design().fDataField.empty())
                    return;
                Control.IsVariant = true;
                Control.IsAggregate = Data && Data->IsAggregateCtrl(Control.Name);
                Control.IsExpression = Control.Design().fDataField.starts_with('=');
            };
            Own(*Band);
            ForEachBelow(*Band, Own);
            SetupLayoutMap(*Band);
        }
        AutoArrangeTabOrder();
    } catch (const std::exception& E) {
        Logger().Error("Bands of \"%s\" not set up: %s", {DocumentName, E.what()});
    }
    // The catalogue's field descriptions do not change once it has started: the display formats
    // they give are taken into the template once, and each control notes whether its design
    // leaves its clones anything to load, so a clone neither looks up nor reads what is settled.
    PrepareAsTemplate();
    ForEachBelow(*this, [](TWebControl& Control) { Control.PrepareAsTemplate(); });
}

} // namespace ombrel
