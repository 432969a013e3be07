// 1,000 controls (bordered boxes with fonts, hints and identifiers) drawn into the HTML target
// and written to a response, against libxml2 building and serialising the same elements
// (htmlDocDumpMemory). The ratio libxml2 time / ours is the figure; the goal is at least 1.
#include "FakeEcb.h"

#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/documents/WebControl.h>

#include <benchmark/benchmark.h>
#include <libxml/HTMLtree.h>

#include <cstdio>
#include <string>

namespace {

using namespace ombrel;
// Times turning a tree of box controls into HTML against building and serialising an equivalent
// element tree. The controls are created once before the timing and only drawn in the loop, while
// the peer builds its tree anew in each pass. The peer's style text holds the controls' settings
// as fixed values, so changes in MakeDocument must be carried over there by hand. Both report
// their output size, which shows whether the two still match.
constexpr int cControls = 1000;

TOwned<TControlDocument> MakeDocument() {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    Doc->Name = Doc->fInstanceName = "Doc";
    for (int i = 0; i < cControls; ++i) {
        // After release() the local pointer no longer owns the control; it is attached to the
        // document on the next line.
        TWebControl* C = New<TWebControl>().release();
        C->CreateAsChild(Doc.get(), "Box" + std::to_string(i));
        // Twenty boxes to a row: box 45 is in column 5 of row 2, at 50000, 12000.
        C->SetBounds((i % 20) * 10000, (i / 20) * 6000, 9000, 5000);
        C->SetBorder(TBorderStyle::bsSingle, 265, 0x336699, AllBorderSides);
        C->EditDesign().fFont.SetName("Arial");
        C->EditDesign().fFont.SetProperty_Size(10);
        C->EditDesign().fFont.SetStyle(fsBold);
        // The ampersand and the quotes make escaping part of the work on both sides.
        C->EditDesign().fHint = "Box " + std::to_string(i) + " & \"friends\"";
        C->zIndex = i;
    }
    return Doc;
}

void HtmlTarget(benchmark::State& State) {
    TOwned<TControlDocument> Doc = MakeDocument();
    ombrel::testing::TFakeEcb Ecb;
    TISAPIServerImplementation Binding(Ecb.Refresh());
    std::size_t Bytes = 0;
    for (auto _ : State) {
        // Response and canvas are new in each pass, so output does not pile up and Bytes is the
        // size of one page.
        THttpResponse Response(Binding);
        THTMLCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument();
        for (std::int32_t i = 0; i < Doc->ChildObjects->Count(); ++i)
            Doc->ChildObjects->GetItems(i)->Draw(Canvas);
        Canvas.WriteToResponseStream(Response);
        Bytes = Response.Content.size();
        benchmark::DoNotOptimize(Response.Content.data());
    }
    State.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(HtmlTarget)->Unit(benchmark::kMicrosecond);

// The same elements and attribute values, styles formatted per element as the controls do.
void Libxml2Peer(benchmark::State& State) {
    std::size_t Bytes = 0;
    char Style[512];
    for (auto _ : State) {
        htmlDocPtr Doc = htmlNewDocNoDtD(nullptr, nullptr);
        xmlNodePtr Body = xmlNewNode(nullptr, BAD_CAST "body");
        xmlDocSetRootElement(Doc, Body);
        for (int i = 0; i < cControls; ++i) {
            xmlNodePtr Div = xmlNewChild(Body, nullptr, BAD_CAST "div", nullptr);
            const std::string Id = "Doc_Box" + std::to_string(i);
            // The pixel values stand for the control bounds: a step of 10000 units becomes 38
            // pixels and one of 6000 becomes 23. The colour 0x336699 appears as #996633 because
            // its lowest byte is red. The result is about 220 characters, well within the buffer.
            std::snprintf(Style, sizeof Style,
                          "border-color:#996633;border-style:solid;border-width:1px;font-family:'Arial';"
                          "font-size:10pt;color: #000000;font-weight:bold;position:absolute;"
                          "background-color:#FFFFFF;left:%dpx;top:%dpx;width:32px;height:17px;z-Index:%d;",
                          (i % 20) * 38, (i / 20) * 23, i);
            const std::string Hint = "Box " + std::to_string(i) + " & \"friends\"";
            // xmlNewProp copies the value, so the shared Style buffer and the loop's strings can
            // be reused for the next element.
            xmlNewProp(Div, BAD_CAST "id", BAD_CAST Id.c_str());
            xmlNewProp(Div, BAD_CAST "style", BAD_CAST Style);
            xmlNewProp(Div, BAD_CAST "title", BAD_CAST Hint.c_str());
        }
        xmlChar* Out = nullptr;
        int Size = 0;
        // The serialiser allocates Out, which the caller must release with xmlFree; xmlFreeDoc
        // releases the tree with all its elements and attributes.
        htmlDocDumpMemory(Doc, &Out, &Size);
        Bytes = static_cast<std::size_t>(Size);
        benchmark::DoNotOptimize(Out);
        xmlFree(Out);
        xmlFreeDoc(Doc);
    }
    State.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(Libxml2Peer)->Unit(benchmark::kMicrosecond);

} // namespace
