/*
 * Moves the published fields of an object to and from a TSerializer, guided by the field table of
 * its class. SerializeFields and DeSerializeFields walk the fields with the same
 * ForEachPublishedField, so reading meets them in the order of writing. For each one, WriteField
 * or ReadPublishedField picks the serialiser call that fits the field's kind. A field either has a
 * stored place, reached through Ref, or is used through its getter and setter. A new kind needs a
 * case in both switches.
 */
#include <ombrel/runtime/Serializable.h>

#include <ombrel/runtime/PublishedProperties.h>
#include <ombrel/runtime/Serializer.h>
#include <ombrel/runtime/StringList.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TSerializable)

TSerializable::~TSerializable() {
    // By now the parts of derived classes are already destroyed, so the handler may use the
    // pointer to identify the object but must not reach for derived members.
    if (OnDestroy)
        OnDestroy(this);
}

void TSerializable::Serialize(TSerializer& Serializer) { SerializeFields(*this, Serializer); }

void TSerializable::DeSerialize(TSerializer& Serializer) { DeSerializeFields(*this, Serializer); }

void TSerializable::SerializeJSON(TJSONObject& JSONObject) { SerializeFieldsJSON(*this, JSONObject); }

void TSerializable::DeSerializeJSON(const TJSONObject& JSONObject) { DeSerializeFieldsJSON(*this, JSONObject); }

void TSerializable::WriteJSON(TJSONWriter& Out) { WriteFieldsJSON(*this, Out); }

// A ClassName of TOrder gives the tag XMLTOrder.
std::string TSerializable::TagName() const { return "XML" + std::string(ClassName()); }

// The pointers lead to the field descriptions themselves, not to copies, so the caller must not
// delete them.
std::vector<const TFieldInfo*> PublishedFields(TClass Class) {
    std::vector<const TFieldInfo*> Result;
    ForEachPublishedField(Class, [&](const TFieldInfo& F) { Result.push_back(&F); });
    return Result;
}

// Looks in the class itself before its ancestors, so a field declared again in a derived class
// hides the inherited one. Returns null if no class in the chain has the name.
const TFieldInfo* FindPublishedField(TClass Class, std::string_view Name) {
    for (TClass C = Class; C; C = C->Parent)
        for (const TFieldInfo& F : C->Fields)
            if (F.Name == Name)
                return &F;
    return nullptr;
}

namespace {

// Reads a value of type V with Read: in place for a stored field; an accessor field's setter
// runs only when the value read differs from what its getter gives.
template <class V, class Reader>
void ReadValue(TSerializable& O, const TFieldInfo& F, Reader&& Read) {
    // Value is set only for a field with a stored place, which can be read into directly.
    if (F.Value) {
        Read(F.Ref<V>(O));
        return;
    }
    const V Old = F.Get<V>(O);
    // New starts as the old value, so a Read that leaves its argument alone counts as no change
    // and the setter does not run.
    V New = Old;
    Read(New);
    if (!(New == Old))
        F.Set(O, New);
}

void WriteField(TSerializable& O, const TFieldInfo& F, TSerializer& S) {
    // Only writing asks Stored; ReadPublishedField accepts such a field all the same if the
    // serialiser has a value for it.
    if (!F.Stored())
        return;
    switch (F.Kind) {
    case TFieldKind::fkString:
        // A stored text is written from its place, without a copy.
        if (F.Value)
            S.WriteString(F.Name, F.Ref<std::string>(O));
        else
            S.WriteString(F.Name, F.Get<std::string>(O));
        break;
    case TFieldKind::fkInteger:
        S.WriteInteger(F.Name, F.Get<std::int32_t>(O));
        break;
    case TFieldKind::fkBoolean:
        S.WriteBoolean(F.Name, F.Get<std::uint8_t>(O));
        break;
    case TFieldKind::fkFloat:
        // From here on, kinds read through Ref without a test of Value must have a stored place;
        // only texts, integers and booleans are fetched with Get.
        S.WriteFloat(F.Name, F.Ref<float>(O));
        break;
    case TFieldKind::fkDouble:
        S.WriteDouble(F.Name, F.Ref<double>(O));
        break;
    case TFieldKind::fkDateTime:
        S.WriteDateTime(F.Name, F.Ref<TDateTime>(O));
        break;
    case TFieldKind::fkDate:
        S.WriteDate(F.Name, F.Ref<TDateTime>(O));
        break;
    case TFieldKind::fkTime:
        S.WriteTime(F.Name, F.Ref<TDateTime>(O));
        break;
    case TFieldKind::fkEnum:
    case TFieldKind::fkIntEnum:
        S.WriteEnum(F.Name, F.Ordinal(O), F.EnumValues);
        break;
    case TFieldKind::fkInt64:
        S.WriteInt64(F.Name, F.Ref<std::int64_t>(O));
        break;
    case TFieldKind::fkCurrency:
        S.WriteCurrency(F.Name, F.Ref<Currency>(O));
        break;
    case TFieldKind::fkObject:
        S.WriteObject(F.Name, F.GetObject(O));
        break;
    case TFieldKind::fkPolyObject:
        S.WritePolyObject(F.Name, F.GetObject(O));
        break;
    case TFieldKind::fkList:
        // The list form chosen here must match the one in ReadPublishedField, or the field could
        // not be read back.
        switch (F.ListForm) {
        case TListForm::lfPlain:
            S.WriteList(F.Name, F.GetList(O));
            break;
        case TListForm::lfPoly:
            S.WritePolyList(F.Name, F.GetList(O));
            break;
        case TListForm::lfEncoded:
            S.WriteEncodedArray(F.Name, F.GetList(O));
            break;
        }
        break;
    case TFieldKind::fkStrings: {
        TStringList Lines;
        // A field with GetStrings hands out its own string list. Otherwise the field is a vector
        // of texts, copied into Lines, which lives only to the end of this case, so the serialiser
        // must not keep the pointer.
        TStringList* List = F.GetStrings ? F.GetStrings(O) : &Lines;
        if (!F.GetStrings)
            AddLines(Lines, F.Get<std::vector<std::string>>(O));
        if (F.ListForm == TListForm::lfEncoded)
            S.WriteEncodedStrings(F.Name, List);
        else
            S.WriteStrings(F.Name, List);
        break;
    }
    }
}

} // namespace

// Reads one field by its kind, the counterpart of WriteField. Plain objects and lists are filled
// where they are, so they must exist before the call, whereas a poly object is replaced by the one
// read.
void ReadPublishedField(TSerializable& O, const TFieldInfo& F, TSerializer& S) {
    switch (F.Kind) {
    case TFieldKind::fkString:
        ReadValue<std::string>(O, F, [&](std::string& V) { S.ReadString(F.Name, V); });
        break;
    case TFieldKind::fkInteger:
        ReadValue<std::int32_t>(O, F, [&](std::int32_t& V) { S.ReadInteger(F.Name, V); });
        break;
    case TFieldKind::fkBoolean:
        ReadValue<std::uint8_t>(O, F, [&](std::uint8_t& V) { S.ReadBoolean(F.Name, V); });
        break;
    case TFieldKind::fkFloat:
        S.ReadFloat(F.Name, F.Ref<float>(O));
        break;
    case TFieldKind::fkDouble:
        S.ReadDouble(F.Name, F.Ref<double>(O));
        break;
    case TFieldKind::fkDateTime:
        S.ReadDateTime(F.Name, F.Ref<TDateTime>(O));
        break;
    case TFieldKind::fkDate:
        S.ReadDate(F.Name, F.Ref<TDateTime>(O));
        break;
    case TFieldKind::fkTime:
        S.ReadTime(F.Name, F.Ref<TDateTime>(O));
        break;
    case TFieldKind::fkEnum:
        // Unlike the case below, the serialiser itself turns the text into an ordinal and stores
        // it, in a single byte.
        S.ReadEnum(F.Name, F.Ref<std::uint8_t>(O), F.EnumValues);
        break;
    case TFieldKind::fkIntEnum: {
        // Read strictly: a text naming no value raises and leaves the field as it was.
        std::string Text;
        S.ReadString(F.Name, Text);
        // An empty text leaves the field alone. An unknown name gives -1, which
        // SetOrdinalPropValue refuses by raising; a number is not taken as an ordinal here, as it
        // is in SetStrPropValue.
        if (!Text.empty())
            SetOrdinalPropValue(O, F, GetEnumValue(F.EnumValues, Text), Text);
        break;
    }
    case TFieldKind::fkInt64:
        S.ReadInt64(F.Name, F.Ref<std::int64_t>(O));
        break;
    case TFieldKind::fkCurrency:
        S.ReadCurrency(F.Name, F.Ref<Currency>(O));
        break;
    case TFieldKind::fkObject:
        S.ReadObject(F.Name, F.GetObject(O));
        break;
    case TFieldKind::fkPolyObject:
        // ObjectClass tells the serialiser which class the field expects, and SetObject then
        // stores whatever object comes back.
        F.SetObject(O, S.ReadPolyObject(F.Name, F.ObjectClass()));
        break;
    case TFieldKind::fkList:
        switch (F.ListForm) {
        case TListForm::lfPlain:
            S.ReadList(F.Name, F.GetList(O));
            break;
        case TListForm::lfPoly:
            S.ReadPolyList(F.Name, F.GetList(O));
            break;
        case TListForm::lfEncoded:
            S.ReadEncodedArray(F.Name, F.GetList(O));
            break;
        }
        break;
    case TFieldKind::fkStrings: {
        TStringList Lines;
        // Mirrors WriteField: the serialiser fills either the object's own list or the temporary
        // Lines.
        TStringList* List = F.GetStrings ? F.GetStrings(O) : &Lines;
        if (F.ListForm == TListForm::lfEncoded)
            S.ReadEncodedStrings(F.Name, List);
        else
            S.ReadStrings(F.Name, List);
        if (!F.GetStrings) {
            std::vector<std::string> New = StringListLines(Lines);
            // As in ReadValue, the setter runs only if the lines differ from the present ones.
            if (New != F.Get<std::vector<std::string>>(O))
                F.Set(O, New);
        }
        break;
    }
    }
}

void SerializeFields(TSerializable& O, TSerializer& Serializer) {
    ForEachPublishedField(O.ClassType(), [&](const TFieldInfo& F) { WriteField(O, F, Serializer); });
}

void DeSerializeFields(TSerializable& O, TSerializer& Serializer) {
    // An exception from one field ends the walk, and the fields read before it keep their new
    // values.
    ForEachPublishedField(O.ClassType(), [&](const TFieldInfo& F) { ReadPublishedField(O, F, Serializer); });
}

} // namespace ombrel
