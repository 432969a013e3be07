// Test support for the blob and upload handlers: an application root whose catalogue has the
// table "Parts" (and the query "PartsView" over it) on a recording connector with canned rows,
// and requests driven through the application's dispatch with a fake control block.
#pragma once

#include "FakeEcb.h"
#include "MultipartBody.h"
#include "RecordingConnector.h"
#include "ServerTestSupport.h"

#include <ombrel/server/DBFileBlob.h>
#include <ombrel/server/ServerCore.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ombrel::testing {

// The explicit 16 is needed because of the zero bytes: without it the string would end after the
// first eight. With the padding the value is 56 bytes long.
inline const std::string cPngBytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, 'p');
inline const char* cRecordingConnectorID = "{7A1C52D0-0C1B-4C4E-9E55-2D4C8A6B1F00}";

// The connector of the catalogue being built (the catalogue owns it).
inline TRecordingServiceConnector*& RecordingConnector() {
    // A local static of an inline function is one object for the whole program, so the loader and
    // the tests see the same pointer even from different source files.
    static TRecordingServiceConnector* Connector = nullptr;
    return Connector;
}

// The pointer is noted before the move because the list owns the connector afterwards. It is valid
// only as long as that catalogue lives, and loading a catalogue again replaces it.
inline void LoadRecordingConnector(_TServiceConnectorTypeList&, _TServiceConnectorList& Connectors) {
    TOwned<TRecordingServiceConnector> Connector(new TRecordingServiceConnector());
    Connector->ConnectorID = cRecordingConnectorID;
    RecordingConnector() = Connector.get();
    Connectors.Add(std::move(Connector));
}

inline TFieldRecord DataField(const std::string& Name, TGenericDBDataType Type, bool Key = false,
                              int32_t LifeTimeInServerCache = 0) {
    TFieldRecord f;
    f.Name = f.SysName = f.OriginalName = Name;
    f.IsKeyField = Key;
    f.DataType = Type;
    // Relies on the order of the enum: types from gdtMemo on get blob details. For lower types
    // LifeTimeInServerCache is ignored. Of the blob types, gdtLinkedDocument alone is not
    // embedded.
    if (Type >= gdtMemo) {
        f.HasBlobDetails = true;
        f.BlobIsEmbedded = Type != gdtLinkedDocument;
        f.BlobPath = "blobs";
        f.BrowserCaching = 0;
        f.LifeTimeInServerCache = LifeTimeInServerCache;
    }
    return f;
}

// A file container of an embedding column holding Bytes under Name.
inline std::string ContainerBytes(const std::string& Name, const std::string& Bytes) {
    // A default TDBFieldInfo embeds, so the bytes end up in Stream and no blob folder is needed.
    TDBFieldInfo Embedding;
    std::string Stream;
    TDBFileBlob Container(Stream, Embedding, false, false);
    Container.LoadFromFile(Name, &Bytes);
    Container.SaveToDBField(nullptr);
    return Stream;
}

struct DataHandlers : ::testing::Test {
    TTestRoot Root;

    void SetUp() override {
        // Has to be set before Run, so that the catalogue is built with the recording connector.
        // TearDown removes it again, or tests of other fixtures in the same program would get it
        // too.
        SetConnectorsCatalogLoader(LoadRecordingConnector);
        auto Global = TTestRoot::PlugInGlobal();
        Global.MIMETypes = {{"image/png", "png"},
                            {"application/pdf", "pdf"},
                            {"text/plain", "txt"},
                            {"text/html", "html"},
                            {"image/svg+xml", "svg"}};
        TTableCatalogRecord Tables;
        // The values are given by position and must follow the member order of the record.
        // Requests may name the table by "PARTS", its SysName.
        Tables.Tables.push_back(
            {"Parts",
             "PARTS",
             "parts",
             cRecordingConnectorID,
             {DataField("PART_ID", gdtText, true), DataField("NUM", gdtAutoNumberInt), DataField("PHOTO", gdtBlob),
              DataField("DOC", gdtDocument), DataField("LINKED", gdtLinkedDocument), DataField("NOTES", gdtText),
              DataField("THUMB", gdtBlob, false, 3600)},
             {}});
        // The view has no data of its own: Picture leads through BaseTables to Parts and through
        // BaseFields to PHOTO.
        TQueryRecord View;
        View.Name = View.SysName = "PartsView";
        View.ServiceConnectorID = cRecordingConnectorID;
        View.Fields = {DataField("Picture", gdtBlob)};
        View.BaseTables = {"Picture=Parts"};
        View.BaseFields = {"Picture=PHOTO"};
        Tables.Queries.push_back(View);
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.AddRecord(cTableCatalogName, WriteTableCatalogRecord(Tables));
        // Called between the standard records and WriteArchive, the last moment at which an entry
        // still reaches the file.
        AddArchiveEntries();
        Root.WriteArchive();
        Root.WriteFile("Ombrel.ini", IniText());
        XApp().Run();
        RegisterServerCore();
        // The loader must have run by now, since Connector() dereferences the pointer it sets. The
        // third value of a column marks it as a blob; LINKED is an empty one, and THUMB has the
        // picture of PHOTO but a server cache time of 3600.
        Connector().AddRow({"Parts",
                            {{"PART_ID", "P1"},
                             {"NUM", "7"},
                             {"PHOTO", cPngBytes, true},
                             {"DOC", ContainerBytes("manual.pdf", "%PDF-1.4 text"), true},
                             {"LINKED", "", true},
                             {"NOTES", "plain"},
                             {"THUMB", cPngBytes, true}}});
    }
    void TearDown() override { SetConnectorsCatalogLoader(nullptr); }

    // Override to give the application other settings; the text is written before Run.
    virtual std::string IniText() const { return "[General]\n"; }
    // Further resources of the archive, added before it is written.
    virtual void AddArchiveEntries() {}
    static TRecordingServiceConnector& Connector() { return *RecordingConnector(); }

    // Runs a request through the application's dispatch without a network. Preload covers the
    // whole body, and the two content variables are left unset when empty, as in a GET without a
    // body.
    TServed Send(const std::string& Method, const std::string& Query, const std::string& Body = "",
                 const std::string& ContentType = "", const std::string& Path = "/upload.html") {
        TFakeEcb f;
        f.Method = Method;
        f.Path = Path;
        f.Query = Query;
        f.Body = Body;
        f.Preload = Body.size();
        if (!ContentType.empty())
            f.Variables["CONTENT_TYPE"] = ContentType;
        if (!Body.empty())
            f.Variables["CONTENT_LENGTH"] = std::to_string(Body.size());
        // The fields and variables must be set before Refresh, whose result the request object is
        // built on. Status, headers and output are read from f once the request has been handled.
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return {f.Status, f.Headers, f.Output};
    }
};

} // namespace ombrel::testing
