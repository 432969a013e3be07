// A SOAP web method in process through the ISAPI binding, and the parse of its request envelope
// alone: the whole request (binding, body read, envelope parse, dispatch, reply written) for an
// envelope of 1 and of 200 records, against the same envelope read by SetValue (the reader the
// server uses) and by the token reader it used before. The parse's share of the whole request
// is SetValue's time over the whole; before, (whole - SetValue + token reader) over the same.

#include <benchmark/benchmark.h>

#include <string>

#include <ombrel/server/HttpServer.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/server/SoapDocument.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/server/WebMethod.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include "FakeEcb.h"
#include "ServerTestSupport.h"

namespace {

using namespace ombrel;

// The method: reads one string of the request and answers it.
void EchoName(TUnitStub&, TCustomObjectServer& Server) {
    std::string Name;
    Server.GetRequestSerializer()->ReadString("Name", Name);
    Server.GetResponseSerializer()->WriteString("Echo", Name);
}

// The application root and the method, made once for all benchmarks.
void StartServer() {
    static testing::TTestRoot* Root = [] {
        auto* R = new testing::TTestRoot;
        R->AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(testing::TTestRoot::PlugInGlobal()));
        R->AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        R->WriteArchive();
        XApp().Run();
        RegisterServerCore();
        auto Stub = std::make_unique<TUnitStub>("_Bench");
        Stub->Publish("EchoName", EchoName);
        StubManager().RegisterUnitStub(std::move(Stub));
        return R;
    }();
    benchmark::DoNotOptimize(Root);
}

// An EchoName envelope whose message carries Records catalogue records after the name.
std::string Envelope(int Records) {
    std::string T = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<soap:Envelope "
                    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n  <soap:Body>\r\n"
                    "    <m:EchoName xmlns:m=\"urn:catalogue\">\r\n      <Name>Resistor &amp; Co</Name>\r\n";
    for (int R = 0; R < Records; ++R) {
        const std::string N = std::to_string(R);
        T += "      <Parts xsi:type=\"Part\">\r\n        <Id>" + N + "</Id>\r\n";
        T += "        <ManufacturerPartNumber>CRCW0603" + N + "K00FKEA</ManufacturerPartNumber>\r\n";
        T += "        <Description>Thick film resistor, 0603, 1% tolerance, " + N + "</Description>\r\n";
        T += "        <Changed>2015-12-07T13:45:00.250Z</Changed>\r\n        <Offers>\r\n";
        T += "          <SupplierName>Supplier " + N + "</SupplierName>\r\n";
        T += "          <UnitPrice>0.0" + N + "</UnitPrice>\r\n        </Offers>\r\n      </Parts>\r\n";
    }
    T += "    </m:EchoName>\r\n  </soap:Body>\r\n</soap:Envelope>\r\n";
    return T;
}

void Finish(benchmark::State& State, const std::string& Body) {
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Body.size()));
    State.counters["BodyKB"] = static_cast<double>(Body.size()) / 1e3;
}

void BM_SoapMethod_Whole(benchmark::State& State) {
    StartServer();
    const std::string Body = Envelope(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        testing::TFakeEcb Ecb;
        TISAPIServerImplementation Binding(Ecb.Post("/svc", "cls=SOAP", Body));
        XApp().ProcessHttpRequest(Binding);
        if (Ecb.Status != "200 OK")
            State.SkipWithError("the method failed");
        benchmark::DoNotOptimize(Ecb.Output);
    }
    Finish(State, Body);
}
BENCHMARK(BM_SoapMethod_Whole)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

// Envelopes read into a new request document by Read.
template <class Fn>
void MeasureParse(benchmark::State& State, Fn Read) {
    const std::string Body = Envelope(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TSoapDocument Request;
        Read(Request, Body);
        benchmark::DoNotOptimize(Request.SoapBody());
    }
    Finish(State, Body);
}

void BM_SoapMethod_ParseSetValue(benchmark::State& State) {
    MeasureParse(State, [](TSoapDocument& Request, const std::string& Body) { Request.SetValue(Body); });
}
BENCHMARK(BM_SoapMethod_ParseSetValue)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_SoapMethod_ParseTokens(benchmark::State& State) {
    MeasureParse(State, [](TSoapDocument& Request, const std::string& Body) {
        TXMLStringSerializer S;
        S.SetBuffer(Body);
        Request.DeSerialize(S);
    });
}
BENCHMARK(BM_SoapMethod_ParseTokens)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
