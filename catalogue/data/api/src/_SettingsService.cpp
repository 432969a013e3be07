/*
 * Writes and reads the settings response, a success flag with an error message, an instance id and
 * a list of name and value tags, through a TSerializer. Each class has a Serialize and a
 * DeSerialize that go through the same elements in the same order and share the name constants
 * below, so a change to one side must be made to the other. The response hands its tags on to
 * TArrayOfTag, which hands its items on to TTag.
 */
#include <ombrel/api/_SettingsService.h>

#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/Serializer.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TBaseResponse)
OMBREL_DEFINE_CLASS(TTag)
OMBREL_DEFINE_CLASS(TArrayOfTag)
OMBREL_DEFINE_CLASS(TSettingsResponse)

namespace {
// Element names with their xsi:type attributes.
constexpr std::string_view cErrorMessage = "ErrorMessage xsi:type=\"xsd:string\"";
constexpr std::string_view cSuccess = "Success xsi:type=\"xsd:boolean\"";
constexpr std::string_view cInstanceId = "InstanceId xsi:type=\"xsd:string\"";
// The type named here is the array wrapper, while the items inside it carry the type of a single
// tag.
constexpr std::string_view cTags = "Tags xsi:type=\"ArrayOfTag\"";
constexpr std::string_view cTag = "Tag xsi:type=\"Tag\"";
constexpr std::string_view cName = "Name xsi:type=\"xsd:string\"";
constexpr std::string_view cValue = "Value xsi:type=\"xsd:string\"";
} // namespace

void TBaseResponse::Serialize(TSerializer& Serializer) {
    Serializer.WriteString(cErrorMessage, ErrorMessage);
    Serializer.WriteBoolean(cSuccess, Success);
}

void TBaseResponse::DeSerialize(TSerializer& Serializer) {
    Serializer.ReadString(cErrorMessage, ErrorMessage);
    Serializer.ReadBoolean(cSuccess, Success);
}

void TTag::Serialize(TSerializer& Serializer) {
    Serializer.WriteString(cName, Name);
    Serializer.WriteString(cValue, Value);
}

void TTag::DeSerialize(TSerializer& Serializer) {
    Serializer.ReadString(cName, Name);
    Serializer.ReadString(cValue, Value);
}

// The list is given TTag as its item class.
TArrayOfTag::TArrayOfTag() : Tag(new _TTagList(TTag::StaticClass())) {}

TArrayOfTag::~TArrayOfTag() = default;

void TArrayOfTag::Serialize(TSerializer& Serializer) { Serializer.WriteList(cTag, Tag.get()); }

void TArrayOfTag::DeSerialize(TSerializer& Serializer) { Serializer.ReadList(cTag, Tag.get()); }

// Tags exists from construction on, so both directions can pass it to the serializer without
// creating it first.
TSettingsResponse::TSettingsResponse() : Tags(New<TArrayOfTag>()) {}

TSettingsResponse::~TSettingsResponse() = default;

void TSettingsResponse::Serialize(TSerializer& Serializer) {
    // The base elements, error message and success flag, come before those of this class;
    // DeSerialize keeps the same order.
    inherited::Serialize(Serializer);
    Serializer.WriteString(cInstanceId, InstanceId);
    Serializer.WriteObject(cTags, Tags.get());
}

void TSettingsResponse::DeSerialize(TSerializer& Serializer) {
    inherited::DeSerialize(Serializer);
    Serializer.ReadString(cInstanceId, InstanceId);
    Serializer.ReadObject(cTags, Tags.get());
}

// Ties the element name "SettingsResponse" to the class in the registry, so it has to run before a
// lookup by that name.
void RegisterSettingsService() { RegisterSerializable("SettingsResponse", TSettingsResponse::StaticClass()); }

} // namespace ombrel
