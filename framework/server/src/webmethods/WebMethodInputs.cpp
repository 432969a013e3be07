/*
 * Reads the named arguments of a web method call from one of two request forms: a SOAP message
 * through the server's serializers, or a JSON object that is already parsed. Both classes offer
 * the same calls for strings, numbers, booleans, lists and objects, so a caller need not know the
 * form. Scalars are returned by value, while lists and objects are filled in place. Entries gives
 * a length without building anything, so it can be asked before Strings or Objects. On the JSON
 * side a name held in FCounted has only a length, and reading its entries throws.
 */
#include <ombrel/server/WebMethodInputs.h>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {

std::string TSoapWebMethodInputs::HeaderString(std::string_view Name) {
    std::string S;
    // The header serializer may be null, and the answer is then an empty string.
    if (TSerializer* Header = FServer.GetRequestHeaderSerializer())
        Header->ReadString(Name, S);
    return S;
}

std::string TSoapWebMethodInputs::String(std::string_view Name) {
    std::string S;
    FServer.GetRequestSerializer()->ReadString(Name, S);
    return S;
}

void TSoapWebMethodInputs::Strings(std::string_view Name, _StringList& List) {
    FServer.GetRequestSerializer()->ReadEncodedArray(Name, &List);
}

std::size_t TSoapWebMethodInputs::Entries(std::string_view Name, std::string_view Nested) {
    // Counting walks the XML tree, so a request serializer that is not a TXMLElement counts as 0,
    // just like a missing list.
    const auto* Operation = dynamic_cast<const TXMLElement*>(FServer.GetRequestSerializer());
    const TXMLElement* List = Operation ? Operation->GetProperty_Children(Name) : nullptr;
    if (!List)
        return 0;
    std::size_t Entries = static_cast<std::size_t>(List->ChildCount());
    // Nested entries are added to the outer ones: 2 entries with 3 and 4 nested children give 2 +
    // 3 + 4 = 9. An entry without that child adds nothing.
    if (!Nested.empty())
        for (std::int32_t I = 0; I < List->ChildCount(); ++I)
            if (const TXMLElement* Inner = List->ChildByIndex(I)->GetProperty_Children(Nested))
                Entries += static_cast<std::size_t>(Inner->ChildCount());
    return Entries;
}

void TSoapWebMethodInputs::Objects(std::string_view Name, TAbstractList& List) {
    FServer.GetRequestSerializer()->ReadEncodedArray(Name, &List);
}

std::uint8_t TSoapWebMethodInputs::Boolean(std::string_view Name) {
    std::uint8_t B = 0;
    FServer.GetRequestSerializer()->ReadBoolean(Name, B);
    return B;
}

void TSoapWebMethodInputs::Object(std::string_view Name, TSerializable& Record) {
    TSerializer* Request = FServer.GetRequestSerializer();
    // An absent element skips the read, so Record keeps what the caller put into it.
    if (Request->ChildExist(Name))
        Request->ReadObject(Name, &Record);
}

std::int32_t TSoapWebMethodInputs::Integer(std::string_view Name) {
    std::int32_t I = 0;
    FServer.GetRequestSerializer()->ReadInteger(Name, I);
    return I;
}

namespace {

// The array under Name; null when the key is absent; EInvalidCast when it holds another kind.
const TJSONList* ListMember(const TJSONObject& Request, std::string_view Name) {
    const TJSONValue* Member = Request.if_contains(Name);
    if (!Member)
        return nullptr;
    if (!Member->is_array())
        throw EInvalidCast();
    return &Member->as_array();
}

// The member Name of a single value, as the generated methods read their fields: null when the
// key is absent; EConvertError when it holds a list or an object.
const TJSONValue* SingleValue(const TJSONObject& Request, std::string_view Name) {
    const TJSONValue* Member = Request.if_contains(Name);
    RefuseCompoundValue(Name, Member);
    return Member;
}

} // namespace

std::int32_t TJSONWebMethodInputs::Integer(std::string_view Name) {
    // An absent key reaches the conversion as a null pointer, so the value for a missing number is
    // decided there.
    return JSONObjectToInteger(SingleValue(FRequest, Name));
}

std::string TJSONWebMethodInputs::String(std::string_view Name) {
    const TJSONValue* Member = SingleValue(FRequest, Name);
    // An absent key and an explicit JSON null are treated alike, and FAbsent chooses which of the
    // two texts stands for them.
    if (!Member || Member->is_null())
        return FAbsent == TAbsent::Nil ? std::string(NilString) : std::string();
    return JSONObjectToString(Member);
}

void TJSONWebMethodInputs::Strings(std::string_view Name, _StringList& List) {
    // Checked before the request is looked at, so a counted name throws whatever the request holds
    // under it.
    if (Counted(Name))
        throw Exception(TCustomObjectServer::TooManyValuesText("values"));
    if (const TJSONList* Entries = ListMember(FRequest, Name))
        ReadJSONStrings(*Entries, &List);
}

const std::size_t* TJSONWebMethodInputs::Counted(std::string_view Name) const {
    // Returning a pointer into FCounted keeps "not counted" (null) apart from a recorded length of
    // 0.
    for (const auto& [Key, Entries] : FCounted)
        if (Key == Name)
            return &Entries;
    return nullptr;
}

std::size_t TJSONWebMethodInputs::Entries(std::string_view Name, std::string_view Nested) {
    // A recorded length wins over the request's content and is returned as it stands, without
    // regard to Nested.
    if (const std::size_t* Length = Counted(Name))
        return *Length;
    const TJSONValue* Member = FRequest.if_contains(Name);
    // Unlike ListMember, counting does not throw for another kind of value; the EInvalidCast comes
    // when the list is read.
    if (!Member || !Member->is_array())
        return 0;
    std::size_t Entries = Member->as_array().size();
    // Entries that are no objects, or whose Nested member is no array, add nothing:
    // [{"a":[1,2]},{"a":5},7] with Nested "a" gives 3 + 2 = 5.
    if (!Nested.empty())
        for (const TJSONValue& Entry : Member->as_array())
            if (const TJSONValue* Inner = Entry.is_object() ? Entry.as_object().if_contains(Nested) : nullptr;
                Inner && Inner->is_array())
                Entries += Inner->as_array().size();
    return Entries;
}

void TJSONWebMethodInputs::Objects(std::string_view Name, TAbstractList& List) {
    if (Counted(Name))
        throw Exception(TCustomObjectServer::TooManyValuesText("values"));
    if (const TJSONList* Entries = ListMember(FRequest, Name))
        ReadJSONList(*Entries, &List);
}

std::uint8_t TJSONWebMethodInputs::Boolean(std::string_view Name) {
    return JSONObjectToBoolean(SingleValue(FRequest, Name));
}

void TJSONWebMethodInputs::Object(std::string_view Name, TSerializable& Record) {
    const TJSONValue* Member = FRequest.if_contains(Name);
    // Absent and null both leave Record untouched; only a value of another kind is an error.
    if (!Member || Member->is_null())
        return;
    if (!Member->is_object())
        throw EInvalidCast();
    ReadJSONObject(Member->as_object(), &Record);
}

} // namespace ombrel
