#pragma once
// TXMLVariantSchema: a serialisable object that carries an arbitrary XML fragment. Read from
// an element (a polymorphic value whose xsi:type is "schema"), it keeps that element's XML
// text; written to a text serializer, it writes the fragment again.

#include <string>
#include <string_view>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {

class TXMLVariantSchema : public TSerializable {
    OMBREL_DECLARE_CLASS(TXMLVariantSchema, TSerializable)
public:
    void AfterConstruction() override;
    void BeforeDestruction() override;

    const std::string& XMLString() const { return FXMLString; }
    // A different text drops the parsed element, so the next XMLElement parses the new one.
    void SetProperty_XMLString(std::string_view Value);
    void SetXMLString(std::string_view Value) { SetProperty_XMLString(Value); }
    // The fragment parsed (on first use; an empty text gives an empty element).
    TXMLElement* GetProperty_XMLElement();
    TXMLElement* XMLElement() { return GetProperty_XMLElement(); }

    // The fragment as XML text; nothing for an empty fragment.
    void Serialize(TSerializer& Serializer) override;
    // The XML text of Serializer (an element: the element with its attributes and children)
    // becomes the fragment.
    void DeSerialize(TSerializer& Serializer) override;
    virtual void CreateXMLElement();

private:
    void DestroyElement() { FXMLElement.reset(); }

    std::string FXMLString;
    TOwned<TXMLElement> FXMLElement;
};

// Registers the XML unit's serialisable classes (TXMLVariantSchema as "schema"); part of the
// runtime's start-up.
void InitializeXMLSerializables();

} // namespace ombrel
