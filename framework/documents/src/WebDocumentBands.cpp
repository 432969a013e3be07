// Bands by name, the controls they own, distance vectors, embedded sub-documents, and the
// template document built at catalogue start.
#include <ombrel/WebDocument.h>

#include <ombrel/AbstractWebBand.h>
#include <ombrel/Catalog.h>
#include <ombrel/CatalogData.h>
#include <ombrel/ControlReader.h>
#include <ombrel/FacadeText.h>
#include <ombrel/Log.h>
#include <ombrel/WebSubDocument.h>
#include <ombrel/XMLDocument.h>

namespace ombrel {

// Looks the name up in a fixed table, with StringsEqual ignoring ASCII case. Group headers lie
// below btGroupHeader0 and footers above btGroupFooter0, so GHeader3 gives btGroupHeader0 - 3 and
// GFooter3 gives btGroupFooter0 + 3.
std::int32_t BandTypeOfName(std::string_view Name) {
    static const struct {
        std::string_view Name;
        std::int32_t Type;
    } Names[] = {
        {"DocumentHeader", btDocumentHeader}, {"ReportHeader", btDocumentHeader},
        {"PageHeader", btPageHeader},         {"GHeader9", btGroupHeader0 - 9},
        {"GHeader8", btGroupHeader0 - 8},     {"GHeader7", btGroupHeader0 - 7},
        {"GHeader6", btGroupHeader0 - 6},     {"GHeader5", btGroupHeader0 - 5},
        {"GHeader4", btGroupHeader0 - 4},     {"GHeader3", btGroupHeader0 - 3},
        {"GHeader2", btGroupHeader0 - 2},     {"GHeader1", btGroupHeader0 - 1},
        {"GHeader0", btGroupHeader0},         {"Detail", btDetail},
        {"DetailEditable", btDetailEditable}, {"GFooter0", btGroupFooter0},
        {"GFooter1", btGroupFooter0 + 1},     {"GFooter2", btGroupFooter0 + 2},
        {"GFooter3", btGroupFooter0 + 3},     {"GFooter4", btGroupFooter0 + 4},
        {"GFooter5", btGroupFooter0 + 5},     {"GFooter6", btGroupFooter0 + 6},
        {"GFooter7", btGroupFooter0 + 7},     {"GFooter8", btGroupFooter0 + 8},
        {"GFooter9", btGroupFooter9},         {"PageFooter", btPageFooter},
        {"DocumentFooter", btDocumentFooter},
    };
    for (const auto& N : Names)
        if (StringsEqual(N.Name, Name))
            return N.Type;
    // An unknown name is treated as a detail band.
    return btDetail;
}

namespace {

// Visits every control beneath Control, parents before their children, but not Control itself;
// callers that need the root handle it separately. The count is read again on each step.
template <class Visit>
void ForEachBelow(TWebControl& Control, const Visit& Action) {
    for (std::int32_t i = 0; i < Control.ChildObjects->Count(); ++i) {
        TWebControl* Child = Control.ChildObjects->GetItems(i);
        Action(*Child);
        ForEachBelow(*Child, Action);
    }
}

} // namespace

void TWebDocument::SetupLayoutMap(TWebControl& Band) {
    ForEachBelow(Band, [](TWebControl& Control) {
        // Clearing first lets the map be built again, as loading and UpdateBands both do, without
        // doubling the vectors. It comes before the test for fixed controls, so one that has
        // become fixed loses its old vectors.
        Control.DistanceVectors.Clear();
        if (Control.IsFixed || !Control.Parent)
            return;
        const _TWebControlList& Siblings = *Control.Parent->ChildObjects;
        for (std::int32_t i = 0; i < Siblings.Count(); ++i) {
            TWebControl* Sibling = Siblings.GetItems(i);
            // Widened to 64 bits before adding, because top plus height can exceed the 32-bit
            // range.
            const std::int64_t Bottom = std::int64_t(Sibling->fTop) + Sibling->fHeight;
            // The control itself must be skipped by address: with height 0 its bottom equals its
            // own top, and it would pass as lying above itself. A sibling ending exactly at the
            // control's top is kept, with distance 0.
            if (Sibling == &Control || Bottom > Control.fTop)
                continue;
            auto* Vector = new TDistanceVector;
            Vector->Ctrl = Sibling;
            Vector->Distance = static_cast<std::int32_t>(std::int64_t(Control.fTop) - Bottom);
            Control.DistanceVectors.Add(Vector);
        }
    });
}

// Refreshes band slots, grouping, owners and distance vectors from the present child controls.
// Children that are not bands are passed over here, but the walk at the end still searches them
// for sub-documents.
void TWebDocument::UpdateBands() {
    for (std::int32_t i = 0; i < ChildObjects->Count(); ++i) {
        auto* Band = dynamic_cast<TAbstractWebBand*>(ChildObjects->GetItems(i));
        if (!Band)
            continue;
        Bands[static_cast<std::size_t>(BandTypeOfName(Band->Name))] = Band;
        SetGroupingInfo(*Band);
        // The band is set as its own owner here because ForEachBelow leaves out its root.
        Band->OwnerBand = Band;
        ForEachBelow(*Band, [Band](TWebControl& Control) { Control.OwnerBand = Band; });
        SetupLayoutMap(*Band);
    }
    // Runs once all bands are set up, and covers the whole document rather than each band.
    ForEachBelow(*this, [this](TWebControl& Control) {
        if (auto* Holder = dynamic_cast<TWebSubDocument*>(&Control))
            CreateSubDocument(*Holder);
    });
}

void TWebDocument::CreateSubDocument(TWebSubDocument& Control) {
    const std::string Embedded = Control.DocumentName();
    // A holder that already has its document keeps it, so calling UpdateBands again builds nothing
    // twice. Empty names and names containing '|' are left alone.
    if (Embedded.empty() || Embedded.find('|') != std::string::npos || Control.SubDocument)
        return;
    TWebDocumentData* Data = Catalog().GetProperty_DocumentData(Embedded);
    if (!Data)
        return;
    // A document that embeds itself, directly or through others, would be built without end.
    std::int32_t Depth = 0;
    // Climbs from this document through the control that holds it to the document around that, up
    // to the outermost. If A embeds B and B embeds A, the walk from B meets A and stops there.
    // Depth counts the documents passed, this one included.
    for (const TControlDocument* Master = this; Master; ++Depth) {
        const auto* Document = dynamic_cast<const TWebDocument*>(Master);
        if (Document && StringsEqual(Document->DocumentName, Embedded)) {
            Logger().Warn("Sub-document \"%s\" of \"%s\" embeds itself and is left out", {Embedded, DocumentName});
            return;
        }
        Master = Master->SubDocumentControl ? Master->SubDocumentControl->WebDocument : nullptr;
    }
    // A document that is not embedded reaches this test with depth 1, and one embedded in it with
    // depth 2. The limit also ends long chains in which no name repeats.
    if (Depth >= cMaxSubDocumentDepth) {
        Logger().Warn("Sub-document \"%s\" of \"%s\" nests deeper than %d documents and is left out",
                      {Embedded, DocumentName, cMaxSubDocumentDepth});
        return;
    }
    Control.SubDocument = CreateWebDocument(Data->DocumentClass, HttpServer, UserAgentCapabilities.CommaText(),
                                            Data->TemplateName, Embedded, &Control);
}

// Reads the controls from the template, then sets up the bands. The two steps have separate
// handlers, so the bands are still set up for whatever was read before a failure, and errors end
// in the log.
void TWebDocument::LoadFromXMLDocument(TWebDocumentData* Data, std::string_view TemplateText) {
    try {
        TControlReader Reader(this);
        TXMLDocument Xml;
        TReader::ParseTemplate(TemplateText, Xml);
        if (Data)
            ObjectType = Data->XMLObjectType;
        else if (const TXMLAttribute* Root = Xml.AttributeByName("yrq:name"))
            ObjectType = Root->AttributeData;
        Reader.ReadObject(*this, Xml);
    } catch (const std::exception& E) {
        Logger().Error("Template of \"%s\" not read: %s", {DocumentName, E.what()});
    }
    // The catalogue is searched only after the template has been read, so data found here does not
    // affect ObjectType; it serves to recognise aggregates. Reports are tried before forms.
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
            // Marks one control as belonging to the band. The value flags are set only for
            // controls with a data field; "=A+B" would be an expression, and without catalogue
            // data no control is an aggregate.
            auto Own = [&](TWebControl& Control) {
                Control.OwnerBandKind = Type;
                Control.OwnerBand = Band;
                if (Control.fDataField.empty())
                    return;
                Control.IsVariant = true;
                Control.IsAggregate = Data && Data->IsAggregateCtrl(Control.Name);
                Control.IsExpression = Control.fDataField.starts_with('=');
            };
            // The band is marked separately, because the walk below covers only the controls
            // beneath it.
            Own(*Band);
            ForEachBelow(*Band, Own);
            SetupLayoutMap(*Band);
        }
        // Runs once after all bands, and is skipped when setting up one of them throws.
        AutoArrangeTabOrder();
    } catch (const std::exception& E) {
        Logger().Error("Bands of \"%s\" not set up: %s", {DocumentName, E.what()});
    }
}

} // namespace ombrel
