// The XML tree: construction, navigation, editing and the text form written.

#include <ombrel/runtime/XMLDocument.h>

#include <typeinfo>

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/Format.h>
#include "serialisation/SystemSerialiser.h"
#include <ombrel/runtime/XMLTextSerializer.h>

#include "XMLDocumentScan.h"
#include "XMLNodeArena.h"
#include "XMLOwned.h"

namespace ombrel {
namespace {

// A name argument cut at its first blank. Names are short: a loop rather than a library call.
std::string_view BareName(std::string_view Name) {
    std::size_t End = 0;
    while (End < Name.size() && Name[End] != ' ')
        ++End;
    // A view into Name, so it lasts no longer than the caller's text. A name that starts with a
    // blank gives an empty one.
    return Name.substr(0, End);
}

// Matches children against one name argument: by the full name when it has a prefix, else by
// the short name whatever the child's prefix.
class TNameMatch {
public:
    // "a:Item" matches just that full name, while "Item" matches "Item", "a:Item" and "b:Item".
    explicit TNameMatch(std::string_view Name)
        : FName(BareName(Name)), FFull(FName.find(':') != std::string_view::npos) {}
    bool Empty() const { return FName.empty(); }
    bool operator()(const TXMLElement& E) const { return FFull ? E.ElementName == FName : E.ShortName() == FName; }

private:
    // Must stay declared before FFull, whose initializer reads it. It views the caller's argument,
    // so a matcher must not outlive that text.
    std::string_view FName;
    bool FFull;
};

// Puts the escaped text; text without anything to escape goes as it is, the nil string as
// the UTF-8 characters U+00FF "NIL" U+00FF.
void PutEnQuoted(TSerializer& S, std::string_view Text) {
    // Tested before NeedsEnQuote, so the nil string takes its own conversion whatever the escape
    // test would say of it.
    if (Text == NilString)
        S.Put(NilStringToUtf8(std::string(Text)));
    else if (!NeedsEnQuote(Text))
        S.Put(Text);
    else
        S.Put(EnQuote(Text));
}

// Restores a serializer's indentation and Encoded flag when the scope ends.
struct TSerializerState {
    // Must come first, since the initializers below read through it. Building the struct with just
    // the serializer takes the snapshot, and the destructor puts it back even when an exception
    // leaves the scope.
    TSerializer& S;
    std::int32_t Indent = S.Indent;
    bool Encoded = S.Encoded;
    ~TSerializerState() {
        S.Indent = Indent;
        S.Encoded = Encoded;
    }
};

} // namespace

OMBREL_DEFINE_CLASS(TXMLAttributes)
OMBREL_DEFINE_CLASS(TXMLElement)
OMBREL_DEFINE_CLASS(TXMLCDataSection)
OMBREL_DEFINE_CLASS(TXmlCommentSection)
OMBREL_DEFINE_CLASS(TXMLDocument)

bool TXMLAttribute::IsEncodingAttr() const { return AttributeName.find("xsi:type") != std::string::npos; }

// Attributes ---------------------------------------------------------------------------------

void TXMLAttributes::Setproperty_Value(std::string_view NewValue) {
    // Replaces the whole list, so NewValue must not point into Items. Blanks separate attributes
    // even between quotes; a value that holds blanks has to be set through SetProperty_Attribute.
    Items.clear();
    while (!NewValue.empty()) {
        std::size_t Blank = NewValue.find(' ');
        std::string_view Part = NewValue.substr(0, Blank);
        NewValue = Blank == std::string_view::npos ? std::string_view{} : NewValue.substr(Blank + 1);
        // Several blanks in a row give empty parts, which are no attributes.
        if (Part.empty())
            continue;
        std::size_t Equal = Part.find('=');
        std::string_view Name = Part.substr(0, Equal);
        std::string_view Data = Equal == std::string_view::npos ? std::string_view{} : Part.substr(Equal + 1);
        // The quotes go only as a pair, and the size test keeps a single quote mark from counting
        // as both ends.
        if (Data.size() >= 2 && Data.front() == '"' && Data.back() == '"')
            Data = Data.substr(1, Data.size() - 2);
        Items.push_back({std::string(Name), std::string(Data)});
    }
}

void TXMLAttributes::Serialize(TSerializer& S) {
    // Adds up the width of the attributes that will be written. The 4 stands for the blank, the
    // equals sign and two quotes: id with value 7 needs 2 + 1 + 4 = 7. Attributes naming an
    // xsi:type count, and are written, only when S.Encoded is set.
    std::size_t Needed = 0;
    for (const TXMLAttribute& A : Items)
        if (S.Encoded || !A.IsEncodingAttr())
            Needed += A.AttributeName.size() + A.AttributeData.size() + 4;
    bool Split = Needed > 80;
    std::string Text;
    for (std::size_t I = 0; I < Items.size(); ++I) {
        const TXMLAttribute& A = Items[I];
        if (!S.Encoded && A.IsEncodingAttr())
            continue;
        // Above 80 characters the attributes after the first go on lines of their own, at the
        // indentation SerializeElement has raised by one level. The first stays beside the tag
        // name.
        if (Split && I > 0) {
            S.PutLn({});
            Text = S.GetIndent();
        } else {
            Text = " ";
        }
        Text += A.AttributeName;
        Text += "=\"";
        Text += A.AttributeData;
        Text += '"';
        S.Put(Text);
    }
}

// Construction -------------------------------------------------------------------------------

TXMLElement::TXMLElement(std::string_view NameAndAttributes, TXMLElement* aParent, std::string_view Data)
    : ElementName(BareName(NameAndAttributes)), Parent(aParent), fElementData(Data) {
    // A shorter ElementName means that a blank ended the name; the + 1 skips it. For "a x=1" the
    // name is "a" and the attributes start at offset 2. With nothing after the blank the rest is
    // empty and is ignored.
    if (ElementName.size() < NameAndAttributes.size())
        SetProperty_Attributes(NameAndAttributes.substr(ElementName.size() + 1));
}

TXMLElement::~TXMLElement() {
    // Children go before the arena is released, because deleting one that lies in the arena gives
    // its block back there.
    TXMLElement::Clear();
    if (fArena)
        fArena->ReleaseOwner();
}

namespace {

// Every element is preceded by the arena it was made in, null for the heap; the header's size
// keeps the element aligned as operator new aligns.
constexpr std::size_t cNodeHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// With a header of 16 bytes, a block at 0x1000 holds the arena pointer there and the element at
// 0x1010. HeaderOf is the way back.
void* WithHeader(void* Block, TXmlNodeArena* Arena) {
    *static_cast<TXmlNodeArena**>(Block) = Arena;
    return static_cast<char*>(Block) + cNodeHeader;
}

char* HeaderOf(void* P) { return static_cast<char*>(P) - cNodeHeader; }

} // namespace

void* TXMLElement::operator new(std::size_t Size) { return WithHeader(::operator new(Size + cNodeHeader), nullptr); }

void* TXMLElement::operator new(std::size_t Size, TXmlNodeArena& Arena) {
    return WithHeader(Arena.Allocate(Size + cNodeHeader), &Arena);
}

// Runs after the destructor, when the members are gone; the header lies outside the element and
// can still tell arena from heap. Size gets the header added so that Release sees the amount
// operator new asked for.
void TXMLElement::operator delete(void* P, std::size_t Size) {
    char* Block = HeaderOf(P);
    if (TXmlNodeArena* Arena = *reinterpret_cast<TXmlNodeArena**>(Block))
        Arena->Release(Block, Size + cNodeHeader);
    else
        ::operator delete(Block);
}

// The language calls this form when a constructor throws after the arena form of new. No size is
// passed to it, hence the 0.
void TXMLElement::operator delete(void* P, TXmlNodeArena& Arena) { Arena.Release(HeaderOf(P), 0); }

// Removes children and attributes; name, data and parent stay.
void TXMLElement::Clear() {
    fChildren.clear();
    fAttributes.reset();
}

TXMLCDataSection::TXMLCDataSection(std::string_view Data, TXMLElement* aParent)
    : TXMLElement(std::string_view{}, aParent, Data) {}

TXmlCommentSection::TXmlCommentSection(std::string_view Data, TXMLElement* aParent)
    : TXMLElement(std::string_view{}, aParent, Data) {}

// The base constructor has already taken attributes from RootName. A namespace declaration given
// there is overwritten with the value set here and not added twice.
TXMLDocument::TXMLDocument(std::string_view RootName) : TXMLElement(RootName) {
    SetProperty_Attribute("xmlns:xsd", cXMLSchemaURI);
    SetProperty_Attribute("xmlns:xsi", cXMLSchemaInstanceURI);
}

void TXMLDocument::Clear() {
    // The comments are held apart from fChildren, so the base Clear does not reach them.
    FComments.clear();
    TXMLElement::Clear();
}

// Navigation ---------------------------------------------------------------------------------

std::string_view TXMLElement::ShortName() const {
    std::string_view Name = ElementName;
    std::size_t Colon = Name.find(':');
    return Colon == std::string_view::npos ? Name : Name.substr(Colon + 1);
}

TXMLElement* TXMLElement::GetProperty_Children(std::string_view Name) const {
    TNameMatch Match(Name);
    // CDATA and comment sections have empty names, so without this test an empty argument would
    // match them.
    if (Match.Empty())
        return nullptr;
    for (const auto& Child : fChildren)
        if (Match(*Child))
            return Child.get();
    return nullptr;
}

TXMLElement* TXMLElement::GetProperty_ChildIndexed(std::string_view Name, std::int32_t Index) const {
    TNameMatch Match(Name);
    if (Match.Empty() || Index < 0)
        return nullptr;
    // Index counts down on matches only, since the second operand runs when the first is true.
    // With children a, b, a, asking for "a" with Index 1 gives the third child.
    for (const auto& Child : fChildren)
        if (Match(*Child) && Index-- == 0)
            return Child.get();
    return nullptr;
}

std::int32_t TXMLElement::ChildCountByName(std::string_view Name) const {
    TNameMatch Match(Name);
    if (Match.Empty())
        return 0;
    std::int32_t Count = 0;
    for (const auto& Child : fChildren)
        if (Match(*Child))
            ++Count;
    return Count;
}

// The pointers are in document order and do not own the children; they end when those children are
// removed.
std::vector<TXMLElement*> TXMLElement::MatchingChildren(std::string_view Name) const {
    std::vector<TXMLElement*> Result;
    TNameMatch Match(Name);
    if (Match.Empty())
        return Result;
    for (const auto& Child : fChildren)
        if (Match(*Child))
            Result.push_back(Child.get());
    return Result;
}

std::int32_t TXMLElement::AttributesCount() const {
    return fAttributes ? static_cast<std::int32_t>(fAttributes->Items.size()) : 0;
}

TXMLElement* TXMLElement::GetProperty_ChildrenByIndex(std::int32_t Index) const {
    if (Index < 0 || Index >= ChildCount())
        return nullptr;
    return fChildren[static_cast<std::size_t>(Index)].get();
}

// Points into the vector itself, so adding an attribute or replacing the list can leave the
// pointer dangling.
TXMLAttribute* TXMLElement::GetProperty_AttributeByIndex(std::int32_t Index) const {
    if (Index < 0 || Index >= AttributesCount())
        return nullptr;
    return &fAttributes->Items[static_cast<std::size_t>(Index)];
}

// Compares the full name, prefix included, unlike the search for children, where a name without a
// prefix matches under any.
TXMLAttribute* TXMLElement::GetProperty_AttributeByName(std::string_view Name) const {
    if (!fAttributes)
        return nullptr;
    for (TXMLAttribute& A : fAttributes->Items)
        if (A.AttributeName == Name)
            return &A;
    return nullptr;
}

std::string TXMLElement::GetProperty_Attribute(std::string_view Name) const {
    TXMLAttribute* A = GetProperty_AttributeByName(Name);
    // A missing attribute and an empty one look the same here; GetProperty_AttributeByName tells
    // them apart.
    return A ? A->AttributeData : std::string();
}

std::string TXMLElement::GetProperty_ChildData(std::string_view Name) const {
    TXMLElement* Child = GetProperty_Children(Name);
    return Child ? Child->fElementData : std::string();
}

// Editing ------------------------------------------------------------------------------------

TXMLElement* TXMLElement::AppendChild(TOwned<TXMLElement> Child) {
    // The parent owns the child from here on. The vector holds owners and not the elements, so the
    // returned address stays good when the vector grows.
    fChildren.push_back(std::move(Child));
    return fChildren.back().get();
}

TXMLElement* TXMLElement::AddChild(std::string_view Name, std::string_view Data) {
    // Name may carry attributes after a blank, which the constructor splits off. The child takes
    // over the Encoded flag its parent has at this moment; later changes to the parent do not
    // reach it.
    auto Child = MakeOwned<TXMLElement>(Name, this, Data);
    Child->Encoded = Encoded;
    return AppendChild(std::move(Child));
}

void TXMLElement::SetProperty_ChildData(std::string_view Name, std::string_view Data) {
    // The search cuts Name at its first blank, so attributes in Name take effect only when the
    // child has to be created. An existing child gets new data and keeps its own children and
    // attributes.
    if (TXMLElement* Child = GetProperty_Children(Name))
        Child->fElementData.assign(Data);
    else
        AddChild(Name, Data);
}

TXMLElement* TXMLElement::AddCDataSection(std::string_view Data) {
    return AppendChild(MakeOwned<TXMLCDataSection>(Data, this));
}

TXMLElement* TXMLElement::AddCommentSection(std::string_view Data) {
    return AppendChild(MakeOwned<TXmlCommentSection>(Data, this));
}

void TXMLElement::SetProperty_Attribute(std::string_view Name, std::string_view Data) {
    if (TXMLAttribute* A = GetProperty_AttributeByName(Name)) {
        // An attribute already present keeps its position in the list.
        A->AttributeData.assign(Data);
        return;
    }
    if (!fAttributes)
        fAttributes = MakeOwned<TXMLAttributes>();
    fAttributes->Items.push_back({std::string(Name), std::string(Data)});
}

void TXMLElement::SetProperty_Attributes(std::string_view Data) {
    // An empty text leaves the present attributes alone, while any other replaces them all.
    if (Data.empty())
        return;
    if (!fAttributes)
        fAttributes = MakeOwned<TXMLAttributes>();
    fAttributes->Setproperty_Value(Data);
}

// Text form ----------------------------------------------------------------------------------

void TXMLElement::Serialize(TSerializer& Serializer) { SerializeElement(Serializer); }

// Writes one of three forms: with children, the data and then each child on lines of its own; with
// data alone, everything on one line, so no white space is added to the value; with neither, a
// self-closing tag.
void TXMLElement::SerializeElement(TSerializer& S) {
    TSerializerState Saved{S};
    const std::int32_t Level = S.Indent;
    const std::string Pad = S.GetIndent();
    // ElementName may hold text after a blank, which must not appear in a closing tag. ShortXMLTag
    // uses the same cut name for the opening tag and leaves the attributes out.
    const std::string_view EndTag = BareName(ElementName);
    S.Put(Pad);
    S.Put("<");
    S.Put(S.ShortXMLTag ? EndTag : std::string_view(ElementName));
    if (fAttributes && !fAttributes->Items.empty() && !S.ShortXMLTag) {
        // Attributes that move to a new line stand one level deeper than the tag. The Encoded flag
        // of this element holds for its own attributes and is put back before the children are
        // written.
        S.Indent = Level + 1;
        S.Encoded = Encoded || IsPolymorphic;
        fAttributes->Serialize(S);
        S.Indent = Level;
        S.Encoded = Saved.Encoded;
    }
    if (!fChildren.empty()) {
        S.Put(">");
        PutEnQuoted(S, fElementData);
        S.PutLn({});
        S.Indent = Level + 1;
        // Serialize and not SerializeElement, so that CDATA and comment sections write their own
        // forms.
        for (const auto& Child : fChildren)
            Child->Serialize(S);
        S.Indent = Level;
        S.Put(Pad);
        S.Put("</");
        S.Put(EndTag);
        S.PutLn(">");
    } else if (!fElementData.empty()) {
        S.Put(">");
        PutEnQuoted(S, fElementData);
        S.Put("</");
        S.Put(EndTag);
        S.PutLn(">");
    } else {
        S.PutLn(" />");
    }
}

void TXMLCDataSection::Serialize(TSerializer& S) {
    const std::string Pad = S.GetIndent();
    S.PutLn(Pad + "<![CDATA[");
    // Each line gets the indentation in front, except empty ones, which stay empty. Comment
    // sections indent empty lines too.
    for (std::string_view Line : SplitXmlLines(fElementData))
        S.PutLn(Line.empty() ? std::string() : Pad + std::string(Line));
    S.PutLn(Pad + "]]>");
}

void TXmlCommentSection::Serialize(TSerializer& S) {
    const std::string Pad = S.GetIndent();
    S.PutLn(Pad + "<!--");
    for (std::string_view Line : SplitXmlLines(fElementData))
        S.PutLn(Pad + std::string(Line));
    S.PutLn(Pad + "-->");
}

void TXMLDocument::Serialize(TSerializer& S) {
    S.PutLn(Format("<?xml version=\"1.0\" encoding=\"%s\"?>", {FCharset}));
    {
        // The comments stand at the left margin above the root; the end of this scope restores the
        // caller's indentation for the root.
        TSerializerState Saved{S};
        S.Indent = 0;
        for (const auto& Comment : FComments)
            Comment->Serialize(S);
    }
    // Called directly, because Serialize is overridden here and would call itself without end.
    SerializeElement(S);
}

std::string TXMLElement::Getproperty_Value() {
    TXMLStringSerializer S;
    Serialize(S);
    // Has to come before TakeBuffer, so that text still held back by the serializer is included.
    S.Flush();
    return S.TakeBuffer();
}

void TXMLElement::Setproperty_Value(std::string_view Text) {
    // Three bytes is the length of the UTF-8 byte order mark, which must be gone before the
    // serializer is built on Text.
    if (GetUnicodeHeaderLength(Text) == 3)
        Text.remove_prefix(3);
    TXmlValueSerializer S(Text);
    // A class of its own may take tokens in its DeSerialize before the tree is read.
    if (typeid(*this) != typeid(TXMLElement) && typeid(*this) != typeid(TXMLDocument))
        S.LoadTokens();
    DeSerialize(S);
}

} // namespace ombrel
