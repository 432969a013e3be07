/*
 * Maps a small test entity to its TEST_PART table for the data-connection tests. The class data
 * names the entity's own fields once, and the adapter walks that list to name columns and
 * parameters, bind values and read rows, each time after the base adapter has handled its part.
 * The statement's parameter names and the names bound later are built separately, so both places
 * must form them alike.
 */
#include "SqlTestEntity.h"

#include <cstdio>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/server/ServiceConnector.h>

namespace ombrel::test {

constexpr TEntityDescriptor SqlTestPartEntity{"Test Part", "Test Parts", "testpart", "testparts", "TSqlTestParts"};
// The name given here serves as column name and, after a "p", as parameter name: Price is bound as
// pPrice. A field missing from this list is neither written nor read by the adapter.
OMBREL_DEFINE_CLASS_DATA(TSqlTestPart, &SqlTestPartEntity, Field<&TSqlTestPart::Name>("Name"),
                         Field<&TSqlTestPart::Interval>("Interval"), Field<&TSqlTestPart::Price>("Price"))

const TSqlTestPartAdapter& TSqlTestPartAdapter::Instance() {
    static const TSqlTestPartAdapter Adapter;
    return Adapter;
}

void TSqlTestPartAdapter::GetFieldsAndParameters(const JRV_Object* Entity, std::vector<std::string>& Columns,
                                                 bool IsInsert, std::vector<std::string>& Parameters) const {
    JRV_ObjectAdapter::GetFieldsAndParameters(Entity, Columns, IsInsert, Parameters);
    for (const TFieldInfo& F : TSqlTestPart::StaticClass()->Fields) {
        // Column and parameter are added as a pair, so the two lists stay in step by index.
        Columns.emplace_back(F.Name);
        Parameters.push_back("p" + std::string(F.Name));
    }
}

void TSqlTestPartAdapter::SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const {
    JRV_ObjectAdapter::SetParameters(Entity, RecordSet, IsInsert);
    // The base gets the call even without an entity; the loop below needs one, since it
    // dereferences it.
    if (!Entity)
        return;
    for (const TFieldInfo& F : TSqlTestPart::StaticClass()->Fields)
        BindFieldValue(F, *Entity, RecordSet.ParamByName("p" + std::string(F.Name)));
}

void TSqlTestPartAdapter::ImportFromRow(JRV_Object* Entity, TRowFields& Row) const {
    JRV_ObjectAdapter::ImportFromRow(Entity, Row);
    if (!Entity)
        return;
    for (const TFieldInfo& F : TSqlTestPart::StaticClass()->Fields)
        ReadFieldValue(F, *Entity, Row[F.Name]);
}

std::string TestPartTable(std::string_view Text, std::string_view Real, std::string_view Stamp, std::string_view Q) {
    const std::string T(Text), R(Real), S(Stamp), QQ(Q);
    // Only Interval is quoted, so a dialect that reserves the word can still create the column.
    return "create table TEST_PART (GUID " + T + "(36) not null primary key, HRID " + T + "(50), CreatedAt " + S +
           ", CreatedByGUID " + T + "(36), LastModifiedAt " + S + ", LastModifiedByGUID " + T + "(36), Name " + T +
           "(100), " + QQ + "Interval" + QQ + " integer, Price " + R + ")";
}

std::string TestGUID(int Number) {
    char Text[40];
    // The number is written in decimal in the last group: 7 ends in 000000000007.
    std::snprintf(Text, sizeof Text, "00000000-0000-0000-0000-%012d", Number);
    return Text;
}

} // namespace ombrel::test
