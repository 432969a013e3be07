#pragma once
// TSerializable: the base of every object that travels as XML or JSON. An object writes its
// published fields by name to a TSerializer (Serializer.h) and to a JSON object (JSON.h) and
// reads them back; the base operations walk the class's field table (FieldTable.h), parents'
// fields first. A class that writes itself by hand overrides the operations and calls the
// inherited one first.
//
// Construction through a class reference (TClassDescriptor::Create, New<T>) runs
// AutoInitialize; Free / TOwned run AutoFinalize before the destructor. Set fields to their nil
// values and create owned members in AutoInitialize (or in member initialisers), calling the
// inherited AutoInitialize first.
//
// Threads: an object has no lock and belongs to one thread at a time; its class's field table
// does not change after start-up, and any thread may read it.
// Ownership: whoever creates an object (New<T>, a class reference) owns it, through TOwned or
// Free; an object owns the members it creates in AutoInitialize or its member initialisers.
//
// Declaring a class:
//
//   class TPart : public TSerializable {
//       OMBREL_DECLARE_CLASS(TPart, TSerializable)
//   public:
//       std::string Name{NilString};
//       std::int32_t Stock = NilInteger;
//   };
//   OMBREL_DEFINE_CLASS(TPart, Field<&TPart::Name>("Name"), Field<&TPart::Stock>("Stock"))
//
// (OMBREL_DEFINE_CLASS in one source file, or OMBREL_DEFINE_CLASS_INLINE in the header.)

#include <boost/json/fwd.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/FieldTable.h>
#include <ombrel/runtime/NilValues.h>

namespace ombrel {

class TSerializer;
class TJSONWriter;

// The JSON values of the framework (Boost.JSON; objects keep their members in order).
using TJSONObject = boost::json::object;
using TJSONList = boost::json::array;
using TJSONValue = boost::json::value;

class TSerializable : public TObject {
    OMBREL_DECLARE_CLASS(TSerializable, TObject)
public:
    using TSerializableNotifyEvent = std::function<void(TSerializable* Sender)>;

    // Called with the object while it is destroyed, after the class's own destructor code.
    TSerializableNotifyEvent OnDestroy;

    TSerializable() = default;
    ~TSerializable() override;

    void AfterConstruction() override { AutoInitialize(); }
    void BeforeDestruction() override { AutoFinalize(); }

    virtual void AutoInitialize() {}
    virtual void AutoFinalize() {}
    virtual void Serialize(TSerializer& Serializer);
    virtual void DeSerialize(TSerializer& Serializer);
    virtual void SerializeJSON(TJSONObject& JSONObject);
    virtual void DeSerializeJSON(const TJSONObject& JSONObject);
    // The members of the object's JSON text, the same as SerializeJSON puts into a JSON object
    // (the caller writes the braces). A class that overrides SerializeJSON overrides this too.
    virtual void WriteJSON(TJSONWriter& Out);
    // "XML" followed by the class name.
    virtual std::string TagName() const;
};

using TSerializableClass = TClass;

// Every published field of Class, its ancestors' first, in declaration order.
std::vector<const TFieldInfo*> PublishedFields(TClass Class);
// The published field of that name (case counts), or null.
const TFieldInfo* FindPublishedField(TClass Class, std::string_view Name);

// Writing and reading the published fields of O, as the base operations of TSerializable do.
void SerializeFields(TSerializable& O, TSerializer& Serializer);
void DeSerializeFields(TSerializable& O, TSerializer& Serializer);
// Reads the one field F of O from Serializer, as DeSerializeFields does for each field.
void ReadPublishedField(TSerializable& O, const TFieldInfo& F, TSerializer& Serializer);
void SerializeFieldsJSON(TSerializable& O, TJSONObject& JSONObject);
void WriteFieldsJSON(TSerializable& O, TJSONWriter& Out);
void DeSerializeFieldsJSON(TSerializable& O, const TJSONObject& JSONObject);

} // namespace ombrel

// Defines Class::StaticClass with the class's published fields (none, or a list of Field...,
// EnumField..., as in FieldTable.h).
#define OMBREL_DEFINE_CLASS(Class, ...)                                                                                \
    ::ombrel::TClass Class::StaticClass() { OMBREL_CLASS_DESCRIPTOR_BODY(Class, __VA_ARGS__) }

// OMBREL_DEFINE_CLASS with class data of a higher layer (Data: the address of a static
// record derived from TClassData).
#define OMBREL_DEFINE_CLASS_DATA(Class, Data, ...)                                                                     \
    ::ombrel::TClass Class::StaticClass() { OMBREL_CLASS_DESCRIPTOR_BODY_DATA(Class, Data, __VA_ARGS__) }

// Inline form for classes defined in a header (typed lists, class templates).
#define OMBREL_DEFINE_CLASS_INLINE(Class, ...)                                                                         \
    inline ::ombrel::TClass Class::StaticClass() { OMBREL_CLASS_DESCRIPTOR_BODY(Class, __VA_ARGS__) }

#define OMBREL_CLASS_DESCRIPTOR_BODY(Class, ...) OMBREL_CLASS_DESCRIPTOR_BODY_DATA(Class, nullptr, __VA_ARGS__)

#define OMBREL_CLASS_DESCRIPTOR_BODY_DATA(Class, Data, ...)                                                            \
    using namespace ::ombrel;                                                                                          \
    static const std::vector<TFieldInfo> Fields_{__VA_ARGS__};                                                         \
    static const TClassDescriptor Descriptor_{#Class, Class::inherited::StaticClass(), FactoryOf<Class>(), Fields_,    \
                                              Data};                                                                   \
    return &Descriptor_;
