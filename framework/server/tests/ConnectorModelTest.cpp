// The connector model: identifier and parameter quoting, the base classes' answers and errors,
// finding fields and parameters, catalogued queries by name, a blob field's address and a
// field's display text.
#include "DataHandlersFixture.h"

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/LocaleTypeMethods.h>
#include <ombrel/server/URLEncoding.h>
#include <ombrel/server/_SystemDatabase.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// GetSQLID splits a name at the schema delimiter and quotes each part, while GetSQLParameterID
// quotes the name as a whole. Inside the quotes a right quote is doubled, so it cannot end the
// identifier early. Without a right quote nothing is quoted, even if a left one is set, and
// characters unfit for a bare identifier become underscores.
TEST(ConnectorModel, QuotesIdentifiersAndParameterNames) {
    struct Case {
        const char* Name;
        std::string Left, Right;
        const char* SQLID;
        const char* ParameterID;
    };
    // A part already in quotes is kept, delimiter included: "a.b".c gives "a.b"."c". In "a"b.c the
    // second quote is not followed by a delimiter, so the quotes are ordinary characters and get
    // doubled. Underscores replace bytes, not letters, so the two-byte ö gives two. The literals
    // are split before the e because a hex escape would otherwise take it in as a further digit.
    for (const Case& c : {
             Case{"schema.table", "\"", "\"", "\"schema\".\"table\"", "\"schema.table\""},
             Case{"Order Lines", "\"", "\"", "\"Order Lines\"", "\"Order Lines\""},
             Case{"a\"b", "\"", "\"", "\"a\"\"b\"", "\"a\"\"b\""},
             Case{"x\"; drop table t; --", "\"", "\"", "\"x\"\"; drop table t; --\"", "\"x\"\"; drop table t; --\""},
             Case{"\"a.b\".c", "\"", "\"", "\"a.b\".\"c\"", "\"\"\"a.b\"\".c\""},
             Case{"", "\"", "\"", "\"\"", "\"\""},
             Case{"\"", "\"", "\"", "\"\"\"\"", "\"\"\"\""},
             Case{"\"a\"b.c", "\"", "\"", "\"\"\"a\"\"b\".\"c\"", "\"\"\"a\"\"b.c\""},
             Case{"Gr\xC3\xB6\xC3\x9F"
                  "e",
                  "\"", "\"",
                  "\"Gr\xC3\xB6\xC3\x9F"
                  "e\"",
                  "\"Gr\xC3\xB6\xC3\x9F"
                  "e\""},
             Case{"a]b", "[", "]", "[a]]b]", "[a]]b]"},
             Case{"schema.table", "\"", "", "schema_table", "schema_table"},
             Case{"Order Lines", "\"", "", "Order_Lines", "Order_Lines"},
             Case{"part-no", "", "", "part_no", "part_no"},
             Case{"Gr\xC3\xB6"
                  "e",
                  "", "", "Gr__e", "Gr__e"},
             Case{"", "", "", "", ""},
         }) {
        // Identifier and parameter quotes are set alike, so a difference between the two results
        // comes from the methods and not from the settings.
        TDatabaseServiceConnector Connector;
        Connector.DBIdentifierLeftQuote = Connector.DBParameterLeftQuote = c.Left;
        Connector.DBIdentifierRightQuote = Connector.DBParameterRightQuote = c.Right;
        EXPECT_EQ(Connector.GetSQLID(c.Name), c.SQLID) << c.Name << " " << c.Left << c.Right;
        EXPECT_EQ(Connector.GetSQLParameterID(c.Name), c.ParameterID) << c.Name << " " << c.Left << c.Right;
    }
    TDatabaseServiceConnector Defaults;
    EXPECT_EQ(Defaults.GetSQLParameterID("part-no"), "\"part-no\"");
    // With ':' as the delimiter the dot is part of a name, so s:t.u has the parts s and t.u. The
    // delimiter that splits the name also joins the quoted parts.
    Defaults.DBSchemaDelimiter = ':';
    EXPECT_EQ(Defaults.GetSQLID("s:t.u"), "\"s\":\"t.u\"");
}

// The base classes behave in two ways that callers must tell apart: connector and connection
// mostly answer with a neutral value such as null or 0, while record set, field, parameter and
// transaction raise EAbstractError for the operations tried here.
TEST(ConnectorModel, BaseClassesAnswerOrRaiseTheAbstractError) {
    TDatabaseServiceConnector Connector;
    Connector.DBName = "catalog.fdb";
    EXPECT_EQ(Connector.GetDBAddress(), "catalog.fdb");
    Connector.DBLocation = "/srv/db";
    EXPECT_EQ(Connector.GetDBAddress(), "/srv/db/catalog.fdb");
    EXPECT_EQ(Connector.Capabilities(), 0);
    // The base database connector makes no plain connection pass for a database connection.
    EXPECT_THROW(Connector.CreateConnection(), EYRQException);
    // The cast selects the CreateConnection of TServiceConnector for the same object. That one
    // returns a connection where the call above raises.
    EXPECT_NE(static_cast<const TServiceConnector&>(Connector).CreateConnection(), nullptr);

    TDatabaseServiceConnection Connection(Connector);
    // Setting the property has no effect in the base class: the connection still reports that it
    // is not connected.
    Connection.SetProperty_Connected(true);
    EXPECT_FALSE(Connection.GetProperty_Connected());
    EXPECT_EQ(Connection.CreateDBRecordset("select 1", "", false, nullptr), nullptr);
    EXPECT_EQ(Connection.CreateDBTransaction(), nullptr);
    EXPECT_EQ(Connection.EscapeString("it's"), "it's");
    EXPECT_EQ(&Connection.GetProperty_ServiceConnector(), &Connector);

    TAnyDBRecordset Recordset(nullptr, false, "Parts", "select 1", nullptr);
    EXPECT_EQ(Recordset.GetProperty_Capabilities(), 0);
    EXPECT_THROW(Recordset.Open(), EAbstractError);
    EXPECT_THROW(Recordset.RecordCount(), EAbstractError);
    EXPECT_THROW(Recordset.Post(), EAbstractError);
    // EXPECT_THROW cannot look at the message, hence the try block. ADD_FAILURE is reached if EOF_
    // returns instead of raising.
    try {
        Recordset.EOF_();
        ADD_FAILURE();
    } catch (const EAbstractError& E) {
        EXPECT_STREQ(E.what(), "Abstract Error");
    }
    TAnyDBField Field;
    EXPECT_THROW(Field.GetProperty_AsString(), EAbstractError);
    std::string Stream;
    EXPECT_THROW(Field.SaveToStream(Stream), EAbstractError);
    TAnyDBParameter Param;
    EXPECT_THROW(Param.SetProperty_AsInteger(1), EAbstractError);
    TAnyDBTransaction Transaction(&Connection);
    EXPECT_THROW(Transaction.Commit(), EAbstractError);
}

// A record set whose fields and parameters are plain native columns.
class TColumnsRecordset : public TNativeDBRecordset {
public:
    // No connection and no SQL are needed, because the tests create the columns themselves and
    // never open the set.
    TColumnsRecordset() : TNativeDBRecordset(nullptr, false, "", "", nullptr) {}
    TAnyDBFieldClass FieldClass() const override { return FieldClassOf<TNativeDBField>("TNativeDBField"); }
    TAnyDBParameterClass ParameterClass() const override {
        return ParameterClassOf<TNativeDBParameter>("TNativeDBParameter");
    }
};

// Look-ups in the fields' order (the row reader's road), out of it, in other case and for names
// of the same length as the field expected next: each finds its field, or none.
TEST(ConnectorModel, FindsEveryColumnWhateverTheOrderOfTheLookUps) {
    TColumnsRecordset Recordset;
    // Name and Nbme have the same length and differ in one letter, and SKU and sku are equal
    // without regard to case. Field 5 is therefore never the answer to a look-up by name.
    for (const char* Name : {"GUID", "HRID", "Name", "Nbme", "SKU", "sku", "URL"})
        Recordset.CreateField(Name, nullptr);
    // The rows run in this order on one record set, so a position remembered from one look-up can
    // bear on the next. After SKU is found at 4, the next field in order is sku at 5, yet looking
    // up sku must still give 4. UR and URLS check that neither a prefix nor a longer name passes
    // for URL.
    const struct {
        const char* Name;
        int Field; // -1: none
    } Cases[] = {{"GUID", 0},  {"HRID", 1}, {"Name", 2}, {"Nbme", 3}, {"SKU", 4},  {"sku", 4},  {"URL", 6},
                 {"GUID", 0},  {"hrid", 1}, {"NAME", 2}, {"Name", 2}, {"Nbme", 3}, {"Nbme", 3}, {"Nbmf", -1},
                 {"URL", 6},   {"URL", 6},  {"SKU", 4},  {"sku", 4},  {"Sku", 4},  {"UR", -1},  {"GUID", 0},
                 {"URLS", -1}, {"Name", 2}, {"nbme", 3}, {"SKU", 4},  {"URL", 6}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Pointers are compared because the names could not tell field 4 from field 5.
        // GetProperty_Field raises for a negative index, so it is called for found fields alone.
        EXPECT_EQ(Recordset.FindField(Case.Name), Case.Field < 0 ? nullptr : &Recordset.GetProperty_Field(Case.Field));
    }
}

TEST(ConnectorModel, FindsColumnsByNameWithoutCaseAndRaisesForMissingOnes) {
    TColumnsRecordset Recordset;
    Recordset.CreateField("part_id", nullptr);
    // Kept to show that the second column stays hidden even when the look-up uses its exact
    // spelling: the answer is the first column, part_id.
    TAnyDBField* Second = Recordset.CreateField("PART_ID", nullptr);
    Recordset.CreateField("Gr\xC3\x96\xC3\x9F"
                          "e",
                          nullptr);
    Recordset.CreateParameter("Key", nullptr);
    EXPECT_EQ(Recordset.FieldCount(), 3);
    EXPECT_EQ(Recordset.FindField("Part_Id"), &Recordset.GetProperty_Field(0)); // the first wins
    EXPECT_NE(Recordset.FindField("PART_ID"), Second);
    // The g and the E match in other case, while the bytes of Ö are the same as in the column's
    // name. With the bytes of ö, as in the next look-up, there is no match.
    EXPECT_EQ(Recordset.FindField("gr\xC3\x96\xC3\x9F"
                                  "E"),
              &Recordset.GetProperty_Field(2));
    EXPECT_EQ(Recordset.FindField("gr\xC3\xB6\xC3\x9F"
                                  "e"),
              nullptr); // ASCII case only
    EXPECT_EQ(Recordset.FindField(""), nullptr);
    EXPECT_EQ(&Recordset.ParamByName("KEY"), &Recordset.GetProperty_Param(0));
    EXPECT_EQ(Recordset.ParamName(0), "Key");
    EXPECT_EQ(Recordset.GetProperty_Field(1).DisplayName(), "PART_ID");
    EXPECT_EQ(Recordset.GetProperty_Field(1).GetProperty_TimeZoneOffset(), 0);

    // Turns the outcome of a call into text. A call that does not raise gives "no error", so a
    // missing exception fails the comparison instead of passing unnoticed.
    auto Message = [](auto&& Call) {
        try {
            Call();
        } catch (const std::exception& E) {
            return std::string(E.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(Message([&] { Recordset.FieldByName("Nothing"); }), "Field not found : \"Nothing\"");
    EXPECT_EQ(Message([&] { Recordset.ParamByName("Nothing"); }), "Param not found : \"Nothing\"");
    // Valid indexes run from 0 to 2 here, so 3 and -1 test both ends. The message names the list
    // class and the index asked for.
    EXPECT_EQ(Message([&] { Recordset.GetProperty_Field(3); }), "Index error: _TAnyDBFieldList.GetItems(3)");
    EXPECT_EQ(Message([&] { Recordset.GetProperty_Field(-1); }), "Index error: _TAnyDBFieldList.GetItems(-1)");
    EXPECT_EQ(Message([&] { Recordset.ParamName(1); }), "Index error: _TAnyDBParameterList.GetItems(1)");

    // Done drops the fields but keeps the parameters, and Init drops the parameters too. Pointers
    // to fields taken earlier must not be used after Done.
    Recordset.Done();
    EXPECT_EQ(Recordset.FieldCount(), 0);
    EXPECT_EQ(Recordset.FindField("part_id"), nullptr);
    EXPECT_EQ(Recordset.ParamCount(), 1);
    Recordset.Init();
    EXPECT_EQ(Recordset.ParamCount(), 0);

    _TServiceConnectorList Connectors(TServiceConnector::StaticClass());
    // The list takes the connector over through TOwned. With one entry, index 1 is the first one
    // out of range.
    Connectors.Add(TOwned<TServiceConnector>(new TDatabaseServiceConnector()));
    EXPECT_EQ(Message([&] { Connectors.GetItems(1); }), "Index error: _TServiceConnectorList.GetItems(1)");
    _TServiceConnectorTypeList Types(TServiceConnectorType::StaticClass());
    EXPECT_EQ(Message([&] { Types.GetItems(0); }), "Index error: _TServiceConnectorTypeList.GetItems(0)");
    EXPECT_TRUE(TServiceConnectorType().MultiInstance);
}

TEST(ConnectorModel, SQLMonitorSettingsWaitForAMonitor) {
    // No hook is set at this point, and the call must simply return.
    UpdateSQLDBMonitorSettings(true, {"Connection=TRUE"});
    // Static because the hook's lambda captures nothing and can still reach it.
    static bool Seen = false;
    SetSQLDBMonitorSettingsHook(
        [](bool Enabled, const std::vector<std::string>& Options) { Seen = Enabled && Options.size() == 1; });
    UpdateSQLDBMonitorSettings(true, {"Connection=TRUE"});
    // The hook is taken out again before the result is checked, so that later calls in this
    // process do not run it.
    SetSQLDBMonitorSettingsHook(nullptr);
    EXPECT_TRUE(Seen);
}

// Adds an open road to the canned rows: SetUp makes one connection for the test, after the base
// fixture has set up the connector it comes from. OpenPart makes record sets on that connection,
// and the tests hold them as locals, so they are gone before the connection is.
struct ConnectorModelCatalog : DataHandlers {
    std::unique_ptr<TDatabaseServiceConnection> Connection;

    void SetUp() override {
        DataHandlers::SetUp();
        Connection = Connector().CreateConnection();
    }

    std::unique_ptr<TAnyDBRecordset> OpenPart(const std::string& Key) {
        auto Recordset = Connection->CreateDBRecordset(
            "SELECT \"PART_ID\", \"PHOTO\", \"NOTES\", \"PRICE\", \"WHEN\", \"DAY\", \"TIME\", \"COUNT\" FROM "
            "\"Parts\" WHERE \"PART_ID\"=:PART_ID",
            "Parts", false, nullptr);
        // The order matters: prepare, then fill in the key, then activate, so that the query runs
        // with the key in place. The key travels as a parameter and not in the SQL text, so a
        // value such as it's "q" needs no quoting. The result stands on the matching row, or at
        // its end if there is none.
        Recordset->Prepare();
        Recordset->ParamByName("PART_ID").SetProperty_AsString(Key);
        Recordset->SetProperty_Active(true);
        return Recordset;
    }
};

TEST_F(ConnectorModelCatalog, ValidateSQLTakesACataloguedQueryByName) {
    TQueryData* View = Catalog().GetProperty_QueryData("PartsView");
    ASSERT_NE(View, nullptr);
    // Gives the catalogued query a text unlike its name, so that the checks can tell a replaced
    // name from one passed through.
    View->SystemSQL = "SELECT \"PHOTO\" AS \"Picture\" FROM \"Parts\"";
    // The name may stand bare or in one pair of single or double quotes.
    for (const char* Name : {"PartsView", "'PartsView'", "\"PartsView\""})
        EXPECT_EQ(Connection->ValidateSQL(Name), View->SystemSQL) << Name;
    // Text that names no catalogued query comes back unchanged. That includes the empty text, a
    // lone quote, which forms no pair, and a name in doubled quotes, since one pair at most is
    // taken off.
    for (const char* Text : {"select * from Parts", "", "'", "''PartsView''", "Parts View"})
        EXPECT_EQ(Connection->ValidateSQL(Text), Text) << Text;
}

TEST_F(ConnectorModelCatalog, BlobAddressesCarryEncodedValues) {
    const TDBFieldInfo& Photo = *Catalog().GetTableFieldByName("Parts", "PHOTO");
    // The keys hold characters with a meaning in URLs or HTML. The last one looks like a further
    // kv parameter and must still arrive as one plain value.
    for (const std::string Key : {"P1", "a&b", "x#y", "50%", "two words", "it's \"q\"", "<b>", "&amp;kv=P1"}) {
        Connector().AddRow({"Parts", {{"PART_ID", Key}, {"PHOTO", "bytes", true}}});
        auto Recordset = OpenPart(Key);
        ASSERT_FALSE(Recordset->EOF_());
        TNativeDBField Field("PHOTO", nullptr, *Recordset);
        std::string Plain = Field.AsURL(Photo, false, false);
        // The XHTML form writes the separators as &amp;amp; so that the address can stand in
        // markup. The encoded values are alike in need of no further escaping.
        std::string Xhtml = Field.AsURL(Photo, true, true);
        std::string Prefix = Catalog().GetProperty_BaseURL();
        // A find result of 0 means that the address begins with this text. The table Parts appears
        // in it as PARTS.
        EXPECT_EQ(Plain.find(Prefix + "?cls=Blob&ds=PARTS&cn=PHOTO&kn=PART_ID&kv="), 0u) << Plain;
        EXPECT_EQ(Xhtml.find(Prefix + "?cls=Blob&amp;ds=PARTS&amp;cn=PHOTO&amp;kn=PART_ID&amp;kv="), 0u) << Xhtml;
        // Nothing in the value ends an attribute, starts a tag or adds a parameter.
        std::string Value = Plain.substr(Plain.find("&kv=") + 4);
        EXPECT_EQ(Value.find_first_of("&#<>\"' "), std::string::npos) << Value;
        // Decoding must give back the exact key, which shows that encoding loses nothing and is
        // done once.
        EXPECT_EQ(decodeURIComponent(Value), Key);
    }
    Connector().AddRow({"Parts", {{"PART_ID", "P_2"}, {"PHOTO", "bytes", true}}});
    auto Recordset = OpenPart("P_2");
    TNativeDBField Field("PHOTO", nullptr, *Recordset);
    // Letters, digits and the underscore need no encoding, so P_2 appears as it is and the whole
    // address can be compared.
    EXPECT_EQ(Field.AsURL(Photo, false, false),
              Catalog().GetProperty_BaseURL() + "?cls=Blob&ds=PARTS&cn=PHOTO&kn=PART_ID&kv=P_2");
}

// Each check reaches another branch of FormatDBField. A null gives empty text and a blob that is
// not text gives its label in parentheses. Currency is formatted even without a format, whereas
// plain numbers and date-times are then left as they came.
TEST_F(ConnectorModelCatalog, FormatDBFieldTakesEachStep) {
    auto Column = [](const char* Name, const char* Value, TCannedKind Kind) {
        TCannedColumn c;
        c.Name = Name;
        c.Value = Value;
        c.Kind = Kind;
        return c;
    };
    TCannedColumn Photo = Column("PHOTO", "\x89PNG", TCannedKind::ckText);
    Photo.IsBlob = true;
    Photo.Kind = TCannedKind::ckInteger; // a blob that is not text
    Photo.DisplayLabel = "Photo";
    TCannedColumn Missing = Column("NOTES", "", TCannedKind::ckText);
    // The null flag decides the result for NOTES, not the empty value beside it.
    Missing.IsNull = true;
    Connector().AddRow(
        {"Parts",
         {Column("PART_ID", "F1", TCannedKind::ckText), Photo, Missing,
          Column("PRICE", "1234.5", TCannedKind::ckCurrency), Column("WHEN", "45000.75", TCannedKind::ckDateTime),
          Column("DAY", "45000", TCannedKind::ckDate), Column("TIME", "0.5", TCannedKind::ckTime),
          Column("COUNT", "1234", TCannedKind::ckInteger)}});
    auto Recordset = OpenPart("F1");
    ASSERT_FALSE(Recordset->EOF_());
    // Encoding and output kind are fixed here, so the checks vary just the field, the format and
    // the rich text attributes.
    auto Text = [&](const char* Name, std::string_view Format = "", const TRichTextDefaultAttrs* Attrs = nullptr) {
        return FormatDBField(Recordset->FieldByName(Name), Attrs, Format, nullptr, "UTF8", "HTML");
    };
    // The selector follows the kind of the column and decides which parts of the value are shown.
    // In a TDateTime the fraction is the time of day, so 45000.75 is a day at 18:00 and 0.5 is
    // noon.
    EXPECT_EQ(DateTimeSelectorOf(Recordset->FieldByName("TIME")), dtsTimeOnly);
    EXPECT_EQ(DateTimeSelectorOf(Recordset->FieldByName("DAY")), dtsDateOnly);
    EXPECT_EQ(DateTimeSelectorOf(Recordset->FieldByName("WHEN")), dtsDateAndTime);
    EXPECT_EQ(Text("NOTES"), "");                                                           // null
    EXPECT_EQ(Text("PHOTO"), "( Photo )");                                                  // blob, not text
    // Currency counts ten-thousandths, so 1234.5 is 12345000. The expected text comes from the
    // library's own formatter, here and below, so the checks show which formatter is chosen and
    // hold whatever the locale.
    EXPECT_EQ(Text("PRICE"), Currency_ToLocaleString(Currency{12345000}, "", nullptr, "")); // currency
    EXPECT_EQ(Text("COUNT"), "1234");                                                       // numeric without format
    EXPECT_EQ(Text("COUNT", "0.00"), Extended_ToLocaleString(1234, "0.00", nullptr, ""));
    EXPECT_EQ(Text("WHEN"), "45000.75"); // date-time without format
    EXPECT_EQ(Text("WHEN", "yyyy-mm-dd hh:nn"),
              TDateTime_ToLocaleString(45000.75, "yyyy-mm-dd hh:nn", 0, dtsDateAndTime, nullptr));
    EXPECT_EQ(Text("DAY", "d"), TDateTime_ToLocaleString(45000, "d", 0, dtsDateOnly, nullptr));
    EXPECT_EQ(Text("PART_ID"), "F1");
    TRichTextDefaultAttrs Attrs;
    // With attributes the value takes the rich text path, which works on wide strings, so the
    // expected text is converted back to UTF-8.
    EXPECT_EQ(Text("PART_ID", "", &Attrs), WideStringToUtf8(MakeRichText(u"F1", "", Attrs, "HTML")));
    // ChangeEncoding leaves the text as it is on this platform.
    EXPECT_EQ(FormatDBField(Recordset->FieldByName("PART_ID"), nullptr, "", nullptr, "WIN1252", "HTML"), "F1");
}

// Plain and rich text output must escape alike: a second pass would turn &amp;lt; into
// &amp;amp;lt;. PDF output gets neither escapes nor tags, even when a format asks for colour.
TEST_F(ConnectorModelCatalog, FormatDBFieldEscapesHtmlOnceAndLeavesPdfAlone) {
    TCannedColumn Note;
    Note.Name = "NOTES";
    Note.Value = "<b>\"Tom\" & Jerry</b>";
    Note.Kind = TCannedKind::ckText;
    TCannedColumn Id;
    Id.Name = "PART_ID";
    Id.Value = "F9";
    Id.Kind = TCannedKind::ckText;
    Connector().AddRow({"Parts", {Id, Note}});
    auto Recordset = OpenPart("F9");
    ASSERT_FALSE(Recordset->EOF_());
    const TAnyDBField& Field = Recordset->FieldByName("NOTES");
    TRichTextDefaultAttrs Attrs{"Arial", clBlack, 10, 0, TAlignment::taLeftJustify};
    // S(3:8:C=255) colours the characters from 3 up to but not including 8, counted from 0 in the
    // unescaped text: after the three of <b> come the five of "Tom" with its quotes. Counting in
    // the escaped text would cut into &amp;lt;. Red is the low byte of the colour number, so 255
    // becomes #FF0000.
    const struct {
        const TRichTextDefaultAttrs* Attrs;
        const char* Format;
        const char* Kind;
        const char* Expected;
    } Cases[] = {
        {nullptr, "", "HTML", "&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;"},
        {nullptr, "", "PDF", "<b>\"Tom\" & Jerry</b>"},
        {&Attrs, "", "HTML", "&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;"},
        {&Attrs, "S(3:8:C=255)", "HTML",
         "&lt;b&gt;<span style=\"color:#FF0000;\">&quot;Tom&quot;</span> &amp; Jerry&lt;/b&gt;"},
        {&Attrs, "S(3:8:C=255)", "PDF", "<b>\"Tom\" & Jerry</b>"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FormatDBField(Field, C.Attrs, C.Format, nullptr, "UTF8", C.Kind), C.Expected)
            << C.Kind << " " << C.Format;
}

} // namespace
} // namespace ombrel
