#pragma once
// Cases every database runs on the catalogue tables made by the schema scripts: a record of
// every class added, read, updated and deleted through its adapter, every adapter column found
// in the tables, and the special columns (NULL for values a JSON record left out, the flag
// text, the cut description, the unbound column). A back end's fixture initialises the data
// source from the scripts, then calls these. Also the steps tests and benchmarks take to write
// their own rows.

#include <memory>
#include <string>

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel::test {

// Copies Kind's create and upgrade scripts ("Firebird", "MySQL") into Folder.
void CopyCatalogueScripts(const std::string& Kind, const std::string& Folder);

void EveryRecordAddsGetsUpdatesAndDeletes(const TDataSource_AbstractDB& Source);
void EveryAdapterColumnIsInTheSchema(const TDataSource_AbstractDB& Source);
void SpecialColumnsStoreTheirRules(const TDataSource_AbstractDB& Source);

// A request of the process's data source without access control.
std::unique_ptr<TActionRequest> InternalRequest();
// Adds the record through the generic add: its new GUID, or empty with the reason in Message.
std::string AddThroughGenericAdd(CAT_Record& Record, std::string& Message);

} // namespace ombrel::test
