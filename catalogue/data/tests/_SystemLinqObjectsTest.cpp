/*
 * Checks how a tree of query objects becomes SQL text, and how the same tree survives being
 * written to XML or JSON and read back. Small builders assemble the trees; the largest,
 * FullSelect, is paired with the literal cFullSQL, so one expected text serves the direct SQL
 * check and both round trips. The remaining cases feed in odd ordinals, foreign class names, wrong
 * types and broken markup, and pin down which inputs fall back to a default and which raise. The
 * fixture runs the unit's initialisation once before any of this.
 */
#include <ombrel/data/_SystemLinqObjects.h>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {
namespace {

// The value is taken by value and moved in, so the reference ends up owning it. Kind and Value are
// not checked against each other here; a mismatch shows up only when the reference is used.
TOwned<TQueryReference> Ref(TReferenceKind Kind, Variant Value) {
    TOwned<TQueryReference> R = New<TQueryReference>();
    R->Kind = Kind;
    R->Value = std::move(Value);
    return R;
}
// A dotted name such as "P.Name" is passed as one identifier and comes out in the SQL unchanged.
TOwned<TQueryReference> Ident(const char* Name) { return Ref(rkIdentifier, Variant(Name)); }

// Terms joined by operators, in order.
TOwned<TQueryExpression> Expr(std::vector<TOwned<TSQLObject>> Terms, std::vector<TOperatorKind> Operators = {}) {
    TOwned<TQueryExpression> E = New<TQueryExpression>();
    // The list takes ownership of each term, which leaves the pointers in the vector empty.
    for (auto& T : Terms)
        E->Terms->Add(std::move(T));
    // The number of operators is deliberately not matched to the number of terms: tests pass too
    // few or too many to see what text results.
    for (TOperatorKind K : Operators) {
        TOwned<TQueryOperator> O = New<TQueryOperator>();
        O->Symbol = K;
        E->Operators->Add(std::move(O));
    }
    return E;
}

// Lets a braced-style argument list mix references, expressions and other term classes. Each owner
// releases its pointer to a new owner of the base type, and the comma fold keeps them in argument
// order, which is the order of the SQL text.
template <class... T>
std::vector<TOwned<TSQLObject>> Terms(TOwned<T>... Items) {
    std::vector<TOwned<TSQLObject>> Result;
    (Result.emplace_back(Items.release()), ...);
    return Result;
}

// Leaves the select list empty, so without further additions the text has two blanks, as in
// "SELECT  FROM T". An empty alias writes no AS part.
TOwned<TQuerySelect> FromTable(const char* Table, const char* Alias = "") {
    TOwned<TQuerySelect> S = New<TQuerySelect>();
    TOwned<TQueryTable> T = New<TQueryTable>();
    T->TableName = Table;
    T->Alias = Alias;
    S->Tables->Add(std::move(T));
    return S;
}

// A select with every part: aliases, a function call, a sub-select, two joins, a where with
// parentheses and NOT, grouping, ordering, a range and two unions.
TOwned<TQuerySelect> FullSelect() {
    TOwned<TQuerySelect> S = FromTable("Parts", "P");
    TOwned<TQueryExpression> Name = Expr(Terms(Ident("P.Name")));
    Name->Alias = "N";
    S->SelectExpressions->Add(std::move(Name));
    // Parameters turn an identifier into a call: this one is written as "Count( P.ID, 1)", with a
    // blank after the opening parenthesis.
    TOwned<TQueryReference> Count = Ident("Count");
    Count->Parameters->Add(Ident("P.ID"));
    Count->Parameters->Add(Ref(rkInteger, Variant(int32_t{1})));
    S->SelectExpressions->Add(Expr(Terms(std::move(Count))));

    // The sub-select is written after the plain tables and before the joins, although the joins
    // are kept in Tables and it is not.
    TOwned<TQuerySelect> Sub = FromTable("Stock");
    Sub->SelectExpressions->Add(Expr(Terms(Ident("PartID"))));
    Sub->SubselectAlias = "S";
    S->SubSelects->Add(std::move(Sub));

    // Joins share the Tables list with plain tables, so the order is Parts at 0, Makers at 1 and
    // Notes at 2. Another test changes the join at index 1 and relies on this. Kind stays at its
    // default here, which gives INNER JOIN.
    TOwned<TQueryJoin> Makers = New<TQueryJoin>();
    Makers->TableName = "Makers";
    Makers->Alias = "M";
    Makers->Expression = Expr(Terms(Ident("P.MakerID"), Ident("M.ID")), {okEqual});
    S->Tables->Add(std::move(Makers));
    TOwned<TQueryJoin> Notes = New<TQueryJoin>();
    Notes->Kind = jkOuterLeft;
    Notes->TableName = "Notes";
    Notes->Expression = Expr(Terms(Ident("Notes.PartID"), Ident("S.PartID")), {okEqual});
    S->Tables->Add(std::move(Notes));

    // Flagged for parentheses, so that the comparison stays grouped inside the longer condition as
    // "(P.Price > 2.5)".
    TOwned<TQueryExpression> Price = Expr(Terms(Ident("P.Price"), Ref(rkDouble, Variant(2.5))), {okGreaterThan});
    Price->UseParanthesis = 1;
    TOwned<TQueryExpression> Gone = Expr(Terms(Ident("P.Gone")));
    Gone->Convertor = ecNot;
    // Operators fall between neighbouring terms: okAND joins the price test to 'x', and okOR joins
    // 'x' to the negated P.Gone.
    S->WhereExpression =
        Expr(Terms(std::move(Price), Ref(rkStringLiteral, Variant("x")), std::move(Gone)), {okAND, okOR});

    TOwned<TQueryField> Group = New<TQueryField>();
    Group->FieldName = "Name";
    S->GroupByList->Add(std::move(Group));
    TOwned<TQueryOrderBy> Order = New<TQueryOrderBy>();
    Order->TableName = "P";
    Order->FieldName = "Name";
    Order->OrderType = osDescending;
    S->OrderByList->Add(std::move(Order));
    S->RangeStart = 20;
    S->RangeHowMany = 10;

    TOwned<TQuerySelect> Old = FromTable("OldParts");
    Old->SelectExpressions->Add(Expr(Terms(Ident("Name"))));
    // The union kind sits on the select being appended, not on the outer one. This one gives UNION
    // ALL, while the next keeps the default and gives plain UNION.
    Old->UnionKind = ukUnionAll;
    S->UnionList->Add(std::move(Old));
    TOwned<TQuerySelect> Other = FromTable("OtherParts");
    Other->SelectExpressions->Add(Expr(Terms(Ident("Name"))));
    S->UnionList->Add(std::move(Other));
    return S;
}

// Must match FullSelect to the last blank and letter case, including the mixed "and" and "Or"
// operator texts. Change the two together, since three tests compare against it.
const char* const cFullSQL =
    "SELECT P.Name AS N, Count( P.ID, 1) FROM Parts AS P, (SELECT PartID FROM Stock) S INNER JOIN Makers AS M ON "
    "P.MakerID = M.ID LEFT JOIN Notes ON Notes.PartID = S.PartID WHERE (P.Price > 2.5) and 'x' Or NOT P.Gone "
    "GROUP BY Name ORDER BY P.Name DESC LIMIT 10 OFFSET 20 UNION ALL SELECT Name FROM OldParts UNION SELECT Name "
    "FROM OtherParts";

class SystemLinqObjectsTest : public ::testing::Test {
protected:
    // Googletest calls this once before the first test of the suite, ahead of the tests that look
    // classes up by their registered names.
    static void SetUpTestSuite() { InitializeSystemLinqObjects(); }
};

TEST_F(SystemLinqObjectsTest, SelectWritesEveryPartInOrder) { EXPECT_EQ(FullSelect()->ToSQL(), cFullSQL); }

TEST_F(SystemLinqObjectsTest, EdgeCasesOfTheSqlText) {
    TOwned<TQuerySelect> S = FromTable("T");
    EXPECT_EQ(S->ToSQL(), "SELECT  FROM T");
    S->RangeHowMany = 10;
    EXPECT_EQ(S->ToSQL(), "SELECT  FROM T LIMIT 10");
    // A start of 0 set explicitly still writes OFFSET 0, whereas the untouched start above wrote
    // no OFFSET. Zero and "not set" are therefore different states.
    S->RangeStart = 0;
    EXPECT_EQ(S->ToSQL(), "SELECT  FROM T LIMIT 10 OFFSET 0");
    // A quote inside a literal is doubled, which keeps O'Brien within one SQL string.
    EXPECT_EQ(Ref(rkStringLiteral, Variant("O'Brien"))->ToSQL(), "'O''Brien'");
    // Day 5 and month 3 differ, so a swap of the two would show in the expected "05.03.2024".
    TDateTime When = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    EXPECT_EQ(Ref(rkDateTime, Variant::FromDate(When))->ToSQL(),
              "STR_TO_DATE('05.03.2024 14:07:09', '%d.%m.%Y %H:%i:%s')");
    // Without an operator nothing separates the terms, not even a blank.
    EXPECT_EQ(Expr(Terms(Ident("a"), Ident("b")))->ToSQL(), "ab");
    TOwned<TQueryReference> F = Ident("f");
    F->Parameters->Add(Ident("a"));
    F->Parameters->Add(Ident("b"));
    EXPECT_EQ(F->ToSQL(), "f( a, b)");
    // Two operators for two terms: the surplus okPlus is still written after b, which explains the
    // "+ )" at the end. The convertor's minus goes outside the parentheses.
    TOwned<TQueryExpression> Minus = Expr(Terms(Ident("a"), Ident("b")), {okMinus, okPlus});
    Minus->Convertor = ecMinus;
    Minus->UseParanthesis = 1;
    EXPECT_EQ(Minus->ToSQL(), "- (a - b + )");
    // Sub-selects without tables: the first takes no comma.
    TOwned<TQuerySelect> Only = New<TQuerySelect>();
    for (const char* Alias : {"A", "B"}) {
        TOwned<TQuerySelect> Sub = FromTable("T");
        Sub->SubselectAlias = Alias;
        Only->SubSelects->Add(std::move(Sub));
    }
    EXPECT_EQ(Only->ToSQL(), "SELECT  FROM (SELECT  FROM T) A, (SELECT  FROM T) B");
}

TEST_F(SystemLinqObjectsTest, OperatorTexts) {
    // Indexed by the ordinal of TOperatorKind, 21 texts for 0 to okSHR. The loop below does not
    // check the bounds, so a member added to the enumeration needs its text here at the same
    // position. The slash appears twice, at 14 and 16.
    const char* Expected[] = {"=",  ">",   "<", "<=", ">=",  "<>", "In",  "Is",  "As",  "+",  "-",
                              "Or", "Xor", "*", "/",  "DIV", "/",  "MOD", "and", "SHL", "SHR"};
    TOwned<TQueryOperator> O = New<TQueryOperator>();
    for (int K = 0; K <= okSHR; ++K) {
        O->Symbol = static_cast<TOperatorKind>(K);
        EXPECT_EQ(O->ToSQL(), Expected[K]) << K;
    }
    // 21 is the first ordinal past okSHR, and 255 is the largest one that fits a byte.
    for (int K : {21, 200, 255}) {
        O->Symbol = static_cast<TOperatorKind>(K);
        EXPECT_EQ(O->ToSQL(), "unknown") << K;
    }
}

TEST_F(SystemLinqObjectsTest, UnknownKindsAndAbstractObjectsRaise) {
    TOwned<TQueryReference> R = Ident("x");
    R->Kind = static_cast<TReferenceKind>(5);
    // A try block is used because the message is compared as well, and it has to contain the
    // offending ordinal. FAIL is reached only if nothing was raised.
    try {
        R->ToSQL();
        FAIL();
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Unknown reference kind: 5");
    }
    TOwned<TQuerySelect> S = FullSelect();
    // Index 1 is the Makers join in FullSelect. The static_cast is unchecked, so this line has to
    // follow any change in the order of the tables there.
    static_cast<TQueryJoin*>(S->Tables->GetItems(1))->Kind = static_cast<TJoinKind>(3);
    try {
        S->ToSQL();
        FAIL();
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Unknown join kind: 3");
    }
    // The base classes can be created but have no SQL of their own; calling ToSQL on one raises
    // instead of returning an empty text.
    EXPECT_THROW(New<TSQLObject>()->ToSQL(), EAbstractError);
    EXPECT_THROW(New<TQueryCommand>()->ToSQL(), EAbstractError);
    // A null value has no text.
    EXPECT_THROW(Ref(rkInteger, Variant::Null())->ToSQL(), EVariantError);
}

TEST_F(SystemLinqObjectsTest, XmlRoundTripKeepsClassesAndStructure) {
    TOwned<TQuerySelect> S = FullSelect();
    TXMLElement Out("Select");
    S->Serialize(Out);
    std::string Text = Out.Value();
    // XML carries enumerations by member name, in contrast to JSON, where they are numbers.
    EXPECT_NE(Text.find("<Kind>jkOuterLeft</Kind>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("<Symbol>okGreaterThan</Symbol>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("xsi:type=\"TQueryJoin\""), std::string::npos) << Text;

    // Reading starts from the text in a fresh element, so the writer's output and the parser are
    // both exercised.
    TXMLElement In;
    In.SetValue(Text);
    TOwned<TQuerySelect> Back = New<TQuerySelect>();
    Back->DeSerialize(In);
    EXPECT_EQ(Back->ToSQL(), cFullSQL);
    // Writing the copy again and comparing the texts also catches members that the SQL does not
    // show.
    TXMLElement Again("Select");
    Back->Serialize(Again);
    EXPECT_EQ(Again.Value(), Text);
}

// JSON carries the classes of the items of lists of any class (terms, tables, parameters) by
// their registered names, as XML does: the whole select comes back. Enumerations travel as
// ordinals. The value tree and the text the writer gives are the same.
TEST_F(SystemLinqObjectsTest, JsonRoundTripKeepsEveryPart) {
    TOwned<TQuerySelect> S = FullSelect();
    TJSONObject Out;
    S->SerializeJSON(Out);
    std::string Text = boost::json::serialize(Out);
    // The 1 comes from the OldParts select in the union list, the only one whose kind is changed
    // from the default.
    EXPECT_NE(Text.find("\"UnionKind\":1"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\"OrderType\":1"), std::string::npos) << Text;
    // The class name is expected as the first key of the item, ahead of its members.
    EXPECT_NE(Text.find("{\"xsi:type\":\"TQueryJoin\",\"TableName\":\"Makers\""), std::string::npos) << Text;
    std::string Written;
    // The writer goes straight from the object to text without a value tree. Equality with the
    // serialized tree also fixes the order of the keys.
    TJSONWriter(Written).Object(S.get());
    EXPECT_EQ(Written, Text);

    TOwned<TQuerySelect> Back = New<TQuerySelect>();
    Back->DeSerializeJSON(boost::json::parse(Text).as_object());
    EXPECT_EQ(Back->ToSQL(), cFullSQL);
    EXPECT_EQ(Back->RangeStart, 20);
    ASSERT_EQ(Back->Tables->Count(), 3);
    EXPECT_EQ(Back->Tables->GetItems(1)->ClassType(), TQueryJoin::StaticClass());
    TJSONObject Again;
    Back->SerializeJSON(Again);
    EXPECT_EQ(boost::json::serialize(Again), Text);
    // Written without class names (as before they were carried), items read as their list's
    // base class; a name of a class outside the list's hierarchy, or of none, reads so too.
    for (const char* Type : {"", "\"xsi:type\":\"TQueryField\",", "\"xsi:type\":\"Nothing\",", "\"xsi:type\":7,"}) {
        TOwned<TQuerySelect> Plain = New<TQuerySelect>();
        // Each prefix brings its own trailing comma, so the document stays valid JSON; the empty
        // one gives {"Tables":[{"TableName":"T"}]}.
        Plain->DeSerializeJSON(
            boost::json::parse(std::string("{\"Tables\":[{") + Type + "\"TableName\":\"T\"}]}").as_object());
        ASSERT_EQ(Plain->Tables->Count(), 1) << Type;
        EXPECT_EQ(Plain->Tables->GetItems(0)->ClassType(), TQueryTable::StaticClass()) << Type;
        EXPECT_EQ(Plain->Tables->GetItems(0)->TableName, "T") << Type;
    }
}

// A reference's value travels in both forms, read back as its kind says.
TEST_F(SystemLinqObjectsTest, ReferenceValuesRoundTripInBothForms) {
    TOwned<TQueryReference> Call = Ident("Coalesce");
    Call->Parameters->Add(Ident("P.Name"));
    const TDateTime When = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    // The values are picked to break careless conversions: quotes and markup characters need
    // escaping, and 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992.
    // The empty string checks that it survives as a literal.
    TOwned<TQueryReference> Cases[] = {Ref(rkStringLiteral, Variant("O'Brien <&>")),
                                       Ref(rkInteger, Variant(int32_t{-42})),
                                       Ref(rkInteger, Variant(int64_t{9007199254740993})),
                                       Ref(rkDouble, Variant(2.5)),
                                       Ref(rkDateTime, Variant::FromDate(When)),
                                       std::move(Call),
                                       Ref(rkStringLiteral, Variant(""))};
    for (const TOwned<TQueryReference>& R : Cases) {
        const std::string SQL = R->ToSQL();
        TXMLElement Out("Reference");
        R->Serialize(Out);
        TXMLElement In;
        // Going through the text, not the element itself, makes escaping part of the check.
        In.SetValue(Out.Value());
        TOwned<TQueryReference> FromXML = New<TQueryReference>();
        FromXML->DeSerialize(In);
        EXPECT_EQ(FromXML->ToSQL(), SQL) << Out.Value();

        TJSONObject Json;
        R->SerializeJSON(Json);
        TOwned<TQueryReference> FromJSON = New<TQueryReference>();
        FromJSON->DeSerializeJSON(boost::json::parse(boost::json::serialize(Json)).as_object());
        // Kind and value are compared directly here, while the XML half above compares the SQL
        // they produce.
        EXPECT_EQ(FromJSON->Kind, R->Kind);
        EXPECT_EQ(FromJSON->Value.AsString(), R->Value.AsString()) << boost::json::serialize(Json);
    }
    // No value: none written, none read.
    TOwned<TQueryReference> Empty = New<TQueryReference>();
    TXMLElement Out("Reference");
    Empty->Serialize(Out);
    // The search text leaves the tag open, so an element with attributes would be found too.
    EXPECT_EQ(Out.Value().find("<Value"), std::string::npos) << Out.Value();
    TOwned<TQueryReference> Back = New<TQueryReference>();
    Back->DeSerialize(Out);
    EXPECT_TRUE(Back->Value.IsEmpty());
}

TEST_F(SystemLinqObjectsTest, HostileJsonGivesDefaultsOrAClearError) {
    // Unknown ordinals are kept and show up when the SQL is written.
    TOwned<TQuerySelect> S = New<TQuerySelect>();
    // The ordinals 7, 9 and 99 match no member. Reading does not check the range, so the error or
    // the "unknown" text comes later, from ToSQL.
    S->DeSerializeJSON(boost::json::parse(R"({"UnionKind":7,"Tables":[{"TableName":"T"}],
        "WhereExpression":{"Convertor":9,"Terms":[{}],"Operators":[{"Symbol":99}]}})")
                           .as_object());
    EXPECT_EQ(S->UnionKind, 7);
    EXPECT_EQ(S->WhereExpression->Operators->GetItems(0)->ToSQL(), "unknown");
    TOwned<TQueryReference> R = New<TQueryReference>();
    R->DeSerializeJSON(boost::json::parse(R"({"Kind":42})").as_object());
    EXPECT_THROW(R->ToSQL(), Exception);
    // Missing keys: lists and enumerations keep what they hold, integers read the reader's default.
    TOwned<TQuerySelect> Empty = New<TQuerySelect>();
    Empty->DeSerializeJSON(boost::json::parse("{}").as_object());
    EXPECT_EQ(Empty->UnionKind, ukUnion);
    EXPECT_EQ(Empty->Tables->Count(), 0);
    // A new select already owns a where expression, and a missing key leaves it in place.
    EXPECT_NE(Empty->WhereExpression, nullptr);
    // Wrong types raise a conversion error and nothing crashes.
    for (const char* Bad : {R"({"Kind":1,"Value":"1; DROP TABLE T"})", R"({"Kind":2,"Value":"many"})"}) {
        // A new object for each input, so nothing left by a failed read reaches the next one.
        TOwned<TQueryReference> B = New<TQueryReference>();
        EXPECT_THROW(B->DeSerializeJSON(boost::json::parse(Bad).as_object()), std::exception) << Bad;
    }
    for (const char* Bad : {R"({"Tables":"x"})", R"({"Tables":[1,2]})", R"({"WhereExpression":[]})",
                            R"({"RangeStart":"abc"})", R"({"UnionList":{"a":1}})", R"({"SubSelects":[null]})"}) {
        TOwned<TQuerySelect> B = New<TQuerySelect>();
        EXPECT_THROW(B->DeSerializeJSON(boost::json::parse(Bad).as_object()), std::exception) << Bad;
    }
}

TEST_F(SystemLinqObjectsTest, HostileXmlGivesDefaultsOrAClearError) {
    // Unknown member names read as the first member; a foreign or unknown xsi:type reads as the
    // list's base class.
    TXMLElement In;
    // List items are repeated elements named after the list, with no wrapper around them. The
    // first two read as plain tables, and the unknown join kind falls back to the first member,
    // which is INNER JOIN.
    In.SetValue("<Select><UnionKind>ukNothing</UnionKind><RangeHowMany>5</RangeHowMany>"
                "<Tables xsi:type=\"TQueryField\"><TableName>F</TableName><FieldName>x</FieldName></Tables>"
                "<Tables xsi:type=\"Unknown\"><TableName>U</TableName></Tables>"
                "<Tables xsi:type=\"TQueryJoin\"><TableName>J</TableName><Kind>jkSideways</Kind></Tables>"
                "<RangeStart>many</RangeStart></Select>");
    TOwned<TQuerySelect> S = New<TQuerySelect>();
    S->DeSerialize(In);
    // Unlike JSON, where the text "abc" for RangeStart raises, XML turns "many" into 0, and the
    // SQL below then carries OFFSET 0.
    EXPECT_EQ(S->RangeStart, 0) << "an integer that is no number reads as the reader's 0";
    EXPECT_EQ(S->UnionKind, ukUnion);
    // The join came without a condition, so nothing stands between ON and LIMIT but two blanks.
    EXPECT_EQ(S->ToSQL(), "SELECT  FROM F, U INNER JOIN J ON  LIMIT 5 OFFSET 0");
    // A term of no query-object class is a bare query object, whose SQL raises.
    TXMLElement Terms;
    Terms.SetValue("<E><Terms xsi:type=\"TQueryField\"><FieldName>x</FieldName></Terms>"
                   "<Terms xsi:type=\"TQuerySelect\"><TableName>x</TableName></Terms></E>");
    TOwned<TQueryExpression> E = New<TQueryExpression>();
    E->DeSerialize(Terms);
    ASSERT_EQ(E->Terms->Count(), 2);
    // TQuerySelect fits the list's class and is kept, so the error below comes from the first term
    // alone.
    EXPECT_EQ(E->Terms->GetItems(1)->ClassType(), TQuerySelect::StaticClass());
    EXPECT_THROW(E->ToSQL(), EAbstractError);
    // A number reference whose value is no number is refused.
    TXMLElement NotANumber;
    NotANumber.SetValue("<R><Kind>rkInteger</Kind><Value>1 OR 1=1</Value></R>");
    // The refusal comes while reading, so "1 OR 1=1" never gets as far as being written as a
    // number in SQL.
    EXPECT_THROW(New<TQueryReference>()->DeSerialize(NotANumber), EConvertError);
    // Unclosed and over-deep documents are refused by the reader.
    TXMLElement Broken;
    // SetValue does the parsing, so bad markup is reported before any query object is involved.
    // The same element is used again below, after this failure.
    EXPECT_THROW(Broken.SetValue("<Select><Tables xsi:type=\"TQueryTable\">"), Exception);
    std::string Deep;
    for (int I = 0; I < 2000; ++I)
        Deep += "<WhereExpression>";
    EXPECT_THROW(Broken.SetValue(Deep), Exception);
}

TEST_F(SystemLinqObjectsTest, ClassesAndUnitStubAreRegistered) {
    EXPECT_EQ(FindRegisteredSerializable("TQueryJoin", nullptr), TQueryJoin::StaticClass());
    EXPECT_EQ(FindRegisteredSerializable("TQuerySelect", nullptr), TQuerySelect::StaticClass());
    // The stub is looked up by the unit's name, leading underscore included.
    EXPECT_NE(StubManager().StubByName("_SystemLinqObjects"), nullptr);
}

} // namespace
} // namespace ombrel
