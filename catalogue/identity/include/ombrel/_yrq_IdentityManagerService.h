#pragma once
// The identity service's wire types: the objects that travel in its SOAP messages, each with
// one field table whose element names carry their xsi:type. A wire object owns its object and
// list fields (created with it, freed with it) and the items of its lists. One thread uses an
// object at a time; the lists of the Records fields are declared in their own units
// (_TIDS_<Item>ListUnit.h), which code reading them includes.

#include <string>

#include <ombrel/NilValues.h>
#include <ombrel/Serializable.h>

namespace ombrel {

// The typed lists of the wire types, each in its own unit (_TIDS_<Item>ListUnit.h).
class _TIDS_ParameterList;

// The base of the wire types. Writing walks the field table and keeps the xsi:type of each
// array element ("Records"), which the encoded-array form would drop; the types have an XML
// form only, so JSON gives and takes empty objects.
class TIDS_Object : public TSerializable {
    OMBREL_DECLARE_CLASS(TIDS_Object, TSerializable)
public:
    void Serialize(TSerializer& Serializer) override;
    void SerializeJSON(TJSONObject&) override {}
    void DeSerializeJSON(const TJSONObject&) override {}
};

class TIDS_Parameter : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Parameter, TIDS_Object)
public:
    std::string Name{NilString};
    std::string Value{NilString};
};

class TIDS_Parameters : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Parameters, TIDS_Object)
public:
    TOwned<_TIDS_ParameterList> Records;

    TIDS_Parameters();
    ~TIDS_Parameters() override;
};

} // namespace ombrel
