#pragma once
// Object adapters: each maps one entity class onto one database table. It names the table,
// lists the columns and parameters of inserts and updates, copies an entity's values into
// statement parameters or record-set fields and fills an entity from the current row.
//
// Adapters are stateless: each class has one static instance that serves as its class
// reference (TJRV_AdapterClass); nothing creates or frees adapters. The registry
// (TObjectAdapterManager) keeps those references by entity class name; its entries are small
// records it owns. GetAdapterManager() gives the process-wide registry, owned by the global
// configuration (_jrv_GlobalConfig.h: made on first use by any thread, freed at the API layer's
// shut-down). Registration runs at start-up before requests arrive; lookups afterwards only
// read and take no lock.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/FieldTable.h>

namespace ombrel {

class JRV_Object;
class TSerializable;
class TAnyDBRecordset;
class TAnyDBColumn;
class TAnyDBField;

// The fields of a record set's rows as a reader asks for them by name, in the same order row after
// row: each is looked up by name on the first row and taken from its step after, so a page of
// rows costs one look-up per column, not one per value. A name asked out of that order is looked
// up again. Holds plain pointers to the record set's fields: use it while the record set stays
// open, on one thread.
class TRowFields {
public:
    explicit TRowFields(const TAnyDBRecordset& RecordSet) : FRecordSet(RecordSet) {}
    TRowFields(const TRowFields&) = delete;
    TRowFields& operator=(const TRowFields&) = delete;

    // Before the reads of each row.
    void NextRow() { FStep = 0; }
    // The field of that name; raises as TAnyDBRecordset::FieldByName when there is none.
    const TAnyDBField& operator[](std::string_view Name) {
        if (FStep < FSteps.size() && FSteps[FStep].Name == Name)
            return *FSteps[FStep++].Field;
        return LookUp(Name);
    }
    const TAnyDBRecordset& RecordSet() const { return FRecordSet; }

private:
    // Name looked up in the record set; this step follows it from now on.
    const TAnyDBField& LookUp(std::string_view Name);

    struct TStep {
        std::string Name;
        const TAnyDBField* Field;
    };
    const TAnyDBRecordset& FRecordSet;
    std::vector<TStep> FSteps;
    std::size_t FStep = 0;
};

// The base adapter: the columns every entity table has (GUID, HRID, creation and change).
// Subclasses extend every list and copy operation with their own columns after calling the base.
class JRV_ObjectAdapter {
public:
    JRV_ObjectAdapter() = default;
    JRV_ObjectAdapter(const JRV_ObjectAdapter&) = delete;
    JRV_ObjectAdapter& operator=(const JRV_ObjectAdapter&) = delete;
    virtual ~JRV_ObjectAdapter() = default;

    // The class reference of this adapter class.
    static const JRV_ObjectAdapter& Instance();

    // The entity class served (base: JRV_Object).
    virtual TClass GetAPIClass() const;
    // The table (or view) read by selects; empty in the base.
    virtual std::string GetTableName() const;
    // The table written by inserts, updates and deletes; empty in the base.
    virtual std::string UpdateTableName() const;
    // Whether an update may change HRID.
    virtual bool AllowHRIDUpdate() const;
    // Appends the columns and their parameter names (without ":") of an insert or update. Also
    // called without an entity, for the columns a filter may name.
    virtual void GetFieldsAndParameters(const JRV_Object* Entity, std::vector<std::string>& Columns, bool IsInsert,
                                        std::vector<std::string>& Parameters) const;
    // Sets the parameters of a prepared statement from the entity; nothing without an entity.
    virtual void SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const;
    // Sets the fields of the record set's current row from the entity; nothing without one.
    virtual void SetFields(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const;
    // Reads the current row into the entity; nothing without one.
    void ImportFromRecordSet(JRV_Object* Entity, const TAnyDBRecordset& RecordSet) const;
    // The same through Row, which a reader of many rows keeps from row to row.
    virtual void ImportFromRow(JRV_Object* Entity, TRowFields& Row) const;
};

using TJRV_AdapterClass = const JRV_ObjectAdapter*;

// One registry entry: an entity class name and its adapter.
struct TObjectAdapterWrapper {
    std::string ClassName;
    TJRV_AdapterClass AdapterClass = nullptr;
};

// Adapters by entity class name, sorted, the name compared without regard to ASCII case.
class TObjectAdapterManager {
public:
    // Keyed by the class name of the adapter's GetAPIClass; an existing entry takes the new
    // adapter, so the list keeps one entry per class.
    void AddAdapter(TJRV_AdapterClass AdapterClass);
    // Raises "List index out of bounds" outside 0 .. count - 1.
    TJRV_AdapterClass GetAdapter(std::int32_t Index) const;
    // Raises "Adapter for class " + name + " not found" when none is registered.
    TJRV_AdapterClass GetAdapterByClassName(std::string_view ClassName) const;
    TJRV_AdapterClass GetAdapterByClass(TClass EntityClass) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(AdapterList.size()); }

private:
    std::vector<TObjectAdapterWrapper> AdapterList;
};

// The global configuration's registry.
TObjectAdapterManager& GetAdapterManager();

// True for "y" or "true" (any case) and for exactly "1".
bool AdapterStringToBoolean(std::string_view Text);
// "1" or "0".
std::string AdapterBooleanToString(bool Value);
// The text; an empty one becomes one blank on an Oracle connection (Oracle stores "" as NULL).
std::string GetNotNullStringPerDBType(const TAnyDBRecordset& RecordSet, std::string_view Text);

// Binds a published field of Entity to a parameter or field by the field's kind. A value that a
// JSON record left out (the nil text, integer or real) is bound as NULL; a text goes through
// GetNotNullStringPerDBType. Raises EConvertError for a kind that has no column form (objects,
// lists).
void BindFieldValue(const TFieldInfo& Field, const TSerializable& Entity, TAnyDBColumn& Target);
// Reads a parameter or field into the published field by its kind; NULL reads as "", 0 or false.
void ReadFieldValue(const TFieldInfo& Field, TSerializable& Entity, const TAnyDBColumn& Source);

} // namespace ombrel
