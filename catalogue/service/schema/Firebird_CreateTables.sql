/* The catalogue tables, their keys and the indexes of the catalogue's queries. */
/* Each natural key the upserts look up by has a unique index. */

CREATE TABLE CAT_MOrganization (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  OrganizationGUID VARCHAR(38),
  Name VARCHAR(255),
  Description VARCHAR(2000),
  URL VARCHAR(2000),
  LogoURL VARCHAR(2000)
);

CREATE TABLE CAT_MOrganizationSynonym (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  MOrganizationGUID VARCHAR(38),
  Name VARCHAR(255)
);

CREATE TABLE CAT_SOrganization (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  OrganizationGUID VARCHAR(38),
  SupplierGUID VARCHAR(38),
  Name VARCHAR(255),
  Description VARCHAR(2000),
  URL VARCHAR(2000),
  LogoURL VARCHAR(2000),
  Active SMALLINT
);

CREATE TABLE CAT_MItemCategory (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  Name VARCHAR(255),
  Description VARCHAR(2000),
  URL VARCHAR(2000),
  OrganizationGUID VARCHAR(38),
  ParentMItemCategoryGUID VARCHAR(38)
);

CREATE TABLE CAT_MItem (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  Name VARCHAR(255),
  SKU VARCHAR(255),
  Description VARCHAR(2000),
  URL VARCHAR(2000),
  MItemCategoryGUID VARCHAR(38),
  RefreshDate TIMESTAMP
);

CREATE TABLE CAT_MItemUpdateHistory (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  SupplierGUID VARCHAR(38),
  MItemGUID VARCHAR(38),
  RefreshDate TIMESTAMP
);

CREATE TABLE CAT_SItemCategory (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  Name VARCHAR(255),
  Description VARCHAR(2000),
  URL VARCHAR(2000),
  SOrganizationGUID VARCHAR(38),
  ParentSItemCategoryGUID VARCHAR(38)
);

CREATE TABLE CAT_SItem (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  SKU VARCHAR(255),
  Description VARCHAR(2000),
  URL VARCHAR(2000),
  ImageURL VARCHAR(2000),
  MItemGUID VARCHAR(38),
  SItemCategoryGUID VARCHAR(38),
  PricingLastCheckedAt TIMESTAMP
);

CREATE TABLE CAT_SItemHistory (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  SItemGUID VARCHAR(38),
  AvailableQuantity INTEGER,
  Currency VARCHAR(64)
);

CREATE TABLE CAT_SItemPricing (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  SItemHistoryGUID VARCHAR(38),
  BreakQuantity INTEGER,
  Price DOUBLE PRECISION
);

CREATE TABLE CAT_Supplier (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  Name VARCHAR(255),
  Description VARCHAR(2000),
  IsActive SMALLINT
);

CREATE TABLE CAT_SupplierOptions (
  GUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HRID VARCHAR(255),
  CreatedAt TIMESTAMP,
  LastModifiedAt TIMESTAMP,
  CreatedByGUID VARCHAR(38),
  LastModifiedByGUID VARCHAR(38),
  SupplierGUID VARCHAR(38),
  Data BLOB SUB_TYPE TEXT,
  FileName VARCHAR(2000),
  Interval INTEGER
);

/* The latest snapshot of each supplier item, kept by the price-history statements. */
CREATE TABLE CAT_SItemHistoryOptimization (
  SItemGUID VARCHAR(38) NOT NULL PRIMARY KEY,
  HistoryGUID VARCHAR(38),
  AvailableQuantity INTEGER,
  Currency VARCHAR(64)
);

CREATE UNIQUE INDEX UX_CAT_MItemUpdHist_SupMItem ON CAT_MItemUpdateHistory (SupplierGUID, MItemGUID);
CREATE INDEX IX_CAT_MItemUpdHist_SupRefresh ON CAT_MItemUpdateHistory (SupplierGUID, RefreshDate);
CREATE INDEX IX_CAT_MItem_SKU_CreatedAt ON CAT_MItem (SKU, CreatedAt);
CREATE UNIQUE INDEX UX_CAT_MItem_CategorySKU ON CAT_MItem (MItemCategoryGUID, SKU);
CREATE UNIQUE INDEX UX_CAT_MItemCategory_OrgHRID ON CAT_MItemCategory (OrganizationGUID, HRID, ParentMItemCategoryGUID);
CREATE UNIQUE INDEX UX_CAT_MOrganization_HRID ON CAT_MOrganization (HRID);
CREATE INDEX IX_CAT_MOrgSynonym_Name ON CAT_MOrganizationSynonym (Name);
CREATE INDEX IX_CAT_MOrgSynonym_MOrg ON CAT_MOrganizationSynonym (MOrganizationGUID);
CREATE UNIQUE INDEX UX_CAT_SOrganization_HRID ON CAT_SOrganization (HRID);
CREATE INDEX IX_CAT_SOrganization_Name ON CAT_SOrganization (Name);
CREATE INDEX IX_CAT_SOrganization_Supplier ON CAT_SOrganization (SupplierGUID);
CREATE UNIQUE INDEX UX_CAT_SItemCategory_OrgHRID ON CAT_SItemCategory (SOrganizationGUID, HRID);
CREATE INDEX IX_CAT_SItem_MItem ON CAT_SItem (MItemGUID);
CREATE UNIQUE INDEX UX_CAT_SItem_CategorySKU ON CAT_SItem (SItemCategoryGUID, SKU, MItemGUID);
CREATE INDEX IX_CAT_SItemHistory_SItemTime ON CAT_SItemHistory (SItemGUID, CreatedAt);
CREATE UNIQUE INDEX UX_CAT_SItemPricing_HistBreak ON CAT_SItemPricing (SItemHistoryGUID, BreakQuantity);
CREATE INDEX IX_CAT_SItemHistOpt_History ON CAT_SItemHistoryOptimization (HistoryGUID);
CREATE UNIQUE INDEX UX_CAT_Supplier_HRID ON CAT_Supplier (HRID);
CREATE UNIQUE INDEX UX_CAT_SupplierOptions_Supplier ON CAT_SupplierOptions (SupplierGUID);

/* The price refresh lease: the one process refreshing this database's prices, its beat, how long a beat holds. */
CREATE TABLE CAT_RefreshLease (
  Name VARCHAR(40) NOT NULL PRIMARY KEY,
  Holder VARCHAR(255) NOT NULL,
  Beat INTEGER NOT NULL,
  LapseMilliseconds INTEGER NOT NULL
);
INSERT INTO CAT_RefreshLease (Name, Holder, Beat, LapseMilliseconds) VALUES ('PriceRefresh', '', 0, 0);
