// Forms: documents rendered to HTML. Form is the document class of catalogued form data;
// TFormGenerator writes its bands one after another, the detail band once per record of the
// current page, in columns across or down, with group headers and footers around the groups.
// TFormServer serves a form on its own ("form", "xform"), TProxyFormServer asks another service
// for one ("fpxy"). A form owns its generator and its detail-run counts; each request makes its
// own form, generator and canvas, used by the request's thread alone.
#pragma once

#include <ombrel/documents/ContentGenerator.h>
#include <ombrel/documents/WebDocument.h>
#include "handlers/WebDocumentServer.h"
#include <ombrel/runtime/_IntegerListUnit.h>

#include <cstdint>
#include <memory>

namespace ombrel {

class THTMLCanvas;

class Form : public TWebDocument {
    OMBREL_DECLARE_CLASS(Form, TWebDocument)
public:
    Form();
    ~Form() override;

    // The rows of each detail run, recorded by the measuring pass and taken, one run after the
    // other, by the final pass of a form laid out in columns top to bottom.
    std::unique_ptr<_IntegerList> ppDetailCount = std::make_unique<_IntegerList>();

    // The document's creation, then the continuous view and OnCreate.
    void Create(THttpServer* AHttpServer, std::string_view Capabilities, std::string_view ATemplateFile,
                std::string_view ADocumentName) override;
    // The document's loading, then the view mode from the URL parameter "ViewMode" or the
    // default parameter of that name: "vmSingle", "vmContinuousEditable", else continuous.
    void Loaded() override;
    // Tab order follows the position on the page: top, then left, then the former order.
    void AutoArrangeTabOrder() override;
    // More than one column in a continuous view.
    bool IsMultiColumn() override;
    // A TFormGenerator, made on first use.
    TContentGenerator* GetProperty_Generator() override;
    TDocumentColumnLayout GetProperty_ColumnLayout() const override { return TDocumentColumnLayout::clAcrossThenDown; }
    // The hidden inputs "<instance>_PMRecordCount" and "<instance>_PMStartingOffset" that tell
    // the browser's paging what this page holds.
    virtual void InsertOutParametersIntoHTML(THTMLCanvas& Canvas);
};

class TFormGenerator : public TWebDocumentGenerator {
public:
    using TWebDocumentGenerator::TWebDocumentGenerator;

    // Draws the form on Canvas: opens the page for a top form, writes the form's div around its
    // bands and, with script support, the paging inputs. A top form laid out in columns top to
    // bottom is measured first, so that its final pass knows each run's rows.
    void Run(TWebCanvas& Canvas) override;
    void ProcessAllBands(TWebDocumentGeneratorPass Pass, bool RebindParameters) override;

private:
    Form& Document() const;
    bool HasBand(std::int32_t Type) const;
    bool HasColumnLayout() const;
    bool IsVerticalMultiColumn() const;
    void WriteTableStart();
    void WriteTableEnd();
    void ResetGenerator(bool RebindParameters);
    void GenerateGroupHeaderBands(bool Process);
    void GenerateGroupFooterBands(bool Process);
    // Ends a run of detail bands: the measuring pass records its rows, the final pass closes
    // its column and takes the next run's count.
    void EndDetailRun();
    void ProcessBand(std::int32_t Type);
    void PrintMainBand(std::int32_t Type);
    void DoPrint(std::int32_t Type);
    void OpenColumn();
    void CloseColumn();
    void MoveToNextColumn(std::int32_t Type);
    void MoveToNextRow(std::int32_t Type);
    void FireNewRow();
    void FireEndRow();

    bool ColumnOpen = false;
    std::int32_t PreviousBandType = -1;
};

// The handler of "form" and "xform": the catalogued form of the request's name, written as HTML
// for a browser with script support. Errors answer 400, text/plain: "####" and the client text.
class TFormServer : public TWebDocumentServer {
public:
    TFormServer(THttpRequest& ARequest, THttpResponse& AResponse);
    const char* ClassName() const override { return "TFormServer"; }
    void Execute() override;
    void HandleException(const std::exception& E) override;
};

// The handler of "fpxy": the form of another service (a permitted proxy target), asked for as
// an external form.
class TProxyFormServer : public TFormServer {
public:
    using TFormServer::TFormServer;
    const char* ClassName() const override { return "TProxyFormServer"; }
    void Execute() override;
};

// The form handlers for their request kinds.
void RegisterFormServers();

} // namespace ombrel
