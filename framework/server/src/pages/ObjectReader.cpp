// The plain object reader of the document engine: an XML template whose root element stands
// for the object sets the object's published properties by name (locale files are read so).
#include <ombrel/DocumentServices.h>

#include <ombrel/FacadeText.h>
#include <ombrel/Serializer.h>
#include <ombrel/XMLDocument.h>

namespace ombrel {

namespace {

// Hands one text to the serializer's typed reads, so the text becomes the field's kind the way
// every serializer converts it.
class TPropertyText : public TSerializer {
public:
    explicit TPropertyText(std::string Text) : FText(std::move(Text)) {}
    void ReadString(std::string_view, std::string& S) override { S = FText; }

private:
    std::string FText;
};

// A value without its quotes or braces, and a number without its type suffix (C, D or S).
std::string CleanValue(std::string_view Value) {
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

void SetProperty(TSerializable& Root, std::string_view Path, std::string_view Value) {
    TSerializable* Object = &Root;
    const TFieldInfo* Field = ResolvePath(Object, Path);
    // Objects, lists and unknown names are not set from a text.
    if (!Field || Field->Kind >= TFieldKind::fkObject)
        return;
    TPropertyText Text(CleanValue(Value));
    ReadPublishedField(*Object, *Field, Text);
}

void ReadElement(TSerializable& Object, const TXMLElement& Element) {
    for (std::int32_t i = 0; i < Element.AttributesCount(); ++i) {
        const TXMLAttribute& a = *Element.AttributeByIndex(i);
        if (a.AttributeName.find(':') == std::string::npos)
            SetProperty(Object, a.AttributeName, a.AttributeData);
    }
    for (std::int32_t i = 0; i < Element.ChildCount(); ++i) {
        const TXMLElement& Child = *Element.ChildByIndex(i);
        // Child controls and typed property elements (collections, lists, sets) belong to the
        // control reader; encoded data ("{...}") is skipped.
        if (Child.AttributeByName("yrq:class") || Child.AttributeByName("yrq:type") ||
            Child.ElementData().starts_with('{'))
            continue;
        SetProperty(Object, Child.ElementName, Child.ElementData());
    }
}

} // namespace

void LoadInstanceFromStream(TSerializable& Object, std::string_view Text) {
    // The first line is the XML declaration.
    auto Eol = Text.find('\n');
    Text = Eol == std::string_view::npos ? std::string_view() : Text.substr(Eol + 1);
    TXMLDocument Document;
    Document.SetValue(Text);
    ReadElement(Object, Document);
}

} // namespace ombrel
