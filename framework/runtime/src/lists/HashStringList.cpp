/*
 * Spreads keys over a fixed array of sorted string lists and leaves ordering, lookup and duplicate
 * handling to the list a key falls in. Adding, finding and removing start by hashing the key to
 * choose its list, then search only that one. Integer values share the object slot of an entry, so
 * a caller must read a key back with the same kind of value it stored.
 */
#include "HashStringList.h"

#include <ombrel/runtime/FacadeNumbers.h>

namespace ombrel {

namespace {
// An integer value travels in the object reference.
TObject* IntegerAsObject(std::int32_t Value) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value)); }
} // namespace

// Every bucket is created here, so the other methods can use a bucket without a null check.
THashStringList::THashStringList(bool AIsCaseSensitive) : FCaseSensitive(AIsCaseSensitive) {
    for (auto& Item : FHashArray)
        Item = CreateHashListItem(AIsCaseSensitive);
}

TOwned<TStringList> THashStringList::CreateHashListItem(bool AIsCaseSensitive) {
    return TOwned<TStringList>(new TStringList(true, TDuplicates::dupIgnore, AIsCaseSensitive));
}

std::uint8_t THashStringList::StringHash(std::string_view S) const {
    std::uint32_t H = 5381;
    for (const char Ch : S) {
        // Going through unsigned char keeps bytes above 127 positive, so UTF-8 keys hash alike
        // whether char is signed or not.
        std::uint32_t C = static_cast<unsigned char>(Ch);
        // This folding must match the one in TStringList::Compare; otherwise two keys that compare
        // equal could land in different buckets and not be found.
        if (!FCaseSensitive && C >= 'a' && C <= 'z')
            C -= 32;
        H = H * 33 + C;
    }
    // For "a" without case sensitivity, 5381 * 33 + 65 is 177638, whose low 8 bits give bucket
    // 230.
    return static_cast<std::uint8_t>(H & 0xFF);
}

void THashStringList::AddValue(std::string_view Key, TObject* Value) { Bucket(Key).AddObject(Key, Value); }

void THashStringList::AddValue(std::string_view Key, std::int32_t Value) { AddValue(Key, IntegerAsObject(Value)); }

bool THashStringList::GetValue(std::string_view Key, TObject*& Value) { return RetrieveValue(Key, Value, false); }

bool THashStringList::GetValue(std::string_view Key, std::int32_t& Value) {
    TObject* O = nullptr;
    if (!RetrieveValue(Key, O, false))
        return false;
    // Undoes IntegerAsObject; the pointer is a carrier for the number and is never dereferenced.
    Value = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(O));
    return true;
}

bool THashStringList::RetrieveValue(std::string_view Key, TObject*& Value, bool DeleteIfFound) {
    TStringList& B = Bucket(Key);
    std::int32_t Index = 0;
    if (!B.Find(Key, Index))
        return false;
    // The value has to be read before Delete, which removes the entry holding it.
    Value = B.Objects(Index);
    if (DeleteIfFound)
        B.Delete(Index);
    return true;
}

bool THashStringList::KeyExists(std::string_view Key) {
    std::int32_t Index = 0;
    return Bucket(Key).Find(Key, Index);
}

TStringList* THashStringList::GetHashStrings(std::int32_t Index) {
    if (Index < 0 || Index >= BucketCount)
        throw Exception("List index out of bounds (" + IntToStr(Index) + ")");
    return FHashArray[static_cast<std::size_t>(Index)].get();
}

void THashStringList::GetAllValues(TStringList* Strings) {
    Strings->Clear();
    for (const auto& B : FHashArray)
        for (std::int32_t i = 0; i < B->Count(); ++i)
            Strings->AddObject(B->Strings(i), B->Objects(i));
}

// Only for tables that hold objects: an integer value would be handed to Free as if it were a
// pointer.
void THashStringList::DestroyAllObjects() {
    for (auto& B : FHashArray) {
        for (std::int32_t i = 0; i < B->Count(); ++i)
            Free(B->Objects(i));
        B->Clear();
    }
}

} // namespace ombrel
