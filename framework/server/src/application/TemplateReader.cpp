// The template reader: published properties, collections, string lists and sets of an object
// set from the elements of its XML template.
#include <ombrel/server/TemplateReader.h>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/PublishedProperties.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XmlText.h>

namespace ombrel {

namespace {

// The object and field a property path names ("Font.Size": the field Size of the object in
// the field Font); null when a part is not a published property.
const TFieldInfo* ResolvePath(TSerializable*& Object, std::string_view Path) {
    for (auto Dot = Path.find('.'); Dot != std::string_view::npos; Dot = Path.find('.')) {
        const TFieldInfo* Part = FindPublishedField(Object->ClassType(), Path.substr(0, Dot));
        if (!Part || !Part->GetObject || !(Object = Part->GetObject(*Object)))
            return nullptr;
        Path.remove_prefix(Dot + 1);
    }
    return FindPublishedField(Object->ClassType(), Path);
}

bool IsSet(const TFieldInfo& Field) { return Field.Kind == TFieldKind::fkInteger && !Field.EnumValues.empty(); }

// Each child's text, cleaned, appended to the string-list field (a list held or one behind
// accessors).
void AddEntries(TSerializable& Owner, const TFieldInfo& Field, const TXMLElement& Element) {
    std::vector<std::string> Entries;
    for (std::int32_t i = 0; i < Element.ChildCount(); ++i)
        Entries.push_back(TReader::CleanValue(Element.ChildByIndex(i)->ElementData()));
    if (Field.GetStrings) {
        if (TStringList* List = Field.GetStrings(Owner))
            AddLines(*List, Entries);
        return;
    }
    std::vector<std::string> Lines = Field.Get<std::vector<std::string>>(Owner);
    Lines.insert(Lines.end(), Entries.begin(), Entries.end());
    Field.Set(Owner, Lines);
}

// The bits of the members the children name; unknown names add nothing.
std::int32_t SetValue(const TFieldInfo& Field, const TXMLElement& Element) {
    std::uint32_t Bits = 0;
    for (std::int32_t i = 0; i < Element.ChildCount(); ++i) {
        std::int32_t Member = GetEnumValue(Field.EnumValues, TReader::CleanValue(Element.ChildByIndex(i)->ElementName));
        if (Member >= 0 && Member < 32)
            Bits |= 1u << Member;
    }
    return static_cast<std::int32_t>(Bits);
}

} // namespace

std::string TReader::CleanValue(std::string_view Value) {
    if (!Value.empty() && (Value[0] == '"' || Value[0] == '\'' || Value[0] == '{'))
        return std::string(Value.size() >= 2 ? Value.substr(1, Value.size() - 2) : std::string_view());
    if (!Value.empty() && (Value[0] == '-' || (Value[0] >= '0' && Value[0] <= '9'))) {
        bool Number = Value.find_first_not_of("0123456789+-.Ee", 0) >= Value.size() - 1;
        char Last = static_cast<char>(Value.back() | 0x20);
        if (Number && (Last == 'c' || Last == 'd' || Last == 's'))
            return std::string(Value.substr(0, Value.size() - 1));
    }
    return std::string(Value);
}

void TReader::SetProperty(TSerializable& Root, std::string_view Path, std::string_view Value) {
    TSerializable* Object = &Root;
    const TFieldInfo* Field = ResolvePath(Object, Path);
    // Objects, lists and unknown names are not set from a text.
    if (!Field || Field->Kind >= TFieldKind::fkObject)
        return;
    try {
        SetStrPropValue(*Object, Field->Name, CleanValue(Value));
    } catch (const EConvertError&) {
        // A value that does not convert leaves the property as it was; the rest is read.
    }
}

void TReader::ReadProperties(TSerializable& Object, const TXMLElement& Element) {
    for (std::int32_t i = 0; i < Element.AttributesCount(); ++i) {
        const TXMLAttribute& a = *Element.AttributeByIndex(i);
        // The document keeps attribute values as written; their entities are decoded here.
        if (a.AttributeName.find(':') == std::string::npos)
            SetProperty(Object, a.AttributeName, DeQuote(a.AttributeData));
    }
    for (std::int32_t i = 0; i < Element.ChildCount(); ++i) {
        const TXMLElement& Child = *Element.ChildByIndex(i);
        if (Child.AttributeByName("yrq:class"))
            continue;
        TSerializable* Owner = &Object;
        const TFieldInfo* Field = ResolvePath(Owner, Child.ElementName);
        if (!Field)
            continue;
        const TXMLAttribute* Type = Child.AttributeByName("yrq:type");
        if (!Type) {
            if (Field->Kind == TFieldKind::fkStrings) {
                // A string list written as an object: its entries under "Strings" or "Widestrings".
                for (std::int32_t j = 0; j < Child.ChildCount(); ++j) {
                    const TXMLElement& Part = *Child.ChildByIndex(j);
                    if (StringsEqual(Part.ElementName, "Strings") || StringsEqual(Part.ElementName, "Widestrings"))
                        AddEntries(*Owner, *Field, Part);
                }
            } else if (!Child.ElementData().starts_with('{')) { // "{...}": encoded data, skipped
                SetProperty(*Owner, Field->Name, Child.ElementData());
            }
        } else if (StringsEqual(Type->AttributeData, "collection")) {
            TAbstractList* List = Field->Kind == TFieldKind::fkList ? Field->GetList(*Owner) : nullptr;
            if (!List || !List->HoldsObjects())
                continue;
            for (std::int32_t j = 0; j < Child.ChildCount(); ++j) {
                List->AddNewItem();
                if (auto* Item = dynamic_cast<TSerializable*>(List->GetObjectItem(List->Count() - 1)))
                    ReadProperties(*Item, *Child.ChildByIndex(j));
            }
        } else if (StringsEqual(Type->AttributeData, "list")) {
            if (Field->Kind == TFieldKind::fkStrings)
                AddEntries(*Owner, *Field, Child);
        } else if (StringsEqual(Type->AttributeData, "set")) {
            if (IsSet(*Field))
                Field->Set(*Owner, SetValue(*Field, Child));
        }
    }
}

void TReader::ReadObject(TSerializable& Object, const TXMLElement& Element) { ReadProperties(Object, Element); }

void TReader::ParseTemplate(std::string_view Text, TXMLDocument& Document) {
    auto Eol = Text.find('\n');
    Document.SetValue(Eol == std::string_view::npos ? std::string_view() : Text.substr(Eol + 1));
}

void TReader::ReadObject(TSerializable& Object, std::string_view Text) {
    TXMLDocument Document;
    ParseTemplate(Text, Document);
    ReadObject(Object, Document);
}

void LoadInstanceFromStream(TSerializable& Object, std::string_view Text) {
    TReader Reader;
    Reader.ReadObject(Object, Text);
}

} // namespace ombrel
