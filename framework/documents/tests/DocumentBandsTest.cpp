// Band types from band names, and the distance vectors that tie a control to the siblings
// designed above it.
#include <ombrel/documents/ControlStyles.h>
#include <ombrel/documents/WebDocument.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ombrel {
namespace {

// Matching ignores case and takes the whole name. A group band needs exactly one digit after
// GHeader or GFooter, so "GHeader" and "GFooter10" both fall back to btDetail. The types of group
// headers run downwards from btGroupHeader0, which is why "gheader4" is expected at btGroupHeader0
// - 4.
TEST(DocumentBands, NamesGiveBandTypesAndAnythingElseIsDetail) {
    const struct {
        const char* Name;
        std::int32_t Type;
    } Cases[] = {
        {"DocumentHeader", btDocumentHeader},
        {"reportheader", btDocumentHeader},
        {"PageHeader", btPageHeader},
        {"GHeader9", btGroupHeader9},
        {"GHeader0", btGroupHeader0},
        {"gheader4", btGroupHeader0 - 4},
        {"Detail", btDetail},
        {"DetailEditable", btDetailEditable},
        {"GFooter0", btGroupFooter0},
        {"GFOOTER9", btGroupFooter9},
        {"PageFooter", btPageFooter},
        {"DocumentFooter", btDocumentFooter},
        {"GFooter10", btDetail},
        {"GHeader", btDetail},
        {"ReportFooter", btDetail},
        {"", btDetail},
        {"Band1", btDetail},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TWebDocument::BandTypeOfName(C.Name), C.Type) << C.Name;
}

// A distance is the control's top less the sibling's bottom edge (top plus height). For E at 300
// that gives 300 - 100 = 200 to A, 300 - 200 = 100 to B and 300 - 130 = 170 to C.
TEST(DocumentBands, ControlsGetDistancesToTheSiblingsDesignedAboveThem) {
    TWebControl Band;
    std::map<std::string, TWebControl*> Made;
    auto Add = [&](TWebControl* Parent, const char* Name, std::int32_t Top, std::int32_t Height, bool Fixed = false) {
        TWebControl* C = New<TWebControl>().release();
        C->CreateAsChild(Parent, Name);
        C->fTop = Top;
        C->fHeight = Height;
        C->IsFixed = Fixed;
        Made[Name] = C;
        return C;
    };
    Add(&Band, "A", 0, 100);
    Add(&Band, "B", 150, 50);
    // Being fixed works one way only: C gets no vectors of its own, though it lies below A, but B
    // and E still measure their distance to it.
    Add(&Band, "C", 120, 10, true);
    TWebControl* E = Add(&Band, "E", 300, 100);
    Add(E, "F", 0, 10);
    Add(E, "G", 30, 5);
    // One call on the band also covers deeper levels: G gets its distance to F, 30 - 10 = 20,
    // inside E.
    TWebDocument::SetupLayoutMap(Band);
    const std::map<std::string, std::string> Expected = {
        {"A", ""}, {"B", "A:50 C:20 "}, {"C", ""}, {"E", "A:200 B:100 C:170 "}, {"F", ""}, {"G", "F:20 "}};
    // The vectors are compared in order, and each adds a trailing space, so the expected texts end
    // in one.
    for (const auto& [Name, Vectors] : Expected) {
        std::string Got;
        for (const TDistanceVector& V : Made[Name]->DistanceVectors)
            Got += V.Ctrl->Name + ":" + std::to_string(V.Distance) + " ";
        EXPECT_EQ(Got, Vectors) << Name;
    }
    EXPECT_TRUE(Band.DistanceVectors.empty()) << "the band itself gets none";
}

} // namespace
} // namespace ombrel
