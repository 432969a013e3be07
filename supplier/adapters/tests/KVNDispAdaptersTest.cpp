// The adapter family over the recording fake: one table of members per shape, the particular
// members, and the error conventions.
#include <gtest/gtest.h>

#include <functional>

#include <supplier/DispWrappers.h>
#include <supplier/OleErrors.h>
#include <supplier/PlatformInterfaces.h>

#include "BorderGuard.h"
#include "DispatchToTypedAdapters.h"
#include "FakeDispatch.h"
#include "KVNDispAdapters.h"

namespace adapters_test {
namespace {

using namespace supplier;
using tessaly::CreateAdapterCallback;

// The adapters, their factory and the real platform library, once per test program.
class AdaptersEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Both registrations must run before a test asks CreateAdapterCallback for an adapter, so
        // they sit in the environment's SetUp, which gtest runs ahead of the first test.
        tessaly::RegisterKVNDispAdapters();
        tessaly::RegisterAdaptersFactory();
    }
};
// The initializer runs before main starts the tests. gtest takes ownership of the environment and
// deletes it, so it must not be deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AdaptersEnvironment);

// Asks the factory for an adapter by the interface's id, then queries that adapter for the typed
// interface. The expectation is not fatal: on failure the result is empty, and a caller that does
// not test it would dereference null.
template <class I>
ole::ComPtr<I> AdapterFor(IDispatch* dispatch) {
    IUnknown* made = nullptr;
    EXPECT_EQ(CreateAdapterCallback(&I::iid, dispatch, &made), S_OK);
    // Attach takes over the reference the factory handed out without adding another, so the
    // adapter ends with the last ComPtr that holds it.
    ole::ComPtr<IUnknown> adapter = ole::ComPtr<IUnknown>::Attach(made);
    ole::ComPtr<I> typed;
    if (adapter)
        adapter.As(typed);
    return typed;
}

// Out values are turned into text so that members with different result types can share one table
// and one comparison.
struct TOutcome {
    HRESULT hr;
    std::string out;
};

// One row of the table: `arrange` prepares the fake, `call` runs the member, and `id` and `args`
// are what the fake must have recorded. In `args` the arguments stand in parameter order as
// KIND:value, with & after the kind for one passed by reference.
struct TMemberCase {
    const char* name;
    DISPID id;
    std::function<void(TFakeDispatch&)> arrange;
    std::function<TOutcome(IDispatch*)> call;
    std::string args;
    std::string out;
};

template <class I, class F>
std::function<TOutcome(IDispatch*)> On(F member) {
    return [member](IDispatch* dispatch) {
        ole::ComPtr<I> typed = AdapterFor<I>(dispatch);
        if (!typed)
            return TOutcome{E_NOINTERFACE, "no adapter"};
        return member(typed.Get());
    };
}

TOutcome Integer(HRESULT hr, int32_t value) { return {hr, std::to_string(value)}; }
// The text is converted before the BSTR is freed, since the outcome must not refer to freed
// memory. The caller must not use `text` afterwards.
TOutcome Owned(HRESULT hr, BSTR text) {
    TOutcome outcome{hr, ole::BstrToUtf8(text)};
    SysFreeString(text);
    return outcome;
}

const TMemberCase PlainValueCases[] = {
    {"GetCount", 81, [](TFakeDispatch& f) { f.AnswerInteger(81, 7); }, On<IServerDocument>([](IServerDocument* d) {
         // Starting at -1 keeps an out value that was never written from passing for the expected
         // 7.
         int32_t n = -1;
         HRESULT hr = d->GetCount(&n);
         return Integer(hr, n);
     }),
     "", "7"},
    {"GetFileName", 82, [](TFakeDispatch& f) { f.AnswerText(82, u"a.sch"); },
     On<IServerDocument>([](IServerDocument* d) {
         BSTR text = nullptr;
         HRESULT hr = d->GetFileName(&text);
         return Owned(hr, text);
     }),
     "", "a.sch"},
    {"SetFileName passes the text and answers the old one", 83, [](TFakeDispatch& f) { f.AnswerText(83, u"old"); },
     On<IServerDocument>([](IServerDocument* d) {
         BSTR text = nullptr;
         // The new text goes in as the argument and the dispatch result, here the old name, comes
         // back as a BSTR the caller frees.
         HRESULT hr = d->SetFileName(u"new", &text);
         return Owned(hr, text);
     }),
     "BSTR:new", "old"},
    {"SetModified sends VARIANT true", 73, [](TFakeDispatch& f) { f.OnCall(73, [](DISPPARAMS*) {}); },
     On<IServerDocument>([](IServerDocument* d) {
         // The 1 passed in must arrive as -1, because VARIANT_TRUE has all 16 bits set.
         return TOutcome{d->SetModified(1), ""};
     }),
     "BOOL:-1", ""},
    {"an empty text argument", 78, [](TFakeDispatch& f) { f.AnswerBoolean(78, false); },
     On<IServerDocument>([](IServerDocument* d) {
         // The start value 5 shows that the 0 expected below was really written. The null text
         // must reach the object as an empty BSTR argument, recorded as "BSTR:" with nothing after
         // it.
         int32_t saved = 5;
         HRESULT hr = d->DoFileSave(nullptr, &saved);
         return Integer(hr, saved);
     }),
     "BSTR:", "0"},
    {"GetCanClose true is -1 in 32 bits", 80, [](TFakeDispatch& f) { f.AnswerBoolean(80, true); },
     On<IServerDocument>([](IServerDocument* d) {
         // A true result is widened with its sign here, so the caller sees -1, not 1; code that
         // compares with 1 would fail.
         int32_t can = 0;
         HRESULT hr = d->GetCanClose(&can);
         return Integer(hr, can);
     }),
     "", "-1"},
    {"CanClose true is 1 in one byte", 569, [](TFakeDispatch& f) { f.AnswerBoolean(569, true); },
     On<IDocumentOptionsView>([](IDocumentOptionsView* v) {
         // The one-byte form differs from the 32-bit one: the same dispatch result true must give
         // 1, not 255.
         uint8_t can = 0;
         HRESULT hr = v->CanClose(&can);
         return Integer(hr, can);
     }),
     "", "1"},
    {"a date as a double", 88,
     [](TFakeDispatch& f) {
         VARIANT v;
         VariantInit(&v);
         // The answer already has the double kind, so the value passes through unconverted;
         // to_string then prints six decimals, giving 45000.500000.
         v.vt = VT_R8;
         v.dblVal = 45000.5;
         f.Answer(88, v);
     },
     On<IServerDocument>([](IServerDocument* d) {
         double date = 0;
         HRESULT hr = d->GetFileModifiedDate(&date);
         return TOutcome{hr, std::to_string(date)};
     }),
     "", "45000.500000"},
    {"a base interface's member keeps its place", 56, [](TFakeDispatch& f) { f.OnCall(56, [](DISPPARAMS*) {}); },
     On<ICategorizedServerView>([](ICategorizedServerView* v) {
         return TOutcome{v->SetBounds(1, 2, 3, 4), ""};
     }),
     "I4:1,I4:2,I4:3,I4:4", ""},
    {"var integers come back", 52,
     [](TFakeDispatch& f) {
         f.OnCall(52, [](DISPPARAMS* p) {
             // Index 0 is the last parameter, so i = 0 writes 40 to b and i = 3 writes 10 to l,
             // which reads 10,20,30,40 in parameter order. The expected arguments still show 1 to
             // 4, the values that went in.
             for (uint32_t i = 0; i < 4; ++i)
                 *p->rgvarg[i].plVal = static_cast<int32_t>(40 - 10 * i); // the last argument comes first
         });
     },
     On<IExternalForm>([](IExternalForm* form) {
         int32_t l = 1, t = 2, r = 3, b = 4;
         HRESULT hr = form->GetBounds(&l, &t, &r, &b);
         return TOutcome{hr, std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                                 std::to_string(b)};
     }),
     "I4&:1,I4&:2,I4&:3,I4&:4", "10,20,30,40"},
    {"var Booleans and texts of GetCommandState", 136,
     [](TFakeDispatch& f) {
         // With eight parameters, index 7 is the command text and index 0 the hint. That puts
         // enabled at 4, checked at 3 and visible at 2; checked is left untouched and must come
         // back as it went in.
         f.OnCall(136, [](DISPPARAMS* p) {
             *p->rgvarg[2].pboolVal = VARIANT_TRUE;  // the third var Boolean (the last argument comes first)
             *p->rgvarg[4].pboolVal = VARIANT_FALSE; // the first
             // A by-reference BSTR is owned by whoever holds the variable, so the old text is
             // freed before it is replaced; otherwise it would leak.
             SysFreeString(*p->rgvarg[0].pbstrVal);
             *p->rgvarg[0].pbstrVal = ole::AllocBstr(u"hint");
         });
     },
     On<ICommandLauncher>([](ICommandLauncher* c) {
         // `params` goes in with a text and must survive unchanged, while `caption` starts null
         // and is never set, which gives the empty field in "p,001,,hint".
         BSTR params = ole::AllocBstr(u"p"), caption = nullptr, hint = nullptr;
         // enabled goes in as 1 and visible as 0, the opposite of what the handler writes, so the
         // expected digits 001 prove that both were copied back.
         uint8_t enabled = 1, checked = 0, visible = 0;
         HRESULT hr = c->GetCommandState(u"Cmd", &params, nullptr, &enabled, &checked, &visible, &caption, &hint);
         TOutcome outcome{hr, ole::BstrToUtf8(params) + "," + std::to_string(enabled) + std::to_string(checked) +
                                  std::to_string(visible) + "," + ole::BstrToUtf8(caption) + "," +
                                  ole::BstrToUtf8(hint)};
         // All three texts belong to the caller after the call, whether they were replaced or not;
         // SysFreeString accepts null.
         SysFreeString(params);
         SysFreeString(caption);
         SysFreeString(hint);
         return outcome;
     }),
     "BSTR:Cmd,BSTR&:p,DISPATCH:nil,BOOL&:-1,BOOL&:0,BOOL&:0,BSTR&,BSTR&", "p,001,,hint"},
    {"a plain method outside the interface", 1851, [](TFakeDispatch& f) { f.AnswerInteger(1851, 3); },
     [](IDispatch* dispatch) {
         // This member is called on the adapter class itself, so the object is built directly
         // instead of through the factory. Attach adopts the reference the new object starts with.
         auto adapter =
             ole::ComPtr<tessaly::TNotification_Adapter>::Attach(new tessaly::TNotification_Adapter(dispatch));
         int32_t code = 0;
         HRESULT hr = adapter->GetNotificationCode(&code);
         return Integer(hr, code);
     },
     "", "3"},
};

// gtest finds this by argument lookup, so it must stay in the namespace of TMemberCase. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const TMemberCase& c, std::ostream* os) { *os << c.name; }

class PlainValues : public ::testing::TestWithParam<TMemberCase> {};

// Runs one row: the result is checked first, then the single call the fake recorded. A member that
// made two dispatch calls, or none, does not fit this table.
TEST_P(PlainValues, CallTheirDispidAndConvertTheResult) {
    const TMemberCase& c = GetParam();
    auto fake = Make<TFakeDispatch>();
    c.arrange(*fake.Get());
    TOutcome outcome = c.call(fake.Get());
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.out, c.out);
    TRecordedCall call = fake->OnlyCall();
    EXPECT_EQ(call.id, c.id);
    // Only the method bit is tested, because a call without arguments may also carry
    // DISPATCH_PROPERTYGET, as LeanCall sends it.
    EXPECT_EQ(call.flags & DISPATCH_METHOD, DISPATCH_METHOD);
    EXPECT_EQ(call.args, c.args);
}

// gtest allows only letters, digits and underscores in these names, and the case names contain
// spaces, so the index is used: GetCount is case0. A row inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Adapters, PlainValues, ::testing::ValuesIn(PlainValueCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(InterfaceArguments, ATypedObjectGoesAsItsWrapperAndADispatchObjectAsItself) {
    auto fake = Make<TFakeDispatch>();
    auto other = Make<TFakeDispatch>();
    IDispatch* seen = nullptr;
    // The handler keeps the bare pointer without a reference. After the call it may point to a
    // released wrapper, so the test compares its address and never calls through it.
    fake->OnCall(72, [&](DISPPARAMS* p) { seen = p->rgvarg[0].pdispVal; });
    ole::ComPtr<IServerDocument> document = AdapterFor<IServerDocument>(fake.Get());
    ASSERT_TRUE(document);

    EXPECT_EQ(document->AddView(other.Get()), S_OK);
    EXPECT_EQ(seen, other.Get());

    auto typed = Make<TTypedObject>();
    EXPECT_EQ(document->AddView(typed.Get()), S_OK);
    ASSERT_NE(seen, nullptr);
    // The two pointers have unrelated types, so both are compared as plain addresses. A different
    // address means that something other than the typed object itself was sent.
    EXPECT_NE(static_cast<void*>(seen), static_cast<void*>(typed.Get()));
    EXPECT_EQ(typed->References(), 1) << "the wrapper went with the call";
}

// A notification wrapped by the platform library: a service object with an inner object.
class TServiceObject final : public ole::ComObject<ISDKServiceObject> {
public:
    TServiceObject(std::u16string name, IUnknown* inner) : name_(std::move(name)), inner_(inner) {}
    HRESULT GetServiceName(BSTR* result) override {
        *result = ole::AllocBstr(name_);
        return S_OK;
    }
    HRESULT ReservedSlot2() override { return E_NOTIMPL; }
    // The caller receives its own reference. The inner object is dereferenced unchecked, so the
    // service object must be built with a non-null one.
    HRESULT GetInnerObject(IUnknown** result) override {
        *result = inner_.Get();
        (*result)->AddRef();
        return S_OK;
    }

private:
    std::u16string name_;
    ole::ComPtr<IUnknown> inner_;
};

// Both service objects hold the same inner object and differ only in their name, so the name alone
// decides whether the handler receives the inner object or a wrapper.
TEST(NotificationArguments, ThePlatformsServiceObjectIsReplacedByItsInnerObject) {
    auto fake = Make<TFakeDispatch>();
    auto inner = Make<TFakeDispatch>();
    IDispatch* seen = nullptr;
    fake->OnCall(266, [&](DISPPARAMS* p) { seen = p->rgvarg[0].pdispVal; });
    ole::ComPtr<INotificationHandler> handler = AdapterFor<INotificationHandler>(fake.Get());
    ASSERT_TRUE(handler);

    auto platform = Make<TServiceObject>(u"VORMEX.KVN.SDK", inner.Get());
    EXPECT_EQ(handler->HandleNotification(platform.Get()), S_OK);
    EXPECT_EQ(seen, inner.Get());

    auto foreign = Make<TServiceObject>(u"other.service", inner.Get());
    EXPECT_EQ(handler->HandleNotification(foreign.Get()), S_OK);
    EXPECT_NE(seen, inner.Get()) << "another service's object is passed as itself (wrapped)";
}

TEST(TypedResults, ComeBackAsThePlatformsTypedInterface) {
    auto document = Make<TFakeDispatch>();
    ole::ComPtr<IServerDocument> adapter = AdapterFor<IServerDocument>(document.Get());
    ASSERT_TRUE(adapter);

    // An empty VARIANT stands for no object: the member succeeds and gives null instead of
    // reporting a wrong result kind.
    VARIANT empty;
    VariantInit(&empty);
    document->Answer(90, empty);
    // The pointer starts with an invalid non-null value, so finding null afterwards proves that
    // the adapter wrote it.
    IServerModule* module = reinterpret_cast<IServerModule*>(1);
    EXPECT_EQ(adapter->GetServerModule(&module), S_OK);
    EXPECT_EQ(module, nullptr);

    auto moduleObject = Make<TFakeDispatch>();
    moduleObject->AnswerText(125, u"SCH");
    document->AnswerObject(90, moduleObject.Get());
    ASSERT_EQ(adapter->GetServerModule(&module), S_OK);
    ASSERT_NE(module, nullptr);
    BSTR name = nullptr;
    // The dispatch object given for 90 has come back as a typed module: this call must reach its
    // member 125 to obtain the name.
    EXPECT_EQ(module->GetModuleName(&name), S_OK);
    EXPECT_EQ(Text(name), u"SCH");
    SysFreeString(name);
    module->Release();
}

TEST(RawResults, ComeBackAsTheDispatchObjectGaveThem) {
    auto list = Make<TFakeDispatch>();
    auto item = Make<TFakeDispatch>();
    list->AnswerObject(1857, item.Get());
    ole::ComPtr<IInterfaceList> adapter = AdapterFor<IInterfaceList>(list.Get());
    ASSERT_TRUE(adapter);
    IUnknown* got = nullptr;
    EXPECT_EQ(adapter->Get(0, &got), S_OK);
    // The returned reference is adopted at once, so it is released even when an expectation below
    // fails.
    ole::ComPtr<IUnknown> owned = ole::ComPtr<IUnknown>::Attach(got);
    // The item is first cast to IDispatch because an object with several bases can have a
    // different address for each; only the pointer that was handed out can match.
    EXPECT_EQ(static_cast<void*>(got), static_cast<void*>(static_cast<IDispatch*>(item.Get())));
    EXPECT_EQ(list->OnlyCall().args, "I4:0");
}

// The same raised exception is read through three interfaces: the server document reports a
// general E_UNEXPECTED, while the text document and the list pass on the code the object raised.
TEST(ErrorConvention, ADispatchExceptionIsEUnexpectedExceptForTextDocumentsAndLists) {
    auto fake = Make<TFakeDispatch>();
    fake->Raise("disk full", static_cast<HRESULT>(0x80041234u));

    int32_t count = 5;
    EXPECT_EQ(AdapterFor<IServerDocument>(fake.Get())->GetCount(&count), E_UNEXPECTED);
    EXPECT_EQ(count, 0) << "out values are cleared first";

    ole::ErrorInfo info;
    // Clears what the failed GetCount may have left, so the error information read below can only
    // come from LineCount.
    ole::ClearErrorInfo();
    int32_t lines = 5;
    HRESULT hr = AdapterFor<ITextDocument>(fake.Get())->LineCount(&lines);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80041234u));
    try {
        // Combines the returned code with the stored error information, so the description and
        // source set by the dispatch object reach the C++ exception.
        tessaly::OleCheckWithErrorInfo(hr);
        FAIL() << "no exception";
    } catch (const EOleException& e) {
        EXPECT_STREQ(e.what(), "disk full");
        EXPECT_EQ(e.Source(), u"fake");
        EXPECT_EQ(e.ErrorCode(), static_cast<HRESULT>(0x80041234u));
    }
    EXPECT_EQ(AdapterFor<IInterfaceList>(fake.Get())->Clear(), static_cast<HRESULT>(0x80041234u));
}

TEST(ErrorConvention, BadResultsAndMissingMembersFailCleanly) {
    auto fake = Make<TFakeDispatch>();
    // The text cannot be converted to an integer, so the call itself succeeds but taking its
    // result fails; the out value must still be cleared to 0.
    fake->AnswerText(81, u"not a number");
    int32_t count = 5;
    ole::ComPtr<IServerDocument> document = AdapterFor<IServerDocument>(fake.Get());
    EXPECT_EQ(document->GetCount(&count), E_UNEXPECTED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(document->Focus(), E_UNEXPECTED) << "a member the object does not have";
    EXPECT_EQ(document->GetCount(nullptr), E_POINTER);
    BSTR text = nullptr;
    // The text document keeps the original code for a missing member, where the server document
    // above turned it into E_UNEXPECTED.
    EXPECT_EQ(AdapterFor<ITextDocument>(fake.Get())->GetSelectedText(&text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(text, nullptr);
}

TEST(TextDocument, GetLineCopiesOnlyWhatFitsWithItsNul) {
    auto fake = Make<TFakeDispatch>();
    fake->OnCall(990, [](DISPPARAMS* p) {
        // The line is the last parameter, hence index 0. The handler reads the incoming text
        // before freeing it and then stores a new BSTR, as a callee must with a by-reference text.
        BSTR* line = p->rgvarg[0].pbstrVal;
        std::u16string text = u"line:" + Text(*line);
        SysFreeString(*line);
        *line = ole::AllocBstr(text);
    });
    ole::ComPtr<ITextDocument> document = AdapterFor<ITextDocument>(fake.Get());

    char16_t buffer[12] = u"ab";
    // The size passed below is 11, one less than the array, so this last element lies outside what
    // GetLine may write.
    buffer[11] = u'#';
    EXPECT_EQ(document->GetLine(3, buffer, 11), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"line:ab");
    // The buffer's present content travels in as the by-reference text, which is why the recorded
    // argument holds "ab" and the answer ends with it.
    EXPECT_EQ(fake->Calls().back().args, "I4:3,BSTR&:ab");

    char16_t small[9] = u"abcd";
    // Marks the first element past the size of 8 passed below; an overrun would change it.
    small[8] = u'#';
    EXPECT_EQ(document->GetLine(3, small, 8), tessaly::HRESULT_InsufficientBuffer) << "9 characters with the NUL";
    EXPECT_EQ(std::u16string(small), u"abcd") << "nothing written";
    EXPECT_EQ(small[8], u'#');

    // "line:" has 5 characters and "ab" 2, so with the NUL the answer takes exactly 8: the limit
    // itself must be accepted.
    char16_t exact[8] = u"ab";
    EXPECT_EQ(document->GetLine(0, exact, 8), S_OK) << "7 characters and the NUL fit 8";
    EXPECT_EQ(std::u16string(exact), u"line:ab");
    EXPECT_EQ(document->GetLine(0, nullptr, 8), E_POINTER);
    // A size of 0 leaves no room even for the NUL and is refused like a null buffer.
    EXPECT_EQ(document->GetLine(0, exact, 0), E_POINTER);
}

TEST(TextDocument, UnsupportedMembersFailWithTheirText) {
    auto fake = Make<TFakeDispatch>();
    ole::ComPtr<ITextDocument> document = AdapterFor<ITextDocument>(fake.Get());
    struct {
        std::function<HRESULT()> call;
        const char16_t* text;
    } cases[] = {
        {[&] { return document->SaveToStream(nullptr); }, u"ITextDocument Adapter does not support SaveToStream"},
        {[&] { return document->LoadFromStream(nullptr); }, u"ITextDocument Adapter does not support LoadFromStream"},
        {[&] {
             char16_t* text = nullptr;
             int32_t length = 0;
             return document->GetText(&text, &length);
         },
         u"ITextDocument Adapter does not support GetText"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.call(), E_FAIL);
        ole::ErrorInfo info;
        // The assertion is fatal because the description below means nothing when no error
        // information was stored.
        ASSERT_TRUE(ole::GetErrorInfo(info));
        EXPECT_EQ(info.description, c.text);
    }
    // The refusals are made in the adapter itself; nothing may reach the dispatch object.
    EXPECT_TRUE(fake->Calls().empty());
}

TEST(TextDocument, GetTextAtCursorExSendsTheSetAsATransportSet) {
    auto fake = Make<TFakeDispatch>();
    uint8_t received = 0;
    // The set is read inside the handler, while the transport object is certainly alive. This
    // handler and the text answer below belong to the same member: the first inspects the
    // argument, the second supplies the result.
    fake->OnCall(1013, [&](DISPPARAMS* p) { received = ImportByteSet(p->rgvarg[0].punkVal); });
    fake->AnswerText(1013, u"word");
    TGenericSet delimiters{};
    // 0x81 sets the lowest and the highest bit of the byte, so a shifted or reversed-by-one copy
    // would not give the same value.
    delimiters[0] = 0x81;
    BSTR text = nullptr;
    EXPECT_EQ(AdapterFor<ITextDocument>(fake.Get())->GetTextAtCursorEx(delimiters.data(), &text), S_OK);
    EXPECT_EQ(Text(text), u"word");
    SysFreeString(text);
    EXPECT_EQ(received, 0x81);
    EXPECT_EQ(fake->OnlyCall().args, "UNKNOWN");
}

TEST(NavigationProvider, NavigateToGivesBothFormsTyped) {
    auto provider = Make<TFakeDispatch>();
    auto first = Make<TFakeDispatch>();
    first->AnswerText(53, u"First");
    provider->OnCall(67, [&](DISPPARAMS* p) {
        *p->rgvarg[1].ppdispVal = first.Get(); // the first var output
        // An object stored in a by-reference argument carries a reference for the receiver, so one
        // is added here for the caller to release.
        first->AddRef();
    });
    provider->AnswerBoolean(67, true);
    IExternalForm* a = nullptr;
    IExternalForm* b = nullptr;
    int32_t navigated = 0;
    EXPECT_EQ(
        AdapterFor<INavigationProvider>(provider.Get())->NavigateTo(u"a", u"b", u"c", nullptr, &a, &b, &navigated),
        S_OK);
    EXPECT_EQ(navigated, -1);
    ASSERT_NE(a, nullptr);
    // The handler never set index 0, the second form, so it must come back null and not as an
    // adapter around nothing.
    EXPECT_EQ(b, nullptr);
    BSTR caption = nullptr;
    // Reading the caption through member 53 of `first` shows that the returned form is a typed
    // adapter over that object.
    EXPECT_EQ(a->GetCaption(&caption), S_OK);
    EXPECT_EQ(Text(caption), u"First");
    SysFreeString(caption);
    a->Release();
    EXPECT_EQ(provider->OnlyCall().args, "BSTR:a,BSTR:b,BSTR:c,DISPATCH:nil,DISPATCH&,DISPATCH&");
}

TEST(ServerModule, GetClientMakesNoDispatchCall) {
    auto fake = Make<TFakeDispatch>();
    IUnknown* client = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(AdapterFor<IServerModule>(fake.Get())->GetClient(&client), S_OK);
    // The temporary adopts the returned reference and releases it at the end of the statement, so
    // `client` must not be used after this line.
    ole::ComPtr<IUnknown>::Attach(client);
    EXPECT_TRUE(fake->Calls().empty());
}

} // namespace
} // namespace adapters_test
