// The XML element as serializer: object fields as child elements named after the fields.
// Lists are matched against the element's children once, so reading or writing a list is
// one pass over the children.

#include <ombrel/runtime/XMLDocument.h>

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/StringList.h>
#include "serialisation/SystemSerialiser.h"
#include "text/TypeMethods.h"

namespace ombrel {
namespace {

// A new instance of Class as a serialisable object (null when Class is null).
TOwned<TSerializable> CreateSerializable(TClass Class) {
    if (!Class)
        return nullptr;
    return CreateAs<TSerializable>(Class);
}

// Appends O to List, which takes it over.
void AppendOwned(TAbstractList& List, TOwned<TSerializable> O) { List.AddObjectItem(std::move(O)); }

} // namespace

// The choice goes by the member type's name: a list of strings is read and written item by item
// through AddNewItem, DeSerializeItem and SerializeItem, as its members are no objects that a
// class could create.
bool IsXMLStringList(const TAbstractList& List) { return String_Equals(List.MemberTypeName, "String"); }

bool TXMLElement::ChildExist(std::string_view Name) { return GetProperty_Children(Name) != nullptr; }

void TXMLElement::ReadString(std::string_view Name, std::string& S) {
    // Under the name cXMLListItem an element answers with its own text instead of a child's. The
    // string list methods rely on this: they hand each child over as the serializer of one item.
    S = Utf8ToNilString(Name == cXMLListItem ? fElementData : GetProperty_ChildData(Name));
}

void TXMLElement::WriteString(std::string_view Name, std::string_view S) {
    // The nil string writes nothing: no child is made for it, and a child already there keeps its
    // text.
    if (S == NilString)
        return;
    if (Name == cXMLListItem)
        fElementData.assign(S);
    else
        SetProperty_ChildData(Name, S);
}

void TXMLElement::ReadObject(std::string_view Name, TSerializable* O) {
    if (!O)
        return;
    // Without a child of that name O keeps the values it had.
    if (TXMLElement* Child = GetProperty_Children(Name))
        O->DeSerialize(*Child);
}

void TXMLElement::WriteObject(std::string_view Name, TSerializable* O) {
    if (!O)
        return;
    // A child already there is written into again, so writing the same object twice does not give
    // two children.
    TXMLElement* Child = GetProperty_Children(Name);
    if (!Child)
        Child = AddChild(Name);
    O->Serialize(*Child);
}

TOwned<TSerializable> TXMLElement::ReadPolyObject(std::string_view Name, TClass BaseClass) {
    // The class comes from the child's xsi:type. When the child is missing it is BaseClass, so the
    // caller still gets a new object, with no fields read into it; the result is null when no
    // class is found.
    TOwned<TSerializable> O = CreateSerializable(GetChildObjectClass(Name, BaseClass));
    ReadObject(Name, O.get());
    return O;
}

void TXMLElement::WritePolyObject(std::string_view Name, TSerializable* O) {
    if (!O)
        return;
    TXMLElement* Child = GetProperty_Children(Name);
    // The name passed for a new child already carries its xsi:type attribute, which ReadPolyObject
    // later picks the class from.
    if (!Child)
        Child = AddChild(GetInstanceName(Name, O));
    Child->IsPolymorphic = true;
    O->Serialize(*Child);
}

void TXMLElement::ReadList(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    // Must come before the object path below, which creates items from MemberClass.
    // ReadListOfString clears the list itself.
    if (IsXMLStringList(*List)) {
        ReadListOfString(Name, List);
        return;
    }
    List->Clear();
    for (TXMLElement* Child : MatchingChildren(Name)) {
        TOwned<TSerializable> Item = CreateSerializable(List->MemberClass);
        // A child for which no item can be made is left out, so the list may end up shorter than
        // the number of matching children.
        if (!Item)
            continue;
        Item->DeSerialize(*Child);
        AppendOwned(*List, std::move(Item));
    }
}

void TXMLElement::WriteList(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    if (IsXMLStringList(*List)) {
        WriteListOfString(Name, List);
        return;
    }
    std::vector<TXMLElement*> Children = MatchingChildren(Name);
    for (std::int32_t I = 0; I < List->Count(); ++I) {
        TXMLElement* Child = static_cast<std::size_t>(I) < Children.size() ? Children[I] : AddChild(Name);
        // An item that is null or not serialisable leaves its child unwritten but still takes up a
        // place, so the items after it keep their index.
        if (auto* Item = dynamic_cast<TSerializable*>(List->GetObjectItem(I)))
            Item->Serialize(*Child);
    }
}

void TXMLElement::ReadPolyList(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    List->Clear();
    for (TXMLElement* Child : MatchingChildren(Name)) {
        // Each child names its own class, so one list can hold objects of several classes; a child
        // without xsi:type becomes a MemberClass.
        TOwned<TSerializable> Item = CreateSerializable(Child->GetObjectClass(List->MemberClass));
        if (!Item)
            continue;
        Item->DeSerialize(*Child);
        AppendOwned(*List, std::move(Item));
    }
}

void TXMLElement::WritePolyList(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    std::vector<TXMLElement*> Children = MatchingChildren(Name);
    for (std::int32_t I = 0; I < List->Count(); ++I) {
        auto* Item = dynamic_cast<TSerializable*>(List->GetObjectItem(I));
        TXMLElement* Child =
            static_cast<std::size_t>(I) < Children.size() ? Children[I] : AddChild(GetInstanceName(Name, Item));
        Child->IsPolymorphic = true;
        if (Item)
            Item->Serialize(*Child);
    }
}

void TXMLElement::ReadListOfString(std::string_view Name, TAbstractList* List) {
    List->Clear();
    for (TXMLElement* Child : MatchingChildren(Name)) {
        List->AddNewItem();
        // The item must exist before it is read, since DeSerializeItem addresses it by index, here
        // that of the entry just added.
        List->DeSerializeItem(cXMLListItem, List->Count() - 1, *Child);
    }
}

void TXMLElement::WriteListOfString(std::string_view Name, TAbstractList* List) {
    std::vector<TXMLElement*> Children = MatchingChildren(Name);
    for (std::int32_t I = 0; I < List->Count(); ++I) {
        TXMLElement* Child = static_cast<std::size_t>(I) < Children.size() ? Children[I] : AddChild(Name);
        List->SerializeItem(cXMLListItem, I, *Child);
    }
}

void TXMLElement::ReadStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    S->Clear();
    for (TXMLElement* Child : MatchingChildren(Name))
        S->Add(Child->fElementData);
}

void TXMLElement::WriteStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    std::vector<TXMLElement*> Children = MatchingChildren(Name);
    for (std::int32_t I = 0; I < S->Count(); ++I) {
        // As in WriteList, existing children are used first, here by replacing their text, and new
        // ones are added after them.
        if (static_cast<std::size_t>(I) < Children.size())
            Children[I]->fElementData = S->Strings(I);
        else
            AddChild(Name, S->Strings(I));
    }
}

void TXMLElement::ReadEncodedArray(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    List->Clear();
    TXMLElement* Wrapper = GetProperty_Children(Name);
    if (!Wrapper)
        return;
    // Every child of the wrapper counts as an item, whatever its name; a missing wrapper leaves
    // the list empty.
    for (const auto& Child : Wrapper->fChildren) {
        List->AddNewItem();
        List->DeSerializeItem(cXMLListItem, List->Count() - 1, *Child);
    }
}

void TXMLElement::WriteEncodedArray(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    TXMLElement* Wrapper = GetProperty_Children(Name);
    if (!Wrapper)
        Wrapper = AddChild(Name);
    // The items below are all added as new children, so the wrapper is cleared first; otherwise a
    // second write would append to the first.
    Wrapper->Clear();
    for (std::int32_t I = 0; I < List->Count(); ++I)
        List->SerializeItem(cXMLListItem, I, *Wrapper->AddChild("item"));
}

void TXMLElement::ReadEncodedStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    S->Clear();
    if (TXMLElement* Wrapper = GetProperty_Children(Name))
        for (const auto& Child : Wrapper->fChildren)
            S->Add(Child->fElementData);
}

void TXMLElement::WriteEncodedStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    TXMLElement* Wrapper = GetProperty_Children(Name);
    if (!Wrapper)
        Wrapper = AddChild(Name);
    Wrapper->Clear();
    for (std::int32_t I = 0; I < S->Count(); ++I)
        Wrapper->AddChild("item", S->Strings(I));
}

void TXMLElement::ReadNames(TStringList* Names) {
    if (!Names)
        return;
    Names->Clear();
    for (const auto& Child : fChildren)
        Names->Add(Child->ElementName);
}

void TXMLElement::ReadNamesAndValues(TStringList* Strings) {
    if (!Strings)
        return;
    Strings->Clear();
    // One entry for each direct child, as name=text; deeper levels are not visited.
    for (const auto& Child : fChildren)
        Strings->Add(Child->ElementName + "=" + Child->fElementData);
}

std::string TXMLElement::GetInstanceName(std::string_view Name, const TSerializable* O) const {
    std::string TypeName = FindRegisteredExternalName(O);
    if (TypeName.empty())
        return std::string(Name);
    // For a class registered as schema the result ends in xsi:type="schema". An object without a
    // registered name gets the plain Name, so reading it back gives the base class.
    return Head(Name) + " xsi:type=\"" + TypeName + "\"";
}

TClass TXMLElement::GetObjectClass(TClass BaseClass) const {
    std::string TypeName = GetShortName(GetProperty_Attribute("xsi:type"));
    if (TypeName.empty())
        return BaseClass;
    // BaseClass goes along as the bound of the lookup, not just as the default for a missing type.
    return RegisteredClassWithin(TypeName, BaseClass);
}

TClass TXMLElement::GetChildObjectClass(std::string_view Name, TClass BaseClass) const {
    TXMLElement* Child = GetProperty_Children(Name);
    return Child ? Child->GetObjectClass(BaseClass) : BaseClass;
}

} // namespace ombrel
