// Catalogue records with every field set to a value other than its default, so that a round
// trip through the archive shows each field kept in its place.
#pragma once

#include <ombrel/server/CatalogRecords.h>

namespace ombrel::testing {

// Neighbouring fields of the same type get different values where they can, such as 8081 and 8443
// for the ports or four different quote characters. A reader that swaps two of them then returns a
// record that differs from this one.
inline TGlobalCatalogRecord SampleGlobalRecord() {
    TGlobalCatalogRecord r;
    r.Title = "Parts";
    r.BrowserCharSet = "utf-8";
    r.AppType = 1;
    r.DBName = "catalog.fdb";
    r.HasDBDetails = true;
    r.DBDriverID = "fb";
    r.DBUserID = "reader";
    r.DBPassword = "s3cret";
    r.DBConnectionString = "cs";
    r.DBNeedToSetDir = true;
    r.DBIdentifierLeftQuote = "\"";
    r.DBIdentifierRightQuote = "'";
    r.DBParameterLeftQuote = "[";
    r.DBParameterRightQuote = "]";
    r.DBCharSet = "UTF8";
    r.DefaultPageName = "index";
    r.DefaultiPhonePage = "phone";
    r.DefaultiPadPage = "pad";
    r.DefaultMobilePage = "mobile";
    r.UseFormAsDefaultPage = true;
    r.UseIPhonePage = true;
    r.UseIPadPage = true;
    r.UseMobilePage = true;
    r.EncryptDataInTransit = true;
    r.LogoutIfIdle = true;
    r.UseCompression = true;
    r.ResourcesPackaged = true;
    r.CertificateFile = "cert.pem";
    r.CertificateKeyFile = "key.pem";
    r.IdleTimeBeforeLogout = 30;
    r.HttpPort = 8081;
    r.HttpsPort = 8443;
    // Filled by position, so the values must follow the order in which the members are declared.
    // The three pictures differ in file, repeat mode and numbers, which shows when one is read in
    // place of another.
    r.Background = {"#ffffff",
                    12,
                    {"c.png", "repeat", "1", "2", 0},
                    {"t.png", "no-repeat", "3", "4", 50},
                    {"g.png", "repeat-x", "5", "6", 70}};
    r.PageAlignment = 2;
    r.LogStartupSteps = true;
    // Four different numbers, so that an exchanged pair of sides is noticed.
    r.PageMargins = {10, 20, 30, 40};
    r.IE6Support = true;
    r.MIMETypes = {{"text/html", "html"}, {"image/png", "png"}};
    r.PublishedBaseURL = "/catalog";
    r.DefaultTheme = "Blue";
    r.HTMLHeaders = {"<meta a>", "<meta b>"};
    r.CompilerVersion = "22.0";
    r.RequiresDatabase = true;
    r.VersionAvailable = true;
    r.Version = {1, 2, 3, 4};
    r.EnableAnimations = true;
    r.EnableScreenDimming = true;
    r.SharedFrameworkURL = "https://cdn.example/fw.js";
    return r;
}

// The names are derived from Name, which keeps several fields in one record apart.
inline TFieldRecord SampleField(std::string Name, bool Blob) {
    TFieldRecord f;
    f.Name = Name;
    f.SysName = "SYS_" + Name;
    f.OriginalName = "orig_" + Name;
    f.IsKeyField = true;
    f.DataType = 18;
    f.Format = "0.00";
    f.DefaultValue = "7";
    f.RelationshipKind = 2;
    f.RelatedTable = "Other";
    f.RelatedKeyField = "ID";
    f.RelatedLabelField = "Label";
    f.HasBlobDetails = Blob;
    // The blob settings are filled in only together with the flag. A field without it keeps their
    // defaults, so both shapes of the record are covered.
    if (Blob) {
        f.BlobIsEmbedded = true;
        f.BlobPath = "blobs";
        f.BrowserCaching = 1;
        f.AllowProxyCaching = true;
        f.LifeTimeInServerCache = 60;
    }
    return f;
}

// One table with a plain field and a blob field, and one query. The plain field comes first, so a
// reader that expects blob settings where there are none loses its place before the second field.
inline TTableCatalogRecord SampleTableCatalog() {
    TTableCatalogRecord r;
    r.Tables.push_back({"Items",
                        "ITEMS",
                        "items",
                        "{conn}",
                        {SampleField("ID", false), SampleField("Photo", true)},
                        {{"Limit", "10"}}});
    TQueryRecord q;
    q.Name = "ItemQuery";
    q.SysName = "QRY";
    q.ServiceConnectorID = "{conn2}";
    q.Fields = {SampleField("Name", false)};
    // Both lists are keyed by the query's field: Name comes from the table Items and there from
    // the column NAME.
    q.BaseTables = {"Name=Items"};
    q.BaseFields = {"Name=NAME"};
    q.ParamDefaults = {{"P", "1"}};
    q.IsPassThrough = true;
    // Written as a section with a header, the number of lines and then the lines themselves,
    // numbered from 0. Count must agree with the lines that follow.
    q.QEB = {"[$QEB_FULLSQL]", "Count=1", "0=select 1"};
    q.KeyFields = {"Name"};
    r.Queries.push_back(q);
    return r;
}

inline TDocumentRecord SampleDocument(std::string Name) {
    TDocumentRecord d;
    d.ServiceConnectorID = "{s}";
    d.DataSourceConnectorID = "{d}";
    d.Name = Name;
    d.TemplateName = Name + ".xml";
    d.AllowProxyCaching = true;
    d.LifeTimeInServerCache = 5;
    d.BrowserCaching = 0;
    // A single group is filled, at an index other than the first, and its name repeats the index.
    // A group that comes back in another place is then easy to see.
    d.Groups[5] = {true, "Field5", 1, true, 2, "x>1"};
    d.AggregateCtrls = {"Sum=1"};
    d.ComplexCtrls = {"Grid"};
    d.Parameters = {{2, "Id", "integer", "in", "3"}};
    return d;
}

// The two lists have different lengths and names, so exchanging them or losing the border between
// them shows.
inline TDocumentCatalogRecord SampleDocumentCatalog() {
    return {{SampleDocument("Order")}, {SampleDocument("Invoice"), SampleDocument("Summary")}};
}

// The values follow the order of the members in TPageRecord; a member added in the middle means a
// new value at the same place here. The two lists at the end differ in length, and the last one
// holds a pattern with a placeholder.
inline std::vector<TPageRecord> SamplePages() {
    return {{"home",
             "st",
             "p=1",
             "Order",
             "Home",
             "Start page",
             960,
             true,
             true,
             true,
             true,
             {"/", "/home"},
             {"/item/{id}"}}};
}

// The two numbers differ, so that exchanging them is noticed.
inline TLocalConstsRecord SampleLocalConsts() { return {true, true, "app.js", 10, 20, {"longName"}, {"a"}}; }

// The two flags are set the opposite way round in the two entries, so a swapped pair shows in
// both. The second entry also has an empty text and an empty list, which must come back empty.
inline TScriptFilesRecord SampleScriptFiles() {
    return {{{"lib", true, false, "prov", {"m1", "m2"}}}, {{"yrq_framework", false, true, "", {}}}};
}

// The package without values comes first: a reader that mishandles an empty list would misread the
// package after it.
inline std::vector<TPackageRecord> SamplePackages() { return {{"empty", {}}, {"pkg", {{"Key", "Value"}}}}; }

} // namespace ombrel::testing
