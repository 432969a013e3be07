// TDBObject: the serialisable base of database-backed record objects: its status against the
// database and whether others changed or deleted its row. The Load and Bind hooks are where a
// derived class reads itself from a record set and binds itself to one; here they do nothing.
// The framework's test web method creates one, reads it from a request and frees it.
// Owned by its creator; one thread at a time.
#pragma once

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/server/ServiceConnector.h>

#include <cstdint>
#include <string>

namespace ombrel {

enum TDBObjectStatus : uint8_t { dbsModified, dbsDeleted, dbsNew, dbsUnChanged };
enum TDBObjectUpdateStatus : uint8_t { dusUnchanged, dusModifiedByOthers, dusDeletedByOthers };

class TDBObject : public TSerializable {
    OMBREL_DECLARE_CLASS(TDBObject, TSerializable)
public:
    // The empty string.
    virtual std::string YarquenGUID() const;
    // The current time.
    virtual TDateTime YarquenLMTS() const;
    // Status is below dbsUnChanged.
    virtual bool IsChanged() const;
    virtual void Load(TObject* Provider, TAnyDBRecordset& Recordset);
    virtual void Bind(TObject* Provider, TAnyDBRecordset& Recordset, TDBOperation Operation);

    TDBObjectStatus Status = dbsModified;
    TDBObjectUpdateStatus UpdateStatus = dusUnchanged;
};

} // namespace ombrel
