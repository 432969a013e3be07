// A 2 MB SOAP envelope of 500 catalogue records parsed into a tree and written back, by the
// framework's XML document model, pugixml (copying load) and libxml2 (xmlReadMemory), on the
// same bytes. Counters: MB/s of input and the peak heap bytes of one parse (and write).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>

#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XMLTextSerializer.h>

namespace {

// Heap bytes in use and their peak, for every allocator the three parsers use.
struct THeapMeter {
    std::size_t Current = 0;
    std::size_t Peak = 0;
    bool On = false;

    void Add(void* P) {
        if (!On || !P)
            return;
        Current += malloc_usable_size(P);
        if (Current > Peak)
            Peak = Current;
    }
    void Remove(void* P) {
        if (!On || !P)
            return;
        std::size_t Size = malloc_usable_size(P);
        Current = Size > Current ? 0 : Current - Size;
    }
    void Start() {
        Current = Peak = 0;
        On = true;
    }
    std::size_t Stop() {
        On = false;
        return Peak;
    }
};
THeapMeter Meter;

void* MeteredMalloc(std::size_t Size) {
    void* P = std::malloc(Size);
    Meter.Add(P);
    return P;
}
// Not inlined into operator delete, where the compiler would take free for a mismatch.
[[gnu::noinline]] void MeteredFree(void* P) {
    Meter.Remove(P);
    std::free(P);
}
void* MeteredRealloc(void* P, std::size_t Size) {
    Meter.Remove(P);
    void* Q = std::realloc(P, Size);
    Meter.Add(Q ? Q : P);
    return Q;
}
char* MeteredStrdup(const char* S) {
    std::size_t Size = std::strlen(S) + 1;
    auto* P = static_cast<char*>(MeteredMalloc(Size));
    if (P)
        std::memcpy(P, S, Size);
    return P;
}

// The envelope: 500 records of about 4 KB, in the framework's own layout.
std::string MakeEnvelope() {
    std::string T = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                    "<SOAP-ENV:Envelope xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\r\n"
                    "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
                    "    xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"\r\n"
                    "    xmlns:ns1=\"urn:catalogue\">\r\n"
                    "    <SOAP-ENV:Body>\r\n        <ns1:GetPartsResponse>\r\n";
    auto Field = [&T](int Depth, const std::string& Name, const std::string& Value) {
        T.append(static_cast<std::size_t>(Depth) * 4, ' ');
        T += "<" + Name + ">" + Value + "</" + Name + ">\r\n";
    };
    for (int R = 0; R < 500; ++R) {
        std::string N = std::to_string(R);
        T += "            <Parts xsi:type=\"Part\">\r\n";
        Field(4, "Id", N);
        Field(4, "ManufacturerPartNumber", "CRCW0603" + N + "K00FKEA");
        Field(4, "ManufacturerName", "Vishay Dale Electronics &amp; Co");
        Field(4, "Description", "Thick film resistor, 0603, 1% tolerance, 100 ppm/K, AEC-Q200 qualified, " + N);
        Field(4, "Category", "Resistors / Chip Resistors - Surface Mount");
        Field(4, "RoHS", "true");
        Field(4, "LifeCycle", "Active");
        Field(4, "Changed", "2015-12-07T13:45:00.250Z");
        Field(4, "Datasheet", "https://www.example.com/docs/datasheets/" + N + "/crcw.pdf");
        Field(4, "Photo", "https://www.example.com/images/" + N + ".jpg");
        for (int P = 0; P < 4; ++P) {
            T += "                <Parameters>\r\n";
            Field(5, "Name", "Parameter " + std::to_string(P));
            Field(5, "Value", std::to_string(P * 10 + R % 7) + ".5");
            Field(5, "ParamUnit", "kOhm");
            T += "                </Parameters>\r\n";
        }
        for (int O = 0; O < 3; ++O) {
            T += "                <Offers xsi:type=\"SupplierOffer\">\r\n";
            Field(5, "SupplierName", "Supplier " + std::to_string(O));
            Field(5, "SupplierPartNumber", "541-" + N + "-" + std::to_string(O) + "-CT-ND");
            Field(5, "QuantityInStock", std::to_string(1000 * O + R));
            Field(5, "Currency", "EUR");
            for (int B = 0; B < 3; ++B) {
                T += "                    <Pricing>\r\n";
                Field(6, "BreakQuantity", std::to_string(B * 100 + 1));
                Field(6, "UnitPrice", "0." + std::to_string(1000 - B * 100 - O));
                T += "                    </Pricing>\r\n";
            }
            T += "                </Offers>\r\n";
        }
        T += "            </Parts>\r\n";
    }
    T += "        </ns1:GetPartsResponse>\r\n    </SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>\r\n";
    return T;
}

const std::string& Envelope() {
    static const std::string Text = MakeEnvelope();
    return Text;
}

void Finish(benchmark::State& State, std::size_t Peak) {
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Envelope().size()));
    State.counters["InputMB"] = static_cast<double>(Envelope().size()) / 1e6;
    State.counters["PeakHeapMB"] = static_cast<double>(Peak) / 1e6;
}

// One metered run of F, then the timed runs.
template <class Fn>
void Measure(benchmark::State& State, Fn F) {
    Meter.Start();
    F();
    std::size_t Peak = Meter.Stop();
    for (auto _ : State)
        F();
    Finish(State, Peak);
}

void BM_Ombrel_Parse(benchmark::State& State) {
    Measure(State, [] {
        ombrel::TXMLDocument Doc;
        Doc.SetValue(Envelope());
        benchmark::DoNotOptimize(Doc.ChildCount());
    });
}
BENCHMARK(BM_Ombrel_Parse)->Unit(benchmark::kMillisecond);

// The same through the tokens of a string serializer: the reader SetValue used before.
void BM_Ombrel_ParseTokens(benchmark::State& State) {
    Measure(State, [] {
        ombrel::TXMLDocument Doc;
        ombrel::TXMLStringSerializer S;
        S.SetBuffer(Envelope());
        Doc.DeSerialize(S);
        benchmark::DoNotOptimize(Doc.ChildCount());
    });
}
BENCHMARK(BM_Ombrel_ParseTokens)->Unit(benchmark::kMillisecond);

void BM_Ombrel_ParseWrite(benchmark::State& State) {
    Measure(State, [] {
        ombrel::TXMLDocument Doc;
        Doc.SetValue(Envelope());
        benchmark::DoNotOptimize(Doc.Value());
    });
}
BENCHMARK(BM_Ombrel_ParseWrite)->Unit(benchmark::kMillisecond);

void BM_Pugixml_Parse(benchmark::State& State) {
    Measure(State, [] {
        pugi::xml_document Doc;
        pugi::xml_parse_result R = Doc.load_buffer(Envelope().data(), Envelope().size());
        if (!R)
            std::abort();
        benchmark::DoNotOptimize(Doc.first_child());
    });
}
BENCHMARK(BM_Pugixml_Parse)->Unit(benchmark::kMillisecond);

struct TStringWriter : pugi::xml_writer {
    std::string Text;
    void write(const void* Data, std::size_t Size) override { Text.append(static_cast<const char*>(Data), Size); }
};

void BM_Pugixml_ParseWrite(benchmark::State& State) {
    Measure(State, [] {
        pugi::xml_document Doc;
        if (!Doc.load_buffer(Envelope().data(), Envelope().size()))
            std::abort();
        TStringWriter W;
        Doc.save(W, "    ", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(W.Text);
    });
}
BENCHMARK(BM_Pugixml_ParseWrite)->Unit(benchmark::kMillisecond);

void BM_Libxml2_Parse(benchmark::State& State) {
    Measure(State, [] {
        xmlDocPtr Doc = xmlReadMemory(Envelope().data(), static_cast<int>(Envelope().size()), "envelope.xml", nullptr,
                                      XML_PARSE_NONET);
        if (!Doc)
            std::abort();
        xmlFreeDoc(Doc);
    });
}
BENCHMARK(BM_Libxml2_Parse)->Unit(benchmark::kMillisecond);

void BM_Libxml2_ParseWrite(benchmark::State& State) {
    Measure(State, [] {
        xmlDocPtr Doc = xmlReadMemory(Envelope().data(), static_cast<int>(Envelope().size()), "envelope.xml", nullptr,
                                      XML_PARSE_NONET);
        if (!Doc)
            std::abort();
        xmlChar* Text = nullptr;
        int Size = 0;
        xmlDocDumpMemory(Doc, &Text, &Size);
        benchmark::DoNotOptimize(Text);
        xmlFree(Text);
        xmlFreeDoc(Doc);
    });
}
BENCHMARK(BM_Libxml2_ParseWrite)->Unit(benchmark::kMillisecond);

// Routes the allocators of all three parsers through the meter before any benchmark runs, and
// keeps blocks of the input's size on the heap: otherwise each parser's copy of the input is
// mapped and unmapped on every run, or not, depending on which benchmark ran before it (the
// heap's threshold moves up when a mapped block is freed), and page faults decide the figures.
const bool AllocatorsMetered = [] {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    pugi::set_memory_management_functions(MeteredMalloc, MeteredFree);
    xmlMemSetup(MeteredFree, MeteredMalloc, MeteredRealloc, MeteredStrdup);
    xmlInitParser();
    return true;
}();

} // namespace

void* operator new(std::size_t Size) {
    if (void* P = MeteredMalloc(Size ? Size : 1))
        return P;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept { MeteredFree(P); }
void operator delete(void* P, std::size_t) noexcept { MeteredFree(P); }
