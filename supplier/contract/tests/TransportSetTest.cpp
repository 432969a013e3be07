/*
 * Checks TTransportSet, which carries a small byte set between objects as eight 32-bit words. The
 * tests move sets through GetData and SetData, through ImportFrom, ExportTo and ImportByteSet, and
 * through late-bound Invoke calls. Most wrap a local variable as the set's storage, so a write to
 * the transport shows up in that variable.
 */
#include "supplier/DispWrappers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "RecordingDispatch.h"
#include "supplier/OleErrors.h"

namespace supplier {
namespace {

ole::ComPtr<TTransportSet> Make(void* data, int32_t size, bool owner) {
    return ole::ComPtr<TTransportSet>::Attach(new TTransportSet(data, size, owner));
}

TEST(TransportSetTest, OneByteSetTravelsInWordZero) {
    // Bit 0 and bit 7 give 1 + 128 = 0x81.
    uint8_t set = 0x81; // members 0 and 7
    auto transport = Make(&set, 1, false);
    uint32_t words[8];
    ASSERT_EQ(transport->GetData(words), S_OK);
    EXPECT_EQ(words[0], 0x81u);
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(words[k], 0u);
}

TEST(TransportSetTest, MembersBeyondTheSizeAreDropped) {
    uint8_t set[2] = {0, 0xEE};
    auto transport = Make(set, 1, false);
    // Only the low byte 05 of word 0 fits a one-byte set; its upper three bytes and the 7 in word
    // 1 have to be ignored.
    const uint32_t words[8] = {0xFFFFFF05u, 7, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(transport->SetData(words), S_OK);
    EXPECT_EQ(set[0], 0x05);
    EXPECT_EQ(set[1], 0xEE); // the caller's byte after the set is untouched
}

TEST(TransportSetTest, NamesAreFoundWithoutRegardToCase) {
    auto transport = Make(nullptr, 1, true);
    std::u16string name = u"getdata";
    char16_t* names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(transport->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    name = u"Other";
    EXPECT_EQ(transport->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), DISP_E_MEMBERNOTFOUND);
}

TEST(TransportSetTest, ImportsFromADispatchOrATypedTransport) {
    uint8_t source = 0x42;
    auto sender = Make(&source, 1, false);
    // The two casts pass different interfaces of one object, and both must give the same set.
    EXPECT_EQ(ImportByteSet(static_cast<IDispatch*>(sender.Get())), 0x42);
    EXPECT_EQ(ImportByteSet(static_cast<ITransportSet*>(sender.Get())), 0x42);
    uint8_t target = 0;
    auto receiver = Make(&target, 1, false);
    receiver->ImportFrom(static_cast<IDispatch*>(sender.Get()));
    EXPECT_EQ(target, 0x42);
    uint8_t exported = 0;
    auto destination = Make(&exported, 1, false);
    sender->ExportTo(static_cast<IDispatch*>(destination.Get()));
    EXPECT_EQ(exported, 0x42);
}

TEST(TransportSetTest, AnythingElseIsUnsupported) {
    // This object has IDispatch but answers E_NOTIMPL when asked for names, so being a dispatch
    // object is not enough.
    auto other = ole::ComPtr<supplier_test::TRecordingDispatch>::Attach(new supplier_test::TRecordingDispatch);
    uint8_t target = 0;
    auto receiver = Make(&target, 1, false);
    try {
        receiver->ImportFrom(other.Get());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported TransportSet interface");
    }
}

TEST(TransportSetTest, InvokeChecksItsArguments) {
    // No storage is passed in, yet a value set through Invoke can be read back below.
    auto transport = Make(nullptr, 1, true);
    VARIANT args[8];
    for (VARIANT& v : args) {
        VariantInit(&v);
        v.vt = VT_I4;
    }
    DISPPARAMS seven{args, nullptr, 7, 0};
    EXPECT_EQ(transport->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &seven, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    DISPPARAMS eight{args, nullptr, 8, 0};
    EXPECT_EQ(transport->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &eight, nullptr, nullptr, nullptr),
              DISP_E_TYPEMISMATCH); // GetData needs eight references
    // Arguments come last first, so args[7] of eight is the first parameter, word 0.
    args[7].lVal = 3;
    EXPECT_EQ(transport->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &eight, nullptr, nullptr, nullptr), S_OK);
    uint32_t words[8];
    transport->GetData(words);
    EXPECT_EQ(words[0], 3u);
    // Member 3 is unknown, and that is reported although the eight arguments are in order.
    EXPECT_EQ(transport->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &eight, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Null parameters count as no arguments, so the call fails on the count instead of reading
    // through the pointer.
    EXPECT_EQ(transport->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

} // namespace
} // namespace supplier
