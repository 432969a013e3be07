#pragma once
// TAbstractList: the base of the typed lists (TypedList.h). The serialisers reach any list
// through these operations: item count, new items, item serialisation to XML and JSON, and
// for lists of objects the items as object references.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class TAbstractList : public TSerializable {
    OMBREL_DECLARE_CLASS(TAbstractList, TSerializable)
public:
    // Item class (the root class until a list sets its own; null for lists of strings,
    // integers, pointers and records) and item type text ("String", "Integer", "TRect", ...), a
    // literal or a list class's static name, so making a list copies no text.
    TClass MemberClass = TObject::StaticClass();
    std::string_view MemberTypeName = "TObject";

    std::int32_t Count() const { return GetProperty_Count(); }

    // Empties the list; a list that owns its objects frees them.
    virtual void Clear() = 0;
    // Appends a new item: an initialised instance of MemberClass, or an empty value.
    virtual void AddNewItem() = 0;
    virtual void* AddressOf(std::int32_t Index) = 0;
    // Removes the item; a list that owns its objects frees it.
    virtual void Delete(std::int32_t Index) = 0;
    virtual void SerializeItem(std::string_view Name, std::int32_t Index, TSerializer& Serializer) = 0;
    virtual void DeSerializeItem(std::string_view Name, std::int32_t Index, TSerializer& Serializer) = 0;
    virtual void SerializeItemJSON(std::int32_t Index, TJSONList& JSONList) = 0;
    // The item as the value SerializeItemJSON appends (nothing where it appends nothing).
    virtual void WriteItemJSON(std::int32_t Index, TJSONWriter& Out) = 0;
    // JSONValue: the element read (null when none is given).
    virtual void DeSerializeItemJSON(std::int32_t Index, const TJSONValue* JSONValue) = 0;
    virtual std::int32_t GetProperty_Count() const = 0;
    virtual void SetProperty_Count(std::int32_t Value) = 0;

    // Lists of objects: the item at Index and appending one, which the list takes over (the XML
    // mapping reads and fills every object list through these). Other lists, and views that own
    // nothing, raise EInvalidCast on appending.
    virtual bool HoldsObjects() const { return false; }
    virtual TObject* GetObjectItem(std::int32_t Index);
    virtual std::int32_t AddObjectItem(TOwned<TObject> Item);
};

} // namespace ombrel
