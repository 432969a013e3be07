// The generator that draws a document onto a canvas: the base every generator shares and the
// operations documents and sub-document controls ask of a data-driven generator. The form and
// report generators implement them. A document owns its generator; the canvas is borrowed. One
// request thread.
#pragma once

#include <ombrel/WebControl.h>

#include <cstdint>

namespace ombrel {

class TWebDocument;

// Only the final pass writes output; the earlier passes measure.
enum class TWebDocumentGeneratorPass : std::uint8_t { gpPreProcess1, gpPreprocess2, gpFinalPrint };

class TContentGenerator {
public:
    explicit TContentGenerator(TWebDocument* ADocument) : WebDocument(ADocument) {}
    virtual ~TContentGenerator() = default;
    TContentGenerator(const TContentGenerator&) = delete;
    TContentGenerator& operator=(const TContentGenerator&) = delete;

    TWebCanvas* Canvas = nullptr; // set by Run, not owned
    TWebDocumentGeneratorPass CurrentPass = TWebDocumentGeneratorPass::gpPreProcess1;
    TWebDocument* WebDocument; // the document generated (it owns the generator)

    virtual void Run(TWebCanvas&) {}
};

class TWebDocumentGenerator : public TContentGenerator {
public:
    using TContentGenerator::TContentGenerator;

    bool EndOfDocument = false;
    std::int32_t CurrentBandType = btDetail;
    std::int32_t MaxHeightInCurrentRow = 0;

    virtual void SetMasterFieldParameterValue(std::int32_t) {}
    virtual bool IsFirstPass() const { return CurrentPass == TWebDocumentGeneratorPass::gpPreProcess1; }
    virtual void NextDetailRecord() {}
    // Draws (final pass) or measures (earlier passes) every band over the records; a measuring
    // pass leaves the document's total band height.
    virtual void ProcessAllBands(TWebDocumentGeneratorPass, bool /*RebindParameters*/) {}
};

} // namespace ombrel
