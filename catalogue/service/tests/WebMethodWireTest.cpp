// The wire form of every catalogue web method, pinned byte for byte: for each method of the
// tables, in table order, after the supplier sync queue's, a request made from the inputs its entry reads and the reply it gets,
// over JSON and over SOAP, on an embedded Firebird catalogue with one record of each class. The
// transcripts are compared with the ones kept in wire/; run with OMBREL_RECORD_WIRE=1 to write
// them again. GUIDs are numbered in the order they first appear, the times of day and the
// references of database errors are masked, so that two runs give the same text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/Serializable.h>
#include "_API_WebMethods.h"
#include "_CustomWebMethods.h"
#include "_SupplierSyncQueues.h"

#include "CatalogueWebMethodCalls.h"

namespace ombrel {
namespace {

const std::filesystem::path cWireFolder = std::filesystem::path(OMBREL_SOURCE_DIR) / "catalogue/service/tests/wire";

// One input of a method as its entry reads it.
struct TInput {
    enum TKind { String, Strings, Integer, Boolean, Object, Objects } Kind;
    std::string Name;
    bool InHeader = false;
};

// Takes down the inputs a method's entry reads, in their order; the outputs are not needed.
class TInputRecorder : public TWebMethodInputs, public TWebMethodOutputs {
public:
    std::string HeaderString(std::string_view Name) override { return Add(TInput::String, Name, true); }
    std::string String(std::string_view Name) override { return Add(TInput::String, Name); }
    void Strings(std::string_view Name, _StringList&) override { Add(TInput::Strings, Name); }
    // Every list is read, so that it is taken down.
    std::size_t Entries(std::string_view, std::string_view) override { return 0; }
    void Objects(std::string_view Name, TAbstractList&) override { Add(TInput::Objects, Name); }
    std::uint8_t Boolean(std::string_view Name) override {
        Add(TInput::Boolean, Name);
        return 0;
    }
    void Object(std::string_view Name, TSerializable&) override { Add(TInput::Object, Name); }
    std::int32_t Integer(std::string_view Name) override {
        Add(TInput::Integer, Name);
        return 0;
    }
    void String(std::string_view, std::string_view) override {}
    void Integer(std::string_view, std::int32_t) override {}
    void Boolean(std::string_view, bool) override {}
    void Object(std::string_view, TSerializable*) override {}
    void Objects(std::string_view, TAbstractList*) override {}
    void Error(std::string_view) override {}

    std::vector<TInput> Inputs;

private:
    std::string Add(TInput::TKind Kind, std::string_view Name, bool InHeader = false) {
        Inputs.push_back({Kind, std::string(Name), InHeader});
        return {};
    }
};

// A method by name and the inputs its entry reads.
struct TMethodInputs {
    std::string Name;
    std::vector<TInput> Inputs;
};

// The sync queue's method comes first, while the items are the seeded one alone: it answers them
// in the order of their GUIDs.
std::vector<TMethodInputs> AllMethods() {
    std::vector<TMethodInputs> Methods;
    for (const std::span<const TAPIWebMethod> Table : {SupplierSyncWebMethods(), APIWebMethods(), CustomWebMethods()})
        for (const TAPIWebMethod& Method : Table) {
            TInputRecorder Recorder;
            Method.Describe(Recorder, Recorder);
            Methods.push_back({std::string(Method.Name), Recorder.Inputs});
        }
    return Methods;
}

// The record classes with an add, by the stem of their methods' names.
const std::vector<std::string> cSeededStems = {
    "CAT_MOrganizations", "CAT_MOrganizationSynonyms", "CAT_SOrganizations", "CAT_MItemCategories",
    "CAT_MItems",         "CAT_SItemCategories",       "CAT_SItems",         "CAT_SItemHistories",
    "CAT_SItemPricings"};

// What a request sends for each input: the seeded record of the method's class where an update
// or a delete names one, a new record otherwise, the seeded item where a query takes GUIDs.
class TRequestValues {
public:
    TRequestValues(std::string Method, const std::map<std::string, std::string>& Seeds)
        : FMethod(std::move(Method)), FSeeds(Seeds) {}

    std::string Text(const TInput& In) const {
        if (In.Name == "SessionID")
            return test::cSession;
        if (In.Name == "APIVersion")
            return "1";
        if (In.Name == "Filter" || In.Name == "InputCursor")
            return "";
        if (In.Name == "Supplier")
            return "NoSuchSupplier";
        if (In.Name == "ConnStr")
            return "DRIVER={No such driver};DATABASE=none";
        return "W-" + In.Name;
    }
    std::vector<std::string> Texts(const TInput& In) const {
        if (In.Name == "GUIDList")
            return {Seed()};
        if (In.Name == "MItemGUIDs" || In.Name == "Guids")
            return {FSeeds.at("CAT_MItems")};
        return {};
    }
    // The GUID and HRID of the one record sent; none for a list that stays empty.
    std::optional<std::pair<std::string, std::string>> Record(const TInput& In) const {
        if (In.Name == "BatchItems")
            return std::nullopt;
        return std::pair{FMethod.starts_with("Update") ? Seed() : std::string(), "W-" + FMethod};
    }

private:
    std::string Seed() const {
        for (const auto& [Stem, GUID] : FSeeds)
            if (FMethod.ends_with(Stem))
                return GUID;
        return "";
    }
    std::string FMethod;
    const std::map<std::string, std::string>& FSeeds;
};

TJSONObject JSONRecord(const std::pair<std::string, std::string>& Record) {
    TJSONObject Object;
    Object["GUID"] = Record.first;
    Object["HRID"] = Record.second;
    return Object;
}

std::string JSONRequest(const TMethodInputs& Method, const TRequestValues& Values) {
    TJSONObject Body;
    for (const TInput& In : Method.Inputs) {
        switch (In.Kind) {
        case TInput::String:
            Body[In.Name] = Values.Text(In);
            break;
        case TInput::Strings: {
            TJSONList List;
            for (const std::string& Text : Values.Texts(In))
                List.emplace_back(Text);
            Body[In.Name] = List;
            break;
        }
        case TInput::Integer:
        case TInput::Boolean:
            Body[In.Name] = 1;
            break;
        case TInput::Object:
            Body[In.Name] = JSONRecord(*Values.Record(In));
            break;
        case TInput::Objects: {
            TJSONList List;
            if (const auto Record = Values.Record(In))
                List.emplace_back(JSONRecord(*Record));
            Body[In.Name] = List;
            break;
        }
        }
    }
    return JSON::Stringify(Body);
}

std::string SoapRecord(const std::pair<std::string, std::string>& Record) {
    return (Record.first.empty() ? "" : "<GUID>" + Record.first + "</GUID>") + "<HRID>" + test::Escape(Record.second) +
           "</HRID>";
}

std::string SoapRequest(const TMethodInputs& Method, const TRequestValues& Values) {
    std::string Header, Body;
    for (const TInput& In : Method.Inputs) {
        std::string Value;
        switch (In.Kind) {
        case TInput::String:
            Value = test::Escape(Values.Text(In));
            break;
        case TInput::Strings:
            for (const std::string& Text : Values.Texts(In))
                Value += "<item>" + Text + "</item>";
            break;
        case TInput::Integer:
            Value = "1";
            break;
        case TInput::Boolean:
            Value = "true";
            break;
        case TInput::Object:
            Value = SoapRecord(*Values.Record(In));
            break;
        case TInput::Objects:
            if (const auto Record = Values.Record(In))
                Value = "<item>" + SoapRecord(*Record) + "</item>";
            break;
        }
        (In.InHeader ? Header : Body) += "<" + In.Name + ">" + Value + "</" + In.Name + ">";
    }
    const std::string& Name = Method.Name;
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Header>" +
           Header + "</soap:Header><soap:Body><m:" + Name + " xmlns:m=\"urn:catalogue\">" + Body + "</m:" + Name +
           "></soap:Body></soap:Envelope>";
}

// Numbers the GUIDs of a transcript in their order of first appearance and masks times of day
// and error references.
class TNormaliser {
public:
    std::string operator()(const std::string& Text) {
        static const std::regex cGUID("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
        static const std::regex cTime("[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?");
        std::string Out;
        auto Begin = std::sregex_iterator(Text.begin(), Text.end(), cGUID);
        std::size_t Last = 0;
        for (auto It = Begin; It != std::sregex_iterator(); ++It) {
            Out.append(Text, Last, It->position() - Last);
            auto [Entry, New] = FGUIDs.try_emplace(It->str(), FGUIDs.size() + 1);
            Out += "GUID-" + std::to_string(Entry->second);
            Last = It->position() + It->length();
        }
        Out.append(Text, Last);
        static const std::regex cReference("\\(ref [0-9A-F]+\\)");
        return std::regex_replace(std::regex_replace(Out, cTime, "<time>"), cReference, "(ref <ref>)");
    }

private:
    std::map<std::string, std::size_t> FGUIDs;
};

// A transcript's sections in order: heading line ("@@ <method> request" or "reply") and text.
std::vector<std::pair<std::string, std::string>> Sections(const std::string& Transcript) {
    std::vector<std::pair<std::string, std::string>> Result;
    std::size_t Start = 0;
    while (Start < Transcript.size()) {
        const std::size_t HeadingEnd = Transcript.find('\n', Start);
        const std::size_t Next = Transcript.find("\n@@ ", HeadingEnd);
        const std::size_t End = Next == std::string::npos ? Transcript.size() : Next;
        Result.emplace_back(Transcript.substr(Start, HeadingEnd - Start),
                            Transcript.substr(HeadingEnd + 1, End - HeadingEnd - 1));
        Start = End + 1;
    }
    return Result;
}

class WebMethodWire : public test::TWebMethodCalls {
protected:
    void SetUp() override {
        TWebMethodCalls::SetUp();
        Initialize_API_WebMethods();
        Initialize_CustomWebMethods();
        Initialize_SupplierSyncQueues();
        for (const std::string& Stem : cSeededStems) {
            TJSONObject Add;
            Add["Records"] = TJSONList{JSONRecord({"", "Seed-" + Stem})};
            const TJSONObject Added = CallJSON("Add" + Stem, Signed(Add));
            ASSERT_TRUE(Succeeded(Added)) << JSON::Stringify(Added);
            Seeds[Stem] = JSONValueToString(Result(Added).at("Results").as_array()[0].as_object().at("GUID"));
        }
    }

    // Calls every method with the request MakeRequest makes and compares the transcript with the
    // kept file Name (or writes it). A JSON call names the method in the query, a SOAP call in the
    // envelope.
    template <class TServer>
    void CheckTranscript(const std::string& Name,
                         std::string (*MakeRequest)(const TMethodInputs&, const TRequestValues&)) {
        TNormaliser Normalise;
        std::string Transcript;
        for (const TMethodInputs& Method : AllMethods()) {
            const std::string& MethodName = Method.Name;
            const std::string Request = MakeRequest(Method, TRequestValues(MethodName, Seeds));
            const std::string Query =
                std::is_same_v<TServer, TJSONServer> ? "cls=json&jsonmethod=" + MethodName : "cls=soap";
            const std::string Reply = Post<TServer>(Query, Request);
            Transcript += "@@ " + MethodName + " request\n" + Normalise(Request) + "\n@@ " + MethodName + " reply\n" +
                          Normalise(Reply) + "\n";
        }
        const std::filesystem::path File = cWireFolder / Name;
        if (std::getenv("OMBREL_RECORD_WIRE")) {
            std::ofstream(File, std::ios::binary) << Transcript;
            return;
        }
        std::ifstream In(File, std::ios::binary);
        ASSERT_TRUE(In) << File;
        std::ostringstream Kept;
        Kept << In.rdbuf();
        const auto Expected = Sections(Kept.str()), Actual = Sections(Transcript);
        ASSERT_EQ(Actual.size(), Expected.size());
        for (std::size_t I = 0; I < Expected.size(); ++I) {
            ASSERT_EQ(Actual[I].first, Expected[I].first);
            EXPECT_EQ(Actual[I].second, Expected[I].second) << Expected[I].first;
        }
        EXPECT_TRUE(Transcript == Kept.str()) << "the transcript differs from the kept one";
    }

    std::map<std::string, std::string> Seeds;
};

TEST_F(WebMethodWire, EveryMethodAnswersJSONAsKept) { CheckTranscript<TJSONServer>("json.txt", JSONRequest); }

TEST_F(WebMethodWire, EveryMethodAnswersSoapAsKept) { CheckTranscript<TSoapServer>("soap.txt", SoapRequest); }

} // namespace
} // namespace ombrel
