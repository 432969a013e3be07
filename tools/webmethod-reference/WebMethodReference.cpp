#include "WebMethodReference.h"
#include "WebMethodExamples.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <ombrel/identity/ISWebMethodEndpoints.h>
#include <ombrel/identity/_jrv_ACL.h>
#include <ombrel/identity/_yrq_ISClientMethods.h>
#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/FieldTable.h>
#include <ombrel/runtime/Serializable.h>
#include "_API_WebMethods.h"
#include "_CustomWebMethods.h"
#include "_SupplierSyncQueues.h"

namespace ombrel::webmethodreference {

namespace {

// One input or output of a method, as its entry reads or writes it.
struct TParameter {
    std::string Name;
    std::string Kind;
    bool InHeader = false;
};

// The note of the input (or output) Name among a method's, written as its meaning and default;
// raises when the method's table gives none, so that the reference names no field unexplained.
std::string MeaningOf(std::string_view Method, std::span<const TWebFieldNote> Notes, const std::string& Name,
                      bool Input) {
    for (const TWebFieldNote& Note : Notes) {
        const bool Matches = Input ? Note.Way != TFieldWay::Out && Note.Way != TFieldWay::Error
                                   : Note.Way == TFieldWay::Out || Note.Way == TFieldWay::InOut;
        if (!Matches || Note.Name != Name || Note.Meaning.empty())
            continue;
        std::string Text(Note.Meaning);
        if (!Note.Default.empty())
            Text += " Default: " + std::string(Note.Default) + ".";
        return Text;
    }
    throw std::logic_error(std::string(Method) + ": the field " + Name + " has no meaning in its declaration");
}

// The classes of records named so far, in the order of their first mention.
class TRecordClasses {
public:
    // The kind text of a record of Class, linked to its section, and the class remembered.
    std::string Name(TClass Class) {
        if (std::find(FClasses.begin(), FClasses.end(), Class) == FClasses.end())
            FClasses.push_back(Class);
        std::string Text(Class->Name);
        std::string Anchor;
        for (char C : Text)
            Anchor += static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
        return "[`" + Text + "`](#" + Anchor + ")";
    }
    // A list's items: a record class, or the item type's text.
    std::string ListOf(const TAbstractList& List) {
        if (List.MemberClass && List.MemberClass != TObject::StaticClass())
            return "list of " + Name(List.MemberClass);
        return "list of " + std::string(List.MemberTypeName);
    }
    // The classes named so far; naming more while walking them appends to the walk.
    const std::vector<TClass>& Classes() const { return FClasses; }

private:
    std::vector<TClass> FClasses;
};

// Takes down what a method's entry reads and writes, by name and kind, without values.
class TRecorder : public TWebMethodInputs, public TWebMethodOutputs {
public:
    explicit TRecorder(TRecordClasses& Classes) : FClasses(Classes) {}

    std::string HeaderString(std::string_view Name) override { return Add(Inputs, Name, "string", true); }
    std::string String(std::string_view Name) override { return Add(Inputs, Name, "string"); }
    void Strings(std::string_view Name, _StringList&) override { Add(Inputs, Name, "list of strings"); }
    // Every list is read, so that it is taken down.
    std::size_t Entries(std::string_view, std::string_view) override { return 0; }
    void Objects(std::string_view Name, TAbstractList& List) override { Add(Inputs, Name, FClasses.ListOf(List)); }
    std::uint8_t Boolean(std::string_view Name) override {
        Add(Inputs, Name, "Boolean");
        return 0;
    }
    void Object(std::string_view Name, TSerializable& Record) override {
        Add(Inputs, Name, FClasses.Name(Record.ClassType()));
    }
    std::int32_t Integer(std::string_view Name) override {
        Add(Inputs, Name, "integer");
        return 0;
    }

    void String(std::string_view Name, std::string_view) override { Add(Outputs, Name, "string"); }
    void Integer(std::string_view Name, std::int32_t) override { Add(Outputs, Name, "integer"); }
    void Boolean(std::string_view Name, bool) override { Add(Outputs, Name, "Boolean"); }
    void Object(std::string_view Name, TSerializable* Record) override {
        Add(Outputs, Name, Record ? FClasses.Name(Record->ClassType()) : "record");
    }
    void Objects(std::string_view Name, TAbstractList* List) override {
        Add(Outputs, Name, List ? FClasses.ListOf(*List) : "list");
    }
    void Error(std::string_view) override {}

    std::vector<TParameter> Inputs, Outputs;

private:
    static std::string Add(std::vector<TParameter>& To, std::string_view Name, std::string Kind,
                           bool InHeader = false) {
        To.push_back({std::string(Name), std::move(Kind), InHeader});
        return {};
    }
    TRecordClasses& FClasses;
};

std::string_view CallersText(TCallers Callers) {
    switch (Callers) {
    case TCallers::Anyone:
        return "anyone, without a session";
    case TCallers::SignedIn:
        return "any signed-in user (`SessionID`)";
    case TCallers::Administrators:
        break;
    }
    return "the catalogue's administrators (`[Security] AdministratorAccountID`)";
}

template <class TEntry>
void WriteMethod(std::ostream& Out, const TEntry& Method, TRecordClasses& Classes, const TExamples& Examples,
                 std::vector<std::string_view>& Shown) {
    Shown.push_back(Method.Name);
    TRecorder Recorder(Classes);
    const TWebMethodCallers Callers = Method.Describe(Recorder, Recorder);
    Out << "### " << Method.Name << "\n\nWho may call: " << CallersText(Callers.Callers);
    if (!Callers.Note.empty())
        Out << "; " << Callers.Note;
    Out << ".\n\n";
    if (Recorder.Inputs.empty()) {
        Out << "Request: nothing.\n\n";
    } else {
        Out << "| request | kind | SOAP | meaning |\n|---|---|---|---|\n";
        for (const TParameter& P : Recorder.Inputs)
            Out << "| `" << P.Name << "` | " << P.Kind << " | " << (P.InHeader ? "header" : "body") << " | "
                << MeaningOf(Method.Name, Method.Notes, P.Name, true) << " |\n";
        Out << "\n";
    }
    Out << "| reply | kind | meaning |\n|---|---|---|\n";
    for (const TParameter& P : Recorder.Outputs)
        Out << "| `" << P.Name << "` | " << P.Kind << " | " << MeaningOf(Method.Name, Method.Notes, P.Name, false)
            << " |\n";
    Out << "\n";
    for (const TWebMethodExample& Example : Examples)
        if (Example.Method == Method.Name)
            Out << "Example over JSON: " << Example.Text << "\n\n```json\n"
                << Example.Request << "\n```\n\nanswers\n\n```json\n"
                << Example.Reply << "\n```\n\n";
}

std::string FieldKind(const TFieldInfo& F, TClass Owner, TRecordClasses& Classes) {
    switch (F.Kind) {
    case TFieldKind::fkString:
        return "string";
    case TFieldKind::fkInteger:
        return "integer";
    case TFieldKind::fkBoolean:
        return "Boolean";
    case TFieldKind::fkFloat:
    case TFieldKind::fkDouble:
        return "number";
    case TFieldKind::fkDateTime:
        return "date and time";
    case TFieldKind::fkDate:
        return "date";
    case TFieldKind::fkTime:
        return "time";
    case TFieldKind::fkEnum:
    case TFieldKind::fkIntEnum: {
        std::string Values(F.EnumValues);
        std::replace(Values.begin(), Values.end(), '|', ' ');
        return "one of " + Values;
    }
    case TFieldKind::fkInt64:
        return "64-bit integer";
    case TFieldKind::fkCurrency:
        return "currency";
    case TFieldKind::fkObject:
    case TFieldKind::fkPolyObject:
        return F.ObjectClass ? Classes.Name(F.ObjectClass()) : "record";
    case TFieldKind::fkStrings:
        return "list of strings";
    case TFieldKind::fkList:
        break;
    }
    // A list's item class is known from a list the record makes itself.
    std::string Kind = "list";
    if (Owner->Factory) {
        TObject* Record = Owner->Create();
        if (TAbstractList* List = F.GetList(*static_cast<TSerializable*>(Record)))
            Kind = Classes.ListOf(*List);
        Free(Record);
    }
    return Kind;
}

void WriteRecords(std::ostream& Out, TRecordClasses& Classes) {
    // Walked by index: a record names the classes of its own fields as it is written.
    for (std::size_t I = 0; I < Classes.Classes().size(); ++I) {
        const TClass Class = Classes.Classes()[I];
        Out << "### " << Class->Name << "\n\n";
        std::vector<const TFieldInfo*> Fields;
        ForEachPublishedField(Class, [&](const TFieldInfo& F) { Fields.push_back(&F); });
        if (Fields.empty()) {
            Out << "No fields.\n\n";
            continue;
        }
        Out << "| field | kind |\n|---|---|\n";
        for (const TFieldInfo* F : Fields)
            Out << "| `" << F->Name << "` | " << FieldKind(*F, Class, Classes)
                << (F->Stored() ? "" : " (requests only)") << " |\n";
        Out << "\n";
    }
}

constexpr std::string_view cIntroduction = R"(# Web methods

Made by `build/bin/webmethod-reference` from the method tables and the records' field tables;
do not edit it by hand: `webmethod-reference docs/WEB-METHODS.md` writes it again, and the test
`webmethod_reference_tests` fails while it differs from the code.

Every method answers as a JSON call and as a SOAP operation:

- JSON: `POST /?cls=json&jsonmethod=<name>` with the request's fields as the keys of one object
  (`SessionID` among them); the reply is one object with the reply's fields, Booleans as `1` and
  `0`. An error is `{"__jsonerror__": "<text>", "__errorcode__": "<code>"}`, beside the reply's
  fields where the method answers them too.
- SOAP: `POST /?cls=soap` with `Content-Type: text/xml` and an envelope whose `soap:Header` holds
  the fields marked header (`<SessionID>`) and whose `soap:Body` holds the element `<name>` with
  the other fields as child elements; the reply's body holds `<name>Response` with the reply's
  fields, Booleans as `true` and `false`, the items of the reply's lists as `<item>` elements. An
  error is a SOAP fault. A request without an envelope (`GET /?cls=soap`) is answered "XML Parse
  error".

Who may call: anyone (no session), any signed-in user (a valid `SessionID` from `ISLogin`), or the
catalogue's administrators, as the method's class declares it; the notes name what the method's
body checks besides.

Each field's meaning and default come from the method's declaration. An input left out reads as
its default where one is named, else over SOAP as the empty text, an empty list, no record, false
or 0; over JSON alike, but an absent integer reads as the nil integer and, in the identity methods,
an absent text as the nil text and an absent Boolean as the nil Boolean, which counts as true. The
methods a new client meets first have an example: a JSON request and its reply, which
the system tests send to a running catalogue in the order shown (`docs/web-method-examples.txt`;
`"$Name"` stands for a value an earlier example answered, as its text says).

)";

} // namespace

std::string WebMethodReference() {
    RegisterISClientMethods();
    RegisterACLMethods();
    const TExamples Examples = ReadWebMethodExamples(OMBREL_WEB_METHOD_EXAMPLES);
    // The methods written so far.
    std::vector<std::string_view> Shown;
    std::ostringstream Out;
    TRecordClasses Classes;
    Out << cIntroduction << "## Catalogue methods\n\n";
    for (const std::span<const TAPIWebMethod> Table : {APIWebMethods(), CustomWebMethods(), SupplierSyncWebMethods()})
        for (const TAPIWebMethod& Method : Table)
            WriteMethod(Out, Method, Classes, Examples, Shown);
    Out << "## Identity methods\n\n";
    for (const ISEndpoint::TISWebMethod& Method : ISEndpoint::PublishedMethods())
        WriteMethod(Out, Method, Classes, Examples, Shown);
    for (const TWebMethodExample& Example : Examples)
        if (std::find(Shown.begin(), Shown.end(), Example.Method) == Shown.end())
            throw std::logic_error("an example of " + Example.Method + ", which is no published method");
    Out << "## Records\n\n";
    WriteRecords(Out, Classes);
    std::string Text = std::move(Out).str();
    Text.pop_back(); // one line break at the end
    return Text;
}

} // namespace ombrel::webmethodreference
