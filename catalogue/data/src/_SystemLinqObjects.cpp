/*
 * Turns a tree of query objects into SQL text and registers the classes of that tree for
 * serialization. ToSQL recurses: a select assembles its clauses from expressions, tables, joins
 * and nested selects, an expression alternates terms with operators, and references supply the
 * literals and identifiers. AutoInitialize creates the lists and child expressions that ToSQL
 * dereferences without null checks, so it has to run before a node is used. Clauses whose list is
 * empty are mostly left out of the text.
 */
#include <ombrel/data/_SystemLinqObjects.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/server/SoapServer.h>

namespace ombrel {

namespace {

// The position of a name is the value of Symbol, and the same position picks the text in
// cOperatorSQL. Both tables have 21 entries and must be kept in step: okNotEqual is at index 5 in
// the one, "<>" at index 5 in the other.
constexpr std::string_view cOperatorNames =
    "okEqual|okGreaterThan|okLessThan|okLessThanEqual|okGreaterThanEqual|okNotEqual|okIN|okIS|okAS|okPlus|okMinus|"
    "okOR|okXOR|okMultiply|okDivide|okDIV|okFloatDiv|okMOD|okAND|okSHL|okSHR";

constexpr const char* cOperatorSQL[] = {"=",  ">",   "<", "<=", ">=",  "<>", "In",  "Is",  "As",  "+",  "-",
                                        "Or", "Xor", "*", "/",  "DIV", "/",  "MOD", "and", "SHL", "SHR"};

// The value's text with every single quote doubled, between single quotes.
std::string Literal(const std::string& Text) {
    // For example, O'Neil becomes 'O''Neil'; without the doubling, the quote inside the text would
    // end the literal.
    std::string Result = "'";
    for (char C : Text) {
        Result += C;
        if (C == '\'')
            Result += C;
    }
    return Result + "'";
}

} // namespace

// The quoted names are the serialized form, so changing one changes what can be read back.
// Enumeration names stand in the order of their values. SetValueText parses according to Kind, so
// Kind has to be set before Value and is listed ahead of it. The lists declared lfPoly are those
// whose items can be of differing classes, such as tables and joins together in Tables.
OMBREL_DEFINE_CLASS(TLINQSerializable)
OMBREL_DEFINE_CLASS(TLINQDataRow)
OMBREL_DEFINE_CLASS(TSQLObject)
OMBREL_DEFINE_CLASS(TQueryOperator, EnumField<&TQueryOperator::Symbol>("Symbol", cOperatorNames))
OMBREL_DEFINE_CLASS(TQueryReference, Field<&TQueryReference::Qualifier>("Qualifier"),
                    EnumField<&TQueryReference::Kind>("Kind",
                                                      "rkStringLiteral|rkInteger|rkDouble|rkDateTime|rkIdentifier"),
                    PropertyField<&TQueryReference::GetValueText, &TQueryReference::SetValueText>("Value"),
                    ListField<&TQueryReference::Parameters>("Parameters", TListForm::lfPoly))
OMBREL_DEFINE_CLASS(TQueryExpression, ListField<&TQueryExpression::Terms>("Terms", TListForm::lfPoly),
                    ListField<&TQueryExpression::Operators>("Operators", TListForm::lfEncoded),
                    Field<&TQueryExpression::UseParanthesis>("UseParanthesis"),
                    EnumField<&TQueryExpression::Convertor>("Convertor", "ecMinus|ecPlus|ecNot"),
                    Field<&TQueryExpression::Alias>("Alias"), Field<&TQueryExpression::ExprString>("ExprString"))
OMBREL_DEFINE_CLASS(TQueryTable, Field<&TQueryTable::TableName>("TableName"), Field<&TQueryTable::Alias>("Alias"))
OMBREL_DEFINE_CLASS(TQueryJoin, EnumField<&TQueryJoin::Kind>("Kind", "jkInner|jkOuterLeft|jkOuterRight"),
                    Field<&TQueryJoin::Expression>("Expression"))
OMBREL_DEFINE_CLASS(TQueryField, Field<&TQueryField::TableName>("TableName"),
                    Field<&TQueryField::FieldName>("FieldName"), Field<&TQueryField::Alias>("Alias"))
OMBREL_DEFINE_CLASS(TQueryOrderBy, EnumField<&TQueryOrderBy::OrderType>("OrderType", "osAscending|osDescending"),
                    Field<&TQueryOrderBy::TableName>("TableName"), Field<&TQueryOrderBy::FieldName>("FieldName"))
OMBREL_DEFINE_CLASS(TQueryCommand, Field<&TQueryCommand::TableName>("TableName"))
OMBREL_DEFINE_CLASS(TQuerySelect,
                    ListField<&TQuerySelect::SelectExpressions>("SelectExpressions", TListForm::lfEncoded),
                    ListField<&TQuerySelect::Tables>("Tables", TListForm::lfPoly),
                    Field<&TQuerySelect::WhereExpression>("WhereExpression"),
                    Field<&TQuerySelect::IsDistinct>("IsDistinct"), Field<&TQuerySelect::RangeStart>("RangeStart"),
                    Field<&TQuerySelect::RangeHowMany>("RangeHowMany"),
                    ListField<&TQuerySelect::GroupByList>("GroupByList", TListForm::lfEncoded),
                    ListField<&TQuerySelect::OrderByList>("OrderByList", TListForm::lfEncoded),
                    ListField<&TQuerySelect::UnionList>("UnionList", TListForm::lfEncoded),
                    ListField<&TQuerySelect::SubSelects>("SubSelects", TListForm::lfEncoded),
                    Field<&TQuerySelect::SubselectAlias>("SubselectAlias"),
                    EnumField<&TQuerySelect::UnionKind>("UnionKind", "ukUnion|ukUnionAll"))

std::string TSQLObject::ToSQL() { AbstractError(); }

// A Symbol beyond the table gives "unknown" instead of reading past its end; no exception is
// raised.
std::string TQueryOperator::ToSQL() { return Symbol < std::size(cOperatorSQL) ? cOperatorSQL[Symbol] : "unknown"; }

// The inherited step runs first, then the list is created empty, so an identifier without
// arguments needs no special set-up.
void TQueryReference::AutoInitialize() {
    inherited::AutoInitialize();
    Parameters.reset(new _TSQLObjectList(TSQLObject::StaticClass()));
}

std::string TQueryReference::ToSQL() {
    switch (Kind) {
    case rkStringLiteral:
        return Literal(Value.AsString());
    case rkInteger:
    case rkDouble:
        return Value.AsString();
    case rkDateTime:
        // Both patterns describe one layout, the first for FormatDateTime, where nn is minutes,
        // the second for MySQL, where %i is. 5 March 2024, 14:07:09 becomes
        // STR_TO_DATE('05.03.2024 14:07:09', '%d.%m.%Y %H:%i:%s'). The MySQL pattern is passed as
        // an argument so that Format does not take its percent signs for placeholders.
        return Format("STR_TO_DATE('%s', '%s')",
                      {FormatDateTime("dd.mm.yyyy hh:nn:ss", Value.AsDateTime()), "%d.%m.%Y %H:%i:%s"});
    case rkIdentifier: {
        std::string Result = Value.AsString();
        // Parameters turn the identifier into a function call: CONCAT with a and b gives "CONCAT(
        // a, b)". Without parameters the name stands alone, with no parentheses.
        if (Parameters->Count() > 0) {
            std::string Arguments;
            for (std::int32_t I = 0; I < Parameters->Count(); ++I)
                Arguments += (I > 0 ? ", " : " ") + Parameters->GetItems(I)->ToSQL();
            Result += "(" + Arguments + ")";
        }
        return Result;
    }
    }
    // Each case above returns, so only a Kind outside the five listed gets here.
    throw Exception(Format("Unknown reference kind: %d", {static_cast<std::int32_t>(Kind)}));
}

// The counterpart of SetValueText: what is written here for a Kind is what that method parses for
// the same Kind. A missing value is written as NilString, so it stays distinct from a number such
// as 0.
std::string TQueryReference::GetValueText() const {
    if (Value.IsEmpty() || Value.IsNull())
        return std::string(NilString);
    switch (Kind) {
    case rkDouble:
        return FloatToStr(Value.AsDouble());
    case rkDateTime:
        return DateTimeToXML(Value.AsDateTime());
    default:
        return Value.AsString();
    }
}

// The text is interpreted by the current Kind; changing Kind afterwards does not convert the
// stored value. Text that fails to convert to a double raises before Value is assigned, so the old
// value stays.
void TQueryReference::SetValueText(std::string_view Text) {
    // Absent (as from a writer that leaves the value out) or nil: no value.
    if (Text.empty() || Text == NilString) {
        Value = Variant();
        return;
    }
    switch (Kind) {
    case rkInteger:
        // Parsed as 64 bits, so integers beyond the 32-bit range, such as 3000000000, are
        // accepted.
        Value = Variant(StrToInt64(Text));
        break;
    case rkDouble: {
        double Number;
        // Number starts uninitialized and may be read only when the conversion reports success.
        if (!TryStrToFloat(Text, Number))
            throw EConvertError("'" + std::string(Text) + "' is not a valid floating point value");
        Value = Variant(Number);
        break;
    }
    case rkDateTime:
        Value = Variant::FromDate(XMLToDateTime(Text));
        break;
    default:
        Value = Variant(std::string(Text));
        break;
    }
}

void TQueryExpression::AutoInitialize() {
    inherited::AutoInitialize();
    Terms.reset(new _TSQLObjectList(TSQLObject::StaticClass()));
    Operators.reset(new _TQueryOperatorList(TQueryOperator::StaticClass()));
}

std::string TQueryExpression::ToSQL() {
    // The prefix goes before the opening parenthesis, so it applies to the whole group. ecPlus
    // adds nothing.
    std::string Result = Convertor == ecMinus ? "- " : Convertor == ecNot ? "NOT " : "";
    if (UseParanthesis)
        Result += "(";
    for (std::int32_t I = 0; I < Terms->Count(); ++I) {
        Result += Terms->GetItems(I)->ToSQL();
        if (I < Operators->Count())
            Result += " " + Operators->GetItems(I)->ToSQL() + " ";
    }
    if (UseParanthesis)
        Result += ")";
    return Result;
}

void TQueryJoin::AutoInitialize() {
    inherited::AutoInitialize();
    // Created up front because the select that writes the join calls ToSQL on it for the ON
    // condition.
    Expression = New<TQueryExpression>();
}

TQuerySelect::~TQuerySelect() = default;

// Everything starts out empty but not null. ToSQL relies on that: it tests counts, not pointers,
// to decide whether a clause is written.
void TQuerySelect::AutoInitialize() {
    inherited::AutoInitialize();
    SelectExpressions.reset(new _TQueryExpressionList(TQueryExpression::StaticClass()));
    Tables.reset(new _TQueryTableList(TQueryTable::StaticClass()));
    WhereExpression = New<TQueryExpression>();
    GroupByList.reset(new _TQueryFieldList(TQueryField::StaticClass()));
    OrderByList.reset(new _TQueryOrderByList(TQueryOrderBy::StaticClass()));
    UnionList.reset(new _TQuerySelectList(TQuerySelect::StaticClass()));
    SubSelects.reset(new _TQuerySelectList(TQuerySelect::StaticClass()));
}

// Writes the clauses in the order SQL demands. Expression a, table T with alias x, condition a >
// 1, RangeHowMany 10 and RangeStart 20 give "SELECT a FROM T AS x WHERE a > 1 LIMIT 10 OFFSET 20".
std::string TQuerySelect::ToSQL() {
    std::string Result = "SELECT ";
    for (std::int32_t I = 0; I < SelectExpressions->Count(); ++I) {
        TQueryExpression* E = SelectExpressions->GetItems(I);
        if (I > 0)
            Result += ", ";
        Result += E->Alias.empty() ? E->ToSQL() : Format("%s AS %s", {E->ToSQL(), E->Alias});
    }
    Result += " FROM ";
    // Tracked apart from the index, because a skipped join may come before the first plain table
    // and must not cause a leading comma.
    bool First = true;
    for (std::int32_t I = 0; I < Tables->Count(); ++I) {
        TQueryTable* T = Tables->GetItems(I);
        // Compares the exact class: a join is a TQueryTable too, so a dynamic_cast would let it
        // through. Joins are written in the later pass.
        if (T->ClassType() != TQueryTable::StaticClass())
            continue;
        if (!First)
            Result += ", ";
        First = false;
        Result += T->TableName;
        if (!T->Alias.empty())
            Result += " AS " + T->Alias;
    }
    for (std::int32_t I = 0; I < SubSelects->Count(); ++I) {
        TQuerySelect* S = SubSelects->GetItems(I);
        if (Tables->Count() > 0 || I > 0)
            Result += ", ";
        Result += Format("(%s) %s", {S->ToSQL(), S->SubselectAlias});
    }
    // A second pass over the same list, since the JOIN clauses have to follow the comma-separated
    // sources.
    for (std::int32_t I = 0; I < Tables->Count(); ++I) {
        auto* J = dynamic_cast<TQueryJoin*>(Tables->GetItems(I));
        if (!J)
            continue;
        const char* KindText = J->Kind == jkInner        ? "INNER"
                               : J->Kind == jkOuterLeft  ? "LEFT"
                               : J->Kind == jkOuterRight ? "RIGHT"
                                                         : nullptr;
        // A null KindText marks a Kind outside the three known ones; raising here keeps a
        // malformed statement from being returned.
        if (!KindText)
            throw Exception(Format("Unknown join kind: %d", {static_cast<std::int32_t>(J->Kind)}));
        std::string Table = J->TableName + (J->Alias.empty() ? "" : " AS " + J->Alias);
        Result += Format(" %s JOIN %s ON %s", {KindText, Table, J->Expression->ToSQL()});
    }
    // Tests the terms, not the pointer, as the expression object exists even when there is no
    // condition.
    if (WhereExpression->Terms->Count() > 0)
        Result += " WHERE " + WhereExpression->ToSQL();
    // The first item opens the clause and later ones follow a comma, so an empty list writes
    // nothing. ORDER BY below works the same way.
    for (std::int32_t I = 0; I < GroupByList->Count(); ++I)
        Result += (I == 0 ? " GROUP BY " : ", ") + GroupByList->GetItems(I)->FieldName;
    for (std::int32_t I = 0; I < OrderByList->Count(); ++I) {
        TQueryOrderBy* O = OrderByList->GetItems(I);
        Result += (I == 0 ? " ORDER BY " : ", ") + O->TableName + "." + O->FieldName +
                  (O->OrderType == osDescending ? " DESC" : " ASC");
    }
    // -1 stands for no limit, while 0 is written as LIMIT 0. The offset is nested here because
    // MySQL accepts OFFSET only together with LIMIT; a negative RangeStart leaves it out.
    if (RangeHowMany != -1) {
        Result += " LIMIT " + std::to_string(RangeHowMany);
        if (RangeStart >= 0)
            Result += " OFFSET " + std::to_string(RangeStart);
    }
    // The text so far becomes the left side of each union in turn. The keyword comes from the
    // UnionKind of the select being added, not from this one's.
    for (std::int32_t I = 0; I < UnionList->Count(); ++I) {
        TQuerySelect* U = UnionList->GetItems(I);
        if (U->UnionKind == ukUnion)
            Result = Format("%s UNION %s", {Result, U->ToSQL()});
        else if (U->UnionKind == ukUnionAll)
            Result = Format("%s UNION ALL %s", {Result, U->ToSQL()});
    }
    return Result;
}

// Can be run again without registering twice: a class already found under its name is passed over,
// and the unit stub is added only when there is none of that name.
void InitializeSystemLinqObjects() {
    for (TClass C : {TLINQDataRow::StaticClass(), TQueryOrderBy::StaticClass(), TQueryField::StaticClass(),
                     TSQLObject::StaticClass(), TQueryOperator::StaticClass(), TQueryReference::StaticClass(),
                     TQueryExpression::StaticClass(), TQueryTable::StaticClass(), TQueryJoin::StaticClass(),
                     TQuerySelect::StaticClass()})
        if (FindRegisteredSerializable(C->Name, nullptr) != C)
            RegisterSerializable(C->Name, C);
    if (!StubManager().StubByName("_SystemLinqObjects"))
        StubManager().RegisterUnitStub(std::make_unique<TUnitStub>("_SystemLinqObjects"));
}

} // namespace ombrel
