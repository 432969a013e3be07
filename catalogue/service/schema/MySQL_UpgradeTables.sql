/* Each step runs once and records its version. A step cut short runs again to its end: tables, indexes and columns */
/* already made or dropped are passed over, and every other statement must be safe to run again. */
[Version 1.0]
[Version 1.1]
/* Each natural key the upserts look up by becomes unique; the upgrade refuses a database holding duplicates. */
DROP INDEX IX_CAT_MItem_Category ON CAT_MItem;
CREATE UNIQUE INDEX UX_CAT_MItem_CategorySKU ON CAT_MItem (MItemCategoryGUID, SKU);
DROP INDEX IX_CAT_MItemCategory_OrgHRID ON CAT_MItemCategory;
CREATE UNIQUE INDEX UX_CAT_MItemCategory_OrgHRID ON CAT_MItemCategory (OrganizationGUID, HRID, ParentMItemCategoryGUID);
DROP INDEX IX_CAT_MOrganization_HRID ON CAT_MOrganization;
CREATE UNIQUE INDEX UX_CAT_MOrganization_HRID ON CAT_MOrganization (HRID);
DROP INDEX IX_CAT_SOrganization_HRID ON CAT_SOrganization;
CREATE UNIQUE INDEX UX_CAT_SOrganization_HRID ON CAT_SOrganization (HRID);
DROP INDEX IX_CAT_SItemCategory_OrgHRID ON CAT_SItemCategory;
CREATE UNIQUE INDEX UX_CAT_SItemCategory_OrgHRID ON CAT_SItemCategory (SOrganizationGUID, HRID);
DROP INDEX IX_CAT_SItem_CategorySKU ON CAT_SItem;
CREATE UNIQUE INDEX UX_CAT_SItem_CategorySKU ON CAT_SItem (SItemCategoryGUID, SKU, MItemGUID);
DROP INDEX IX_CAT_SItemPricing_HistBreak ON CAT_SItemPricing;
CREATE UNIQUE INDEX UX_CAT_SItemPricing_HistBreak ON CAT_SItemPricing (SItemHistoryGUID, BreakQuantity);
DROP INDEX IX_CAT_Supplier_HRID ON CAT_Supplier;
CREATE UNIQUE INDEX UX_CAT_Supplier_HRID ON CAT_Supplier (HRID);
DROP INDEX IX_CAT_SupplierOptions_Supplier ON CAT_SupplierOptions;
CREATE UNIQUE INDEX UX_CAT_SupplierOptions_Supplier ON CAT_SupplierOptions (SupplierGUID);
[Version 1.2]
/* The price refresh lease: the one process refreshing this database's prices, its beat, how long a beat holds. */
CREATE TABLE CAT_RefreshLease (
  Name VARCHAR(40) NOT NULL PRIMARY KEY,
  Holder VARCHAR(255) NOT NULL,
  Beat INTEGER NOT NULL,
  LapseMilliseconds INTEGER NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
/* Written only when missing: a step cut short runs again. */
INSERT INTO CAT_RefreshLease (Name, Holder, Beat, LapseMilliseconds) SELECT 'PriceRefresh', '', 0, 0 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM CAT_RefreshLease WHERE Name = 'PriceRefresh');
