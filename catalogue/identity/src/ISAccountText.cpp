#include <ombrel/identity/ISAccountText.h>

#include <array>
#include <cstdint>

#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/JSONWriter.h>

namespace ombrel {
namespace {

// One remembered text: the account it was made of, held weakly (the account may go meanwhile; its
// owner then never matches a live one again).
struct TAccountText {
    const TISUserAccount* Account = nullptr;
    std::weak_ptr<const TISUserAccount> Owner;
    std::string Text;
};

// A few accounts served in turn by one thread each keep their place.
constexpr std::size_t cPlaces = 16;

bool SameOwner(const std::weak_ptr<const TISUserAccount>& A, const std::shared_ptr<const TISUserAccount>& B) {
    return !A.owner_before(B) && !B.owner_before(A);
}

} // namespace

const std::string& SharedAccountJSON(const std::shared_ptr<const TISUserAccount>& Account) {
    thread_local std::array<TAccountText, cPlaces> Texts;
    // The lowest bits of heap addresses vary little: the bits above them pick the place.
    TAccountText& Place = Texts[(reinterpret_cast<std::uintptr_t>(Account.get()) >> 6) % cPlaces];
    if (Place.Account != Account.get() || !SameOwner(Place.Owner, Account)) {
        // Forgotten first, so that a write that raises leaves no part of a text behind.
        Place.Account = nullptr;
        Place.Owner.reset();
        Place.Text.clear();
        TJSONWriter(Place.Text).Object(const_cast<TISUserAccount*>(Account.get()));
        Place.Account = Account.get();
        Place.Owner = Account;
    }
    return Place.Text;
}

} // namespace ombrel
