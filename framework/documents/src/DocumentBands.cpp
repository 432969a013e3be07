// Band types by band name, the distance vectors of the controls in a band, and the bands of a
// template document.
#include <ombrel/WebDocument.h>

#include <ombrel/AbstractWebBand.h>
#include <ombrel/Catalog.h>
#include <ombrel/CatalogData.h>
#include <ombrel/ControlStyles.h>
#include <ombrel/FacadeText.h>

#include <string>

namespace ombrel {

// Fixed names are tried first, then the numbered group bands; StringsEqual ignores ASCII case. A
// name that matches nothing counts as a detail band, so a misspelt name raises no error.
std::int32_t TWebDocument::BandTypeOfName(std::string_view Name) {
    static const struct {
        std::string_view Name;
        std::int32_t Type;
    } Fixed[] = {{"DocumentHeader", btDocumentHeader}, {"ReportHeader", btDocumentHeader},
                 {"PageHeader", btPageHeader},         {"Detail", btDetail},
                 {"DetailEditable", btDetailEditable}, {"PageFooter", btPageFooter},
                 {"DocumentFooter", btDocumentFooter}};
    for (const auto& F : Fixed)
        if (StringsEqual(F.Name, Name))
            return F.Type;
    // Header types count down from btGroupHeader0 and footer types count up from btGroupFooter0:
    // GHeader2 gives btGroupHeader0 - 2 and GFooter2 gives btGroupFooter0 + 2.
    for (std::int32_t Level = 0; Level <= 9; ++Level) {
        if (StringsEqual("GHeader" + std::to_string(Level), Name))
            return btGroupHeader0 - Level;
        if (StringsEqual("GFooter" + std::to_string(Level), Name))
            return btGroupFooter0 + Level;
    }
    return btDetail;
}

// Gives each control that is not fixed one vector per sibling lying wholly above it, holding the
// gap between them. A sibling at top 10 with height 20 and a control at top 50 give 50 - 10 - 20 =
// 20; a sibling that just touches the control counts, with distance 0.
void TWebDocument::SetupLayoutMap(TWebControl& Band) {
    for (std::int32_t i = 0; i < Band.ChildObjects->Count(); ++i) {
        TWebControl& Control = *Band.ChildObjects->GetItems(i);
        if (!Control.IsFixed) {
            for (std::int32_t j = 0; j < Band.ChildObjects->Count(); ++j) {
                TWebControl* Sibling = Band.ChildObjects->GetItems(j);
                if (Sibling == &Control || Sibling->fTop + Sibling->fHeight > Control.fTop)
                    continue;
                auto* Vector = new TDistanceVector();
                Vector->Ctrl = Sibling;
                Vector->Distance = Control.fTop - Sibling->fTop - Sibling->fHeight;
                Control.DistanceVectors.Add(Vector);
            }
        }
        // Fixed controls get no vectors themselves, but their children are still handled.
        SetupLayoutMap(Control);
    }
}

namespace {

// Whether Name is the name part of an entry of the name=value list (ASCII case ignored).
bool Named(const std::vector<std::string>& List, std::string_view Name) {
    // An entry without '=' is compared whole, since find then returns npos and substr takes the
    // full text.
    for (const std::string& Entry : List)
        if (StringsEqual(std::string_view(Entry).substr(0, Entry.find('=')), Name))
            return true;
    return false;
}

// Walks down from the band itself, so the band is marked as its own owner. Only controls with a
// data field get the three value flags; a field starting with '=' is an expression, and without an
// aggregate list nothing is an aggregate.
void MarkBeneath(TWebControl& Control, TAbstractWebBand& Band, const std::vector<std::string>* Aggregates) {
    Control.OwnerBandKind = Band.Kind;
    Control.OwnerBand = &Band;
    if (!Control.fDataField.empty()) {
        Control.IsVariant = true;
        Control.IsAggregate = Aggregates && Named(*Aggregates, Control.Name);
        Control.IsExpression = Control.fDataField.front() == '=';
    }
    for (std::int32_t i = 0; i < Control.ChildObjects->Count(); ++i)
        MarkBeneath(*Control.ChildObjects->GetItems(i), Band, Aggregates);
}

} // namespace

// Without given data the catalogue is asked for a report of this name first, then for a form.
// Finding neither is allowed: the bands are still assigned, only without aggregates.
void TWebDocument::AssignBands(TWebDocumentData* Data) {
    if (!Data) {
        Data = Catalog().GetProperty_ReportData(DocumentName);
        if (!Data)
            Data = Catalog().GetProperty_FormData(DocumentName);
    }
    for (std::int32_t i = 0; i < ChildObjects->Count(); ++i) {
        auto* Band = dynamic_cast<TAbstractWebBand*>(ChildObjects->GetItems(i));
        if (!Band)
            continue;
        // Kind has to be set before MarkBeneath, which copies it into every control of the band.
        // Of two bands with the same type, the later one keeps the slot in Bands.
        Band->Kind = BandTypeOfName(Band->Name);
        Bands[Band->Kind] = Band;
        MarkBeneath(*Band, *Band, Data ? &Data->AggregateCtrls : nullptr);
        SetupLayoutMap(*Band);
    }
    AutoArrangeTabOrder();
}

} // namespace ombrel
