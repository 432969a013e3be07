// Upload data collected from a form's parts.
#include <ombrel/server/UploadData.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// Builds form parts by hand and checks how TUploadData keeps the values and how ReadUploadForm
// picks the file among them.
TMultipartPart Part(std::string Name, std::string Body, std::string FileName = "") {
    return {"", std::move(Name), std::move(FileName), std::move(Body)};
}

TEST(UploadDataTest, FieldsAreLookedUpWithoutRegardToCase) {
    TUploadData Data;
    EXPECT_TRUE(Data.fSuccess);
    EXPECT_FALSE(Data.fSaved);
    // Names differing only in case share one entry, so the second value replaces the first and the
    // count stays 1.
    Data.SetParam("YRQ$TABLE_NAME", "Parts");
    Data.SetParam("yrq$table_name", "Other");
    EXPECT_EQ(Data.GetParam("Yrq$Table_Name"), "Other");
    EXPECT_EQ(Data.fParameters.size(), 1u);
    EXPECT_EQ(Data.GetParam("YRQ$TABLE"), "");
    EXPECT_EQ(Data.GetParam("missing"), "");
}

TEST(UploadDataTest, TheFilePartOfEachForm) {
    std::vector<TMultipartPart> Parts = {Part("YRQ$KEY_FIELD_VALUE", " 42\r\n"),
                                         Part("x_YRQ$UPLOADCONTENT", "bytes", "C:\\docs\\..\\a.pdf")};
    TUploadData Exact;
    // With false the file's field name must match exactly, so the prefixed part becomes an
    // ordinary parameter; with true containing the name is enough. Surrounding white space is
    // trimmed from the key value.
    ReadUploadForm(Parts, false, Exact);
    EXPECT_EQ(Exact.fData, "");
    EXPECT_EQ(Exact.GetParam("YRQ$KEY_FIELD_VALUE"), "42");
    EXPECT_EQ(Exact.GetParam("x_YRQ$UPLOADCONTENT"), "bytes");

    TUploadData Contains;
    ReadUploadForm(Parts, true, Contains);
    EXPECT_EQ(Contains.fData, "bytes");
    EXPECT_EQ(Contains.GetParam("YRQ$FILE_NAME"), "a.pdf"); // any browser's path is cut
    EXPECT_EQ(Contains.GetParam("filename"), "a.pdf");

    TUploadData Refused;
    ReadUploadForm({Part("YRQ$UPLOADCONTENT", "x", "/tmp/.bashrc")}, true, Refused);
    // A name starting with a dot is dropped, not repaired.
    EXPECT_EQ(Refused.GetParam("YRQ$FILE_NAME"), "");
}

} // namespace
} // namespace ombrel
