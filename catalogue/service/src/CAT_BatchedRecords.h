#pragma once
// The records of one input element of the batched upsert: a manufacturer item with any number
// of supplier offers. They exist only in messages. Each record owns its objects and lists and
// every item in them, creates the absent ones at construction and frees them with itself. One
// thread uses a record at a time.

#include <string>

#include <ombrel/catalogue/CAT_Records.h>

namespace ombrel {

class _CAT_BatchedSItemList;

// The manufacturer half of a batch element.
class CAT_BatchedMItem : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_BatchedMItem, CAT_Record)
public:
    CAT_BatchedMItem();

    TOwned<CAT_MOrganization> MOrganization;
    TOwned<CAT_MItemCategory> MItemCategory;
    TOwned<CAT_MItem> MItem;
};

// One supplier offer for the batch's item; Supplier names the supplier source.
class CAT_BatchedSItem : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_BatchedSItem, CAT_Record)
public:
    CAT_BatchedSItem();
    ~CAT_BatchedSItem() override;

    std::string Supplier;
    TOwned<CAT_SOrganization> SOrganization;
    TOwned<CAT_SItemCategory> SItemCategory;
    TOwned<CAT_SItem> SItem;
    TOwned<CAT_SItemHistory> SItemHistory;
    TOwned<_CAT_SItemPricingList> SItemPricings;
};

// One input element of the batched upsert.
class CAT_BatchedItem : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_BatchedItem, CAT_Record)
public:
    CAT_BatchedItem();
    ~CAT_BatchedItem() override;

    std::string Supplier;
    TOwned<CAT_BatchedMItem> BatchedMItem;
    TOwned<_CAT_BatchedSItemList> BatchedSItems;
};

} // namespace ombrel

#include "_CAT_BatchedItemListUnit.h"
#include "_CAT_BatchedSItemListUnit.h"
