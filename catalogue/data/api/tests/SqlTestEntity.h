#pragma once
// A small entity, its adapter and its table for the data-connection tests: the base columns
// plus Name (text), Interval (a word MySQL reserves) and Price (real), copied through the
// field-binding helper.

#include <string>

#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel::test {

class TSqlTestPart : public JRV_Object {
    OMBREL_DECLARE_CLASS(TSqlTestPart, JRV_Object)
public:
    std::string Name;
    std::int32_t Interval = 0;
    double Price = 0;
};

class TSqlTestPartAdapter : public JRV_ObjectAdapter {
public:
    static const TSqlTestPartAdapter& Instance();

    TClass GetAPIClass() const override { return TSqlTestPart::StaticClass(); }
    std::string GetTableName() const override { return "TEST_PART"; }
    std::string UpdateTableName() const override { return "TEST_PART"; }
    void GetFieldsAndParameters(const JRV_Object* Entity, std::vector<std::string>& Columns, bool IsInsert,
                                std::vector<std::string>& Parameters) const override;
    void SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const override;
    void ImportFromRow(JRV_Object* Entity, TRowFields& Row) const override;
};

// The table's columns in the form of a dialect: Text is the text type ("varchar" or
// "nvarchar"), Real the real type, Stamp the date-time type, Q the identifier quote of Interval.
std::string TestPartTable(std::string_view Text, std::string_view Real, std::string_view Stamp, std::string_view Q);

// A GUID of the form the layer accepts, numbered.
std::string TestGUID(int Number);

} // namespace ombrel::test
