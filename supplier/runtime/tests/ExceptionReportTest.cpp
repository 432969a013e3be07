/*
 * Tests how a caught exception is classified, turned into a report text and handed to the host.
 * Serious exceptions are told apart from ordinary ones by their dynamic type, and the class name
 * goes into the report. An OLE exception can carry tagged text in its source, which
 * ApplyExtendedInfo merges into a finished report. The last test runs with no host functions bound
 * and expects reporting to do nothing and throw nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include <supplier/OleErrors.h>

#include "tessaly/ExceptionReport.h"
#include "tessaly/HostExports.h"

namespace tessaly {
namespace {

using supplier::EOleException;
using supplier::EOleSysError;

TEST(ExceptionReport, SeriousFailuresAreThoseOfABrokenProcess) {
    const std::filesystem::filesystem_error fileError("gone", std::make_error_code(std::errc::io_error));
    const std::system_error osError(std::make_error_code(std::errc::permission_denied));
    const std::bad_alloc noMemory;
    const std::out_of_range listIndex("List index out of bounds (3)");
    const EOleSysError oleError(E_FAIL);
    const EOleException oleException("disk full", E_FAIL, u"fake");
    const std::runtime_error plain("refused");
    const std::invalid_argument argument("bad");
    const supplier::EVariantDispatchError variant("kind");
    // The references keep the dynamic types, which the classification depends on. Sharing a base
    // class decides nothing: out_of_range and invalid_argument are both logic errors, yet only the
    // first is serious. The expected name of filesystem_error contains libstdc++'s inline
    // namespace, so it is tied to that library.
    struct {
        const std::exception& failure;
        bool serious;
        const char* className;
    } cases[] = {
        {fileError, true, "std::filesystem::__cxx11::filesystem_error"},
        {osError, true, "std::system_error"},
        {noMemory, true, "std::bad_alloc"},
        {listIndex, true, "std::out_of_range"},
        {oleError, true, "EOleError"},
        {oleException, true, "EOleException"},
        {plain, false, "std::runtime_error"},
        {argument, false, "std::invalid_argument"},
        {variant, false, "supplier::EVariantDispatchError"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSeriousException(c.failure), c.serious) << c.className;
        EXPECT_EQ(ExceptionClassName(c.failure), c.className);
    }
}

TEST(ExceptionReport, ReportNamesClassMessageAndThread) {
    std::u16string report = ExceptionReportText(std::out_of_range("index 7"));
    // The thread number differs from run to run, so only the text before it and the ending are
    // compared. rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(report.rfind(u"exception class   : std::out_of_range\r\nexception message : index 7\r\n\r\nthread $", 0),
              0u);
    EXPECT_EQ(report.substr(report.size() - 3), u":\r\n");
}

TEST(ExceptionReport, ExtendedInfoOfAnOleExceptionsSource) {
    const std::u16string report = u"head\r\nthread $1f:\r\n";
    // The module name becomes a new first line with its line breaks removed. The call stack goes
    // in front of the "thread" line, followed by a blank line: "head", "at a", "at b", blank,
    // "thread $1f:". Incomplete, reversed or empty tags leave the report as it was.
    struct {
        std::u16string source;
        std::u16string expected;
    } cases[] = {
        {u"", report},
        {u"<ExceptionModule>Plugin\r\n.so</ExceptionModule>", u"external module   : Plugin.so\r\n" + report},
        {u"<CallStack>at a\r\nat b</CallStack>", u"head\r\nat a\r\nat b\r\n\r\nthread $1f:\r\n"},
        {u"<ExceptionModule>M</ExceptionModule><CallStack>S</CallStack>",
         u"external module   : M\r\nhead\r\nS\r\n\r\nthread $1f:\r\n"},
        {u"</CallStack>S<CallStack>", report},                  // end tag first
        {u"<CallStack>S", report},                              // no end tag
        {u"<ExceptionModule>\r\n\n</ExceptionModule>", report}, // only line breaks
        {u"<CallStack></CallStack>", report},
    };
    for (const auto& c : cases) {
        // The report is edited in place, so each case needs a fresh copy.
        std::u16string got = report;
        ApplyExtendedInfo(EOleException("x", E_FAIL, c.source), got);
        EXPECT_EQ(got, c.expected);
    }

    // With no "thread" line to insert before, the stack is appended after a blank line.
    std::u16string withoutThread = u"head";
    ApplyExtendedInfo(EOleException("x", E_FAIL, u"<CallStack>S</CallStack>"), withoutThread);
    EXPECT_EQ(withoutThread, u"head\r\n\r\nS");

    std::u16string untouched = report;
    ApplyExtendedInfo(EOleSysError(E_FAIL), untouched);
    // Tags in an ordinary exception's message are not interpreted.
    ApplyExtendedInfo(std::runtime_error("<CallStack>S</CallStack>"), untouched);
    EXPECT_EQ(untouched, report) << "only an OLE exception carries extended information";
}

TEST(ExceptionReport, WithoutAHostNothingIsReportedAndNothingRaises) {
    // Checked at compile time; the call inside noexcept is never executed.
    static_assert(noexcept(ReportExceptionToHost(std::exception_ptr())));
    InitializeHostExports();
    // If a host function were bound, the calls below would report for real and the test would
    // prove nothing.
    ASSERT_EQ(FindHostExport("ClientAPI_SetErrorInfo"), nullptr) << "this program binds no host";
    ReportExceptionToHost(std::make_exception_ptr(std::bad_alloc()));
    ReportExceptionToHost(std::make_exception_ptr(std::runtime_error("refused")));
    // A thrown object need not derive from std::exception, and an int must not escape either.
    ReportExceptionToHost(std::make_exception_ptr(42));
    EXPECT_FALSE(ClientAPI_IsErrorInfoSet());
    FinalizeHostExports();
}

} // namespace
} // namespace tessaly
