#pragma once
// Query objects: a SELECT statement as objects (expressions of terms and operators, literal
// and identifier references, tables and joins, grouping, ordering, a row range, unions and
// sub-selects) that write themselves as SQL text (ToSQL) and travel as XML and JSON through
// their field tables. Nothing in the system runs their SQL.
//
// Every list is made with its object and owns its items; Parent and ParentQuery are not owned.
// The enumerations travel by member name in XML and by ordinal in JSON; an ordinal outside an
// enumeration writes "unknown" for an operator and raises for a reference or join kind.
// Objects belong to one thread at a time; registration runs at start-up.

#include <cstdint>
#include <string>
#include <vector>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/TypedList.h>
#include <ombrel/runtime/Variant.h>

namespace ombrel {

enum TOperatorKind : std::uint8_t {
    okEqual,
    okGreaterThan,
    okLessThan,
    okLessThanEqual,
    okGreaterThanEqual,
    okNotEqual,
    okIN,
    okIS,
    okAS,
    okPlus,
    okMinus,
    okOR,
    okXOR,
    okMultiply,
    okDivide,
    okDIV,
    okFloatDiv,
    okMOD,
    okAND,
    okSHL,
    okSHR
};
enum TReferenceKind : std::uint8_t { rkStringLiteral, rkInteger, rkDouble, rkDateTime, rkIdentifier };
enum TExpressionConvertor : std::uint8_t { ecMinus, ecPlus, ecNot };
enum TJoinKind : std::uint8_t { jkInner, jkOuterLeft, jkOuterRight };
enum TOrderBySort : std::uint8_t { osAscending, osDescending };
enum TUnionKind : std::uint8_t { ukUnion, ukUnionAll };

class TLINQSerializable : public TSerializable {
    OMBREL_DECLARE_CLASS(TLINQSerializable, TSerializable)
};

// One row of cell values (not serialised).
class TLINQDataRow : public TLINQSerializable {
    OMBREL_DECLARE_CLASS(TLINQDataRow, TLINQSerializable)
public:
    std::vector<Variant> Cells;
};

class TSQLObject : public TLINQSerializable {
    OMBREL_DECLARE_CLASS(TSQLObject, TLINQSerializable)
public:
    // Raises the abstract-call error here and in TQueryCommand.
    virtual std::string ToSQL();
};

OMBREL_TYPED_LIST(_TSQLObjectList, TSQLObject*, "TSQLObject");

class TQueryOperator : public TSQLObject {
    OMBREL_DECLARE_CLASS(TQueryOperator, TSQLObject)
public:
    TOperatorKind Symbol = okEqual;
    // The symbol's SQL text; "unknown" outside the enumeration.
    std::string ToSQL() override;
};

OMBREL_TYPED_LIST(_TQueryOperatorList, TQueryOperator*, "TQueryOperator");

class TQueryReference : public TSQLObject {
    OMBREL_DECLARE_CLASS(TQueryReference, TSQLObject)
public:
    Variant Value;
    std::string Qualifier;
    TReferenceKind Kind = rkStringLiteral;
    // Arguments of a function call (identifier kind).
    TOwned<_TSQLObjectList> Parameters;

    void AutoInitialize() override;
    // Raises "Unknown reference kind: %d" outside the enumeration.
    std::string ToSQL() override;
    // Value as it travels in XML and JSON (after Kind, which says how it reads back): dates in
    // the XML date-time form, numbers as the serialisers write them, anything else as text;
    // the nil string when there is no value.
    std::string GetValueText() const;
    // An empty text or the nil string is no value; raises a conversion error when the kind is
    // a number and the text is none.
    void SetValueText(std::string_view Text);
};

class TQueryExpression : public TSQLObject {
    OMBREL_DECLARE_CLASS(TQueryExpression, TSQLObject)
public:
    TSQLObject* Parent = nullptr;
    TOwned<_TSQLObjectList> Terms;
    TOwned<_TQueryOperatorList> Operators;
    std::uint8_t UseParanthesis = 0;
    TExpressionConvertor Convertor = ecPlus;
    std::string Alias;
    std::string ExprString;

    void AutoInitialize() override;
    std::string ToSQL() override;
};

OMBREL_TYPED_LIST(_TQueryExpressionList, TQueryExpression*, "TQueryExpression");

class TQueryTable : public TLINQSerializable {
    OMBREL_DECLARE_CLASS(TQueryTable, TLINQSerializable)
public:
    std::string TableName;
    std::string Alias;
};

OMBREL_TYPED_LIST(_TQueryTableList, TQueryTable*, "TQueryTable");

class TQueryJoin : public TQueryTable {
    OMBREL_DECLARE_CLASS(TQueryJoin, TQueryTable)
public:
    TJoinKind Kind = jkInner;
    TOwned<TQueryExpression> Expression;

    void AutoInitialize() override;
};

class TQueryField : public TLINQSerializable {
    OMBREL_DECLARE_CLASS(TQueryField, TLINQSerializable)
public:
    std::string TableName;
    std::string FieldName;
    std::string Alias;
};

OMBREL_TYPED_LIST(_TQueryFieldList, TQueryField*, "TQueryField");

class TQueryOrderBy : public TLINQSerializable {
    OMBREL_DECLARE_CLASS(TQueryOrderBy, TLINQSerializable)
public:
    TOrderBySort OrderType = osAscending;
    std::string TableName;
    std::string FieldName;
};

OMBREL_TYPED_LIST(_TQueryOrderByList, TQueryOrderBy*, "TQueryOrderBy");

class TQueryCommand : public TSQLObject {
    OMBREL_DECLARE_CLASS(TQueryCommand, TSQLObject)
public:
    std::string TableName;
};

class _TQuerySelectList;

class TQuerySelect : public TQueryCommand {
    OMBREL_DECLARE_CLASS(TQuerySelect, TQueryCommand)
public:
    TQuerySelect* ParentQuery = nullptr;
    TOwned<_TQueryExpressionList> SelectExpressions;
    // Tables and joins (TQueryJoin items).
    TOwned<_TQueryTableList> Tables;
    TOwned<TQueryExpression> WhereExpression;
    std::uint8_t IsDistinct = 0;
    std::int32_t RangeStart = -1;
    std::int32_t RangeHowMany = -1;
    TOwned<_TQueryFieldList> GroupByList;
    TOwned<_TQueryOrderByList> OrderByList;
    TOwned<_TQuerySelectList> UnionList;
    TOwned<_TQuerySelectList> SubSelects;
    std::string SubselectAlias;
    TUnionKind UnionKind = ukUnion;

    // Defined where the list of selects is complete.
    ~TQuerySelect() override;
    void AutoInitialize() override;
    // Raises "Unknown join kind: %d" for a join outside the enumeration.
    std::string ToSQL() override;
};

OMBREL_TYPED_LIST(_TQuerySelectList, TQuerySelect*, "TQuerySelect");

// Start-up: registers the classes by name for xsi:type and the unit stub "_SystemLinqObjects"
// (what is registered already is left alone).
void InitializeSystemLinqObjects();

} // namespace ombrel
