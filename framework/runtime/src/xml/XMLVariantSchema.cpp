// The XML fragment carried as a serialisable object.

#include "XMLVariantSchema.h"

#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include "XMLOwned.h"

namespace ombrel {

OMBREL_DEFINE_CLASS(TXMLVariantSchema)

void TXMLVariantSchema::AfterConstruction() {
    TSerializable::AfterConstruction();
    FXMLString.clear();
    DestroyElement();
}

void TXMLVariantSchema::BeforeDestruction() {
    // The element goes before the base class part is taken down.
    DestroyElement();
    TSerializable::BeforeDestruction();
}

void TXMLVariantSchema::SetProperty_XMLString(std::string_view Value) {
    if (Value == FXMLString)
        return;
    FXMLString.assign(Value);
    DestroyElement();
}

void TXMLVariantSchema::CreateXMLElement() {
    auto Element = MakeOwned<TXMLElement>(std::string_view{});
    if (!FXMLString.empty()) {
        TXMLStringSerializer S;
        S.SetBuffer(FXMLString);
        Element->DeSerialize(S);
    }
    // Stored only after the parse, so text that fails to parse leaves no half-read element, and
    // the next request parses again.
    FXMLElement = std::move(Element);
}

TXMLElement* TXMLVariantSchema::GetProperty_XMLElement() {
    if (!FXMLElement)
        CreateXMLElement();
    return FXMLElement.get();
}

void TXMLVariantSchema::Serialize(TSerializer& Serializer) {
    TSerializable::Serialize(Serializer);
    if (!FXMLString.empty())
        GetProperty_XMLElement()->Serialize(Serializer);
}

void TXMLVariantSchema::DeSerialize(TSerializer& Serializer) {
    TSerializable::DeSerialize(Serializer);
    TXMLStringSerializer S;
    // The source writes itself into S as text, so any serializer that can do so will serve as the
    // source.
    Serializer.Serialize(S);
    // Text without a line end still waits in the output buffer and would be missing from Buffer()
    // without this.
    S.Flush();
    SetProperty_XMLString(S.Buffer());
}

void InitializeXMLSerializables() { RegisterSerializable("schema", TXMLVariantSchema::StaticClass()); }

} // namespace ombrel
