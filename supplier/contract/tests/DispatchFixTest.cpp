/*
 * Checks how calls reach an IDispatch object and how results, strings and failures come back. Each
 * test gets a fresh TRecordingDispatch as callee, sets its answer, makes a call through the typed
 * functions or through DispatchCallById, and then looks at what was recorded. Recorded arguments
 * are in Invoke order, so args[0] is the last one passed. Several tests also rely on the
 * sanitizers to notice a leak or a double free.
 */
#include "supplier/DispatchFix.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordingDispatch.h"
#include "supplier/DispCall.h"
#include "supplier/OleErrors.h"

namespace supplier {
namespace {

using supplier_test::TRecordingDispatch;

class DispatchFixTest : public ::testing::Test {
protected:
    // Attach takes over the reference that the new object starts with, so the fixture's pointer is
    // what keeps it alive.
    ole::ComPtr<TRecordingDispatch> target = ole::ComPtr<TRecordingDispatch>::Attach(new TRecordingDispatch);
    IDispatch* D() { return target.Get(); }
};

TEST_F(DispatchFixTest, ArgumentsArriveLastFirst) {
    DispInvoke(D(), 7, int32_t{1}, std::u16string(u"two"), int64_t{3});
    ASSERT_EQ(target->args.size(), 3u);
    EXPECT_EQ(target->args[0].vt, VT_I8);
    EXPECT_EQ(target->args[0].llVal, 3);
    EXPECT_EQ(ole::BstrView(target->args[1].bstrVal), u"two");
    EXPECT_EQ(target->args[2].lVal, 1);
    EXPECT_EQ(target->lastFlags, DISPATCH_METHOD);
}

// Plain arguments are packed by the typed front itself; the callee must see what the descriptor
// path gives it for the same arguments.
TEST_F(DispatchFixTest, PlainArgumentsArriveAsTheDescriptorPathPacksThem) {
    auto other = ole::ComPtr<TRecordingDispatch>::Attach(new TRecordingDispatch);
    IDispatch* object = other.Get();
    IUnknown* unknown = other.Get();
    int32_t i4 = -5;
    // Does not fit in 32 bits, so a copy of the wrong width would show.
    int64_t i8 = int64_t{1} << 40;
    double r8 = 2.5;
    bool yes = true;
    DispInvoke(D(), 7, i4, i8, r8, yes, object, unknown);
    std::vector<VARIANT> lean;
    // Takes the recorded variants away, because the next Invoke clears whatever is still in
    // target->args. From here on this test owns them and clears them at the end.
    lean.swap(target->args);
    const uint8_t kinds[] = {VT_I4, VT_I8, VT_R8, VT_BOOL, VT_DISPATCH, VT_UNKNOWN};
    void* const args[] = {&i4, &i8, &r8, &yes, &object, &unknown};
    // The descriptor lists the member id, result type, call type, argument count, named argument
    // count and argument kinds, in that order.
    DispatchCallById(nullptr, D(), TDispCallDesc{7, 0, DispCallMethod, 6, 0, kinds}, args);
    ASSERT_EQ(lean.size(), target->args.size());
    for (size_t i = 0; i < lean.size(); ++i) {
        EXPECT_EQ(lean[i].vt, target->args[i].vt) << i;
        EXPECT_EQ(lean[i].llVal, target->args[i].llVal) << i;
    }
    EXPECT_EQ(target->lastFlags, DISPATCH_METHOD);
    for (VARIANT& v : lean)
        VariantClear(&v);
}

TEST_F(DispatchFixTest, PlainCallsRefuseANilObjectAndKeepTheCalleesTextOnSuccess) {
    EXPECT_THROW(DispInteger(nullptr, 7, int32_t{1}), EOleSysError);
    // A callee that succeeds but leaves text in the exception record: the text is freed (the
    // sanitizers watch) and the result kept.
    target->noteOnSuccess = true;
    target->resultValue.vt = VT_I4;
    target->resultValue.lVal = 9;
    EXPECT_EQ(DispInteger(D(), 7, int32_t{1}), 9);
    // The same VT_I4 result of 9 is asked for as text this time and is converted on the way back.
    ole::Bstr text = ole::Bstr::Attach(DispText(D(), 7));
    EXPECT_EQ(text.View(), u"9");
}

TEST_F(DispatchFixTest, MethodWithoutArgumentsIsInvokedAsMethodOrGet) {
    DispInvoke(D(), 7);
    EXPECT_EQ(target->lastFlags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
}

TEST_F(DispatchFixTest, BooleanTrueTravelsAsMinusOne) {
    DispInvoke(D(), 7, true, false);
    EXPECT_EQ(target->args[1].vt, VT_BOOL);
    // VARIANT_TRUE is -1, all bits set; a C++ true copied as it stands would arrive as 1.
    EXPECT_EQ(target->args[1].boolVal, VARIANT_TRUE);
    EXPECT_EQ(target->args[0].boolVal, VARIANT_FALSE);
}

TEST_F(DispatchFixTest, EmptyStringIsANonNilEmptyBstr) {
    DispInvoke(D(), 7, std::u16string());
    EXPECT_EQ(target->args[0].vt, VT_BSTR);
    EXPECT_NE(target->args[0].bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(target->args[0].bstrVal), 0u);
}

TEST_F(DispatchFixTest, PropertyPutOfAnInterfaceIsPutRefWithTheNamedArgument) {
    const uint8_t kinds[] = {VT_DISPATCH};
    auto other = ole::ComPtr<TRecordingDispatch>::Attach(new TRecordingDispatch);
    IDispatch* value = other.Get();
    void* const args[] = {&value};
    DispatchCallById(nullptr, D(), TDispCallDesc{9, 0, DispCallPut, 1, 0, kinds}, args);
    // The descriptor asks for a plain put; the flag changes because the assigned value is an
    // interface.
    EXPECT_EQ(target->lastFlags, DISPATCH_PROPERTYPUTREF);
    EXPECT_EQ(target->named, (std::vector<DISPID>{DISPID_PROPERTYPUT}));
}

TEST_F(DispatchFixTest, ByReferenceStringIsWrittenBackAndByValueIsNot) {
    // Works on the live parameters during the call. The by-reference addresses lead into the
    // call's own frame, so they could not be followed once Invoke has returned.
    target->onInvoke = [](DISPPARAMS* params) {
        for (uint32_t i = 0; i < params->cArgs; ++i) {
            VARIANT& arg = params->rgvarg[i];
            if (arg.vt == (VT_BSTR | VT_BYREF))
                SysReAllocString(arg.pbstrVal, u"changed");
            if (arg.vt == VT_BSTR)
                arg.bstrVal[0] = u'X';
        }
    };
    std::u16string byRef = u"original";
    std::string utf8 = "utf8";
    std::u16string byValue = u"kept";
    DispInvoke(D(), 7, DispRef<std::u16string>{&byRef}, DispRef<std::string>{&utf8}, byValue);
    EXPECT_EQ(byRef, u"changed");
    EXPECT_EQ(utf8, "changed");
    EXPECT_EQ(byValue, u"kept");
}

TEST_F(DispatchFixTest, StringResultReplacesAndFreesThePrevious) {
    target->resultValue.vt = VT_BSTR;
    target->resultValue.bstrVal = ole::AllocBstr(u"new");
    BSTR location = ole::AllocBstr(u"old"); // freed by the call (the sanitizers watch)
    // The result type VT_BSTR makes the call treat location as a BSTR variable: it frees the old
    // string and moves the new one in, which the test then frees itself.
    const TDispCallDesc desc{7, VT_BSTR, DispCallMethod, 0, 0, nullptr};
    DispatchCallById(&location, D(), desc, {});
    EXPECT_EQ(ole::BstrView(location), u"new");
    SysFreeString(location);
}

TEST_F(DispatchFixTest, ResultOfAnotherKindIsConvertedOrRefused) {
    target->resultValue.vt = VT_I4;
    target->resultValue.lVal = 42;
    ole::Bstr text = ole::Bstr::Attach(DispText(D(), 7));
    EXPECT_EQ(text.View(), u"42");
    EXPECT_EQ(DispInteger(D(), 7), 42);
    // No conversion leads from VT_I4 to an interface, and the bits 42 must not be handed out as a
    // pointer.
    EXPECT_THROW(DispObject(D(), 7), EOleSysError) << "an integer taken for an interface";
    // Leaves the prepared result as VT_EMPTY.
    VariantClear(&target->resultValue);
    EXPECT_FALSE(DispObject(D(), 7)); // empty result: nil object
}

TEST_F(DispatchFixTest, FailuresRaiseWithTheirCodeAndDescription) {
    target->answer = DISP_E_MEMBERNOTFOUND;
    try {
        DispInvoke(D(), 7);
        FAIL();
    } catch (const EOleException&) {
        FAIL() << "not an exception of the callee";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), DISP_E_MEMBERNOTFOUND);
    }
    target->answer = DISP_E_EXCEPTION;
    try {
        DispInvoke(D(), 7);
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_STREQ(e.what(), "callee failed");
        EXPECT_EQ(e.Source(), u"test");
        // The code comes from the scode in the exception record, not from the DISP_E_EXCEPTION
        // that Invoke returned.
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
    }
}

TEST_F(DispatchFixTest, ArgumentsBeyondTheBoundsAreRefused) {
    struct Case {
        uint8_t argCount, namedCount;
        size_t given;
    };
    const uint8_t kinds[2] = {VT_I4, VT_I4};
    int32_t a = 1, b = 2;
    void* const args[] = {&a, &b};
    // The first case runs out of pointers at the second argument, the second has one pointer left
    // over, and the third is refused for its named argument.
    for (Case c : {Case{2, 0, 1}, Case{1, 0, 2}, Case{2, 1, 2}}) {
        try {
            DispatchCallById(nullptr, D(), TDispCallDesc{7, 0, DispCallMethod, c.argCount, c.namedCount, kinds},
                             std::span<void* const>(args, c.given));
            FAIL() << int(c.argCount) << " " << c.given;
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), DISP_E_BADPARAMCOUNT);
        }
    }
    // The calls use member 7, so a lastMember still at 0 shows that Invoke was not reached.
    EXPECT_EQ(target->lastMember, 0); // no call was made
}

TEST_F(DispatchFixTest, MoreThanSixtyFourStringsAreRefused) {
    // 65 strings are one more than the limit. Both this call and the one with 64 also exceed the
    // eight inline slots, so they use the heap arrays.
    std::vector<uint8_t> kinds(65, varWideString);
    std::vector<std::u16string> texts(65, u"x");
    std::vector<void*> args;
    for (auto& t : texts)
        args.push_back(&t);
    const TDispCallDesc desc{7, 0, DispCallMethod, 65, 0, kinds.data()};
    try {
        DispatchCallById(nullptr, D(), desc, args);
        FAIL();
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), DISP_E_BADPARAMCOUNT);
    }
    kinds.resize(64);
    args.resize(64);
    DispatchCallById(nullptr, D(), TDispCallDesc{7, 0, DispCallMethod, 64, 0, kinds.data()}, args);
    EXPECT_EQ(target->args.size(), 64u);
}

TEST_F(DispatchFixTest, UnsupportedArgumentKindRaises) {
    // VT_DECIMAL has no case in PackArgument and ends in its default branch, before Invoke.
    const uint8_t kinds[] = {VT_DECIMAL};
    int32_t value = 0;
    void* const args[] = {&value};
    EXPECT_THROW(DispatchCallById(nullptr, D(), TDispCallDesc{7, 0, DispCallMethod, 1, 0, kinds}, args),
                 EVariantDispatchError);
}

TEST_F(DispatchFixTest, OmittedOptionalArgumentTakesNoRoom) {
    const uint8_t kinds[] = {VT_ERROR, VT_I4};
    int32_t value = 5;
    // Two kinds but one pointer: the omitted first argument lands in args[1] with its marker, and
    // the 5 goes to the VT_I4 in args[0].
    void* const args[] = {&value};
    DispatchCallById(nullptr, D(), TDispCallDesc{7, 0, DispCallMethod, 2, 0, kinds}, args);
    ASSERT_EQ(target->args.size(), 2u);
    EXPECT_EQ(target->args[1].vt, VT_ERROR);
    EXPECT_EQ(target->args[1].scode, DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(target->args[0].lVal, 5);
}

} // namespace
} // namespace supplier
