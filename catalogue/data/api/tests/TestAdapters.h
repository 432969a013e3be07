#pragma once
// Table adapters of the test entities (TEST_FAMILY and TEST_PART), the tables' DDL per
// database, and their registration in the adapter registry.

#include <string>

#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>

namespace ombrel::test {

// The base columns, then the entity's published fields, each as a column of its name bound to
// the parameter "p" + its name.
class TTestEntityAdapter : public JRV_ObjectAdapter {
public:
    void GetFieldsAndParameters(const JRV_Object* Entity, std::vector<std::string>& Columns, bool IsInsert,
                                std::vector<std::string>& Parameters) const override;
    void SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const override;
    void ImportFromRow(JRV_Object* Entity, TRowFields& Row) const override;
};

class TTestFamilyAdapter : public TTestEntityAdapter {
public:
    TClass GetAPIClass() const override;
    std::string GetTableName() const override { return "TEST_FAMILY"; }
    std::string UpdateTableName() const override { return "TEST_FAMILY"; }
};

class TTestPartAdapter : public TTestEntityAdapter {
public:
    TClass GetAPIClass() const override;
    std::string GetTableName() const override { return "TEST_PART"; }
    std::string UpdateTableName() const override { return "TEST_PART"; }
};

void RegisterTestAdapters();

// The CREATE TABLE statements of both tables: Text is the text type ("varchar"), Stamp the
// date-time type ("timestamp" or "datetime(3)").
std::string TestFamilyTable(std::string_view Text, std::string_view Stamp);
std::string TestPartTable(std::string_view Text, std::string_view Stamp);

} // namespace ombrel::test
