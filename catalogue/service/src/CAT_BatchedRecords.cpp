/*
 * Names the fields of the batched upsert's records and builds the objects they own. A new
 * CAT_BatchedItem is a whole tree at once: a manufacturer half with three fresh records, and an
 * empty list that takes one CAT_BatchedSItem per offer.
 */
#include "CAT_BatchedRecords.h"

namespace ombrel {

OMBREL_DEFINE_CLASS(CAT_BatchedMItem, Field<&CAT_BatchedMItem::MOrganization>("MOrganization"),
                    Field<&CAT_BatchedMItem::MItemCategory>("MItemCategory"), Field<&CAT_BatchedMItem::MItem>("MItem"))

OMBREL_DEFINE_CLASS(CAT_BatchedSItem, Field<&CAT_BatchedSItem::Supplier>("Supplier"),
                    Field<&CAT_BatchedSItem::SOrganization>("SOrganization"),
                    Field<&CAT_BatchedSItem::SItemCategory>("SItemCategory"), Field<&CAT_BatchedSItem::SItem>("SItem"),
                    Field<&CAT_BatchedSItem::SItemHistory>("SItemHistory"),
                    ListField<&CAT_BatchedSItem::SItemPricings>("SItemPricings", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(CAT_BatchedItem, Field<&CAT_BatchedItem::Supplier>("Supplier"),
                    Field<&CAT_BatchedItem::BatchedMItem>("BatchedMItem"),
                    ListField<&CAT_BatchedItem::BatchedSItems>("BatchedSItems", TListForm::lfEncoded))

CAT_BatchedMItem::CAT_BatchedMItem()
    : MOrganization(New<CAT_MOrganization>()), MItemCategory(New<CAT_MItemCategory>()), MItem(New<CAT_MItem>()) {}

// The lists own their items: emptying one (a JSON or XML read does) frees them.
CAT_BatchedSItem::CAT_BatchedSItem()
    : SOrganization(New<CAT_SOrganization>()), SItemCategory(New<CAT_SItemCategory>()), SItem(New<CAT_SItem>()),
      SItemHistory(New<CAT_SItemHistory>()), SItemPricings(new _CAT_SItemPricingList(CAT_SItemPricing::StaticClass())) {
}
CAT_BatchedSItem::~CAT_BatchedSItem() = default;

// Creating the manufacturer half runs its constructor too, so right after construction
// BatchedMItem->MItem can be followed without a null test.
CAT_BatchedItem::CAT_BatchedItem()
    : BatchedMItem(New<CAT_BatchedMItem>()), BatchedSItems(new _CAT_BatchedSItemList(CAT_BatchedSItem::StaticClass())) {
}
// Defaulted here because the class definition sees _CAT_BatchedSItemList only as a forward
// declaration, and destroying the owned list needs the complete type.
CAT_BatchedItem::~CAT_BatchedItem() = default;

} // namespace ombrel
