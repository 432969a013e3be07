// Serialisable objects through JSON against Boost.JSON alone on the same data, and whole-reply
// compression against zlib's compress2 at the same level.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <malloc.h>
#include <string>
#include <zlib.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/HttpStream.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/TypedList.h>

namespace {

using namespace ombrel;

// Measures writing and reading 500 records as JSON, and compressing a large reply. The same data
// exists twice: MakeResult fills registered framework objects, and MakePlain fills plain
// structures that are handled with Boost.JSON directly. Write benchmarks build the data first and
// time the tree plus its text; read benchmarks prepare the text first and time parsing plus
// filling new objects. The compression benchmarks share one generated body and copy it into a
// stream on each pass.
class TBenchRecord : public TSerializable {
    OMBREL_DECLARE_CLASS(TBenchRecord, TSerializable)
public:
    std::int32_t ID = NilInteger;
    std::string PartNumber{NilString};
    std::string Description{NilString};
    std::uint8_t RoHS = NilBoolean;
    double Price = NilReal;
    std::int32_t Stock = NilInteger;
    TDateTime Changed = 0;
};
// These names are the same as the keys in PlainWrite; keep the two lists in step so that both
// sides carry the same fields.
OMBREL_DEFINE_CLASS(TBenchRecord, Field<&TBenchRecord::ID>("ID"), Field<&TBenchRecord::PartNumber>("PartNumber"),
                    Field<&TBenchRecord::Description>("Description"), Field<&TBenchRecord::RoHS>("RoHS"),
                    Field<&TBenchRecord::Price>("Price"), Field<&TBenchRecord::Stock>("Stock"),
                    DateTimeField<&TBenchRecord::Changed>("Changed"))

OMBREL_TYPED_LIST(_TBenchRecordList, TBenchRecord*, "TBenchRecord");

class TBenchResult : public TSerializable {
    OMBREL_DECLARE_CLASS(TBenchResult, TSerializable)
public:
    std::int32_t Total = 0;
    // The list receives the record class here; AddNewItem in MakeResult names no type.
    _TBenchRecordList Records{TBenchRecord::StaticClass()};
};
OMBREL_DEFINE_CLASS(TBenchResult, Field<&TBenchResult::Total>("Total"), Field<&TBenchResult::Records>("Records"))

// Large blocks from the heap, kept by the process, for every contender: otherwise glibc's
// moving mmap threshold and heap trimming make the result depend on which benchmark freed a
// large block first, and page faults dominate.
const int FixedMallocThresholds = mallopt(M_MMAP_THRESHOLD, 64 << 20) + mallopt(M_TRIM_THRESHOLD, 256 << 20);

constexpr int RecordCount = 500;
// One fixed moment for all records, so the data is the same on every run.
const TDateTime Changed = EncodeDate(2024, 5, 17) + EncodeTime(10, 20, 30, 400);

TOwned<TBenchResult> MakeResult() {
    TOwned<TBenchResult> R = New<TBenchResult>();
    R->Total = RecordCount;
    for (int i = 0; i < RecordCount; ++i) {
        R->Records.AddNewItem();
        // Index i is the item just added only because the list starts empty and grows by one per
        // pass.
        TBenchRecord* Rec = R->Records.GetItems(i);
        Rec->ID = i;
        Rec->PartNumber = "GRM188R71H" + std::to_string(100000 + i);
        Rec->Description = "Capacitor 100nF 50V X7R 0603, lot " + std::to_string(i);
        Rec->RoHS = i % 2;
        // Prices run from 0.0125 to 6.25 (0.0125 * 500). MakePlain repeats these formulas, so a
        // change here belongs there too.
        Rec->Price = 0.0125 * (i + 1);
        Rec->Stock = i * 37;
        Rec->Changed = Changed;
    }
    return R;
}

// The same records as plain structures, written and read with Boost.JSON alone.
struct PlainRecord {
    // MakePlain and BM_BoostOnly_ReadJSON fill this structure by position, in this order and not
    // in that of the JSON keys. Swapping two members of the same type would still compile and mix
    // up their values.
    std::int64_t ID, Stock, RoHS;
    std::string PartNumber, Description, Changed;
    double Price;
};

std::vector<PlainRecord> MakePlain() {
    std::vector<PlainRecord> V;
    // The date becomes text here, before any timing, so PlainWrite only copies a finished string.
    for (int i = 0; i < RecordCount; ++i)
        V.push_back({i, i * 37, i % 2, "GRM188R71H" + std::to_string(100000 + i),
                     "Capacitor 100nF 50V X7R 0603, lot " + std::to_string(i), DateTimeToXML(Changed),
                     0.0125 * (i + 1)});
    return V;
}

std::string PlainWrite(const std::vector<PlainRecord>& V) {
    boost::json::object O;
    O["Total"] = RecordCount;
    // A refers to a value inside O. Adding further keys to O while A is in use could move its
    // storage and leave the reference dangling.
    boost::json::array& A = O["Records"].emplace_array();
    for (const PlainRecord& R : V) {
        boost::json::object Rec;
        Rec["ID"] = R.ID;
        Rec["PartNumber"] = R.PartNumber;
        Rec["Description"] = R.Description;
        Rec["RoHS"] = R.RoHS;
        Rec["Price"] = R.Price;
        Rec["Stock"] = R.Stock;
        Rec["Changed"] = R.Changed;
        // Moved, so the finished record's storage is handed over instead of copied.
        A.emplace_back(std::move(Rec));
    }
    return boost::json::serialize(O);
}

void BM_Framework_WriteJSON(benchmark::State& State) {
    TOwned<TBenchResult> R = MakeResult();
    for (auto _ : State) {
        // A new tree on each pass: both filling it from the objects and turning it into text are
        // timed.
        TJSONObject J;
        R->SerializeJSON(J);
        benchmark::DoNotOptimize(JSON::Stringify(J));
    }
}
BENCHMARK(BM_Framework_WriteJSON);

void BM_BoostOnly_WriteJSON(benchmark::State& State) {
    const std::vector<PlainRecord> V = MakePlain();
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainWrite(V));
}
BENCHMARK(BM_BoostOnly_WriteJSON);

void BM_Framework_ReadJSON(benchmark::State& State) {
    TOwned<TBenchResult> R = MakeResult();
    TJSONObject J;
    R->SerializeJSON(J);
    // The framework reads back its own output, made once before the loop.
    const std::string Text = JSON::Stringify(J);
    for (auto _ : State) {
        // A new result each time, so records from an earlier pass do not pile up in the list.
        TOwned<TBenchResult> Back = New<TBenchResult>();
        Back->DeSerializeJSON(*JSON::Parse(Text));
        benchmark::DoNotOptimize(Back->Records.Count());
    }
}
BENCHMARK(BM_Framework_ReadJSON);

void BM_BoostOnly_ReadJSON(benchmark::State& State) {
    const std::string Text = PlainWrite(MakePlain());
    for (auto _ : State) {
        // Parses into a Boost.JSON tree first and then copies into structures, so that the work
        // ends in typed records as in the framework's case.
        boost::json::value V = boost::json::parse(Text);
        std::vector<PlainRecord> Out;
        for (const boost::json::value& E : V.at("Records").as_array()) {
            const boost::json::object& O = E.as_object();
            // These accessors throw unless the stored kind matches exactly. Whole prices still
            // pass as_double, because Boost.JSON writes doubles with an exponent: 1.0 becomes 1E0
            // and is parsed as a double again.
            Out.push_back({O.at("ID").as_int64(), O.at("Stock").as_int64(), O.at("RoHS").as_int64(),
                           std::string(O.at("PartNumber").as_string()), std::string(O.at("Description").as_string()),
                           std::string(O.at("Changed").as_string()), O.at("Price").as_double()});
        }
        benchmark::DoNotOptimize(Out.size());
    }
}
BENCHMARK(BM_BoostOnly_ReadJSON);

// A 400 KB HTML reply.
std::string Reply() {
    std::string S;
    // The size is tested before each row, so the body ends with a complete row and may slightly
    // exceed 409,600 bytes. The numbers vary from row to row to keep the text from being a pure
    // repetition; row 271, for example, ends in 271 * 37 % 10007 = 20.
    for (int i = 0; S.size() < 400 * 1024; ++i)
        S += "<tr class=\"row\"><td>" + std::to_string(i) + "</td><td>GRM188R71H" + std::to_string(100000 + i * 7) +
             "</td><td>" + std::to_string(i * 37 % 10007) + "</td></tr>\n";
    return S;
}

void BM_HttpStream_Compress(benchmark::State& State, const char* Encoding) {
    const std::string Body = Reply();
    for (auto _ : State) {
        // A fresh stream on each pass, so that Compress starts from the plain body again.
        THttpStream S;
        S.WriteString(Body);
        S.Compress(Encoding);
        benchmark::DoNotOptimize(S.Size());
    }
    // Throughput is counted in uncompressed bytes, here and for zlib, so the figures do not depend
    // on the compression ratio.
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Body.size()));
}
BENCHMARK_CAPTURE(BM_HttpStream_Compress, gzip, "gzip");
BENCHMARK_CAPTURE(BM_HttpStream_Compress, deflate, "deflate");

void BM_Zlib_Compress2(benchmark::State& State) {
    const std::string Body = Reply();
    for (auto _ : State) {
        // The stream's own copy of the body, as above.
        THttpStream S;
        S.WriteString(Body);
        // Length goes in as the capacity of Out and comes back as the compressed size, so it has
        // to be set again on each pass. compressBound gives the worst-case size, enough for
        // compress2 to finish in one call.
        uLongf Length = compressBound(static_cast<uLong>(Body.size()));
        std::string Out(Length, '\0');
        compress2(reinterpret_cast<Bytef*>(Out.data()), &Length, S.Buffer(), static_cast<uLong>(S.Size()),
                  Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(Length);
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Body.size()));
}
BENCHMARK(BM_Zlib_Compress2);

} // namespace
