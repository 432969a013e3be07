#pragma once
// The typed-list family: one template, one named class per item type. A list holds objects
// (as object references), 8-bit strings, 32-bit integers, untyped pointers or value records in
// a growable array, checks every indexed access, and writes and reads its items through a
// TSerializer and as JSON. A list of objects owns its objects by type: Add takes a TOwned<T>,
// and Clear, Delete and the destructor free; Extract hands one back. A list that only refers to
// objects owned elsewhere is a TListView of the list class.
// Threads: a list has no lock; one thread at a time uses it.
//
// Declaring a list takes one line (in a header of its own, named after the list and "Unit"):
//
//   OMBREL_TYPED_LIST(_TQueryFieldList, TQueryField*, "TQueryField");
//
// Functions that only read the items of either kind take a TListItems<T*>.
//
// Item classes of object lists derive from TObject; those that are not TSerializable are
// skipped in XML and written as empty JSON objects.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/Serializer.h>

namespace ombrel {

// Non-template helpers of the list template (JSON values stay out of this header).
namespace TypedListSupport {
[[noreturn]] void RaiseIndexError(std::string_view ListClass, std::string_view Operation, std::int32_t Index);
void AppendObject(TJSONList& JSONList, TObject* Item);
void AppendString(TJSONList& JSONList, std::string_view Item);
void AppendInteger(TJSONList& JSONList, std::int32_t Item);
void ReadObject(const TJSONValue* JSONValue, TObject* Item);
std::string ReadString(const TJSONValue* JSONValue);
std::int32_t ReadInteger(const TJSONValue* JSONValue);
} // namespace TypedListSupport

// The items of a typed list or view and every operation that reads them: indexed access, search,
// sorting and the items' serialisation. Owning and adding are left to the list kinds below.
template <class Item>
class TListItems : public TAbstractList {
public:
    static constexpr bool IsObjectList =
        std::is_pointer_v<Item> && std::is_base_of_v<TObject, std::remove_pointer_t<Item>>;
    static constexpr bool IsStringList = std::is_same_v<Item, std::string>;
    static constexpr bool IsIntegerList = std::is_same_v<Item, std::int32_t>;
    static_assert(IsObjectList || IsStringList || IsIntegerList || std::is_same_v<Item, void*> ||
                      (std::is_trivially_copyable_v<Item> && std::is_class_v<Item>),
                  "typed lists hold objects, strings, integers, pointers or value records");

    using TItem = Item;
    using TItemArg = std::conditional_t<std::is_scalar_v<Item>, Item, const Item&>;
    // Negative when the first item sorts before the second, 0 when equal, positive after.
    using TSortCompare = std::int32_t (*)(TItemArg Item1, TItemArg Item2);

    static TClass StaticClass() { return TAbstractList::StaticClass(); }

    // The count read straight from the items (the base's goes through the virtual one).
    std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }
    Item GetItems(std::int32_t Index) const {
        CheckIndex("GetItems", Index);
        return FList[static_cast<std::size_t>(Index)];
    }
    void* AddressOf(std::int32_t Index) override {
        CheckIndex("AddressOf", Index);
        return &FList[static_cast<std::size_t>(Index)];
    }
    // Room for Count items, so that adding that many allocates once.
    void Reserve(std::int32_t Count) { FList.reserve(static_cast<std::size_t>(Count > 0 ? Count : 0)); }

    // The first index holding the same item (objects: the same object; strings: case counts),
    // or -1.
    std::int32_t IndexOf(TItemArg Value) const requires(!std::is_class_v<Item> || IsStringList) {
        for (std::size_t i = 0; i < FList.size(); ++i)
            if (FList[i] == Value)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    void Sort(TSortCompare Compare) { CustomQSort(0, Count() - 1, Compare); }
    // Quicksort that follows the pivot item through the swaps; not stable.
    void CustomQSort(std::int32_t Left, std::int32_t Right, TSortCompare CompareFunc) {
        if (Count() < 2)
            return;
        std::int32_t I;
        do {
            I = Left;
            std::int32_t J = Right;
            std::int32_t P = Left + (Right - Left) / 2;
            do {
                while (CompareFunc(At(I), At(P)) < 0)
                    ++I;
                while (CompareFunc(At(J), At(P)) > 0)
                    --J;
                if (I <= J) {
                    std::swap(FList[static_cast<std::size_t>(I)], FList[static_cast<std::size_t>(J)]);
                    if (P == I)
                        P = J;
                    else if (P == J)
                        P = I;
                    ++I;
                    --J;
                }
            } while (I <= J);
            if (Left < J)
                CustomQSort(Left, J, CompareFunc);
            Left = I;
        } while (I < Right);
    }

    void SerializeItem(std::string_view Name, std::int32_t Index, TSerializer& Serializer) override {
        if constexpr (IsObjectList) {
            if (auto* O = dynamic_cast<TSerializable*>(GetItems(Index)))
                O->Serialize(Serializer);
        } else if constexpr (IsStringList) {
            Serializer.WriteString(Name, GetItems(Index));
        } else if constexpr (IsIntegerList) {
            Serializer.WriteInteger(Name, GetItems(Index));
        }
    }
    void DeSerializeItem(std::string_view Name, std::int32_t Index, TSerializer& Serializer) override {
        if constexpr (IsObjectList) {
            if (auto* O = dynamic_cast<TSerializable*>(GetItems(Index)))
                O->DeSerialize(Serializer);
        } else if constexpr (IsStringList || IsIntegerList) {
            CheckIndex("GetItems", Index);
            if constexpr (IsStringList)
                Serializer.ReadString(Name, FList[static_cast<std::size_t>(Index)]);
            else
                Serializer.ReadInteger(Name, FList[static_cast<std::size_t>(Index)]);
        }
    }
    void SerializeItemJSON(std::int32_t Index, TJSONList& JSONList) override {
        if constexpr (IsObjectList)
            TypedListSupport::AppendObject(JSONList, GetItems(Index));
        else if constexpr (IsStringList)
            TypedListSupport::AppendString(JSONList, GetItems(Index));
        else if constexpr (IsIntegerList)
            TypedListSupport::AppendInteger(JSONList, GetItems(Index));
    }
    void WriteItemJSON(std::int32_t Index, TJSONWriter& Out) override {
        if constexpr (IsObjectList)
            Out.Object(GetItems(Index));
        else if constexpr (IsStringList || IsIntegerList) {
            CheckIndex("GetItems", Index);
            if constexpr (IsStringList)
                Out.String(FList[static_cast<std::size_t>(Index)]);
            else
                Out.Integer(FList[static_cast<std::size_t>(Index)]);
        }
    }
    void DeSerializeItemJSON(std::int32_t Index, const TJSONValue* JSONValue) override {
        if constexpr (IsObjectList) {
            TypedListSupport::ReadObject(JSONValue, GetItems(Index));
        } else if constexpr (IsStringList || IsIntegerList) {
            CheckIndex("GetItems", Index);
            if constexpr (IsStringList)
                FList[static_cast<std::size_t>(Index)] = TypedListSupport::ReadString(JSONValue);
            else
                FList[static_cast<std::size_t>(Index)] = TypedListSupport::ReadInteger(JSONValue);
        }
    }

    // Final: nothing below a typed list counts its items another way.
    std::int32_t GetProperty_Count() const final { return Count(); }

    bool HoldsObjects() const override { return IsObjectList; }
    TObject* GetObjectItem(std::int32_t Index) override {
        if constexpr (IsObjectList)
            return GetItems(Index);
        else
            return TAbstractList::GetObjectItem(Index);
    }

protected:
    // The list class named in index errors.
    virtual std::string_view ListClassName() const = 0;
    void CheckIndex(std::string_view Operation, std::int32_t Index) const {
        if (Index < 0 || Index >= Count())
            TypedListSupport::RaiseIndexError(ListClassName(), Operation, Index);
    }
    TItemArg At(std::int32_t Index) const { return FList[static_cast<std::size_t>(Index)]; }

    std::vector<Item> FList;
};

// A named typed list. A list of objects owns them; a list of values holds copies.
template <class Derived, class Item>
class TTypedList : public TListItems<Item> {
    using Base = TListItems<Item>;
    using Base::CheckIndex;
    using Base::FList;

public:
    using Base::Count;
    using Base::IsObjectList;
    using typename Base::TItemArg;
    using TObjectType = std::remove_pointer_t<Item>;

    TTypedList() {
        if constexpr (IsObjectList)
            this->MemberClass = TObjectType::StaticClass();
        else
            this->MemberClass = nullptr;
        this->MemberTypeName = Derived::ItemTypeName_;
    }
    // A list of objects whose new items (AddNewItem) are of aMemberClass.
    explicit TTypedList(TClass aMemberClass) requires IsObjectList {
        this->MemberClass = aMemberClass;
        this->MemberTypeName = Derived::ItemTypeName_;
    }
    ~TTypedList() override { TTypedList::Clear(); }
    TTypedList(const TTypedList&) = delete;
    TTypedList& operator=(const TTypedList&) = delete;

    void SetItems(std::int32_t Index, TItemArg Value) requires(!IsObjectList) {
        CheckIndex("SetItems", Index);
        FList[static_cast<std::size_t>(Index)] = Value;
    }
    // Appends the item and returns its index.
    std::int32_t Add(TItemArg Value) requires(!IsObjectList) {
        FList.push_back(Value);
        return Count() - 1;
    }
    // Takes Value over, appends it and returns its index.
    std::int32_t Add(TOwned<TObjectType> Value) requires IsObjectList {
        FList.push_back(Value.get());
        Value.release();
        return Count() - 1;
    }
    // Takes the item at Index out of the list and hands it to the caller.
    TOwned<TObjectType> Extract(std::int32_t Index) requires IsObjectList {
        CheckIndex("Extract", Index);
        TOwned<TObjectType> Result(FList[static_cast<std::size_t>(Index)]);
        FList.erase(FList.begin() + Index);
        return Result;
    }
    // Extract of Value's index; null when Value is not in the list.
    TOwned<TObjectType> Extract(TObjectType* Value) requires IsObjectList {
        const std::int32_t Index = this->IndexOf(Value);
        return Index < 0 ? nullptr : Extract(Index);
    }
    // Removes the item; a list of objects frees it.
    void Delete(std::int32_t Index) override {
        CheckIndex("Delete", Index);
        if constexpr (IsObjectList)
            Extract(Index);
        else
            FList.erase(FList.begin() + Index);
    }
    // IndexOf, then Delete of that index (a list of values only).
    std::int32_t Remove(TItemArg Value) requires(!IsObjectList && (!std::is_class_v<Item> || Base::IsStringList)) {
        const std::int32_t Index = this->IndexOf(Value);
        if (Index >= 0)
            Delete(Index);
        return Index;
    }
    void Clear() override {
        if constexpr (IsObjectList) {
            // Detach first: an item's destructor may look at this list.
            std::vector<Item> Items;
            Items.swap(FList);
            for (Item O : Items)
                Free(O);
        }
        FList.clear();
    }
    void AddNewItem() override {
        if constexpr (IsObjectList)
            Add(CreateAs<TObjectType>(this->MemberClass ? this->MemberClass : TObjectType::StaticClass()));
        else
            FList.push_back(Item{});
    }
    // New entries are nil, empty or zero.
    void SetProperty_Count(std::int32_t Value) override {
        if (Value < 0)
            TypedListSupport::RaiseIndexError(ListClassName(), "SetProperty_Count", Value);
        if constexpr (IsObjectList)
            while (Count() > Value)
                Delete(Count() - 1);
        FList.resize(static_cast<std::size_t>(Value));
    }
    std::int32_t AddObjectItem(TOwned<TObject> Value) override {
        if constexpr (IsObjectList) {
            auto* Typed = ObjectAs<TObjectType>(Value.get());
            if (Value && !Typed)
                throw EInvalidCast();
            Value.release();
            return Add(TOwned<TObjectType>(Typed));
        } else {
            return TAbstractList::AddObjectItem(std::move(Value));
        }
    }

protected:
    std::string_view ListClassName() const override { return Derived::StaticClass()->Name; }
};

// A list of objects owned elsewhere: the same items and reading as the list class List, but
// adding, removing and clearing never free, and it makes no items (AddNewItem and
// AddObjectItem raise EInvalidCast). For handing objects the caller keeps to a function that
// reads a list.
template <class List>
class TListView final : public TListItems<typename List::TItem> {
    using Base = TListItems<typename List::TItem>;
    using Base::CheckIndex;
    using Base::FList;

public:
    using TObjectType = std::remove_pointer_t<typename List::TItem>;
    static_assert(Base::IsObjectList, "a view refers to objects");
    using Base::Count;

    explicit TListView(TClass aMemberClass = TObjectType::StaticClass()) {
        this->MemberClass = aMemberClass;
        this->MemberTypeName = List::ItemTypeName_;
    }
    // A view of one object.
    explicit TListView(TObjectType& Value) : TListView() { Add(Value); }

    // Appends Value, which stays its owner's, and returns its index.
    std::int32_t Add(TObjectType& Value) {
        FList.push_back(&Value);
        return Count() - 1;
    }
    // Removes the item; the object is not freed.
    void Delete(std::int32_t Index) override {
        CheckIndex("Delete", Index);
        FList.erase(FList.begin() + Index);
    }
    void Clear() override { FList.clear(); }
    void AddNewItem() override { throw EInvalidCast(); }
    // New entries are nil.
    void SetProperty_Count(std::int32_t Value) override {
        if (Value < 0)
            TypedListSupport::RaiseIndexError(ListClassName(), "SetProperty_Count", Value);
        FList.resize(static_cast<std::size_t>(Value));
    }

protected:
    std::string_view ListClassName() const override { return List::StaticClass()->Name; }
};

} // namespace ombrel

// Declares the typed list ListClass of ItemType (an object pointer, std::string, std::int32_t,
// void* or a value record) with the item type text ItemTypeName, and its compare type
// ListClass##SortCompare.
#define OMBREL_TYPED_LIST(ListClass, ItemType, ItemTypeName)                                                           \
    class ListClass;                                                                                                   \
    using ListClass##Base = ::ombrel::TTypedList<ListClass, ItemType>;                                                 \
    class ListClass final : public ListClass##Base {                                                                   \
        OMBREL_DECLARE_CLASS(ListClass, ListClass##Base)                                                               \
    public:                                                                                                            \
        static constexpr std::string_view ItemTypeName_ = ItemTypeName;                                                \
        using ListClass##Base::ListClass##Base;                                                                        \
    };                                                                                                                 \
    using ListClass##SortCompare = ListClass##Base::TSortCompare;                                                      \
    OMBREL_DEFINE_CLASS_INLINE(ListClass)
