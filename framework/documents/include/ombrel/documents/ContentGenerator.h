// The generators that draw a document's bands onto a canvas. TContentGenerator is what every
// generator has; TWebDocumentGenerator owns, through the document, one record set per band
// (btDetail to btGroupFooter9) with its connection, binds the band controls to the fields of the
// current record, steps through the detail records with the document's record events and links
// a sub-document to its master's current record. The form and report generators derive from it.
// A document owns its generator; one generator per document per request, used by the request's
// thread alone. The canvas is not owned (sub-document generators borrow the top generator's).
#pragma once

#include <cstdint>

namespace ombrel {

class THttpServer;
class TWebCanvas;
class TWebDocument;

// Only the final pass writes output; the earlier passes measure.
enum class TWebDocumentGeneratorPass : std::uint8_t { gpPreProcess1, gpPreprocess2, gpFinalPrint };

class TContentGenerator {
public:
    explicit TContentGenerator(TWebDocument* ADocument) : WebDocument(ADocument) {}
    virtual ~TContentGenerator() = default;
    TContentGenerator(const TContentGenerator&) = delete;
    TContentGenerator& operator=(const TContentGenerator&) = delete;

    // Draws the document on ACanvas; nothing in the base.
    virtual void Run(TWebCanvas&) {}

    TWebCanvas* Canvas = nullptr;
    TWebDocumentGeneratorPass CurrentPass = TWebDocumentGeneratorPass::gpPreProcess1;
    TWebDocument* WebDocument; // the document generated (it owns the generator)
};

class TWebDocumentGenerator : public TContentGenerator {
public:
    // Takes the top generator's canvas and makes (but does not open) the band record sets.
    explicit TWebDocumentGenerator(TWebDocument* ADocument);
    // Closes and frees the record sets with their connections.
    ~TWebDocumentGenerator() override;

    // The generator of the outermost master document (this one for a top document).
    TWebDocumentGenerator* TopGenerator();
    THttpServer* HTTPServer() const;

    // For a sub-document linked by a field pair: the band's parameter "MasterField" gets the
    // top document's current value of the master field.
    virtual void SetMasterFieldParameterValue(std::int32_t BandType);
    virtual bool IsFirstPass() const { return CurrentPass == TWebDocumentGeneratorPass::gpPreProcess1; }
    // Moves to the next detail record when the document's NextRecord flag is set, then sets
    // the flag again; EndOfDocument tells whether there is one.
    virtual void NextDetailRecord();
    // Draws (final pass) or measures (earlier passes) every band over the records; a measuring
    // pass leaves the document's total band height. Nothing in the base.
    virtual void ProcessAllBands(TWebDocumentGeneratorPass, bool /*RebindParameters*/) {}

    // Band record sets, made at creation: kept when their SQL is still the band's SQL, else made
    // anew (on the connection of the one replaced, or a new one of the document's connector).
    void InitializeDataSource();
    // Opens the record sets (rebinding their parameters when asked), resolves the last page
    // (starting offset -1000) and goes to the first detail record.
    void ResetDataSource(bool RebindParameters);
    // Binds the band controls to their fields and the group bands to their group fields.
    void InitDBFields();
    void FirstDetailRecord(bool UseFirst);
    void FinalizeDataSource();

    bool EndOfDocument = false;
    std::int32_t CurrentBandType;
    std::int32_t MaxHeightInCurrentRow = 0;

protected:
    // Counts a line of a band the document has.
    void IncrementLineNo(std::int32_t BandType);
    // Counts a band written; a detail band past the page size ends the document instead (false).
    bool IncrementProcessedLineNo(std::int32_t BandType);
};

} // namespace ombrel
