// The generator base: the band record sets of a document, binding and record stepping.
#include <ombrel/documents/ContentGenerator.h>

#include "AbstractWebBand.h"
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/documents/WebDocument.h>
#include "WebSubDocument.h"

#include <algorithm>

#include <cstdint>
#include <vector>

namespace ombrel {

namespace {

// Supplies a document with its rows: one record set per band type from btDetail to btGroupFooter9,
// kept in the document and not in the generator. Construction connects and prepares the sets,
// ResetDataSource binds, opens and positions them, and FirstDetailRecord and NextDetailRecord then
// step the detail rows and keep EndOfDocument current. InitDBFields ties controls and group bands
// to the fields of those sets, so the sets must exist before it runs. Destruction closes and
// releases everything again.
bool Has(TDatabaseCapabilities Capabilities, TDatabaseCapability Capability) {
    return (Capabilities & CapabilityBit(Capability)) != 0;
}

// A record set keeps its SQL as written, or as a line of text (with a line break).
bool RunsSQL(const TAnyDBRecordset& RecordSet, const std::string& SQL) {
    const std::string Current = RecordSet.GetProperty_SQL();
    return Current == SQL || Current == SQL + "\r\n";
}

// The distinct bands of the document and every control beneath them.
std::vector<TWebControl*> BandControls(const TWebDocument& Doc) {
    std::vector<TWebControl*> Controls;
    for (TWebControl* Band : Doc.Bands) {
        // A band can fill several slots or already have been reached as another band's child; it
        // is walked once only.
        if (!Band || std::find(Controls.begin(), Controls.end(), Band) != Controls.end())
            continue;
        for (std::size_t I = Controls.size(), End = (Controls.push_back(Band), Controls.size()); I < End;
             End = Controls.size()) {
            for (; I < End; ++I)
                for (std::int32_t C = 0; C < Controls[I]->ChildObjects->GetProperty_Count(); ++C)
                    Controls.push_back(Controls[I]->ChildObjects->GetItems(C));
        }
    }
    return Controls;
}

} // namespace

TWebDocumentGenerator::TWebDocumentGenerator(TWebDocument* ADocument)
    : TContentGenerator(ADocument), CurrentBandType(btDetail) {
    // A sub-document's generator takes over the outermost generator's canvas; for a top document
    // this assigns its own canvas to itself.
    Canvas = TopGenerator()->Canvas;
    InitializeDataSource();
}

// The record sets live in the document, so the document must still exist when its generator is
// destroyed.
TWebDocumentGenerator::~TWebDocumentGenerator() { FinalizeDataSource(); }

TWebDocumentGenerator* TWebDocumentGenerator::TopGenerator() {
    TWebDocumentGenerator* Top = this;
    // Sub-documents nest only as deep as the document builder allows; the bound guards a cycle.
    for (int Depth = 0; Depth < 64; ++Depth) {
        // Each step goes from a document to the control that embeds it and on to the generator of
        // that control's document. The walk ends where there is no such control or no generator of
        // this type.
        const TWebControl* Control = Top->WebDocument->SubDocumentControl;
        auto* Master = Control ? dynamic_cast<TWebDocument*>(Control->WebDocument) : nullptr;
        auto* Next = Master ? dynamic_cast<TWebDocumentGenerator*>(Master->fGenerator.get()) : nullptr;
        if (!Next || Next == Top)
            break;
        Top = Next;
    }
    return Top;
}

THttpServer* TWebDocumentGenerator::HTTPServer() const { return WebDocument->HttpServer; }

void TWebDocumentGenerator::InitializeDataSource() {
    TWebDocument& Doc = *WebDocument;
    if (Doc.fDataSource.empty() || Doc.GetProperty_ViewMode() == TPageViewMode::vmSingle)
        return;
    // Band types in this range are consecutive, and the slot is the type's distance from btDetail,
    // so the detail band uses slot 0.
    for (std::int32_t Type = btDetail; Type <= btGroupFooter9; ++Type) {
        const std::string SQL = Doc.GetBandSQL(Type);
        auto& RecordSet = Doc.BandRecordSets[Type - btDetail];
        auto& Connection = Doc.BandConnections[Type - btDetail];
        if (RecordSet) {
            // A set whose SQL is unchanged stays as it is, so a repeated call rebuilds only the
            // bands whose SQL differs.
            if (RunsSQL(*RecordSet, SQL))
                continue;
            RecordSet->SetProperty_Active(false);
            RecordSet.reset();
        }
        if (SQL.empty()) {
            Connection.reset();
            continue;
        }
        // An existing connection is reused. Without a connector that supports record sets the band
        // simply stays without one, and the later steps skip it.
        if (!Connection) {
            TDatabaseServiceConnector* Connector = Doc.GetDBConnector(true);
            if (!Connector || !Has(Connector->Capabilities(), dcSupportsRecordset))
                continue;
            Connection = Connector->CreateConnection();
        }
        if (!Connection->GetProperty_Connected())
            Connection->SetProperty_Connected(true);
        // The set is only prepared and given its filter values here; ResetDataSource opens it.
        RecordSet = Connection->CreateDBRecordset(SQL, Doc.fDataSource, false, nullptr);
        RecordSet->Prepare();
        Doc.BindFilterLiterals(*RecordSet);
    }
    // This pointer does not own the set, so it is refreshed after the slots may have been
    // refilled.
    Doc.DetailRecordset = Doc.BandRecordSet(btDetail);
}

void TWebDocumentGenerator::ResetDataSource(bool RebindParameters) {
    TWebDocument& Doc = *WebDocument;
    bool FetchFirst = true;
    for (std::int32_t Type = btDetail; Type <= btGroupFooter9; ++Type) {
        TAnyDBRecordset* RecordSet = Doc.BandRecordSet(Type);
        if (!RecordSet)
            continue;
        // Closing the set here makes the test for an inactive set below succeed, so the query runs
        // again with the new values.
        if (RebindParameters) {
            RecordSet->SetProperty_Active(false);
            RecordSet->Prepare();
            Doc.BindFilterLiterals(*RecordSet);
            Doc.BindParameters(Type);
        }
        // Must come before that test: for a linked sub-document it closes the set, which is then
        // reopened for the master's current row.
        if (Doc.IsSubDocument())
            SetMasterFieldParameterValue(Type);
        bool Positioned = false;
        if (!RecordSet->GetProperty_Active()) {
            RecordSet->Open();
            // Some sets already stand on their first row after opening; First is called only for
            // the others and for sets that were open before.
            Positioned = Has(RecordSet->GetProperty_Capabilities(), dcSupportsAutoFetchFirst);
        }
        if (Type != btDetail) {
            if (!Positioned)
                RecordSet->First();
            continue;
        }
        // The detail set is not moved here but in FirstDetailRecord, which also sets EndOfDocument
        // and raises the event.
        FetchFirst = !Positioned;
        if (Doc.fStartingOffset == -1000) {
            // The last page: the offset of the last full or partial page.
            const std::int64_t Count = RecordSet->RecordCount();
            // Integer division drops the partial page: 25 records at 10 a page give 24 / 10 * 10 =
            // 20, and 20 records give 19 / 10 * 10 = 10. An empty set or an unlimited page size
            // starts at 0.
            Doc.fStartingOffset = Count > 0 && Doc.fPageSize > 0
                                      ? static_cast<std::int32_t>((Count - 1) / Doc.fPageSize * Doc.fPageSize)
                                      : 0;
        }
    }
    FirstDetailRecord(FetchFirst);
}

void TWebDocumentGenerator::FirstDetailRecord(bool UseFirst) {
    TAnyDBRecordset* Detail = WebDocument->BandRecordSet(btDetail);
    if (!Detail) {
        EndOfDocument = true;
        return;
    }
    if (UseFirst)
        Detail->First();
    // An empty set ends the document at once, yet the event is still raised; without a detail set
    // there is no event.
    EndOfDocument = Detail->EOF_();
    if (WebDocument->OnFirstRecord)
        WebDocument->OnFirstRecord(WebDocument, EndOfDocument);
}

void TWebDocumentGenerator::NextDetailRecord() {
    TAnyDBRecordset* Detail = WebDocument->BandRecordSet(btDetail);
    if (!Detail) {
        EndOfDocument = true;
        return;
    }
    if (EndOfDocument)
        return;
    // When NextRecord is false, this call stays on the current row and raises no event. The flag
    // is set again below, so it holds back one step only.
    if (WebDocument->NextRecord) {
        if (!Detail->EOF_())
            Detail->Next();
        EndOfDocument = Detail->EOF_();
        if (WebDocument->OnNextRecord)
            WebDocument->OnNextRecord(WebDocument, EndOfDocument);
    }
    WebDocument->NextRecord = true;
}

void TWebDocumentGenerator::InitDBFields() {
    TWebDocument& Doc = *WebDocument;
    Doc.ResetDBFieldCache();
    const std::vector<TWebControl*> Controls = BandControls(Doc);
    for (std::int32_t Type = btDetail; Type <= btGroupFooter9; ++Type) {
        TAnyDBRecordset* RecordSet = Doc.BandRecordSet(Type);
        if (!RecordSet)
            continue;
        for (TWebControl* Control : Controls) {
            // Plain expressions have no field. An aggregate is bound even if it is an expression,
            // and is looked up by the control's own name. The set is chosen by the logical band
            // type, which need not be the band the control lies in.
            if (!Control->IsVariant || (Control->IsExpression && !Control->IsAggregate) ||
                Control->LogicalBandType() != Type)
                continue;
            try {
                Control->DBField =
                    RecordSet->FindField(Control->IsAggregate ? Control->Name : Control->DataFieldSysName());
                if (Control->DBField)
                    Control->DBField->SetProperty_TimeZoneOffset(Control->GetEffectiveTimeZoneOffset());
            } catch (const std::exception&) {
                // A control that cannot be bound shows no value; the rest of the document is drawn.
                Control->DBField = nullptr;
            }
        }
    }
    // Each group level's identifier (from the detail rows) and record count (from its footer's
    // rows) for both of its bands.
    TAnyDBRecordset* Detail = Doc.BandRecordSet(btDetail);
    // Header types count down from btGroupHeader0 and footer types up from btGroupFooter0, so
    // level 2 pairs btGroupHeader0 - 2 with btGroupFooter0 + 2.
    for (std::int32_t Level = 9; Level >= 0; --Level) {
        TAbstractWebBand* Header = Doc.Bands[btGroupHeader0 - Level];
        TAbstractWebBand* Footer = Doc.Bands[btGroupFooter0 + Level];
        if (!Header && !Footer)
            continue;
        auto SetBoth = [&](TAnyDBField* TAbstractWebBand::*Member, TAnyDBField* Field) {
            for (TAbstractWebBand* Band : {Header, Footer})
                if (Band)
                    Band->*Member = Field;
        };
        if (Detail)
            SetBoth(&TAbstractWebBand::DBGroupField, Detail->FindField("GroupID" + IntToStr(Level)));
        if (TAnyDBRecordset* Counts = Doc.BandRecordSet(btGroupFooter0 + Level))
            SetBoth(&TAbstractWebBand::DBGroupCntField, Counts->FindField("GroupCnt" + IntToStr(Level)));
    }
}

void TWebDocumentGenerator::SetMasterFieldParameterValue(std::int32_t BandType) {
    auto* Control = dynamic_cast<TWebSubDocument*>(WebDocument->SubDocumentControl);
    TAnyDBRecordset* RecordSet = WebDocument->BandRecordSet(BandType);
    // A sub-document without both link fields keeps its set open and unchanged.
    if (!Control || Control->fLinkChildField.empty() || Control->fLinkMasterField.empty() || !RecordSet)
        return;
    RecordSet->SetProperty_Active(false);
    TAnyDBParameter* Parameter = nullptr;
    try {
        Parameter = RecordSet->FindParam("MasterField");
    } catch (const std::exception&) {
        // A record set that cannot name its parameters has none to link.
    }
    // The value comes from the current detail row of the outermost document, also when
    // sub-documents are nested deeper.
    TAnyDBRecordset* Master = TopGenerator()->WebDocument->BandRecordSet(btDetail);
    if (Parameter && Master)
        Parameter->SetProperty_AsString(Master->FieldByName(Control->fLinkMasterField).GetProperty_AsString());
}

void TWebDocumentGenerator::FinalizeDataSource() {
    TWebDocument& Doc = *WebDocument;
    for (std::int32_t Index = 0; Index < TWebDocument::cRecordSetBandCount; ++Index) {
        if (auto& RecordSet = Doc.BandRecordSets[Index]) {
            // Each set is closed and released before the connection that created it.
            RecordSet->SetProperty_Active(false);
            RecordSet.reset();
        }
        Doc.BandConnections[Index].reset();
    }
    Doc.DetailRecordset = nullptr;
}

void TWebDocumentGenerator::IncrementLineNo(std::int32_t BandType) {
    // Lines are counted only for bands the document has; a type out of range is ignored.
    if (BandType >= 0 && BandType < cBandTypeCount && WebDocument->Bands[BandType])
        ++WebDocument->LineNos[BandType];
}

bool TWebDocumentGenerator::IncrementProcessedLineNo(std::int32_t BandType) {
    TWebDocument& Doc = *WebDocument;
    // With a page size of 10, ten calls count up to 10 and return true; the eleventh ends the
    // document without counting. A size of -1 sets no limit.
    if (BandType == btDetail && Doc.fPageSize != -1 && Doc.ProcessedLineNos[btDetail] >= Doc.fPageSize) {
        EndOfDocument = true;
        return false;
    }
    ++Doc.ProcessedLineNos[BandType];
    return true;
}

} // namespace ombrel
