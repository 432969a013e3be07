// The typed-list family: index errors, deletion, identity, sorting, new items, and items
// written through a serializer and as JSON.

#include <gtest/gtest.h>

#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/_IntegerListUnit.h>
#include "lists/_PointerListUnit.h"
#include <ombrel/runtime/_TRectListUnit.h>
#include <ombrel/runtime/_TSerializableListUnit.h>

#include "SerialTestClasses.h"

namespace ombrel::testing {
namespace {

// An item class that is not serialisable.
class TPlainThing : public TObject {
    OMBREL_DECLARE_CLASS(TPlainThing, TObject)
public:
    int Tag = 0;
};
OMBREL_DEFINE_CLASS_INLINE(TPlainThing)

OMBREL_TYPED_LIST(_TPlainThingList, TPlainThing*, "TPlainThing");

// Turns a raised Exception into "class: message", so that one comparison checks both. An action
// that raises nothing gives a text of its own, which then differs from the expected error;
// exceptions of other types pass through to the test.
std::string MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        return std::string(E.ClassName()) + ": " + E.Message();
    }
    return "no exception";
}

TEST(TypedList, IndexErrorsNameTheListAndTheOperation) {
    _IntegerList Integers;
    EXPECT_EQ(MessageOf([&] { Integers.GetItems(-1); }), "Exception: Index error: _IntegerList.GetItems(-1)");
    Integers.Add(5);
    // With one item in the list, index 1 equals the count and is the first index refused.
    EXPECT_EQ(MessageOf([&] { Integers.SetItems(1, 0); }), "Exception: Index error: _IntegerList.SetItems(1)");
    EXPECT_EQ(MessageOf([&] { Integers.AddressOf(2); }), "Exception: Index error: _IntegerList.AddressOf(2)");
    EXPECT_EQ(MessageOf([&] { Integers.Delete(1); }), "Exception: Index error: _IntegerList.Delete(1)");
    _TItemList Items;
    EXPECT_EQ(MessageOf([&] { Items.GetItems(0); }), "Exception: Index error: _TItemList.GetItems(0)");
    TRecordingSerializer S;
    // The error names GetItems and not SerializeItem: a maintainer who gives the serializing calls
    // an index check of their own would change this text. DeSerializeItem below reports the same
    // operation.
    EXPECT_EQ(MessageOf([&] { Items.SerializeItem("x", 3, S); }), "Exception: Index error: _TItemList.GetItems(3)");
    EXPECT_EQ(MessageOf([&] { Integers.DeSerializeItem("x", 3, S); }),
              "Exception: Index error: _IntegerList.GetItems(3)");
}

TEST(TypedList, CreationSetsTheItemClassAndTypeText) {
    _TItemList Items;
    EXPECT_EQ(Items.MemberClass, TItem::StaticClass());
    EXPECT_EQ(Items.MemberTypeName, "TItem");
    _TItemList Special(TSpecialItem::StaticClass());
    EXPECT_EQ(Special.MemberClass, TSpecialItem::StaticClass());
    // The class given to the constructor decides what AddNewItem creates, while the type text
    // stays that of the list type. So a list of TItem can produce TSpecialItem objects and still
    // call its items "TItem".
    EXPECT_EQ(Special.MemberTypeName, "TItem");
    Special.AddNewItem();
    EXPECT_EQ(Special.GetItems(0)->ClassName(), "TSpecialItem");

    _StringList Strings;
    // Items that are not objects have no class, so the member class is null and the type text
    // alone describes them.
    EXPECT_EQ(Strings.MemberClass, nullptr);
    EXPECT_EQ(Strings.MemberTypeName, "String");
    EXPECT_EQ(_PointerList().MemberTypeName, "Pointer");
    EXPECT_EQ(_TRectList().MemberTypeName, "TRect");
    EXPECT_EQ(_TSerializableList().MemberClass, TSerializable::StaticClass());
}

TEST(TypedList, DeleteMovesTheLaterItemsDown) {
    _IntegerList L;
    // Add returns the index of the new item: for 10, 20 and 30, V / 10 - 1 gives 0, 1 and 2.
    for (int V : {10, 20, 30})
        EXPECT_EQ(L.Add(V), V / 10 - 1);
    // Deleting the last item has nothing to move. After 30 is added again, deleting index 0 must
    // move two items: 20 goes to index 0 and 30 to index 1.
    L.Delete(2);
    ASSERT_EQ(L.Count(), 2);
    L.Add(30);
    L.Delete(0);
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L.GetItems(0), 20);
    EXPECT_EQ(L.GetItems(1), 30);
    L.SetItems(1, 7);
    EXPECT_EQ(L.GetItems(1), 7);
    // AddressOf points at the list's own slot, so the value just stored by SetItems is read
    // through it.
    EXPECT_EQ(*static_cast<std::int32_t*>(L.AddressOf(1)), 7);
}

TEST(TypedList, IndexOfAndExtract) {
    _StringList Strings;
    Strings.Add("ABC");
    // The search in a string list minds case, unlike String_Equals.
    EXPECT_EQ(Strings.IndexOf("abc"), -1);
    EXPECT_EQ(Strings.IndexOf("ABC"), 0);

    _TItemList Items(TItem::StaticClass());
    Items.AddNewItem();
    Items.AddNewItem();
    TOwned<TItem> Stranger = New<TItem>();
    // Objects are found by identity: Stranger is of the same class as the items but is not in the
    // list. Extracting it returns null and leaves the count alone.
    EXPECT_EQ(Items.IndexOf(Stranger.get()), -1);
    EXPECT_EQ(Items.Extract(Stranger.get()), nullptr);
    EXPECT_EQ(Items.Count(), 2);
    TItem* const Second = Items.GetItems(1);
    EXPECT_EQ(Items.IndexOf(Second), 1);
    // Extract hands the object to the caller, who now has to free it; the TOwned does that here.
    // The list must let go of the slot, or the object would be freed twice.
    const TOwned<TItem> Taken = Items.Extract(Second);
    EXPECT_EQ(Taken.get(), Second);
    EXPECT_EQ(Items.Count(), 1);
    EXPECT_EQ(MessageOf([&] { Items.Extract(1); }), "Exception: Index error: _TItemList.Extract(1)");
}

TEST(TypedList, AViewMakesAndTakesNoItems) {
    TItem Kept;
    // Kept is a local object, so the list over it must refer to it without ever freeing it.
    TListView<_TItemList> View(Kept);
    EXPECT_EQ(View.MemberTypeName, "TItem");
    EXPECT_EQ(View.GetItems(0), &Kept);
    // The adding calls go through the base class, where the refusal can only come at run time, as
    // EInvalidCast. The count afterwards shows that a refused call leaves the view unchanged.
    TAbstractList& Any = View;
    EXPECT_THROW(Any.AddNewItem(), EInvalidCast);
    EXPECT_THROW(Any.AddObjectItem(New<TItem>()), EInvalidCast);
    EXPECT_EQ(View.Count(), 1);
    EXPECT_EQ(MessageOf([&] { View.GetItems(1); }), "Exception: Index error: _TItemList.GetItems(1)");
}

TEST(TypedList, SortOrderOfEqualKeysFollowsThePivotWalk) {
    _IntegerList L;
    for (int V : {20, 11, 22, 13, 24, 15})
        L.Add(V);
    // The comparison looks at the tens alone, so the keys are 2, 1, 2, 1, 2, 1 and three items tie
    // in each group. The sort is not stable: 13 ends up before 11 although 11 was added first.
    // Another algorithm, even a correct one, would order the ties differently and fail here.
    L.Sort([](std::int32_t A, std::int32_t B) { return A / 10 - B / 10; });
    std::vector<std::int32_t> Order;
    for (int i = 0; i < L.Count(); ++i)
        Order.push_back(L.GetItems(i));
    EXPECT_EQ(Order, (std::vector<std::int32_t>{13, 11, 15, 24, 20, 22}));
}

// Stands at namespace scope because the comparison lambdas capture nothing and still have to count
// their calls.
int CompareCalls = 0;

TEST(TypedList, SortingOneItemComparesNothing) {
    _IntegerList L;
    L.Add(1);
    CompareCalls = 0;
    L.Sort([](std::int32_t, std::int32_t) { return ++CompareCalls; });
    EXPECT_EQ(CompareCalls, 0);
    // The counter is not reset here, so it must still be 0 from the check above for the empty list
    // to be tested properly.
    _IntegerList Empty;
    Empty.Sort([](std::int32_t, std::int32_t) { return ++CompareCalls; });
    EXPECT_EQ(CompareCalls, 0);
}

TEST(TypedList, NewItemsAndCount) {
    _StringList Strings;
    Strings.AddNewItem();
    ASSERT_EQ(Strings.Count(), 1);
    EXPECT_EQ(Strings.GetItems(0), "");

    _TItemList Items(TItem::StaticClass());
    Items.AddNewItem();
    // A new item starts with the marker for an unset integer and not with 0.
    EXPECT_EQ(Items.GetItems(0)->Quantity, NilInteger);
    // Growing the count from 1 to 3 fills the new slots with null; unlike AddNewItem it creates no
    // objects.
    Items.SetProperty_Count(3);
    EXPECT_EQ(Items.GetItems(2), nullptr);
    EXPECT_THROW(Items.SetProperty_Count(-1), Exception);

    _TRectList Rects;
    Rects.AddNewItem();
    Rects.Add(TRect{1, 2, 3, 4});
    // The rectangle made by AddNewItem has zeroed fields, not leftover memory.
    EXPECT_EQ(Rects.GetItems(0).Right, 0);
    EXPECT_EQ(Rects.GetItems(1).Bottom, 4);
}

TEST(TypedList, ObjectReferencesForTheSerialisers) {
    _TItemList Items(TItem::StaticClass());
    EXPECT_TRUE(Items.HoldsObjects());
    TAbstractList& Any = Items;
    // The object passes to the list by TOwned, and the index it got comes back, as with Add.
    EXPECT_EQ(Any.AddObjectItem(TOwned<TObject>(TItem::StaticClass()->Create())), 0);
    EXPECT_EQ(Any.GetObjectItem(0)->ClassName(), "TItem");
    // An object of another class is refused and freed.
    EXPECT_THROW(Any.AddObjectItem(New<TRecord>()), EInvalidCast);
    EXPECT_EQ(Items.Count(), 1);
    // A subclass's object is an item too.
    EXPECT_EQ(Any.AddObjectItem(TOwned<TObject>(TSpecialItem::StaticClass()->Create())), 1);
    EXPECT_EQ(Any.GetObjectItem(1)->ClassName(), "TSpecialItem");
    _StringList Strings;
    EXPECT_FALSE(Strings.HoldsObjects());
    // The list is empty, yet the error is EInvalidCast and not an index error: a list without
    // objects refuses the call whatever the index.
    EXPECT_THROW(static_cast<TAbstractList&>(Strings).GetObjectItem(0), EInvalidCast);
}

// ObjectAs answers as dynamic_cast: the object of the class itself, of a subclass, of a base or
// other class, and null.
TEST(TypedList, ObjectAsAnswersAsDynamicCast) {
    TOwned<TItem> Item = New<TItem>();
    TOwned<TSpecialItem> Special = New<TSpecialItem>();
    TOwned<TRecord> Record = New<TRecord>();
    // The table holds plain pointers, so the three owners above must outlive the loop.
    const struct {
        TObject* Object;
        TItem* AsItem;
        TSpecialItem* AsSpecial;
    } Cases[] = {{Item.get(), Item.get(), nullptr},
                 {Special.get(), Special.get(), Special.get()},
                 {Record.get(), nullptr, nullptr},
                 {nullptr, nullptr, nullptr}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Object ? C.Object->ClassName() : "null");
        EXPECT_EQ(ObjectAs<TItem>(C.Object), C.AsItem);
        EXPECT_EQ(ObjectAs<TSpecialItem>(C.Object), C.AsSpecial);
        // For a base class the expected value comes from dynamic_cast itself, so the null row and
        // the TRecord row need no answer of their own.
        EXPECT_EQ(ObjectAs<TSerializable>(C.Object), dynamic_cast<TSerializable*>(C.Object));
    }
}

TEST(TypedList, ItemsThroughASerializer) {
    TRecordingSerializer S;
    _StringList Strings;
    Strings.Add("x");
    // A plain value is written under the name the caller gives.
    Strings.SerializeItem("_listitem_", 0, S);
    EXPECT_EQ(S.Texts["_listitem_"], "x");
    _IntegerList Integers;
    Integers.Add(NilInteger);
    Integers.SerializeItem("n", 0, S);
    // An unset integer is written as the text of the nil string, not as the digits of its marker
    // value.
    EXPECT_EQ(S.Texts["n"], std::string(NilString));
    S.Texts["n"] = "17";
    Integers.DeSerializeItem("n", 0, S);
    EXPECT_EQ(Integers.GetItems(0), 17);

    _TItemList Items(TItem::StaticClass());
    Items.AddNewItem();
    Items.GetItems(0)->Code = "R1";
    // For an object item the given name plays no part in the result: its fields are recorded under
    // their own names, here "Code".
    Items.SerializeItem("ignored", 0, S);
    EXPECT_EQ(S.Texts["Code"], "R1");
    S.Texts["Code"] = "R2";
    Items.DeSerializeItem("ignored", 0, S);
    EXPECT_EQ(Items.GetItems(0)->Code, "R2");
}

TEST(TypedList, JSONFormsOfEachKind) {
    _TPlainThingList Plain(TPlainThing::StaticClass());
    Plain.AddNewItem();
    Plain.AddNewItem();
    // Objects that are not serialisable still count as elements, but come out as empty objects:
    // Tag does not appear.
    EXPECT_EQ(JSON::Stringify(TJSONValue(CreateJSONList(&Plain))), "[{},{}]");

    _StringList Strings;
    Strings.Add("a");
    _IntegerList Integers;
    Integers.Add(-3);
    _PointerList Pointers;
    Pointers.Add(&Strings);
    EXPECT_EQ(JSON::Stringify(TJSONValue(CreateJSONList(&Strings))), "[\"a\"]");
    EXPECT_EQ(JSON::Stringify(TJSONValue(CreateJSONList(&Integers))), "[-3]");
    // Pointers have no JSON form, so a list that holds one still gives an empty array.
    EXPECT_EQ(JSON::Stringify(TJSONValue(CreateJSONList(&Pointers))), "[]");

    _TItemList Items(TItem::StaticClass());
    Items.AddNewItem();
    Items.GetItems(0)->Code = "C";
    Items.GetItems(0)->Quantity = 4;
    EXPECT_EQ(JSON::Stringify(TJSONValue(CreateJSONList(&Items))), "[{\"Code\":\"C\",\"Quantity\":4}]");
}

} // namespace
} // namespace ombrel::testing
