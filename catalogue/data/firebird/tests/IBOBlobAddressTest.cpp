// The blob column's download address: the GUID column it names, the file name from the
// container's description, and percent-encoding of the upload name and the GUID.

#include <gtest/gtest.h>

#include "FirebirdTestSupport.h"
#include "IBOBlobAddress.h"
#include "IBOConnection.h"
#include "IBOSession.h"
#include "IBOStatement.h"

using namespace ombrel;

namespace {

// A container's bytes with a description and an extension, as the column stores them.
std::string Container(const std::string& Description, const std::string& Extension) {
    std::string B;
    // Appends one field: the code byte, the text's size as four raw bytes in the machine's own
    // byte order, then the text without a terminator. On a little-endian machine "pdf" under code
    // 3 becomes 03, 03 00 00 00, then the three letters.
    auto Put = [&](char Code, const std::string& S) {
        B += Code;
        const auto N = static_cast<std::uint32_t>(S.size());
        B.append(reinterpret_cast<const char*>(&N), 4);
        B += S;
    };
    Put(1, Description);
    Put(3, Extension);
    // A lone FF byte follows the last field, with no size or text after it.
    B += '\xFF';
    return B;
}

TEST(IBOBlobAddressTest, FileNameAndAddressFromTheContainer) {
    TDBFieldInfo Field;
    // These two names come back in each expected address as ds and cn.
    Field.TableSysName = "DOCS";
    Field.SysName = "FILEDATA";
    struct Case {
        std::string Description, Extension, GUID;
        bool Hyperlink, XHTML;
        std::string Expected;
    };
    // The extension replaces what follows the last dot unless it is already there in either case:
    // "report.old" with "pdf" gives "report.pdf", while "Report.PDF" stays as it is. Hyperlink
    // puts the description and a # in front, XHTML writes each & between parameters as &amp;, and
    // an empty description and extension leave just the dot.
    const Case Cases[] = {
        {"report.old.pdf", "pdf", "G1", false, false,
         "report.old.pdf?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv=G1"},
        {"report.old", "pdf", "G1", false, false, "report.pdf?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv=G1"},
        {"Report.PDF", "pdf", "G1", false, true,
         "Report.PDF?cls=Blob&amp;ds=DOCS&amp;cn=FILEDATA&amp;kn=YRQ%24GUID&amp;kv=G1"},
        {"report", "pdf", "{AB-1}", true, false,
         "report#report.pdf?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv=%7BAB-1%7D"},
        {"a b&c=d#e\"<x>.txt", "txt", "x&kv=y", false, false,
         "a%20b%26c%3Dd%23e%22%3Cx%3E.txt?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv=x%26kv%3Dy"},
        {"", "", "", false, false, ".?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv="},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Description);
        EXPECT_EQ(BlobColumnURL(Container(C.Description, C.Extension), Field, C.GUID, C.Hyperlink, C.XHTML),
                  C.Expected);
    }
    // Bytes that are no container give an address without a name, and no crash.
    EXPECT_EQ(BlobColumnURL("\x01\xFF\xFF\xFF\x7F", Field, "G", false, false),
              ".?cls=Blob&ds=DOCS&cn=FILEDATA&kn=YRQ%24GUID&kv=G");
}

class IBOGuidColumnTest : public test::EmbeddedDatabaseTest {};

TEST_F(IBOGuidColumnTest, TheGuidColumnOfTheBlobsTableElseTheFirst) {
    TIB_Session S;
    TIB_Connection C(S);
    C.DatabaseName = Database();
    C.UserName = "SYSDBA";
    C.Connect();
    TIB_DSQL D(S);
    D.SetConnection(&C);
    // A and B each have a GUID column of their own; N has none, which sets up the fallback case.
    for (const char* SQL : {"create table A (\"YRQ$GUID\" varchar(38), DATA blob)",
                            "create table B (\"YRQ$GUID\" varchar(38), PIC blob)", "create table N (X blob)"}) {
        D.SetSQL(SQL);
        D.Execute();
    }
    TIB_Cursor Q(S);
    Q.SetConnection(&C);
    // Fields count from 0 across the tables, so A.DATA is 1, B.PIC is 3 and N.X is 4.
    Q.SetSQL("select A.\"YRQ$GUID\", A.DATA, B.\"YRQ$GUID\", B.PIC, N.X from A, B, N");
    // Preparing is enough, as the lookup needs the columns and no row; the tables are empty.
    Q.Prepare();
    EXPECT_EQ(FindGuidColumn(Q, Q.Field(1)), 0);
    EXPECT_EQ(FindGuidColumn(Q, Q.Field(3)), 2);
    EXPECT_EQ(FindGuidColumn(Q, Q.Field(4)), 0) << "no GUID column of its own: the first";
    // With no GUID column in the select at all there is no first one to fall back on, hence -1.
    TIB_Cursor Plain(S);
    Plain.SetConnection(&C);
    Plain.SetSQL("select X from N");
    Plain.Prepare();
    EXPECT_EQ(FindGuidColumn(Plain, Plain.Field(0)), -1);
}

} // namespace
