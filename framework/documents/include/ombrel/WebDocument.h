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
    std::array<TWebControl*, cBandTypeCount> Bands{}; // the band of each type, or null (not owned)

    // The record sets of the bands btDetail to btGroupFooter9 (index: band type - btDetail) and
    // the connections they run on, made by the generator; owned.
    static constexpr std::int32_t cRecordSetBandCount = btGroupFooter9 - btDetail + 1;
    std::array<std::unique_ptr<TAnyDBRecordset>, cRecordSetBandCount> BandRecordSets;
    std::array<std::unique_ptr<TDatabaseServiceConnection>, cRecordSetBandCount> BandConnections;
    std::array<TAnyDBField*, 201> DBFieldsCache{};
    // The generator's record events: the sender and the end-of-document flag they may change.
    TBoundMethod<TObject*, bool&> OnFirstRecord, OnNextRecord;
    bool NextRecord = true; // a generator clears it to draw the same record again
    // Declared after the record sets, so it is freed (and closes them) first.
    std::unique_ptr<TContentGenerator> fGenerator;

    // The record set of a band type, or null.
    TAnyDBRecordset* BandRecordSet(std::int32_t BandType) const {
        return BandType >= btDetail && BandType <= btGroupFooter9 ? BandRecordSets[BandType - btDetail].get() : nullptr;
    }
    // The document's generator; the form and report classes make theirs on first use.
    virtual TContentGenerator* GetProperty_Generator() { return fGenerator.get(); }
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

    // Builds the template document at catalogue start: ObjectType from the data's XML object
    // type (without data, the root's "yrq:name"), then the template's properties and child
    // controls (TControlReader). A template that fails to parse is logged and leaves the document
    // as it was.
    void LoadFromXMLDocument(TWebDocumentData* Data, std::string_view TemplateText);
};

} // namespace ombrel
