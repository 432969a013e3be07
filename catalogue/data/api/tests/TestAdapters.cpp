/*
 * Lets the test entities be stored in real tables. One shared adapter derives columns, parameters
 * and row reading from the field list of the class that the concrete adapter names, and the DDL
 * functions create tables to match. A published field added to an entity therefore needs a column
 * of the same name here, but no new adapter code.
 */
#include "TestAdapters.h"

#include <ombrel/server/ServiceConnector.h>

#include "TestEntities.h"

namespace ombrel::test {

void TTestEntityAdapter::GetFieldsAndParameters(const JRV_Object* Entity, std::vector<std::string>& Columns,
                                                bool IsInsert, std::vector<std::string>& Parameters) const {
    JRV_ObjectAdapter::GetFieldsAndParameters(Entity, Columns, IsInsert, Parameters);
    // GetAPIClass is virtual, so the same loop serves both tables. For a part it adds FamilyGUID,
    // Name, Description and Quantity, with parameters such as pQuantity.
    for (const TFieldInfo& F : GetAPIClass()->Fields) {
        Columns.emplace_back(F.Name);
        Parameters.push_back("p" + std::string(F.Name));
    }
}

void TTestEntityAdapter::SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const {
    JRV_ObjectAdapter::SetParameters(Entity, RecordSet, IsInsert);
    if (!Entity)
        return;
    // The parameter is found by name, so this prefix must equal the one used when the statement's
    // parameters were listed.
    for (const TFieldInfo& F : GetAPIClass()->Fields)
        BindFieldValue(F, *Entity, RecordSet.ParamByName("p" + std::string(F.Name)));
}

void TTestEntityAdapter::ImportFromRow(JRV_Object* Entity, TRowFields& Row) const {
    JRV_ObjectAdapter::ImportFromRow(Entity, Row);
    if (!Entity)
        return;
    // Each value is looked up by column name, so the order of columns in the row does not matter
    // for these fields.
    for (const TFieldInfo& F : GetAPIClass()->Fields)
        ReadFieldValue(F, *Entity, Row[F.Name]);
}

TClass TTestFamilyAdapter::GetAPIClass() const { return TTestFamily::StaticClass(); }

TClass TTestPartAdapter::GetAPIClass() const { return TTestPart::StaticClass(); }

void RegisterTestAdapters() {
    // The manager is handed plain pointers, so the adapters are static and outlive this call.
    static const TTestFamilyAdapter Family;
    static const TTestPartAdapter Part;
    GetAdapterManager().AddAdapter(&Family);
    GetAdapterManager().AddAdapter(&Part);
}

namespace {
// The columns both tables share, without a comma at either end; the callers add the one before
// their own columns.
std::string BaseColumns(std::string_view Text, std::string_view Stamp) {
    const std::string T(Text), S(Stamp);
    return "GUID " + T + "(36) not null primary key, HRID " + T + "(50), CreatedAt " + S + ", CreatedByGUID " + T +
           "(36), LastModifiedAt " + S + ", LastModifiedByGUID " + T + "(36)";
}
} // namespace

std::string TestFamilyTable(std::string_view Text, std::string_view Stamp) {
    return "create table TEST_FAMILY (" + BaseColumns(Text, Stamp) + ", Name " + std::string(Text) + "(100))";
}

std::string TestPartTable(std::string_view Text, std::string_view Stamp) {
    const std::string T(Text);
    return "create table TEST_PART (" + BaseColumns(Text, Stamp) + ", FamilyGUID " + T + "(36), Name " + T +
           "(100), Description " + T + "(200), Quantity integer)";
}

} // namespace ombrel::test
