// The root control of a catalogued form or report. Its template is read from the catalogue's
// XML at catalogue start and shared, read only, by all request threads afterwards.
#pragma once

#include <ombrel/ContentGenerator.h>
#include <ombrel/ServiceConnector.h>
#include <ombrel/WebControl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ombrel {

class TAbstractWebBand;
class TDatabaseServiceConnector;
class TWebDocumentData;

// Band types beside btDetail (WebControl.h): group header N is btGroupHeader0 - N, group
// footer N is btGroupFooter0 + N.
inline constexpr std::int32_t btDocumentHeader = 0, btPageHeader = 1, btGroupHeader9 = 2, btGroupHeader0 = 11,
                              btDetailEditable = 13, btGroupFooter0 = 14, btGroupFooter9 = 23, btPageFooter = 24,
                              btDocumentFooter = 25;

enum class TDocumentColumnLayout : std::uint8_t { clDownThenAcross, clAcrossThenDown };
enum class TContentLayout : std::uint8_t { clHorizontal, clHorizontalFixed, clVertical, clVerticalFixed, clFlow };
enum class TPageViewMode : std::uint8_t { vmSingle, vmContinuous, vmContinuousEditable };

class TWebDocument : public TControlDocument {
    OMBREL_DECLARE_CLASS(TWebDocument, TControlDocument)
public:
    std::int32_t fRowSpacing = 0, fColumnSpacing = 0, fColumnCount = 0, fColumnWidth = 0, fColumnHeight = 0;
    TDocumentColumnLayout fColumnLayout = TDocumentColumnLayout::clAcrossThenDown;
    TContentLayout fContentLayout = TContentLayout::clHorizontal;
    std::string fSQLFilter;
    std::int32_t fStartingOffset = 0;
    std::int32_t fPageSize = -1;
    TPageViewMode fViewMode = TPageViewMode::vmSingle;
    std::string DocumentName, TemplateFile;
    std::array<TAbstractWebBand*, cBandTypeCount> Bands{}; // the band of each type, or null (not owned)
    std::unique_ptr<TContentGenerator> fGenerator;         // made by the document's class

    // The layout cursor the generators move (micrometres; rows and columns from 1).
    bool NewColumn = true, PrintBand = true, MoveLayout = true, NextRecord = true;
    std::int32_t ColumnTop = 0, CurrentTop = 0, CurrentLeft = 0, CurrentColumn = 1, CurrentRow = 1;
    // Per band type: the line (record) number within the band's current run.
    std::array<std::int32_t, cBandTypeCount> LineNos{};
    // Totals of the generators' pre-passes, and the height of all bands a measuring pass leaves.
    std::array<std::int32_t, cBandTypeCount> ppTotalLineCounts{};
    std::int32_t ppBandsTotalHeight = 0;

    ~TWebDocument() override;

    virtual TContentGenerator* GetProperty_Generator() { return fGenerator.get(); }
    // 0, 0, Width, Height.
    virtual TRect GetDocumentBounds();
    // More than one column.
    virtual bool IsMultiColumn();
    // Runs the generator on the canvas, when there is one.
    virtual void GenerateContent(TWebCanvas& Canvas);
    std::int32_t LineNo() const { return LineNos[btDetail]; }

    // The record sets of the bands btDetail to btGroupFooter9 (index: band type - btDetail) and
    // the connections they run on, made by the generator; owned.
    static constexpr std::int32_t cRecordSetBandCount = btGroupFooter9 - btDetail + 1;
    std::array<std::unique_ptr<TAnyDBRecordset>, cRecordSetBandCount> BandRecordSets;
    std::array<std::unique_ptr<TDatabaseServiceConnection>, cRecordSetBandCount> BandConnections;
    std::array<TAnyDBField*, 201> DBFieldsCache{};
    // The generator's record events: the sender and the end-of-document flag they may change.
    TBoundMethod<TObject*, bool&> OnFirstRecord, OnNextRecord;

    // The record set of a band type, or null.
    TAnyDBRecordset* BandRecordSet(std::int32_t BandType) const {
        return BandType >= btDetail && BandType <= btGroupFooter9 ? BandRecordSets[BandType - btDetail].get() : nullptr;
    }
    virtual TPageViewMode GetProperty_ViewMode() const { return fViewMode; }
    // Binds the parameters of a band's record set before it opens; nothing in the base.
    virtual void BindParameters(std::int32_t) {}
    bool IsSubDocument() const { return SubDocumentControl != nullptr; }
    void ResetDBFieldCache() { DBFieldsCache.fill(nullptr); }

    // The catalogue's connector for the document's data: that of the data set DataSource names
    // for a repeater, else that of the document's catalogue data; without one, the catalogue's
    // default connector when UseDefault is set, else null.
    virtual TDatabaseServiceConnector* GetDBConnector(bool UseDefault) const;
    // The SQL text the record set of a band type runs (btDetail to btGroupFooter9): the detail's
    // select over the data source in group order with the filter, or a group band's aggregates,
    // group count and group identifiers. Without SQL support the detail gets
    // "Datasource=<source>,Filter=<filter>" and other bands nothing.
    virtual std::string GetBandSQL(std::int32_t BandType) const;

    // The band type a band's name stands for (ASCII case ignored): "DocumentHeader" or
    // "ReportHeader", "PageHeader", "GHeader9" to "GHeader0", "Detail", "DetailEditable",
    // "GFooter0" to "GFooter9", "PageFooter", "DocumentFooter"; btDetail for any other name.
    static std::int32_t BandTypeOfName(std::string_view Name);
    // Gives every control beneath Band that is not fixed a distance vector to each sibling
    // designed at or above its top (the gap between that sibling's bottom and its top), so the
    // generators can move it down when the sibling grows.
    static void SetupLayoutMap(TWebControl& Band);
    // Gives each direct child band the type its name stands for (Bands, Kind) and every control
    // beneath it its band and band kind and, when bound to data, its variant, aggregate (named
    // among Data's aggregate controls; without Data, the catalogue's report or form data of
    // DocumentName) and expression flags; then the distance vectors and the tab order.
    void AssignBands(TWebDocumentData* Data);
    // Orders the controls for the tab key; nothing here, forms order theirs.
    virtual void AutoArrangeTabOrder() {}

    // Builds the template document at catalogue start: ObjectType from the data's XML object
    // type (without data, the root's "yrq:name"), then the template's properties and child
    // controls (TControlReader). A template that fails to parse is logged and leaves the document
    // as it was.
    void LoadFromXMLDocument(TWebDocumentData* Data, std::string_view TemplateText);
};

} // namespace ombrel
