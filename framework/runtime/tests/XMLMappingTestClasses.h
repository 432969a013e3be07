/*
 * Field tables tie the members to element names, and the serializers follow them when they write
 * and read. Strings and most numbers start out nil, so a field nobody set can be told from one set
 * to zero or to an empty string. RegisterTestClasses has to run before a test relies on xsi:type,
 * since that is where the classes get their external names.
 */
#pragma once
// Serialisable classes of the XML mapping tests: a catalogue-like record with a field of
// every kind, an offer class with a subclass, and an unrelated registered class.

#include <string>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/TypedList.h>
#include <ombrel/runtime/_IntegerListUnit.h>
#include <ombrel/runtime/_StringListUnit.h>

namespace ombrel::testing {

// The field table of TPart spells these names out once more in the same order, so a new state has
// to be added in both places.
enum class TPartState : std::uint8_t { psDraft, psActive, psObsolete };

class TOffer : public TSerializable {
    OMBREL_DECLARE_CLASS(TOffer, TSerializable)
public:
    std::string Supplier{NilString};
    std::int32_t Quantity = NilInteger;
};
// The order of the entries is the order of the child elements, so Supplier comes before Quantity
// in the text.
OMBREL_DEFINE_CLASS_INLINE(TOffer, Field<&TOffer::Supplier>("Supplier"), Field<&TOffer::Quantity>("Quantity"))

class TBulkOffer : public TOffer {
    OMBREL_DECLARE_CLASS(TBulkOffer, TOffer)
public:
    std::int32_t MinimumOrder = NilInteger;
};
// Only the field added by this class is listed. Those of TOffer are still written, ahead of it:
// Supplier comes before MinimumOrder.
OMBREL_DEFINE_CLASS_INLINE(TBulkOffer, Field<&TBulkOffer::MinimumOrder>("MinimumOrder"))

// A subclass that is not registered: it travels without xsi:type.
class TLocalOffer : public TOffer {
    OMBREL_DECLARE_CLASS(TLocalOffer, TOffer)
};
// The table is empty because the class adds no fields; the ones it writes are those of TOffer.
OMBREL_DEFINE_CLASS_INLINE(TLocalOffer)

// Registered, but no offer.
class TAccount : public TSerializable {
    OMBREL_DECLARE_CLASS(TAccount, TSerializable)
public:
    std::string Password{NilString};
};
OMBREL_DEFINE_CLASS_INLINE(TAccount, Field<&TAccount::Password>("Password"))

OMBREL_TYPED_LIST(_TOfferList, TOffer*, "TOffer");

class TPart : public TSerializable {
    OMBREL_DECLARE_CLASS(TPart, TSerializable)
public:
    std::string Name{NilString};
    std::string Description{NilString};
    std::int32_t Stock = NilInteger;
    std::uint8_t RoHS = NilBoolean;
    double Price = NilReal;
    TDateTime Changed = 0;
    TPartState State = TPartState::psDraft;
    // Best, Offers and AnyOffers are created in AutoInitialize, but Special stays null until it is
    // assigned or read, so check it before use.
    TOwned<TOffer> Best;
    TOwned<TOffer> Special;
    TOwned<_TOfferList> Offers;
    TOwned<_TOfferList> AnyOffers;
    _StringList Aliases;
    _IntegerList Breaks;
    TStringList Notes;
    TStringList Keywords;

    void AutoInitialize() override {
        inherited::AutoInitialize();
        Best = New<TOffer>();
        // The class passed to a list is the one its items get on reading when the text names no
        // type, or none that fits.
        Offers.reset(new _TOfferList(TOffer::StaticClass()));
        AnyOffers.reset(new _TOfferList(TOffer::StaticClass()));
    }
};
// This order fixes the order of elements in SampleText. A list without a form repeats its element
// for each entry, lfPoly does the same and adds xsi:type for registered classes, and lfEncoded
// wraps item elements in a single one.
OMBREL_DEFINE_CLASS_INLINE(TPart, Field<&TPart::Name>("Name"), Field<&TPart::Description>("Description"),
                           Field<&TPart::Stock>("Stock"), Field<&TPart::RoHS>("RoHS"), Field<&TPart::Price>("Price"),
                           DateTimeField<&TPart::Changed>("Changed"),
                           EnumField<&TPart::State>("State", "psDraft|psActive|psObsolete"),
                           Field<&TPart::Best>("Best"), PolyObjectField<&TPart::Special>("Special"),
                           Field<&TPart::Offers>("Offers"),
                           ListField<&TPart::AnyOffers>("AnyOffers", TListForm::lfPoly),
                           Field<&TPart::Aliases>("Aliases"), ListField<&TPart::Breaks>("Breaks", TListForm::lfEncoded),
                           Field<&TPart::Notes>("Notes"), ListField<&TPart::Keywords>("Keywords", TListForm::lfEncoded))

OMBREL_TYPED_LIST(_TPartList, TPart*, "TPart");

// The external names of the test classes, registered once per process.
inline void RegisterTestClasses() {
    // The initialiser of a local static runs once, even if several threads arrive together, so
    // callers need not check first. TLocalOffer must stay out of it, as the tests need a subclass
    // without an external name.
    static const bool Done = [] {
        RegisterSerializable("Offer", TOffer::StaticClass());
        RegisterSerializable("BulkOffer", TBulkOffer::StaticClass());
        RegisterSerializable("Account", TAccount::StaticClass());
        return true;
    }();
    (void)Done;
}

} // namespace ombrel::testing
