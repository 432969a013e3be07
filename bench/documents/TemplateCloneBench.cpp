// A catalogued document of 500 controls (50 containers of 9 labels, each with position, size,
// caption, hint, data field and tag) cloned for a request from its template (InitFromTemplate),
// against pugixml merely parsing the template's XML text. The ratio pugixml time / clone time is
// the figure; the goal is at least 2 (cloning must beat re-reading the template by far).
#include <ombrel/documents/WebControl.h>
#include <ombrel/documents/WebControlFactory.h>
#include <ombrel/documents/WebDocument.h>

#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <pugixml.hpp>

#include <string>

namespace {

using namespace ombrel;

class TextLabel : public TWebControl {
    OMBREL_DECLARE_CLASS(TextLabel, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(TextLabel)

class Container : public TWebControl {
    OMBREL_DECLARE_CLASS(Container, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(Container)

constexpr int cContainers = 50, cLabels = 9;

// The heap keeps what it is given back: otherwise each parse's freed pages may be returned to
// the system and faulted in again by the next, and the parser's time depends on what ran before.
[[maybe_unused]] const int cHeapKept = mallopt(M_TRIM_THRESHOLD, 1 << 30);

const std::string& TemplateText() {
    static const std::string Text = [] {
        std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                        "<yrq:object yrq:class=\"TForm\" yrq:name=\"Catalogue\" DataSource=\"Parts\" "
                        "PageSize=\"20d\" Width=\"210000\">\r\n";
        for (int c = 0; c < cContainers; ++c) {
            const std::string C = std::to_string(c);
            X += " <c" + C + " yrq:class=\"TWebPanel\" yrq:name=\"Box" + C + "\" Left=\"1000\" Top=\"" +
                 std::to_string(c * 6000) + "\" Width=\"190000\" Height=\"5800\" Color=\"15790320\">\r\n";
            for (int l = 0; l < cLabels; ++l) {
                const std::string L = C + "_" + std::to_string(l);
                X += "  <l" + L + " yrq:class=\"TWebLabel\" yrq:name=\"Label" + L + "\" Left=\"" +
                     std::to_string(l * 20000) + "\" Top=\"200\" Width=\"19000\" Height=\"5000d\" Caption=\"'Part " +
                     L + "'\" Hint=\"Number of part " + L + "\" DataField=\"NUM" + std::to_string(l) + "\" Tag=\"t" +
                     L + "\"/>\r\n";
            }
            X += " </c" + C + ">\r\n";
        }
        return X + "</yrq:object>\r\n";
    }();
    return Text;
}

// The template as the catalogue reads it at start.
TWebDocument& Template() {
    static TOwned<TWebDocument> Doc = [] {
        WebControlFactory().RegisterWebControl(TextLabel::StaticClass(), ccForm | ccReport);
        WebControlFactory().RegisterWebControl(Container::StaticClass(), ccForm | ccReport);
        TOwned<TWebDocument> D = New<TWebDocument>();
        D->DocumentName = "Catalogue";
        D->LoadFromXMLDocument(nullptr, TemplateText());
        return D;
    }();
    return *Doc;
}

void CloneFromTemplate(benchmark::State& State) {
    TWebDocument& Source = Template();
    if (Source.ChildObjects->Count() != cContainers) {
        State.SkipWithError("the template was not read");
        return;
    }
    // Timed by hand around the clone alone: the request frees its document later, and pausing
    // the benchmark's own timer reads the process's CPU time through a system call each time.
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        TOwned<TWebDocument> Clone = New<TWebDocument>();
        Clone->InitFromTemplate(Source);
        benchmark::DoNotOptimize(Clone.get());
        State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        Clone.reset();
    }
    State.counters["Controls"] = cContainers * (cLabels + 1);
    State.counters["BytesPerControl"] = sizeof(TextLabel);
}
BENCHMARK(CloneFromTemplate)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PugixmlParse(benchmark::State& State) {
    const std::string& Text = TemplateText();
    for (auto _ : State) {
        pugi::xml_document Xml;
        benchmark::DoNotOptimize(Xml.load_buffer(Text.data(), Text.size()));
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Text.size()));
}
BENCHMARK(PugixmlParse)->Unit(benchmark::kMicrosecond);

} // namespace
