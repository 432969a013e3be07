// Band types by band name, and the distance vectors of the controls in a band.
#include <ombrel/WebDocument.h>

#include <ombrel/ControlStyles.h>
#include <ombrel/FacadeText.h>

#include <string>

namespace ombrel {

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
    for (std::int32_t Level = 0; Level <= 9; ++Level) {
        if (StringsEqual("GHeader" + std::to_string(Level), Name))
            return btGroupHeader0 - Level;
        if (StringsEqual("GFooter" + std::to_string(Level), Name))
            return btGroupFooter0 + Level;
    }
    return btDetail;
}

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
        SetupLayoutMap(Control);
    }
}

} // namespace ombrel
