// The generator base over real record sets on an embedded Firebird file: which documents get
// record sets, the last page, record sets kept between two initialisations, stepping through
// the detail records with the record events, controls bound to fields by system name and
// aggregates by name, group bands bound to their counts, and a sub-document's record set
// following its master's current record.
#include "PartsCatalogue.h"

#include "documents/AbstractWebBand.h"
#include <ombrel/documents/ContentGenerator.h>
#include "documents/WebSubDocument.h"

#include <gtest/gtest.h>

#include <map>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The document and its bands are ready after set-up, but no generator is made yet. Tests change
// the document first and then call Make(), because creating the generator already creates the
// record sets from the settings it finds.
struct Generator : FirebirdParts {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    TAbstractWebBand* Detail = nullptr;
    TAbstractWebBand* Footer = nullptr;

    void SetUp() override {
        FirebirdParts::SetUp();
        Doc->DocumentName = "Orders";
        Doc->fDataSource = "Parts";
        Doc->fViewMode = TPageViewMode::vmContinuous;
        Detail = AddBand(*Doc, "Detail", btDetail);
        Footer = AddBand(*Doc, "GFooter0", btGroupFooter0);
        Parts->Data->GetProperty_Group(1).Expression = "NUM";
        Parts->Data->GetProperty_Group(1).SortType = 1;
        Parts->Data->GetProperty_Group(0).Expression = "NOTES";
    }
    // The document goes first: its generator holds record sets and connections on the database
    // that the base fixture then takes down.
    void TearDown() override {
        Doc.reset();
        FirebirdParts::TearDown();
    }
    template <class T = TWebControl>
    static T* Add(TWebControl* Parent, const char* Name) {
        T* Control = New<T>().release();
        Control->CreateAsChild(Parent, Name);
        return Control;
    }
    // The band has to be entered in the document's table as well as added as a child, since the
    // generator's record sets are kept by band kind. One band of each kind is held there, and a
    // later one replaces it.
    static TAbstractWebBand* AddBand(TWebDocument& D, const char* Name, std::int32_t Type) {
        auto* Band = Add<TAbstractWebBand>(&D, Name);
        Band->Kind = Type;
        D.Bands[Type] = Band;
        return Band;
    }
    static TWebDocumentGenerator& Make(TWebDocument& D) {
        // The old generator must be gone before the new one is built. Its end frees the document's
        // record sets, so a plain assignment, which builds the new one first, would let the old
        // one take the fresh record sets away.
        D.fGenerator.reset();
        D.fGenerator = std::make_unique<TWebDocumentGenerator>(&D);
        return static_cast<TWebDocumentGenerator&>(*D.fGenerator);
    }
    TWebDocumentGenerator& Make() { return Make(*Doc); }
    // The detail records' part numbers as the generator steps through them.
    static std::string Walk(TWebDocument& D, TWebDocumentGenerator& G, bool Rebind = true) {
        std::string Ids;
        G.ResetDataSource(Rebind);
        // The guard ends the walk after 20 records, so a generator that never reaches the end
        // fails the comparison and doesn't hang the test.
        for (int Guard = 0; !G.EndOfDocument && Guard < 20; ++Guard) {
            Ids += D.BandRecordSet(btDetail)->FieldByName("PART_ID").GetProperty_AsString() + " ";
            G.NextDetailRecord();
        }
        return Ids;
    }
    std::string Walk(TWebDocumentGenerator& G) { return Walk(*Doc, G); }
};

// Each case changes one condition from the working one. The record sets are there straight after
// the generator is made, while a document without them is at its end as soon as it is reset.
TEST_F(Generator, OnlyContinuousDocumentsWithADataSourceOnARecordSetConnectorGetRecordSets) {
    const struct {
        const char* Title;
        TPageViewMode Mode;
        const char* DataSource;
        TDatabaseCapabilities Capabilities;
        bool RecordSets;
    } Cases[] = {
        {"continuous", TPageViewMode::vmContinuous, "Parts", cSQL, true},
        {"editable", TPageViewMode::vmContinuousEditable, "Parts", cSQL, true},
        {"single view", TPageViewMode::vmSingle, "Parts", cSQL, false},
        {"no data source", TPageViewMode::vmContinuous, "", cSQL, false},
        {"no record sets", TPageViewMode::vmContinuous, "Parts", CapabilityBit(dcSupportsSQL), false},
    };
    for (const auto& C : Cases) {
        Doc->fViewMode = C.Mode;
        Doc->fDataSource = C.DataSource;
        Connector->Bits = C.Capabilities;
        TWebDocumentGenerator& G = Make();
        EXPECT_EQ(Doc->BandRecordSet(btDetail) != nullptr, C.RecordSets) << C.Title;
        EXPECT_EQ(Doc->BandRecordSet(btGroupFooter0) != nullptr, C.RecordSets) << C.Title;
        EXPECT_EQ(Doc->BandRecordSet(btGroupFooter0 + 1), nullptr) << C.Title << ": a band the document lacks";
        EXPECT_EQ(Doc->DetailRecordset, Doc->BandRecordSet(btDetail)) << C.Title;
        G.ResetDataSource(true);
        EXPECT_EQ(G.EndOfDocument, !C.RecordSets) << C.Title;
        // Dropping the generator must clear the document's record set and connection too, so that
        // neither is left behind for the next case.
        Doc->fGenerator.reset();
        EXPECT_EQ(Doc->BandRecordSet(btDetail), nullptr) << C.Title << ": freed with the generator";
        EXPECT_EQ(Doc->BandConnections[0], nullptr) << C.Title;
    }
}

TEST_F(Generator, TheLastPageStartsAtTheLastFullOrPartialPage) {
    const struct {
        std::int32_t PageSize;
        const char* Filter;
        std::int32_t Offset;
    } Cases[] = {{3, "", 3}, {2, "", 2}, {4, "", 0}, {1, "", 3}, {10, "", 0}, {-1, "", 0}, {3, "NUM > 100", 0}};
    // An offset of -1000 asks for the last page, and resetting replaces it by the real start, so
    // it is set anew each time. Four records at 3 a page start the last page at (4 - 1) / 3 * 3 =
    // 3, and at 4 a page at 0. A page size of -1 and an empty result both give 0.
    for (const auto& C : Cases) {
        Doc->fStartingOffset = -1000;
        Doc->fPageSize = C.PageSize;
        Doc->fSQLFilter = C.Filter;
        Make().ResetDataSource(true);
        EXPECT_EQ(Doc->fStartingOffset, C.Offset) << C.PageSize << " " << C.Filter;
    }
    // These 91 rows and the four already there make 95, so at 10 a page the last one starts at 94
    // / 10 * 10 = 90 and holds five records.
    for (int I = 5; I <= 95; ++I)
        Run("insert into PARTS values ('Q" + std::to_string(I) + "', " + std::to_string(I) + ", 'c', null)");
    Doc->fStartingOffset = -1000;
    Doc->fPageSize = 10;
    Doc->fSQLFilter.clear();
    Make().ResetDataSource(false);
    EXPECT_EQ(Doc->fStartingOffset, 90);
}

TEST_F(Generator, ARecordSetStaysWhileItsSQLIsTheBandsAndIsMadeAnewOnItsConnectionOtherwise) {
    TWebDocumentGenerator& G = Make();
    // Both addresses are kept to see what is used again. The same SQL keeps the very same open
    // record set; other SQL replaces the record set but not the connection.
    TAnyDBRecordset* First = Doc->BandRecordSet(btDetail);
    TDatabaseServiceConnection* Connection = Doc->BandConnections[0].get();
    ASSERT_NE(First, nullptr);
    G.ResetDataSource(true);
    G.InitializeDataSource();
    EXPECT_EQ(Doc->BandRecordSet(btDetail), First);
    EXPECT_TRUE(First->GetProperty_Active()) << "a kept record set stays open";

    Doc->fSQLFilter = "NUM < 3";
    G.InitializeDataSource();
    ASSERT_NE(Doc->BandRecordSet(btDetail), nullptr);
    // The replacement is recognised by its SQL and not by its address, which could happen to be
    // the freed one's again.
    EXPECT_EQ(Doc->BandRecordSet(btDetail)->GetProperty_SQL(), Doc->GetBandSQL(btDetail));
    EXPECT_EQ(Doc->BandConnections[0].get(), Connection) << "the connection is used again";
    EXPECT_EQ(Walk(G), "P2 P3 P1 ");

    // With no SQL for the band there is nothing left to read, so the connection is let go along
    // with the record set.
    Doc->fDataSource = "Nothing"; // no band SQL any more
    G.InitializeDataSource();
    EXPECT_EQ(Doc->BandRecordSet(btDetail), nullptr);
    EXPECT_EQ(Doc->BandConnections[0], nullptr);
}

// Ends the walk before P3 is delivered. An end already reached is kept, and the test for it comes
// first so that no field is read once the records have run out.
void EndAtP3(TObject*, TObject* Sender, bool& End) {
    auto* Doc = static_cast<TWebDocument*>(Sender);
    End = End || Doc->BandRecordSet(btDetail)->FieldByName("PART_ID").GetProperty_AsString() == "P3";
}

// Moves past the first record before it is used. It clears the end flag without looking, which
// suits only a record set with at least two records.
void SkipFirst(TObject*, TObject* Sender, bool& End) {
    static_cast<TWebDocument*>(Sender)->BandRecordSet(btDetail)->Next();
    End = false;
}

TEST_F(Generator, DetailRecordsAreSteppedThroughWithTheRecordEvents) {
    TWebDocumentGenerator& G = Make();
    EXPECT_EQ(Walk(G), "P4 P2 P3 P1 ");
    EXPECT_TRUE(G.EndOfDocument);
    G.NextDetailRecord();
    EXPECT_TRUE(G.EndOfDocument) << "stepping past the end stays at the end";

    // A generator clears NextRecord to draw the same record again.
    G.ResetDataSource(true);
    // With the flag cleared the step stays on P4 and sets the flag again, so the repeat holds for
    // one step only.
    Doc->NextRecord = false;
    G.NextDetailRecord();
    EXPECT_TRUE(Doc->NextRecord);
    EXPECT_EQ(Doc->BandRecordSet(btDetail)->FieldByName("PART_ID").GetProperty_AsString(), "P4");

    // SkipFirst moves from P4 to P2, which is delivered; the next step reaches P3, where EndAtP3
    // stops. That leaves P2 alone.
    Doc->OnNextRecord.Code = &EndAtP3;
    Doc->OnFirstRecord.Code = &SkipFirst;
    EXPECT_EQ(Walk(G), "P2 ");
}

TEST_F(Generator, ControlsAreBoundByTheFieldsSystemNameAndAggregatesByName) {
    TAbstractWebBand* Header = AddBand(*Doc, "GHeader0", btGroupHeader0);
    // Plain fields are looked up in the record set of the control's band, by system name, so
    // "Number" finds the column NUM. Expressions that are no aggregates, unknown names and
    // controls not marked as variant stay unbound. An aggregate is found by the control's own
    // name, and OwnerBandKind chooses the record set.
    struct Bound {
        const char* Name;
        TWebControl* Band;
        const char* DataField;
        bool Variant, Aggregate, Expression;
        std::int32_t OwnerBandKind;
        const char* Value; // nullptr: left unbound
    } Controls[] = {
        {"Num", Detail, "Number", true, false, false, btDetail, "3"},
        {"Notes", Detail, "NOTES", true, false, false, btDetail, "b"},
        {"Sum", Detail, "=Number*2", true, false, true, btDetail, nullptr},
        {"Missing", Detail, "NoSuchField", true, false, false, btDetail, nullptr},
        {"Unbound", Detail, "NOTES", false, false, false, btDetail, nullptr},
        {"Total", Footer, "=Sum(NUM)", true, true, true, btGroupFooter0, "3"},
        {"Elsewhere", Footer, "=Sum(NUM)", true, true, true, btGroupFooter0 + 1, nullptr},
        {"Total", Header, "=Sum(NUM)", true, true, true, btGroupHeader0, "3"},
    };
    // Filled in the order of the table, so one index serves both, and the fixed indexes 0, 5 and 7
    // below mean the Num, footer Total and header Total rows. Inserting a row before them shifts
    // these.
    std::vector<TWebControl*> Made;
    for (const Bound& B : Controls) {
        TWebControl* C = Add(B.Band, B.Name);
        C->EditDesign().fDataField = B.DataField;
        C->IsVariant = B.Variant;
        C->IsAggregate = B.Aggregate;
        C->IsExpression = B.Expression;
        C->OwnerBandKind = B.OwnerBandKind;
        Made.push_back(C);
    }
    TWebDocumentGenerator& G = Make();
    // The record sets are opened first, so that the bound fields have a current record when their
    // values are read below.
    G.ResetDataSource(true);
    G.InitDBFields();
    for (std::size_t I = 0; I < Made.size(); ++I) {
        // "Elsewhere" differs from "Total" in its band kind too: it asks for group footer 1, which
        // the document doesn't have, so there is no record set to find it in.
        if (!Controls[I].Value) {
            EXPECT_EQ(Made[I]->DBField, nullptr) << Controls[I].Name;
            continue;
        }
        ASSERT_NE(Made[I]->DBField, nullptr) << Controls[I].Name;
        EXPECT_EQ(Made[I]->DBField->GetProperty_AsString(), Controls[I].Value) << Controls[I].Name;
    }
    EXPECT_EQ(Made[0]->DBField->Recordset, Doc->BandRecordSet(btDetail));
    EXPECT_EQ(Made[5]->DBField->Recordset, Doc->BandRecordSet(btGroupFooter0));
    EXPECT_EQ(Made[7]->DBField, Made[5]->DBField) << "an aggregate in group header 0 counts as group footer 0";

    // Both bands of group 0 count with the footer's rows; the detail rows carry no identifier.
    ASSERT_NE(Footer->DBGroupCntField, nullptr);
    EXPECT_EQ(Header->DBGroupCntField, Footer->DBGroupCntField);
    // The first group holds only P4, the one part whose number is not below 3, so its count is 1
    // and its sum is 3.
    EXPECT_EQ(Footer->GetProperty_CurrentGroupCount(), 1);
    EXPECT_EQ(Footer->DBGroupField, nullptr);
    EXPECT_EQ(Header->DBGroupField, nullptr);
}

TEST_F(Generator, ASubDocumentsRecordSetFollowsTheMastersCurrentRecord) {
    Catalog().AddForm("MakerList");
    TOwned<TWebDocument> Master = New<TWebDocument>();
    Master->DocumentName = "MakerList";
    Master->fDataSource = "Makers";
    Master->fViewMode = TPageViewMode::vmContinuous;
    auto* Link = Add<TWebSubDocument>(AddBand(*Master, "Detail", btDetail), "Parts");
    Link->fLinkChildField = "MAKER";
    Link->fLinkMasterField = "MAKER_ID";
    // The filter's parameter is what ties the two documents together: it is filled from MAKER_ID
    // in the master's current record.
    Doc->fSQLFilter = "MAKER = :MasterField";
    Doc->Bands[btGroupFooter0] = nullptr; // no group footer: only the detail is linked
    // This link leads from the sub-document to its master. TopGenerator follows it, and the master
    // itself, having no such link, returns its own generator.
    Doc->SubDocumentControl = Link;
    TWebDocumentGenerator& MasterGenerator = Make(*Master);
    TWebDocumentGenerator& Sub = Make();
    EXPECT_EQ(Sub.TopGenerator(), &MasterGenerator);
    EXPECT_EQ(MasterGenerator.TopGenerator(), &MasterGenerator);

    std::map<std::string, std::string> PartsOfMaker;
    MasterGenerator.ResetDataSource(true);
    for (int Guard = 0; !MasterGenerator.EndOfDocument && Guard < 5; ++Guard) {
        const std::string Maker = Master->BandRecordSet(btDetail)->FieldByName("MAKER_ID").GetProperty_AsString();
        // Each walk resets the sub-document's data source, so the parameter takes the master's
        // record of that moment. The walk has to come before the master moves on.
        PartsOfMaker[Maker] = Walk(*Doc, Sub);
        MasterGenerator.NextDetailRecord();
    }
    // P4 turns up under neither maker, so the sub-document really is filtered and doesn't show the
    // whole table.
    EXPECT_EQ(PartsOfMaker, (std::map<std::string, std::string>{{"M1", "P3 P1 "}, {"M2", "P2 "}}));

    // Without a master field the parameter keeps the value it was given.
    Link->fLinkMasterField.clear();
    MasterGenerator.ResetDataSource(true);
    TAnyDBRecordset* Parts = Doc->BandRecordSet(btDetail);
    // The record set is closed before its parameter changes, so that opening it again runs the
    // query with the new value. The walk then passes false for Rebind and must still find M2's
    // only part.
    Parts->SetProperty_Active(false);
    Parts->ParamByName("MasterField").SetProperty_AsString("M2");
    EXPECT_EQ(Walk(*Doc, Sub, false), "P2 ");
    Doc->SubDocumentControl = nullptr; // the master goes first
}

} // namespace
} // namespace ombrel
