// The root control of a catalogued form or report. Its template is read from the catalogue's
// XML at catalogue start and shared, read only, by all request threads afterwards; each request
// makes its own document from it (CreateWebDocument), which owns its controls, bands, record
// sets and generator and is used by that request's thread alone.
#pragma once

#include <ombrel/documents/ContentGenerator.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/server/SqlFilter.h>
#include <ombrel/documents/WebControl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TAbstractWebBand;
class TDatabaseServiceConnector;
class TWebDocumentData;
class TWebSubDocument;

// Band types beside btDetail (WebControl.h): group header N is btGroupHeader0 - N, group
// footer N is btGroupFooter0 + N.
inline constexpr std::int32_t btDocumentHeader = 0, btPageHeader = 1, btGroupHeader9 = 2, btGroupHeader0 = 11,
                              btDetailEditable = 13, btGroupFooter0 = 14, btGroupFooter9 = 23, btPageFooter = 24,
                              btDocumentFooter = 25;
// Sub-documents nest at most this deep, counting the top document.
inline constexpr std::int32_t cMaxSubDocumentDepth = 16;

enum class TDocumentColumnLayout : std::uint8_t { clDownThenAcross, clAcrossThenDown };
enum class TContentLayout : std::uint8_t { clHorizontal, clHorizontalFixed, clVertical, clVerticalFixed, clFlow };
enum class TPageViewMode : std::uint8_t { vmSingle, vmContinuous, vmContinuousEditable };

// What the browser can do: capability names, looked up without regard to case.
class TUserAgentCapabilities {
public:
    std::vector<std::string> Items;
    bool IsSupported(std::string_view Name) const;
    // The comma-separated names.
    std::string CommaText() const;
    void SetCommaText(std::string_view Text);
};

class TWebDocument : public TControlDocument {
    OMBREL_DECLARE_CLASS(TWebDocument, TControlDocument)
public:
    using TNotifyEvent = TBoundMethod<TObject*>;        // the sender
    using TRecordEvent = TBoundMethod<TObject*, bool&>; // the sender; in-out: end of document, or continue

    TWebDocument();
    ~TWebDocument() override;

    std::int32_t fRowSpacing = 0, fColumnSpacing = 0, fColumnCount = 0, fColumnWidth = 0, fColumnHeight = 0;
    TDocumentColumnLayout fColumnLayout = TDocumentColumnLayout::clAcrossThenDown;
    TContentLayout fContentLayout = TContentLayout::clHorizontal;
    std::string fSQLFilter;
    std::int32_t fStartingOffset = 0;
    std::int32_t fPageSize = -1;
    TPageViewMode fViewMode = TPageViewMode::vmSingle;
    std::unique_ptr<TContentGenerator> fGenerator; // made by the document's class
    TRecordEvent OnFirstRecord, OnNextRecord, OnBeforeExecute;
    TNotifyEvent OnAfterExecute, OnCreate, OnDestroy;

    // The layout cursor the generators move (micrometres; rows and columns from 1).
    bool NewColumn = true, PrintBand = true, MoveLayout = true, NextRecord = true;
    std::int32_t ColumnTop = 0, CurrentTop = 0, CurrentLeft = 0, CurrentColumn = 1, CurrentRow = 1;

    std::array<TAbstractWebBand*, cBandTypeCount> Bands{}; // the band of each type, or null (not owned)
    // The record sets of the bands btDetail to btGroupFooter9 (index: band type - btDetail) and
    // the connections they run on, made by the generator; owned.
    static constexpr std::int32_t cRecordSetBandCount = btGroupFooter9 - btDetail + 1;
    std::array<std::unique_ptr<TAnyDBRecordset>, cRecordSetBandCount> BandRecordSets;
    std::array<std::unique_ptr<TDatabaseServiceConnection>, cRecordSetBandCount> BandConnections;
    std::string DocumentName, TemplateFile, DocumentProcName;
    // Per band type: the line (record) number within the band's current run.
    std::array<std::int32_t, cBandTypeCount> LineNos{};
    std::array<TAnyDBField*, 201> DBFieldsCache{};
    // Totals of the generators' pre-passes, and the height of all bands a measuring pass leaves.
    std::array<std::int32_t, cBandTypeCount> ppTotalLineCounts{};
    std::int32_t ppBandsTotalHeight = 0;
    // name=value defaults of "SQLFilter", "StartingOffset" and "PageSize" (SetupDefaultParameters).
    std::vector<std::string> DefaultParameters;
    TUserAgentCapabilities UserAgentCapabilities;
    bool RequireCountRecordsExactly = false;

    // Made through a document class: the request's handler (null for none), the browser's
    // capabilities as comma text, the template file and the catalogue name. Takes the time-zone
    // offset, theme (one the catalogue has, else its default), language and locale from the
    // request, or the catalogue's defaults without one.
    virtual void Create(THttpServer* AHttpServer, std::string_view Capabilities, std::string_view ATemplateFile,
                        std::string_view ADocumentName);
    virtual TContentGenerator* GetProperty_Generator() { return fGenerator.get(); }
    // -1 when the detail record set fails.
    virtual std::int32_t GetProperty_QuickRecordCount();
    virtual TPageViewMode GetProperty_ViewMode() const { return fViewMode; }
    virtual void SetProperty_ViewMode(TPageViewMode Value) { fViewMode = Value; }
    virtual TDocumentColumnLayout GetProperty_ColumnLayout() const { return fColumnLayout; }
    virtual void SetProperty_ColumnLayout(TDocumentColumnLayout Value) { fColumnLayout = Value; }
    // 0, 0, Width, Height.
    virtual TRect GetDocumentBounds();
    virtual void DoOnCreate();
    virtual void DoOnDestroy();
    virtual void AutoArrangeTabOrder() {}
    virtual void InitializeControls() {}
    virtual void RecalculateExpressions(std::int32_t) {}
    virtual void SetGroupingInfo(TAbstractWebBand&) {}
    // More than one column.
    virtual bool IsMultiColumn();
    virtual bool NeedDrawGroupBand(std::int32_t) { return false; }
    // Runs the generator on the canvas, when there is one.
    virtual void GenerateContent(TWebCanvas& Canvas);
    // Takes the catalogue's image bundle of Name and clones the catalogued template; true.
    virtual bool Load(std::string_view Name);
    // The catalogue's connector for the document's data: that of the data set DataSource names
    // for a repeater, else that of the document's catalogue data; without one, the catalogue's
    // default connector when UseDefault is set, else null.
    virtual TDatabaseServiceConnector* GetDBConnector(bool UseDefault) const;
    // The SQL text the record set of a band type runs (btDetail to btGroupFooter9): the detail's
    // select over the data source in group order with the filter, or a group band's aggregates,
    // group count and group identifiers. Without SQL support the detail gets
    // "Datasource=<source>,Filter=<filter>" and other bands nothing.
    virtual std::string GetBandSQL(std::int32_t BandType) const;
    // Binds the values of the URL filter's literals to the parameters that stand for them in
    // RecordSet's SQL (a prepared band record set); does nothing for other filters.
    void BindFilterLiterals(TAnyDBRecordset& RecordSet) const;
    virtual void BindParameters(std::int32_t) {}
    virtual void SetupDefaultParameters() {}
    // The control part, then the request's paging parameters, each checked: a filter from the URL
    // must be a plain condition over the data source's columns (else EYRQClientException, before
    // any statement runs), offsets and page sizes are bounded, "ins" names only letters, digits
    // and "_". Then the controls' texts in the document's language.
    void Loaded() override;
    // The control copy, with the document's values and events rebound to this clone.
    void InitFromTemplate(TWebControl& Template) override;

    std::int32_t LineNo() const { return LineNos[btDetail]; }
    bool IsSubDocument() const { return SubDocumentControl != nullptr; }
    TAnyDBRecordset* BandRecordSet(std::int32_t BandType) const;
    void ResetDBFieldCache() { DBFieldsCache.fill(nullptr); }
    // The record count is needed exactly: all records on one page, a navigation bar that shows
    // counts or the last page, or RequireCountRecordsExactly.
    bool CountRecordsExactly();
    // The continue flag starts true; OnBeforeExecute may clear it.
    void BeforeExecute(bool& Continue);
    void AfterExecute();
    // The resource's bytes into Stream; false when the catalogue has none of that name.
    bool GetResourceData(std::string_view ResourceName, std::string& Stream) const;
    std::string GetResourceFileExt(std::string_view ResourceName) const;
    // Translates every control without a data field, children first, when the application
    // has the document's language.
    void UpdateControlsWithCurrentLanguage();
    // After a clone is loaded: bands by name, owning bands, distance vectors, and the embedded
    // documents of sub-document controls. A sub-document already in the chain of its masters, or
    // one past cMaxSubDocumentDepth, is not made (logged); its control draws only its frame.
    void UpdateBands();
    // The band type a band's name stands for (ASCII case ignored): "DocumentHeader" or
    // "ReportHeader", "PageHeader", "GHeader9" to "GHeader0", "Detail", "DetailEditable",
    // "GFooter0" to "GFooter9", "PageFooter", "DocumentFooter"; btDetail for any other name.
    static std::int32_t BandTypeOfName(std::string_view Name);
    // Gives every control beneath Band that is not fixed a distance vector to each sibling
    // designed at or above its top (the gap between that sibling's bottom and its top), so the
    // generators can move it down when the sibling grows.
    static void SetupLayoutMap(TWebControl& Band);

    // Builds the template document at catalogue start: ObjectType from the data's XML object
    // type (without data, the root's "yrq:name"), the template's properties and child controls
    // (TControlReader), then bands by name with their owned controls' flags and distance vectors.
    // A template that fails to parse is logged and leaves the document with what was read.
    void LoadFromXMLDocument(TWebDocumentData* Data, std::string_view TemplateText);

protected:
    // The value of a name=value entry of DefaultParameters (ASCII case ignored); empty without one.
    std::string DefaultParameter(std::string_view Name) const;

private:
    // Clones the catalogue's template of DocumentName, then Loaded, UpdateBands, InitializeControls.
    void LoadFromTemplate();
    // The filter text the band SQL holds: the bound URL filter while fSQLFilter is the text it
    // was made from, else fSQLFilter as it is.
    const std::string& FilterSQL() const;
    // The catalogue's texts the band SQL is made of besides the filter: the query, the group
    // expressions and the aggregates.
    std::string BandSQLSources() const;

    // The URL's filter (a checked text) with its literals as parameters, and the text it was made
    // from; empty when the filter came from elsewhere or the connector runs no SQL.
    std::string FBoundFrom;
    TBoundSqlFilter FBoundFilter;
    void CreateSubDocument(TWebSubDocument& Control);
};

// A document of Class (a TWebDocument class) made for a request and loaded from the catalogued
// template of DocumentName; SubDocumentControl, when given, is set before it loads.
TOwned<TWebDocument> CreateWebDocument(TClass Class, THttpServer* HttpServer, std::string_view Capabilities,
                                       std::string_view TemplateFile, std::string_view DocumentName,
                                       TWebControl* SubDocumentControl = nullptr);

} // namespace ombrel
