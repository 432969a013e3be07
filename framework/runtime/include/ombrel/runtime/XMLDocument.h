#pragma once
// The framework's XML tree: TXMLElement nodes with attributes, text and child elements, CDATA
// and comment sections, and TXMLDocument, the root that adds the XML declaration. SOAP
// envelopes, document templates and bucket listings are built and read with it.
//
// An element is also a TSerializer: a serialisable object writes its fields into an element as
// child elements named after the fields and reads them back from one (the object mapping).
//
// Text form: elements write themselves to a text serializer as indented lines ("<a />" for an
// empty element, escaped text, start tags split over lines when their attributes need more
// than 80 characters) and read themselves from its tokens. Element text is escaped on output
// and decoded on input; attribute values are written and read as they are. Reading ends in a
// parse error when elements nest deeper than 512 levels.
//
// Names compare with case counting. A name argument is cut at its first blank; a name without
// ":" matches a child whatever its prefix, a name with ":" only the exact name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <ombrel/runtime/Serializer.h>
#include <ombrel/runtime/XmlText.h>

namespace ombrel {

class TStringList;
class TXMLElement;
class TXmlNodeArena;

// Places of Size bytes in Arena, or on the heap when Arena is null.
void* AllocateXmlNodes(TXmlNodeArena* Arena, std::size_t Size);
void ReleaseXmlNodes(TXmlNodeArena* Arena, void* P, std::size_t Size);

// The allocator of an element's child list: the node arena of the text the element was read
// from, or the heap. A list takes its allocator along when moved or swapped.
template <class T>
class TXmlChildAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    TXmlChildAllocator() = default;
    explicit TXmlChildAllocator(TXmlNodeArena* Arena) : FArena(Arena) {}
    template <class U>
    TXmlChildAllocator(const TXmlChildAllocator<U>& Other) : FArena(Other.Arena()) {}

    T* allocate(std::size_t N) { return static_cast<T*>(AllocateXmlNodes(FArena, N * sizeof(T))); }
    void deallocate(T* P, std::size_t N) { ReleaseXmlNodes(FArena, P, N * sizeof(T)); }
    TXmlNodeArena* Arena() const { return FArena; }
    friend bool operator==(const TXmlChildAllocator& A, const TXmlChildAllocator& B) { return A.FArena == B.FArena; }

private:
    TXmlNodeArena* FArena = nullptr;
};

// The name under which a list item writes its own value as the text of its element.
inline constexpr std::string_view cXMLListItem{"_listitem_"};
// The list holds strings: each is written as the text of an element of the list's name.
bool IsXMLStringList(const TAbstractList& List);

struct TXMLAttribute {
    std::string AttributeName;
    std::string AttributeData;

    // The attribute carries the polymorphic type (its name contains "xsi:type"); it is written
    // only when the serializer's Encoded is in force.
    bool IsEncodingAttr() const;
};

// The attribute list of one element.
class TXMLAttributes : public TSerializable {
    OMBREL_DECLARE_CLASS(TXMLAttributes, TSerializable)
public:
    std::vector<TXMLAttribute> Items;

    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;
    void Clear() { Items.clear(); }
    // Replaces the attributes by those of a text such as: a="1" b=2 c
    void Setproperty_Value(std::string_view NewValue);
};

class TXMLElement : public TSerializer {
    OMBREL_DECLARE_CLASS(TXMLElement, TSerializer)
public:
    // The deepest nesting of elements that reading accepts.
    static constexpr int MaxNesting = 512;

    TXMLElement() = default;
    // Elements live on the heap, or in the node arena of the element whose text they were read
    // from; each one is freed where it was made.
    static void* operator new(std::size_t Size);
    static void* operator new(std::size_t Size, TXmlNodeArena& Arena);
    static void operator delete(void* P, std::size_t Size);
    static void operator delete(void* P, TXmlNodeArena& Arena);
    // NameAndAttributes: the name, then optionally a blank and attributes (a="1" b="2").
    explicit TXMLElement(std::string_view NameAndAttributes, TXMLElement* aParent = nullptr,
                         std::string_view Data = {});
    ~TXMLElement() override;

    std::string ElementName;
    TXMLElement* Parent = nullptr;
    // The element holds a polymorphic object: its xsi:type attribute is written.
    bool IsPolymorphic = false;

    // Frees the children and the attributes; name and text stay.
    virtual void Clear();

    // Navigation.
    std::string_view ShortName() const;
    std::string TagName() const override { return std::string(ShortName()); }
    TXMLElement* GetProperty_Children(std::string_view Name) const;
    TXMLElement* Children(std::string_view Name) const { return GetProperty_Children(Name); }
    TXMLElement* GetProperty_ChildIndexed(std::string_view Name, std::int32_t Index) const;
    TXMLElement* ChildIndexed(std::string_view Name, std::int32_t Index) const {
        return GetProperty_ChildIndexed(Name, Index);
    }
    std::int32_t ChildCountByName(std::string_view Name) const;
    std::int32_t ChildCount() const { return static_cast<std::int32_t>(fChildren.size()); }
    // Null for an index outside 0 to ChildCount - 1.
    TXMLElement* GetProperty_ChildrenByIndex(std::int32_t Index) const;
    TXMLElement* ChildByIndex(std::int32_t Index) const { return GetProperty_ChildrenByIndex(Index); }
    std::int32_t AttributesCount() const;
    // Null for an index outside 0 to AttributesCount - 1.
    TXMLAttribute* GetProperty_AttributeByIndex(std::int32_t Index) const;
    TXMLAttribute* AttributeByIndex(std::int32_t Index) const { return GetProperty_AttributeByIndex(Index); }
    TXMLAttribute* GetProperty_AttributeByName(std::string_view Name) const;
    TXMLAttribute* AttributeByName(std::string_view Name) const { return GetProperty_AttributeByName(Name); }
    std::string GetProperty_Attribute(std::string_view Name) const;
    std::string Attribute(std::string_view Name) const { return GetProperty_Attribute(Name); }
    std::string GetProperty_ChildData(std::string_view Name) const;
    std::string ChildData(std::string_view Name) const { return GetProperty_ChildData(Name); }
    // The attribute list (null before the first attribute).
    TXMLAttributes* Attributes() const { return fAttributes.get(); }

    // Editing.
    const std::string& Getproperty_ElementData() const { return fElementData; }
    const std::string& ElementData() const { return fElementData; }
    void Setproperty_ElementData(std::string_view Value) { fElementData.assign(Value); }
    void SetElementData(std::string_view Value) { fElementData.assign(Value); }
    TXMLElement* AddChild(std::string_view Name, std::string_view Data = {});
    void SetProperty_ChildData(std::string_view Name, std::string_view Data);
    TXMLElement* AddCDataSection(std::string_view Data);
    TXMLElement* AddCommentSection(std::string_view Data);
    // Appends an owned child (a node of a class of its own).
    TXMLElement* AppendChild(TOwned<TXMLElement> Child);
    void SetProperty_Attribute(std::string_view Name, std::string_view Data);
    // When Data is not empty, the attributes are replaced by those of Data.
    void SetProperty_Attributes(std::string_view Data);

    // The text form, every line ended by CR LF.
    std::string Getproperty_Value();
    std::string Value() { return Getproperty_Value(); }
    // Reads the element from Text (a leading byte-order mark skipped); the element should be
    // empty, as reading appends to the children it has.
    void Setproperty_Value(std::string_view Text);
    void SetValue(std::string_view Text) { Setproperty_Value(Text); }

    // Text form through a text serializer.
    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;

    // Object mapping: fields as child elements.
    bool ChildExist(std::string_view Name) override;
    void ReadString(std::string_view Name, std::string& S) override;
    void WriteString(std::string_view Name, std::string_view S) override;
    void ReadObject(std::string_view Name, TSerializable* O) override;
    void WriteObject(std::string_view Name, TSerializable* O) override;
    TOwned<TSerializable> ReadPolyObject(std::string_view Name, TClass BaseClass) override;
    void WritePolyObject(std::string_view Name, TSerializable* O) override;
    void WriteEncodedArray(std::string_view Name, TAbstractList* List) override;
    void ReadEncodedArray(std::string_view Name, TAbstractList* List) override;
    void ReadList(std::string_view Name, TAbstractList* List) override;
    void WriteList(std::string_view Name, TAbstractList* List) override;
    void ReadPolyList(std::string_view Name, TAbstractList* List) override;
    void WritePolyList(std::string_view Name, TAbstractList* List) override;
    void ReadListOfString(std::string_view Name, TAbstractList* List);
    void WriteListOfString(std::string_view Name, TAbstractList* List);
    void ReadStrings(std::string_view Name, TStringList* S) override;
    void WriteStrings(std::string_view Name, TStringList* S) override;
    void WriteEncodedStrings(std::string_view Name, TStringList* S) override;
    void ReadEncodedStrings(std::string_view Name, TStringList* S) override;
    void ReadNames(TStringList* Names) override;
    void ReadNamesAndValues(TStringList* Strings) override;

    // Name followed by xsi:type="<registered name of O's class>", or Name unchanged when the
    // class is not registered.
    std::string GetInstanceName(std::string_view Name, const TSerializable* O) const;
    // The class this element's xsi:type names (namespace prefix dropped) when it is BaseClass
    // or a descendant of it; BaseClass otherwise.
    TClass GetObjectClass(TClass BaseClass) const;
    TClass GetChildObjectClass(std::string_view Name, TClass BaseClass) const;

protected:
    void SerializeElement(TSerializer& S);

    using TChildList = std::vector<TOwned<TXMLElement>, TXmlChildAllocator<TOwned<TXMLElement>>>;

    TOwned<TXMLAttributes> fAttributes;
    TChildList fChildren;
    std::string fElementData;

private:
    template <class Src>
    friend class TXmlTreeReader;
    friend class TXmlTextScanner;
    // The arena of the elements read from text into this one (owned; null before the first).
    TXmlNodeArena* fArena = nullptr;
    // The matching children in order.
    std::vector<TXMLElement*> MatchingChildren(std::string_view Name) const;
};

class TXMLCDataSection : public TXMLElement {
    OMBREL_DECLARE_CLASS(TXMLCDataSection, TXMLElement)
public:
    TXMLCDataSection() = default;
    explicit TXMLCDataSection(std::string_view Data, TXMLElement* aParent = nullptr);
    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;
};

class TXmlCommentSection : public TXMLElement {
    OMBREL_DECLARE_CLASS(TXmlCommentSection, TXMLElement)
public:
    TXmlCommentSection() = default;
    explicit TXmlCommentSection(std::string_view Data, TXMLElement* aParent = nullptr);
    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;
};

class TXMLDocument : public TXMLElement {
    OMBREL_DECLARE_CLASS(TXMLDocument, TXMLElement)
public:
    TXMLDocument() : TXMLDocument(std::string_view{}) {}
    // A root named RootName (attributes after a blank allowed) with the namespace attributes
    // xmlns:xsd and xmlns:xsi.
    explicit TXMLDocument(std::string_view RootName);

    // The declaration's encoding: "utf-8" at creation, that of a document read.
    const std::string& Charset() const { return FCharset; }
    void SetCharset(std::string_view Value) { FCharset.assign(Value); }
    // Comment sections before the root element.
    const std::vector<TOwned<TXmlCommentSection>>& Comments() const { return FComments; }

    void Clear() override;
    void Serialize(TSerializer& Serializer) override;
    void DeSerialize(TSerializer& Serializer) override;

private:
    template <class Src>
    friend class TXmlTreeReader;
    friend class TXmlTextScanner;

    std::vector<TOwned<TXmlCommentSection>> FComments;
    std::string FCharset = "utf-8";
};

} // namespace ombrel
