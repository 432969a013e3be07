// The coded exceptions, the RaiseError family and the wrapping of foreign exceptions.

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ombrel {

namespace {

std::string Demangle(const char* Name) {
    int Status = 0;
    // __cxa_demangle returns a malloc'd string, hence free as the deleter. A name it cannot decode
    // is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> Text(abi::__cxa_demangle(Name, nullptr, nullptr, &Status), std::free);
    return Status == 0 && Text ? std::string(Text.get()) : std::string(Name);
}

} // namespace

// An empty Msg is replaced by the user message, which is copied here because the base is built
// before FUserMessage takes the string by move. The context is captured now, since unwinding pops
// the ContextScope lines before a handler runs.
EYRQException::EYRQException(std::string Msg, std::string AUserMessage, std::int32_t AErrorCode, TLogLevel ALogLevel)
    : EExceptionWithCode(Msg.empty() ? AUserMessage : std::move(Msg), AErrorCode), FContext(ContextStack().AsString()),
      FUserMessage(std::move(AUserMessage)), FLogLevel(ALogLevel) {}

std::string ExceptionClassName(const std::exception& E) {
    if (const auto* Own = dynamic_cast<const Exception*>(&E))
        return Own->ClassName();
    return Demangle(typeid(E).name());
}

std::string ExceptionMessage(const std::exception& E) {
    if (const auto* Own = dynamic_cast<const Exception*>(&E))
        return Own->Message();
    return E.what();
}

// Msg is used as it stands, without Format, so percent signs in it need no escaping. The overloads
// with Args do format.
void RaiseError(std::string_view Msg, std::int32_t ErrorCode, TLogLevel LogLevel) {
    throw EYRQException(std::string(Msg), {}, ErrorCode, LogLevel);
}

void RaiseError(std::string_view Msg, FormatArgs Args, std::int32_t ErrorCode, TLogLevel LogLevel) {
    throw EYRQException(Format(Msg, Args), {}, ErrorCode, LogLevel);
}

void RaiseError(std::string_view Msg, std::initializer_list<FormatArg> Args, std::int32_t ErrorCode,
                TLogLevel LogLevel) {
    RaiseError(Msg, FormatArgs(Args.begin(), Args.size()), ErrorCode, LogLevel);
}

void RaiseError(std::string_view UserMessage, std::string_view Msg, FormatArgs Args, std::int32_t ErrorCode,
                TLogLevel LogLevel) {
    throw EYRQException(Format(Msg, Args), std::string(UserMessage), ErrorCode, LogLevel);
}

void RaiseError(std::string_view UserMessage, std::string_view Msg, std::initializer_list<FormatArg> Args,
                std::int32_t ErrorCode, TLogLevel LogLevel) {
    RaiseError(UserMessage, Msg, FormatArgs(Args.begin(), Args.size()), ErrorCode, LogLevel);
}

void RaiseError(std::string_view UserMessage, std::string_view Msg, std::int32_t ErrorCode, TLogLevel LogLevel) {
    throw EYRQException(std::string(Msg), std::string(UserMessage), ErrorCode, LogLevel);
}

// For an EYRQException the technical message is kept and the user messages are joined: "Save
// failed. " around "Disk full" gives "Save failed. Disk full". The given code and level replace
// the inner ones. Another exception has its class name put in front, as in "std::runtime_error -
// disk full", and its text does not reach the user message.
void RaiseError(std::string_view UserMessage, const std::exception& E, std::int32_t ErrorCode, TLogLevel LogLevel) {
    if (const auto* Inner = dynamic_cast<const EYRQException*>(&E))
        throw EYRQException(Inner->Message(), std::string(UserMessage) + Inner->UserMessage(), ErrorCode, LogLevel);
    throw EYRQException(Format("%s - %s", {ExceptionClassName(E), ExceptionMessage(E)}), std::string(UserMessage),
                        ErrorCode, LogLevel);
}

// The empty prefix leaves the user message of an inner EYRQException unchanged.
void RaiseError(const std::exception& E, std::int32_t ErrorCode, TLogLevel LogLevel) {
    RaiseError(std::string_view(), E, ErrorCode, LogLevel);
}

void RaiseClientError(std::string_view AText, std::int32_t ErrorCode, TLogLevel LogLevel) {
    throw EYRQClientException(std::string(AText), ErrorCode, LogLevel);
}

// Never returns normally: it throws the framework's own exceptions on unchanged and wraps others
// in an EYRQException with code 0 and level llError. A null E means the exception now being
// handled.
void HandleContextException(std::exception_ptr E) {
    if (!E)
        E = std::current_exception();
    if (!E)
        std::terminate(); // called outside a handler, as a bare rethrow would
    try {
        std::rethrow_exception(E);
    } catch (const EYRQException&) {
        // A bare throw passes on the same object, keeping its derived type, code and recorded
        // context. These two handlers must come before the one for std::exception, which would
        // wrap them again.
        throw;
    } catch (const EYRQClientException&) {
        throw;
    } catch (const std::exception& Foreign) {
        RaiseError(Foreign, 0, llError);
    } catch (...) {
        // Not a standard exception: all there is to name it by is its type.
        const std::type_info* Type = abi::__cxa_current_exception_type();
        // A thrown int gives the name "int" and so the message "int - ". The type is null for an
        // exception that did not come from C++.
        std::string Name = Type ? Demangle(Type->name()) : std::string("unknown exception");
        throw EYRQException(Format("%s - %s", {Name, ""}), {}, 0, llError);
    }
}

} // namespace ombrel
