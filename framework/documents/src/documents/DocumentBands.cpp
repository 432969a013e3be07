// Band types by band name, and the distance vectors of the controls in a band.
#include <ombrel/documents/WebDocument.h>

#include <ombrel/documents/ControlStyles.h>
#include <ombrel/runtime/FacadeText.h>

#include <cstdint>

namespace ombrel {

// Translates band names into band types and works out how far each control lies below its
// siblings. The two jobs share no data. The name lookup scans a fixed table in which two names may
// stand for one type, while SetupLayoutMap walks the control tree from a band downwards and stores
// its results in the controls themselves.
std::int32_t TWebDocument::BandTypeOfName(std::string_view Name) {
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
    // An unknown or empty name also gives btDetail, so a caller cannot tell it from "Detail".
    return btDetail;
}

void TWebDocument::SetupLayoutMap(TWebControl& Band) {
    for (std::int32_t i = 0; i < Band.ChildObjects->Count(); ++i) {
        TWebControl& Control = *Band.ChildObjects->GetItems(i);
        // Clearing first keeps repeated calls from piling up entries and leaves a fixed control
        // with none.
        Control.DistanceVectors.clear();
        for (std::int32_t j = 0; !Control.IsFixed && j < Band.ChildObjects->Count(); ++j) {
            TWebControl* Sibling = Band.ChildObjects->GetItems(j);
            // Summed in 64 bits so that top plus height cannot overflow. A sibling with top 10 and
            // height 20 ends at 30, which is 20 above a control at 50; one that ends exactly at 50
            // counts with distance 0.
            const std::int64_t Bottom = std::int64_t(Sibling->fTop) + Sibling->fHeight;
            if (Sibling == &Control || Bottom > Control.fTop)
                continue;
            // The entry points at the sibling without owning it, so the map must be rebuilt when
            // children are moved or removed.
            Control.DistanceVectors.push_back(
                {static_cast<std::int32_t>(std::int64_t(Control.fTop) - Bottom), Sibling});
        }
        SetupLayoutMap(Control);
    }
}

} // namespace ombrel
