// Serialisable objects: class descriptors, construction and destruction hooks, the registry
// of external names, nil values and the serialisers' small text functions.

#include <algorithm>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>

#include <ombrel/runtime/SerializableRegistry.h>
#include "serialisation/SystemSerialiser.h"

#include "SerialTestClasses.h"

namespace ombrel::testing {
namespace {

// Shared log of what happens to TTracked objects. It outlives each test, so a test that reads it
// clears it first.
std::vector<std::string> Events;

class TTracked : public TSerializable {
    OMBREL_DECLARE_CLASS(TTracked, TSerializable)
public:
    std::int32_t Value = 0;
    TTracked() { Events.push_back("constructor"); }
    ~TTracked() override { Events.push_back("destructor"); }
    // Inherited work comes first and this class's own last, the reverse of AutoFinalize. Value is
    // 0 once the constructor is done, so a Value of 42 shows that this hook ran after
    // construction.
    void AutoInitialize() override {
        inherited::AutoInitialize();
        Events.push_back("AutoInitialize");
        Value = 42;
    }
    void AutoFinalize() override {
        Events.push_back("AutoFinalize");
        inherited::AutoFinalize();
    }
};
OMBREL_DEFINE_CLASS_INLINE(TTracked)

class TAbstractThing : public TSerializable {
    OMBREL_DECLARE_CLASS(TAbstractThing, TSerializable)
public:
    // The pure virtual method leaves the class without instances, so its descriptor has nothing to
    // create and Create must raise.
    virtual void Run() = 0;
};
OMBREL_DEFINE_CLASS_INLINE(TAbstractThing)

OMBREL_TYPED_LIST(_TTrackedList, TTracked*, "TTracked");

TEST(ClassDescriptor, NamesParentsAndInheritance) {
    EXPECT_EQ(TObject::StaticClass()->Name, "TObject");
    EXPECT_EQ(TSerializable::StaticClass()->Parent, TObject::StaticClass());
    EXPECT_EQ(TSpecialItem::StaticClass()->Name, "TSpecialItem");
    EXPECT_EQ(TSpecialItem::StaticClass()->Parent, TItem::StaticClass());
    EXPECT_TRUE(TSpecialItem::StaticClass()->InheritsFrom(TSerializable::StaticClass()));
    EXPECT_FALSE(TItem::StaticClass()->InheritsFrom(TSpecialItem::StaticClass()));
    EXPECT_EQ(_TItemList::StaticClass()->Name, "_TItemList");
    EXPECT_EQ(_TItemList::StaticClass()->Parent, TAbstractList::StaticClass());

    // The static type is TItem while the descriptor names a descendant. ClassName and ClassType
    // must answer for the object made, not for the pointer's type.
    TOwned<TItem> Special = CreateAs<TItem>(TSpecialItem::StaticClass());
    EXPECT_EQ(Special->ClassName(), "TSpecialItem");
    EXPECT_EQ(Special->ClassType(), TSpecialItem::StaticClass());
}

TEST(ClassDescriptor, CreatingAnAbstractOrUnrelatedClassRaises) {
    EXPECT_THROW(TAbstractThing::StaticClass()->Create(), Exception);
    // TRecord is a class that can be created but is no TItem, so the cast is what fails. A null
    // descriptor ends in the same exception instead of a null result.
    EXPECT_THROW(CreateAs<TItem>(TRecord::StaticClass()), EInvalidCast);
    EXPECT_THROW(CreateAs<TItem>(nullptr), EInvalidCast);
}

TEST(ClassDescriptor, PublishedFieldsListAncestorsFirst) {
    std::vector<std::string_view> Names;
    for (const TFieldInfo* F : PublishedFields(TSpecialItem::StaticClass()))
        Names.push_back(F->Name);
    // Comparing whole vectors checks the order as well as the names, so a descendant's field
    // placed ahead of an inherited one fails here.
    EXPECT_EQ(Names, (std::vector<std::string_view>{"Code", "Quantity", "Note"}));
    // ASSERT rather than EXPECT: the next line dereferences the result, and a name that isn't
    // found gives a null pointer.
    ASSERT_NE(FindPublishedField(TSpecialItem::StaticClass(), "Quantity"), nullptr);
    EXPECT_EQ(FindPublishedField(TSpecialItem::StaticClass(), "Quantity")->Kind, TFieldKind::fkInteger);
    // Field names are matched with their case, so "quantity" finds nothing although "Quantity"
    // exists.
    EXPECT_EQ(FindPublishedField(TSpecialItem::StaticClass(), "quantity"), nullptr);

    const TFieldInfo* State = FindPublishedField(TRecord::StaticClass(), "State");
    ASSERT_NE(State, nullptr);
    EXPECT_EQ(State->Kind, TFieldKind::fkEnum);
    // The names of an enumeration are one string divided by "|", the same form that WriteEnum and
    // ReadEnum take.
    EXPECT_EQ(State->EnumValues, "psNew|psUsed|psGone");
    EXPECT_EQ(FindPublishedField(TRecord::StaticClass(), "Day")->Kind, TFieldKind::fkDate);
    EXPECT_EQ(FindPublishedField(TRecord::StaticClass(), "Extra")->Kind, TFieldKind::fkPolyObject);
    EXPECT_EQ(FindPublishedField(TRecord::StaticClass(), "Tags")->ListForm, TListForm::lfEncoded);
    EXPECT_EQ(FindPublishedField(TRecord::StaticClass(), "Notes")->Kind, TFieldKind::fkStrings);
}

TEST(ClassDescriptor, FieldAccessorsReachTheMembers) {
    TOwned<TRecord> R = New<TRecord>();
    // Ref gives a reference into the object itself, so the assignment changes R->Count without a
    // setter.
    FindPublishedField(TRecord::StaticClass(), "Count")->Ref<std::int32_t>(*R) = 7;
    EXPECT_EQ(R->Count, 7);
    const TFieldInfo* Extra = FindPublishedField(TRecord::StaticClass(), "Extra");
    EXPECT_EQ(Extra->ObjectClass(), TItem::StaticClass());
    // The field is declared for TItem but takes a descendant. The new object passes into R->Extra,
    // which holds it from then on.
    Extra->SetObject(*R, CreateAs<TSerializable>(TSpecialItem::StaticClass()));
    EXPECT_EQ(R->Extra->ClassName(), "TSpecialItem");
    EXPECT_EQ(Extra->GetObject(*R), R->Extra.get());
    // The class is checked before the old object is let go: after the refused TRecord, Extra still
    // holds the TSpecialItem set above.
    EXPECT_THROW(Extra->SetObject(*R, New<TRecord>()), EInvalidCast);
    EXPECT_EQ(R->Extra->ClassName(), "TSpecialItem");
    // The list comes back as the address of the member, not as a copy, so changes made through it
    // reach the record.
    EXPECT_EQ(FindPublishedField(TRecord::StaticClass(), "Tags")->GetList(*R), &R->Tags);
}

TEST(Serializable, ConstructionAndDestructionHooksRunInOrder) {
    Events.clear();
    // Creation through the descriptor runs the constructor and then AutoInitialize, which is why
    // Value can be checked straight away.
    TObject* O = TTracked::StaticClass()->Create();
    EXPECT_EQ(static_cast<TTracked*>(O)->Value, 42);
    // OnDestroy is called after the body of ~TTracked has run. By then the object is down to its
    // TSerializable part and virtual calls go there, so the expected name is "TSerializable" and
    // not "TTracked". A handler must not use members of the descendant.
    static_cast<TTracked*>(O)->OnDestroy = [](TSerializable* Sender) {
        Events.push_back(std::string("OnDestroy ") + std::string(Sender->ClassName()));
    };
    // AutoFinalize has to come before the destructor, while the object is still whole and its
    // override can be reached.
    Free(O);
    EXPECT_EQ(Events, (std::vector<std::string>{"constructor", "AutoInitialize", "AutoFinalize", "destructor",
                                                "OnDestroy TSerializable"}));
}

TEST(Serializable, TagNameIsXmlAndTheClassName) { EXPECT_EQ(New<TSpecialItem>()->TagName(), "XMLTSpecialItem"); }

TEST(Serializable, ABareObjectGivesAndTakesNothing) {
    TRecordingSerializer S;
    TOwned<TSerializable> O = New<TSerializable>();
    O->Serialize(S);
    O->DeSerialize(S);
    // TSerializable gives the serializer no values and no nested objects, so neither writing nor
    // reading leaves a trace in the recorder.
    EXPECT_TRUE(S.Texts.empty());
    EXPECT_TRUE(S.Calls.empty());
}

TEST(NilValues, ExactValues) {
    // Five bytes: 0xFF, the letters NIL and 0xFF again. The byte 0xFF does not occur in valid
    // UTF-8, so ordinary text can't be mistaken for nil.
    EXPECT_EQ(NilString, std::string_view("\xFF"
                                          "NIL"
                                          "\xFF",
                                          5));
    // The lowest 32-bit integer, written as a difference because 2147483648 alone does not fit an
    // int.
    EXPECT_EQ(NilInteger, -2147483647 - 1);
    // Bit patterns pin the exact values, which a decimal comparison could blur. The float is the
    // double rounded to fewer bits, so the two widths need a check each.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(NilReal)), 0xFEB00AC3u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(NilReal), 0xC7D6015857A4B80Full);
    EXPECT_EQ(NilBoolean, 255);
    // Zero itself means nil here, so a date-time of exactly 0 can't be told from a missing one.
    EXPECT_EQ(NilDateTime, 0.0);
}

class Registry : public ::testing::Test {
protected:
    // The registry is shared by the whole process. Emptying it after each test, failed ones too,
    // keeps names from reaching the next test.
    void TearDown() override { UnregisterSerializables(); }
};

TEST_F(Registry, FirstRegistrationOfANameWins) {
    RegisterSerializable("item", TItem::StaticClass());
    RegisterSerializable("item", TSpecialItem::StaticClass());
    RegisterSerializable("special", TSpecialItem::StaticClass());
    // The second "item" is kept as an entry, so the count is three; the lookup by name stops at
    // the first.
    EXPECT_EQ(SerializableClasses().size(), 3u);
    EXPECT_EQ(FindRegisteredSerializable("item", nullptr), TItem::StaticClass());
    EXPECT_EQ(FindRegisteredSerializable("special", nullptr), TSpecialItem::StaticClass());
    // Names are matched with their case. "Item" is unknown, so the caller's fallback class comes
    // back.
    EXPECT_EQ(FindRegisteredSerializable("Item", TRecord::StaticClass()), TRecord::StaticClass());
    // The search by class also stops at the first match. TSpecialItem was registered as "item"
    // before "special", so "item" is the answer although that name leads back to TItem.
    EXPECT_EQ(FindRegisteredExternalName(New<TSpecialItem>().get()), "item");
}

TEST_F(Registry, OnlyTheExactClassHasAName) {
    RegisterSerializable("item", TItem::StaticClass());
    EXPECT_EQ(FindRegisteredExternalName(New<TItem>().get()), "item");
    // An ancestor's name is not borrowed: TSpecialItem descends from the registered TItem and
    // still has no name.
    EXPECT_EQ(FindRegisteredExternalName(New<TSpecialItem>().get()), "");
    EXPECT_EQ(FindRegisteredExternalName(nullptr), "");
    // TearDown unregisters once more, so the call also has to cope with an empty registry.
    UnregisterSerializables();
    EXPECT_TRUE(SerializableClasses().empty());
    EXPECT_EQ(FindRegisteredExternalName(New<TItem>().get()), "");
}

TEST(SystemSerialiserText, BooleanTexts) {
    EXPECT_TRUE(SystemSerialiser::StrToBool("true"));
    EXPECT_TRUE(SystemSerialiser::StrToBool("1"));
    // Just the exact lower-case word counts; other spellings and the empty text are false and
    // raise nothing.
    EXPECT_FALSE(SystemSerialiser::StrToBool("True"));
    EXPECT_FALSE(SystemSerialiser::StrToBool(""));
    // 255 equals NilBoolean, but this function knows no nil and treats it as any other non-zero
    // value. WriteBoolean is the one that writes the nil text for it.
    EXPECT_EQ(SystemSerialiser::BoolToStr(255), "true");
    EXPECT_EQ(SystemSerialiser::BoolToStr(1), "true");
    EXPECT_EQ(SystemSerialiser::BoolToStr(0), "false");
}

TEST(SystemSerialiserText, NamesAndWords) {
    // The name ends at the first blank, so the second colon plays no part: "a:b c:d" is cut to
    // "a:b" and gives "b".
    EXPECT_EQ(GetShortName("a:b c:d"), "b");
    EXPECT_EQ(GetShortName("plain"), "plain");
    EXPECT_EQ(GetShortName("ns:TQueryField"), "TQueryField");
    EXPECT_EQ(Head("Parameters xsi:type=\"ns:T\""), "Parameters");
    EXPECT_EQ(HeadCh("a=b=c", '='), "a");
    EXPECT_EQ(HeadCh("abc", '='), "abc");
    std::string S = "one two three";
    // Parse takes the first word and its blank off the string it is given. The last word leaves
    // the string empty, which lets a caller loop until nothing remains.
    EXPECT_EQ(Parse(S), "one");
    EXPECT_EQ(S, "two three");
    S = "last";
    EXPECT_EQ(Parse(S), "last");
    EXPECT_EQ(S, "");
    EXPECT_EQ(Blanks(3), "   ");
    EXPECT_EQ(Blanks(0), "");
    EXPECT_EQ(Blanks(-2), "");
}

TEST(AbstractList, AListFreesWhatItOwnsAndAViewNothing) {
    Events.clear();
    const auto Freed = [] { return std::count(Events.begin(), Events.end(), "destructor"); };
    _TTrackedList List;
    List.AddNewItem();
    List.AddNewItem();
    List.AddNewItem();
    // The view refers to the list's items without owning them, so Delete and Clear on it must
    // destroy nothing.
    TListView<_TTrackedList> View;
    for (std::int32_t i = 0; i < List.Count(); ++i)
        View.Add(*List.GetItems(i));
    View.Delete(0);
    View.Clear();
    EXPECT_EQ(Freed(), 0);
    // Extract hands ownership to Taken and closes the gap, so Delete(0) on the next line destroys
    // the second item created, not the first.
    TOwned<TTracked> Taken = List.Extract(0);
    List.Delete(0);
    EXPECT_EQ(Freed(), 1);
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    // Clear frees the one item left in the list. The extracted one is still held by Taken, which
    // makes two and not three.
    EXPECT_EQ(Freed(), 2);
    Taken.reset();
    // Items freed by the list and the one freed by its owner all pass through AutoFinalize, so its
    // count matches the destructors.
    EXPECT_EQ(std::count(Events.begin(), Events.end(), "AutoFinalize"), 3);
    EXPECT_EQ(Freed(), 3);
}

} // namespace
} // namespace ombrel::testing
