// Forms laid out in columns, with repeaters and a widget, served by ombrel-host from a root of
// the test's own templates over a copy of the sample database, and read in chromium: where each
// record lands, each repeater row's controls under their row numbers, the rows the data holds
// up to the repeater's maximum, hostile data as text; and, without scripts, the sub-form a
// page's entry chooses.
#include "Browser.h"
#include "PackedRoot.h"
#include "SampleRootSuite.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using documents::testing::TBrowser;

// 7 parts of supplier 1 (P-0001, P-0004 ... P-0019), 3 columns of 120 x 24 pixels.
std::string ColumnForm(const std::string& Name, const std::string& Layout) {
    // The positions expected below follow from these sizes: a width of 31750 is shown as 120
    // pixels and a height of 6350 as 24, and the form is three columns wide. Name goes into the
    // form's own name and from there into the identifiers of its controls, so the two column forms
    // differ only in name and layout.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<yrq:object yrq:class=\"TForm\" yrq:name=\"" + Name +
           "\" DataSource=\"PARTS\" SQLFilter=\"SUPPLIER_ID = 1\" PageSize=\"7\" ColumnCount=\"3\" ColumnWidth=\"31750\" "
           "ColumnHeight=\"6350\" ContentLayout=\"" +
           Layout +
           "\" Width=\"95250\">\n"
           " <b1 yrq:class=\"Band\" yrq:name=\"Detail\" Width=\"31750\" Height=\"6350\">\n"
           "  <l1 yrq:class=\"TextLabel\" yrq:name=\"PartNo\" Left=\"0\" Top=\"0\" Width=\"31750\" Height=\"6350\" "
           "DataField=\"PART_NO\"/>\n"
           " </b1>\n</yrq:object>\n";
}

// Two suppliers a page; in each: a repeater of parts 1-3 (part 2's description holds markup),
// the same limited to 2 rows, one over no record, and a widget of a red mark and a label.
const char* cRowsForm = R"(<?xml version="1.0" encoding="utf-8"?>
<yrq:object yrq:class="TForm" yrq:name="Rows" DataSource="SUPPLIERS" PageSize="2" Width="190500">
 <b1 yrq:class="Band" yrq:name="Detail" Width="190500" Height="50800">
  <l1 yrq:class="TextLabel" yrq:name="SupplierName" Left="0" Top="0" Width="63500" Height="6350" DataField="NAME"/>
  <p1 yrq:class="Repeater" yrq:name="All" DataSource="PARTS" SQLFilter="PART_ID BETWEEN 1 AND 3" MaxRepeats="0"
      Left="0" Top="6350" Width="95250" Height="6350">
   <l2 yrq:class="TextLabel" yrq:name="Text" Left="0" Top="0" Width="95250" Height="6350" DataField="DESCRIPTION"/>
  </p1>
  <p2 yrq:class="Repeater" yrq:name="Two" DataSource="PARTS" SQLFilter="PART_ID BETWEEN 1 AND 3" MaxRepeats="2"
      Left="95250" Top="6350" Width="63500" Height="6350">
   <l3 yrq:class="TextLabel" yrq:name="No" Left="0" Top="0" Width="63500" Height="6350" DataField="PART_NO"/>
  </p2>
  <p3 yrq:class="Repeater" yrq:name="Empty" DataSource="PARTS" SQLFilter="PART_ID = 0" Left="0" Top="38100"
      Width="63500" Height="6350">
   <l4 yrq:class="TextLabel" yrq:name="Never" Left="0" Top="0" Width="63500" Height="6350" DataField="PART_NO"/>
  </p3>
  <w1 yrq:class="Widget" yrq:name="Badge" Left="127000" Top="0" Width="50800" Height="12700">
   <r1 yrq:class="Rectangle" yrq:name="Mark" Left="2646" Top="2646" Width="12700" Height="6350" Color="255"/>
   <l5 yrq:class="TextLabel" yrq:name="Label" Left="18520" Top="0" Width="31750" Height="6350" Caption="Badge"/>
  </w1>
 </b1>
</yrq:object>
)";

// A form whose header holds a sub-form of "Across".
const char* cHostForm = R"(<?xml version="1.0" encoding="utf-8"?>
<yrq:object yrq:class="TForm" yrq:name="Host" Width="190500">
 <b1 yrq:class="Band" yrq:name="DocumentHeader" Width="190500" Height="25400">
  <s1 yrq:class="SubForm" yrq:name="Inner" Form="Across" Left="0" Top="0" Width="95250" Height="25400"/>
 </b1>
</yrq:object>
)";

// Each [Field] belongs to the [Table] above it. The template names are paths below the resources
// folder and must match the files SetUpTestSuite writes; DBName must match the database file it
// copies. In the page's State, %3A is an encoded colon, so the entry reads "Host:Inner" with
// "main:Down" before it. The page "Plain" has no State and shows the form that the sub-form itself
// names.
const char* cDescription = "[GlobalCatalog]\nTitle=Layouts\nBrowserCharSet=utf-8\nAppType=1\nDBName=documents.fdb\n"
                           "RequiresDatabase=true\nMIME=text/html|html\n"
                           "[Table]\nName=SUPPLIERS\nSysName=SUPPLIERS\n"
                           "[Field]\nName=SUPPLIER_ID\nSysName=SUPPLIER_ID\nIsKeyField=true\nDataType=gdtInteger\n"
                           "[Field]\nName=NAME\nSysName=NAME\nDataType=gdtText\n"
                           "[Table]\nName=PARTS\nSysName=PARTS\n"
                           "[Field]\nName=PART_ID\nSysName=PART_ID\nIsKeyField=true\nDataType=gdtInteger\n"
                           "[Field]\nName=SUPPLIER_ID\nSysName=SUPPLIER_ID\nDataType=gdtInteger\n"
                           "[Field]\nName=PART_NO\nSysName=PART_NO\nDataType=gdtText\n"
                           "[Field]\nName=DESCRIPTION\nSysName=DESCRIPTION\nDataType=gdtText\n"
                           "[Form]\nName=Across\nTemplateName=forms/Across.xml\n"
                           "[Form]\nName=Down\nTemplateName=forms/Down.xml\n"
                           "[Form]\nName=Rows\nTemplateName=forms/Rows.xml\n"
                           "[Form]\nName=Host\nTemplateName=forms/Host.xml\n"
                           // The page's sub-form entry puts "Down" in the host's sub-form "Inner".
                           "[Page]\nName=Chosen\nWebDocName=Host\nState=(main%3ADown!Host%3AInner!)\n"
                           "[Page]\nName=Plain\nWebDocName=Host\n";

// One host serves all tests of this suite, since packing a root and starting a server for each
// would only repeat the same work: the tests just read pages. Each test gets its own TBrowser.
struct FormLayoutsHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Suite;

    static void SetUpTestSuite() {
        Suite = std::make_unique<testing::THostedSuite>("documents-layouts");
        const fs::path Root = Suite->Dir / "root", Resources = Suite->Dir / "resources";
        fs::create_directories(Root);
        fs::create_directories(Resources / "forms");
        // Each stream is a temporary that is closed at the end of its statement, so the templates
        // are completely written before PackRoot reads the folder.
        std::ofstream(Resources / "forms" / "Across.xml") << ColumnForm("Across", "clHorizontal");
        std::ofstream(Resources / "forms" / "Down.xml") << ColumnForm("Down", "clVertical");
        std::ofstream(Resources / "forms" / "Rows.xml") << cRowsForm;
        std::ofstream(Resources / "forms" / "Host.xml") << cHostForm;
        ASSERT_TRUE(testing::PackRoot(Root, cDescription, Resources));
        // The host works on a copy, so the sample's own database stays as it is. The copy has to
        // be in the root before the host starts.
        fs::copy_file(fs::path(OMBREL_DOCUMENTS_ROOT) / "documents.fdb", Root / "documents.fdb");
        ASSERT_TRUE(Suite->Start(Root, OMBREL_DOCUMENTS_LIBRARY, {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR}));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    void SetUp() override {
        // Missing gives the reason why the browser cannot be used, or an empty text when it can.
        // Without a browser the tests are skipped and do not fail.
        if (auto Why = Browser.Missing(); !Why.empty())
            GTEST_SKIP() << Why;
    }
    static std::string Url(const std::string& Target) {
        // The address uses the name under which the browser reaches this machine, which TBrowser
        // defines. The port is read from the running suite, so this may be called only after
        // SetUpTestSuite.
        return "http://" + std::string(TBrowser::HostName) + ":" + std::to_string(Suite->Port) + Target;
    }

    TBrowser Browser;
};

TEST_F(FormLayoutsHosted, RecordsLandInTheColumnOrderDesigned) {
    using boost::json::array;
    // One column is 120 pixels wide and one row 24 high. Across fills a row first, so the fourth
    // record starts the second row at 0, 24. Down fills a column first, three records high for
    // seven in three columns, so the fourth record starts the second column at 120, 0. In both,
    // the seventh stands alone in the last row or column.
    const struct {
        const char* Form;
        array Placed; // id, text, left and top within the form, in document order
    } Cases[] = {
        {"Across", array{array{"Across_PartNo", "P-0001", 0, 0}, array{"Across_PartNo_2", "P-0004", 120, 0},
                         array{"Across_PartNo_3", "P-0007", 240, 0}, array{"Across_PartNo_4", "P-0010", 0, 24},
                         array{"Across_PartNo_5", "P-0013", 120, 24}, array{"Across_PartNo_6", "P-0016", 240, 24},
                         array{"Across_PartNo_7", "P-0019", 0, 48}}},
        {"Down", array{array{"Down_PartNo", "P-0001", 0, 0}, array{"Down_PartNo_2", "P-0004", 0, 24},
                       array{"Down_PartNo_3", "P-0007", 0, 48}, array{"Down_PartNo_4", "P-0010", 120, 0},
                       array{"Down_PartNo_5", "P-0013", 120, 24}, array{"Down_PartNo_6", "P-0016", 120, 48},
                       array{"Down_PartNo_7", "P-0019", 240, 0}}},
    };
    for (const auto& c : Cases) {
        const std::string Form = c.Form;
        array Values;
        // Positions are taken relative to the form's own box, so the margins of the page do not
        // matter. The elements come in document order, which makes the order of the array part of
        // the check. The first record's control has no number in its identifier; the later ones
        // count from 2.
        ASSERT_TRUE(Browser.Evaluate(Url("/" + Form + "?cls=form"),
                                     {"(() => { const f = document.getElementById('" + Form +
                                          "').getBoundingClientRect();"
                                          " return [...document.querySelectorAll('[id^=" +
                                          Form +
                                          "_PartNo]')].map(e => { const r = e.getBoundingClientRect();"
                                          " return [e.id, e.textContent, r.left - f.left, r.top - f.top]; }); })()",
                                      "document.getElementById('" + Form + "_PMRecordCount').value"},
                                     Values))
            << Form;
        ASSERT_EQ(Values.size(), 2u);
        // Numbers are compared exactly as JSON, so a control that lands on a fraction of a pixel
        // does not match.
        EXPECT_EQ(Values[0], c.Placed) << Form << ": " << Values[0];
        // The value of an input is text, hence the quotes. Supplier 1 has more parts than the
        // seven on the page, and the count stops at the first one beyond it.
        EXPECT_EQ(Values[1], "8") << Form << ": the quick count, one past the page";
    }
}

// Without scripts a page embeds its root form's sub-forms: the form its sub-form entry names,
// else the sub-form's own.
TEST_F(FormLayoutsHosted, ScriptlessPagesEmbedTheSubFormTheirEntriesChoose) {
    using boost::json::array;
    // These are the same positions as in the test above, but reached through the form "Host":
    // "Plain" shows "Across", the form named in its template, and "Chosen" shows "Down", the one
    // named in the page's State.
    const struct {
        const char* Page;
        array Placed; // text, left and top from the first record
    } Cases[] = {
        {"/Plain",
         array{array{"P-0001", 0, 0}, array{"P-0004", 120, 0}, array{"P-0007", 240, 0}, array{"P-0010", 0, 24},
               array{"P-0013", 120, 24}, array{"P-0016", 240, 24}, array{"P-0019", 0, 48}}},
        {"/Chosen",
         array{array{"P-0001", 0, 0}, array{"P-0004", 0, 24}, array{"P-0007", 0, 48}, array{"P-0010", 120, 0},
               array{"P-0013", 120, 24}, array{"P-0016", 120, 48}, array{"P-0019", 240, 0}}},
    };
    for (const auto& c : Cases) {
        array Values;
        // Records are found by their text and not by identifier. An outer div has the same text as
        // the only label in it, so only divs without child elements are taken. Positions count
        // from the first record found; if there is none, the expression fails and so does the
        // case.
        ASSERT_TRUE(Browser.EvaluateWithoutScripts(
            Url(c.Page),
            {"(() => { const c = [...document.querySelectorAll('div')].filter(e => e.children.length === 0 && "
             "/^P-\\d+$/.test(e.textContent)); const o = c[0].getBoundingClientRect();"
             " return c.map(e => { const r = e.getBoundingClientRect();"
             " return [e.textContent, r.left - o.left, r.top - o.top]; }); })()"},
            Values))
            << c.Page;
        ASSERT_EQ(Values.size(), 1u);
        EXPECT_EQ(Values[0], c.Placed) << c.Page << ": " << Values[0];
    }
}

TEST_F(FormLayoutsHosted, RepeaterRowsAndWidgetPartsCarryTheirRowNumbers) {
    // This must equal the description of part 2 in the sample database. Finding it whole as the
    // text of a label shows that its tags were written as characters.
    const std::string Hostile = "<script>alert(\"x\")</script> & \"quoted\" <b>bold</b>";
    // The controls whose identifiers start with each prefix, as "id=text".
    auto Listed = [](const std::string& Prefix) {
        return "[...document.querySelectorAll('[id^=" + Prefix + "]')].map(e => e.id + '=' + e.textContent.trim())";
    };
    // The expressions below are answered in their order, one value each, so adding or moving one
    // shifts the indexes used in the checks.
    boost::json::array Values;
    ASSERT_TRUE(Browser.Evaluate(
        Url("/Rows?cls=form"),
        {Listed("Rows_Text"), Listed("Rows_No"), Listed("Rows_Never"),
         "['Rows_Empty', 'Rows_Empty_Container', 'Rows_Empty_2', 'Rows_Empty_Container_2'].map(i => "
         "getComputedStyle(document.getElementById(i)).display + document.getElementById(i).children.length)",
         "['Rows_Badge', 'Rows_Badge_2'].map(i => [...document.getElementById(i).children].map(e => e.id).join(' '))",
         "(() => { const w = document.getElementById('Rows_Badge').getBoundingClientRect();"
         " const d = document.getElementById('Rows_Detail').getBoundingClientRect();"
         " const m = document.getElementById('Rows_Mark'); const r = m.getBoundingClientRect();"
         " return [w.left - d.left, w.top - d.top, r.left - w.left, r.top - w.top, r.width, r.height,"
         " getComputedStyle(m).backgroundColor]; })()",
         "document.scripts.length + document.querySelectorAll('b').length"},
        Values));
    ASSERT_EQ(Values.size(), 7u);
    // Two numbers may follow a control's name: "_2" for the second supplier on the page, then
    // "__3" for the third row of the repeater. The first of either kind carries none, so
    // "Rows_Text_2__3" is row 3 under supplier 2. The filter names parts and not suppliers, so
    // both suppliers list the same three. With MaxRepeats 0 the rows are not limited.
    EXPECT_EQ(Values[0], (boost::json::array{"Rows_Text=Part number 1", "Rows_Text__2=" + Hostile,
                                             "Rows_Text__3=Part number 3", "Rows_Text_2=Part number 1",
                                             "Rows_Text_2__2=" + Hostile, "Rows_Text_2__3=Part number 3"}))
        << Values[0];
    EXPECT_EQ(Values[1],
              (boost::json::array{"Rows_No=P-0001", "Rows_No__2=P-0002", "Rows_No_2=P-0001", "Rows_No_2__2=P-0002"}))
        << "at most MaxRepeats rows: " << Values[1];
    EXPECT_EQ(Values[2], boost::json::array()) << Values[2];
    // Over no record the repeater still writes its outer element and, as its one child, an empty
    // container, both hidden. The four values are these two elements for the first supplier and
    // then for the second.
    EXPECT_EQ(Values[3], (boost::json::array{"none1", "none0", "none1", "none0"})) << Values[3];
    // The label comes before the mark here although the template lists the mark first. The
    // children carry the supplier's number just as the widget does.
    EXPECT_EQ(Values[4], (boost::json::array{"Rows_Label Rows_Mark", "Rows_Label_2 Rows_Mark_2"})) << Values[4];
    // The sizes follow the same scale as the columns: 127000 becomes 480 pixels, 2646 becomes 10,
    // 12700 becomes 48 and 6350 becomes 24. The mark is measured from the widget's corner, not
    // from the band's. Color 255 is pure red, so red is the lowest byte of the number.
    EXPECT_EQ(Values[5], (boost::json::array{480, 0, 10, 10, 48, 24, "rgb(255, 0, 0)"})) << Values[5];
    // The two counts are added, so zero means that the page holds neither a script element nor a b
    // element.
    EXPECT_EQ(Values[6], 0) << "no script or markup from the data";

    // The instance the request names reaches every row; a name that is not one gives the form's.
    const struct {
        const char* Ins;
        const char* Instance;
    } Names[] = {{"Box_2", "Box_2"}, {"%22%3E%3Cb%3E", "Rows"}, {"a'b", "Rows"}};
    // The second name decodes to a quote, a bracket and a b tag, and the third holds an
    // apostrophe. Both could end an attribute early, so the form's own name takes their place.
    // "Box_2" is accepted although it ends like a supplier number.
    for (const auto& n : Names) {
        // Read without the browser, because the check is on the identifiers as they are written in
        // the page's source.
        auto r = testing::Get(*Suite, std::string("/Rows?cls=form&ins=") + n.Ins);
        ASSERT_EQ(r.Status, 200) << n.Ins;
        const std::string Instance = n.Instance;
        // One identifier for each way they are put together: a repeater row under the first
        // supplier, a row's container and a label under the second, the container of the empty
        // repeater, and a part of the widget.
        for (const std::string Id : {"_Text__3", "_All_Container_2__2", "_No_2__2", "_Empty_Container", "_Mark_2"})
            EXPECT_NE(r.Body.find("id=\"" + Instance + Id + "\""), std::string::npos) << n.Ins << ": " << Id;
        // An identifier that starts with an underscore would mean that some control was written
        // with an empty instance name.
        EXPECT_EQ(r.Body.find("id=\"_"), std::string::npos) << n.Ins;
    }
}

} // namespace
} // namespace ombrel
