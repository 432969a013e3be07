/*
 * Turns caught exceptions into message and report texts and delivers them to the host or to a
 * dialog. DescribeFailure rethrows the stored exception to learn its type, and both entry points
 * build on it: ReportExceptionToHost only records the failure, while ApplicationExceptionHandler
 * also has it shown or handled. Serious failures get a full report, the others just their message.
 * The report's layout is shared knowledge, because ApplyExtendedInfo finds its insertion point by
 * searching for the thread line.
 */
#include "tessaly/ExceptionReport.h"

#include <cxxabi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include <ole/ole.h>
#include <supplier/OleErrors.h>

#include "tessaly/Dialogs.h"
#include "tessaly/HostExports.h"

namespace tessaly {

namespace {

constexpr char16_t kLineBreak[] = u"\r\n";

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. When
    // demangling fails, the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The text between the first start tag and the first end tag; empty when either is missing or
// the end tag comes first.
std::u16string Tagged(const std::u16string& text, const std::u16string& start, const std::u16string& end) {
    size_t from = text.find(start);
    size_t to = text.find(end);
    // Also rejects an end tag that overlaps the start tag. With "<A>" found at 4 and the end tag
    // at 9, the text starts at 7 and is 2 characters long.
    if (from == std::u16string::npos || to == std::u16string::npos || to < from + start.size())
        return {};
    from += start.size();
    return text.substr(from, to - from);
}

std::u16string ThreadLine() {
    char line[32];
    // The id is printed in hexadecimal, so thread 4660 gives "thread $1234:". Sixteen digits with
    // the fixed text and terminator take 26 bytes, which fits the buffer. ApplyExtendedInfo
    // searches for the "thread $" prefix, so both must change together.
    std::snprintf(line, sizeof line, "thread $%lx:", static_cast<unsigned long>(::syscall(SYS_gettid)));
    return ole::Utf8ToUtf16(line);
}

} // namespace

std::string ExceptionClassName(const std::exception& e) {
    // Tested before EOleSysError, so an object that is both gets the more specific name.
    if (dynamic_cast<const supplier::EOleException*>(&e) != nullptr)
        return "EOleException";
    if (dynamic_cast<const supplier::EOleSysError*>(&e) != nullptr)
        return "EOleError";
    return Demangled(typeid(e));
}

// Matches derived types too: a filesystem_error counts as a system_error and is serious. A plain
// runtime_error is not, and ends up as a message without a report.
bool IsSeriousException(const std::exception& e) {
    return dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
           dynamic_cast<const std::system_error*>(&e) != nullptr ||
           dynamic_cast<const std::out_of_range*>(&e) != nullptr ||
           dynamic_cast<const supplier::EOleSysError*>(&e) != nullptr;
}

std::u16string ExceptionReportText(const std::exception& e) {
    return u"exception class   : " + ole::Utf8ToUtf16(ExceptionClassName(e)) + kLineBreak + u"exception message : " +
           ole::Utf8ToUtf16(e.what()) + kLineBreak + kLineBreak + ThreadLine() + kLineBreak;
}

// Adds what the exception's Source text carries between tags: the module name as a new first line
// and the call stack ahead of the thread line. Other exception types leave the report as it is.
void ApplyExtendedInfo(const std::exception& e, std::u16string& report) {
    auto* ole = dynamic_cast<const supplier::EOleException*>(&e);
    if (ole == nullptr)
        return;
    std::u16string module;
    // Line breaks are dropped so that the module name stays on its one line of the report.
    for (char16_t c : Tagged(ole->Source(), u"<ExceptionModule>", u"</ExceptionModule>"))
        if (c != u'\n' && c != u'\r')
            module += c;
    if (!module.empty())
        report = u"external module   : " + module + kLineBreak + report;
    std::u16string stack = Tagged(ole->Source(), u"<CallStack>", u"</CallStack>");
    if (stack.empty())
        return;
    // Searched only after the module line is in front, since that shifts the position. The match
    // begins at the line break that forms the blank line, so the inserted stack ends up with a
    // blank line on both sides.
    size_t thread = report.find(u"\r\nthread $");
    if (thread == std::u16string::npos)
        report += kLineBreak + std::u16string(kLineBreak) + stack;
    else
        report.insert(thread, kLineBreak + stack + kLineBreak);
}

namespace {

// The message of a caught failure and, for a serious one, its report; answers whether it is
// serious. A thrown object that is no exception is named by its type and counts as serious.
bool DescribeFailure(std::exception_ptr failure, std::u16string& message, std::u16string& report) {
    try {
        // Needs a pointer that holds an exception; rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        message = ole::Utf8ToUtf16(e.what());
        if (!IsSeriousException(e))
            return false;
        report = ExceptionReportText(e);
        ApplyExtendedInfo(e, report);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        message = ole::Utf8ToUtf16("Exception of class " + (type != nullptr ? Demangled(*type) : std::string("?")));
        report = message + kLineBreak + kLineBreak + ThreadLine() + kLineBreak;
    }
    return true;
}

} // namespace

void ReportExceptionToHost(std::exception_ptr failure) noexcept {
    try {
        // An error already recorded is kept, so the first failure reported wins over later ones
        // that follow from it.
        if (ClientAPI_IsErrorInfoSet())
            return;
        std::u16string message, report;
        if (DescribeFailure(failure, message, report))
            ClientAPI_SetErrorInfo(message, report, nullptr);
        else
            ClientAPI_SetSoftErrorInfo(message);
    } catch (...) {
        // A host that fails to take the report leaves the failure to its caller's result.
    }
}

// A failure that is not serious ends in an error dialog. A serious one is recorded, unless the
// host already holds an error, and then the host is told to handle it. Exceptions thrown on the
// way reach the caller, unlike in ReportExceptionToHost.
void ApplicationExceptionHandler(std::exception_ptr failure) {
    std::u16string message, report;
    if (!DescribeFailure(failure, message, report)) {
        ShowErrorDialog(ole::Utf16ToUtf8(message));
        return;
    }
    if (!ClientAPI_IsErrorInfoSet())
        ClientAPI_SetErrorInfo(message, report, nullptr);
    ClientAPI_HandleException(nullptr);
}

} // namespace tessaly
