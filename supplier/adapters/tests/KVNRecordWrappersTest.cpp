// Point and rectangle wrappers, read and changed through the platform library's dispatch members.
#include <gtest/gtest.h>

#include <string>

#include <supplier/DispCall.h>
#include <supplier/PlatformInterfaces.h>

#include "FakeDispatch.h"
#include "KVNDispAdapters.h"
#include "KVNRecordWrappers.h"

namespace adapters_test {
namespace {

using namespace supplier;
using namespace tessaly;

// Looks a name up as a late-bound caller would. The text is copied because the names array takes
// non-const characters. A failed lookup is reported without stopping the test, and the id then
// stays -1 unless the object wrote one.
DISPID IdOf(IDispatch* object, const char16_t* name) {
    std::u16string text(name);
    char16_t* names[] = {text.data()};
    DISPID id = -1;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << ole::Utf16ToUtf8(text);
    return id;
}

TEST(RectWrapper, ReadsBackMemberByMemberThroughNamesAndInvoke) {
    ole::ComPtr<IDispatch> rect = RectToDispatch(TRect{1, 2, 30, 40});
    const struct {
        const char16_t* name;
        int32_t value;
    } cases[] = {{u"GetLeft", 1}, {u"GetTop", 2}, {u"getright", 30}, {u"GetBottom", 40}};
    for (const auto& c : cases)
        EXPECT_EQ(DispInteger(rect.Get(), IdOf(rect.Get(), c.name)), c.value) << ole::Utf16ToUtf8(c.name);

    DispInvoke(rect.Get(), IdOf(rect.Get(), u"SetRight"), int32_t{99});
    EXPECT_EQ(DispInteger(rect.Get(), IdOf(rect.Get(), u"GetRight")), 99);

    ole::ComPtr<IDispatch> topLeft = DispObject(rect.Get(), IdOf(rect.Get(), u"GetTopLeft"));
    ASSERT_TRUE(topLeft);
    // The ids 33 and 35 are used directly here, as a caller with fixed ids would; the lookups
    // below confirm that they belong to GetX and GetY.
    EXPECT_EQ(DispInteger(topLeft.Get(), 33), 1);
    EXPECT_EQ(DispInteger(topLeft.Get(), 35), 2);
    EXPECT_EQ(IdOf(topLeft.Get(), u"GetX"), 33);
    EXPECT_EQ(IdOf(topLeft.Get(), u"GetY"), 35);
    // GetTopLeft hands out a separate point, so setting its X to -7 must leave the rectangle's
    // left edge at 1.
    DispInvoke(topLeft.Get(), IdOf(topLeft.Get(), u"SetX"), int32_t{-7});
    EXPECT_EQ(DispInteger(topLeft.Get(), 33), -7);
    EXPECT_EQ(DispInteger(rect.Get(), IdOf(rect.Get(), u"GetLeft")), 1) << "the rectangle does not follow the point";
}

TEST(RectWrapper, NameLookupEdgeCases) {
    ole::ComPtr<IDispatch> rect = RectToDispatch(TRect{});
    std::u16string unknown = u"NoSuchMember";
    char16_t* names[] = {unknown.data()};
    // This value must survive every call below, which shows that neither a failed lookup nor one
    // for zero names writes the id.
    DISPID id = 1234;
    EXPECT_EQ(rect->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(rect->GetIDsOfNames(IID_NULL, nullptr, 1, 0, &id), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(rect->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(rect->GetIDsOfNames(IID_NULL, names, 0, 0, &id), S_OK) << "no names asked, none written";
    EXPECT_EQ(id, 1234);
    uint32_t count = 5;
    EXPECT_EQ(rect->GetTypeInfoCount(&count), E_NOTIMPL);
}

TEST(RectWrapper, SetTopLeftTakesAnyObjectAnsweringThePointMembers) {
    auto foreign = Make<TFakeDispatch>();
    // A foreign point needs only members 33 and 35; the setter reads it through dispatch and does
    // not require the point wrapper class.
    foreign->AnswerInteger(33, 5);
    foreign->AnswerInteger(35, 6);
    TRectWrapper* wrapper = new TRectWrapper(TRect{1, 2, 3, 4});
    // Adopts the wrapper's first reference; the test then works through the interface, and no
    // separate delete may follow.
    ole::ComPtr<IDispTRect> rect = ole::ComPtr<IDispTRect>::Attach(wrapper);
    EXPECT_EQ(rect->SetTopLeft(foreign.Get()), S_OK);
    int32_t left = 0, top = 0;
    rect->GetLeft(&left);
    rect->GetTop(&top);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(top, 6);

    auto neither = Make<TFakeDispatch>();
    EXPECT_EQ(rect->SetTopLeft(neither.Get()), E_UNEXPECTED) << "an object that answers neither 33 nor 35";

    auto pointless = Make<TFakeDispatch>();
    // X can be read as 70 but Y cannot. Both coordinates must be read before either is stored, or
    // the right edge would become 70 instead of staying 3.
    pointless->AnswerInteger(33, 70); // no member 35
    EXPECT_EQ(rect->SetBottomRight(pointless.Get()), E_UNEXPECTED);
    int32_t right = 0;
    rect->GetRight(&right);
    EXPECT_EQ(right, 3) << "unchanged when the point could not be read";
    EXPECT_EQ(rect->SetTopLeft(nullptr), E_UNEXPECTED);

    auto raising = Make<TFakeDispatch>();
    // The object raises E_FAIL, yet the setter must answer E_UNEXPECTED: the wrapper does not pass
    // on the raised code.
    raising->Raise("no point", E_FAIL);
    EXPECT_EQ(rect->SetTopLeft(raising.Get()), E_UNEXPECTED);
    EXPECT_EQ(rect->GetLeft(nullptr), E_UNEXPECTED);
}

TEST(PreviewImage, DrawLargeImageProportionalPassesTheRectangleAsAWrapper) {
    RegisterKVNDispAdapters();
    auto fake = Make<TFakeDispatch>();
    int32_t bottom = 0;
    // The rectangle is read inside the handler because its wrapper is made for the call and the
    // fake keeps no reference here. Member 43 must give the bottom edge, 480.
    fake->OnCall(321, [&](DISPPARAMS* p) { bottom = DispInteger(p->rgvarg[0].pdispVal, 43); });
    IUnknown* made = nullptr;
    ASSERT_EQ(CreateAdapterCallback(&IID_IPreviewImage, fake.Get(), &made), S_OK);
    ole::ComPtr<IUnknown> adapter = ole::ComPtr<IUnknown>::Attach(made);
    ole::ComPtr<IPreviewImage> preview;
    ASSERT_EQ(adapter.As(preview), S_OK);
    const TRect area{0, 0, 640, 480};
    EXPECT_EQ(preview->DrawLargeImageProportional(77, &area), S_OK);
    EXPECT_EQ(bottom, 480);
    // The number of calls is checked before the null rectangle is tried, so this line concerns the
    // successful call alone.
    EXPECT_EQ(fake->OnlyCall().args, "I4:77,DISPATCH");
    EXPECT_EQ(preview->DrawLargeImageProportional(77, nullptr), E_POINTER);
}

} // namespace
} // namespace adapters_test
