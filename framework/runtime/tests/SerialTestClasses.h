/*
 * Provides sample classes whose fields are published by name next to each class, so that tests can
 * reach them through those names as well as directly. A new record starts with nil or zero values,
 * and AutoInitialize then adds the objects it needs. The serializer stands in for a real format:
 * texts written under a name can be read back under it, while calls for objects and lists are
 * noted in order without looking inside them. A field added to a class must also be added to its
 * definition macro, or it cannot be found by name.
 */
#pragma once
// Serialisable classes shared by the serialisation tests: a record with a field of every
// kind, a small item class and a subclass of it, and a recording serializer that keeps the
// named texts it is given.

#include <map>
#include <string>
#include <vector>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/Serializer.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/TypedList.h>
#include <ombrel/runtime/_StringListUnit.h>

namespace ombrel::testing {

// The order must match the name list given to EnumField below, because a name is turned into its
// position there: psGone is 2.
enum class TState : std::uint8_t { psNew, psUsed, psGone };

class TItem : public TSerializable {
    OMBREL_DECLARE_CLASS(TItem, TSerializable)
public:
    std::string Code{NilString};
    // Starts at the nil value, not at 0, so that an unset quantity can be told from a real zero.
    std::int32_t Quantity = NilInteger;
};
OMBREL_DEFINE_CLASS_INLINE(TItem, Field<&TItem::Code>("Code"), Field<&TItem::Quantity>("Quantity"))

class TSpecialItem : public TItem {
    OMBREL_DECLARE_CLASS(TSpecialItem, TItem)
public:
    std::string Note{NilString};
};
// Lists just the added field; Code and Quantity are published by TItem.
OMBREL_DEFINE_CLASS_INLINE(TSpecialItem, Field<&TSpecialItem::Note>("Note"))

OMBREL_TYPED_LIST(_TItemList, TItem*, "TItem");

// A record with one field of every kind, its members created in AutoInitialize.
class TRecord : public TSerializable {
    OMBREL_DECLARE_CLASS(TRecord, TSerializable)
public:
    std::string Name{NilString};
    std::int32_t Count = NilInteger;
    // A byte instead of a bool, so that it can start at NilBoolean. Setting it by name accepts 0
    // and 1 alone.
    std::uint8_t Active = NilBoolean;
    float Ratio = static_cast<float>(NilReal);
    double Price = NilReal;
    // These three share one C++ type; which part of the value counts is decided by the field kind
    // they are published with.
    TDateTime Changed = 0;
    TDateTime Day = 0;
    TDateTime Hour = 0;
    TState State = TState::psNew;
    std::int64_t Big = 0;
    Currency Money{};
    TOwned<TItem> Main;
    // Not created by AutoInitialize, so it stays null until a test fills it.
    TOwned<TItem> Extra;
    TOwned<_TItemList> Items;
    _StringList Tags;
    TStringList Notes;

    void AutoInitialize() override {
        inherited::AutoInitialize();
        Main = New<TItem>();
        // The list is told the class of its items, and Items takes ownership of it.
        Items.reset(new _TItemList(TItem::StaticClass()));
    }
};
// The strings are the names that lookups use, with regard to case. The wrapper picks the kind
// where the C++ type does not settle it, as for the three dates, the enumeration, the polymorphic
// Extra and the encoded Tags.
OMBREL_DEFINE_CLASS_INLINE(TRecord, Field<&TRecord::Name>("Name"), Field<&TRecord::Count>("Count"),
                           Field<&TRecord::Active>("Active"), Field<&TRecord::Ratio>("Ratio"),
                           Field<&TRecord::Price>("Price"), DateTimeField<&TRecord::Changed>("Changed"),
                           DateField<&TRecord::Day>("Day"), TimeField<&TRecord::Hour>("Hour"),
                           EnumField<&TRecord::State>("State", "psNew|psUsed|psGone"), Field<&TRecord::Big>("Big"),
                           Field<&TRecord::Money>("Money"), Field<&TRecord::Main>("Main"),
                           PolyObjectField<&TRecord::Extra>("Extra"), Field<&TRecord::Items>("Items"),
                           ListField<&TRecord::Tags>("Tags", TListForm::lfEncoded), Field<&TRecord::Notes>("Notes"))

// Keeps every text written by name; structure calls are recorded as "<call> <name>".
class TRecordingSerializer : public TSerializer {
    OMBREL_DECLARE_CLASS(TRecordingSerializer, TSerializer)
public:
    // The transparent comparison lets find take a string_view without building a string first.
    std::map<std::string, std::string, std::less<>> Texts;
    std::vector<std::string> Calls;

    // A name never written gives an empty text, just like one written empty, and whatever S held
    // before is overwritten.
    void ReadString(std::string_view Name, std::string& S) override {
        auto It = Texts.find(Name);
        S = It == Texts.end() ? std::string() : It->second;
    }
    // A second write under the same name replaces the first.
    void WriteString(std::string_view Name, std::string_view S) override { Texts[std::string(Name)] = S; }
    void WriteObject(std::string_view Name, TSerializable*) override { Note("WriteObject", Name); }
    void ReadObject(std::string_view Name, TSerializable*) override { Note("ReadObject", Name); }
    void WritePolyObject(std::string_view Name, TSerializable*) override { Note("WritePolyObject", Name); }
    // Hands the caller a fresh object of the base class, as nothing about the written class was
    // kept.
    TOwned<TSerializable> ReadPolyObject(std::string_view Name, TClass BaseClass) override {
        Note("ReadPolyObject", Name);
        return CreateAs<TSerializable>(BaseClass);
    }
    void WriteList(std::string_view Name, TAbstractList*) override { Note("WriteList", Name); }
    void ReadList(std::string_view Name, TAbstractList*) override { Note("ReadList", Name); }
    void WriteEncodedArray(std::string_view Name, TAbstractList*) override { Note("WriteEncodedArray", Name); }
    void ReadEncodedArray(std::string_view Name, TAbstractList*) override { Note("ReadEncodedArray", Name); }
    void WriteStrings(std::string_view Name, TStringList*) override { Note("WriteStrings", Name); }
    void ReadStrings(std::string_view Name, TStringList*) override { Note("ReadStrings", Name); }

private:
    // Writing the field Main as an object, for instance, is kept as "WriteObject Main".
    void Note(std::string_view Call, std::string_view Name) {
        Calls.push_back(std::string(Call) + " " + std::string(Name));
    }
};
OMBREL_DEFINE_CLASS_INLINE(TRecordingSerializer)

} // namespace ombrel::testing
