// The recording connector for the end-to-end tests of the blob and upload handlers, registered
// with the catalogue before the library starts: the table "Parts" has the row "P1", and every
// statement is appended to the file named by OMBREL_TEST_SQL_JOURNAL.
#include "RecordingConnector.h"

#include <cstdlib>

namespace {

using namespace ombrel;

void LoadConnectors(_TServiceConnectorTypeList&, _TServiceConnectorList& Connectors) {
    TOwned<TRecordingServiceConnector> Connector(new TRecordingServiceConnector());
    Connector->ConnectorID = "{5B0E1E7C-4C55-4F0E-8D1A-3C2B7A9E6D10}";
    if (const char* Journal = std::getenv("OMBREL_TEST_SQL_JOURNAL"))
        Connector->JournalFile = Journal;
    Connector->AddRow({"Parts",
                       {{"PART_ID", "P1"},
                        {"PHOTO", std::string("\x89PNG\r\n\x1a\n", 8) + "stored picture", true},
                        {"NOTES", "plain"}}});
    Connectors.Add(std::move(Connector));
}

__attribute__((constructor(101))) void InstallRecordingConnector() { SetConnectorsCatalogLoader(LoadConnectors); }

} // namespace
