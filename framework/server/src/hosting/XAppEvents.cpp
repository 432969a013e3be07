/*
 * Assigns the application object's events by name. SetEventHandler resolves the handler name
 * through MethodAddress, finds the event in small tables of member pointers, and stores the
 * handler through Bound, which lets only a handler of the event's own kind through.
 */
#include <ombrel/server/XApp.h>

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

namespace {

// The event's handler when Method is of its kind, else unassigned.
template <class TEvent>
TEvent Bound(const TXAppMethod& Method) {
    if (const TEvent* Handler = std::get_if<TEvent>(&Method))
        return *Handler;
    return nullptr;
}

} // namespace

// Gives an empty method for every name, so with this implementation the named event ends up
// unassigned.
TXAppMethod TXApp::MethodAddress(std::string_view) { return {}; }

// A known event is overwritten even when the handler name resolves to nothing or to another kind,
// so a wrong handler name removes the earlier handler. An unknown event name changes nothing.
void TXApp::SetEventHandler(std::string_view EventName, std::string_view HandlerName) {
    const TXAppMethod Method = MethodAddress(HandlerName);
    const std::pair<std::string_view, TNotifyEvent*> NotifyEvents[] = {{"OnStart", &OnStart},
                                                                       {"OnShutdown", &OnShutdown}};
    const std::pair<std::string_view, TPrintHTMLEvent*> PrintEvents[] = {
        {"OnPrintHTML", &OnPrintHTML},
        {"OnPrintHTMLHeader", &OnPrintHTMLHeader},
        {"OnPrintHTMLBodyStart", &OnPrintHTMLBodyStart},
        {"OnPrintHTMLBodyEnd", &OnPrintHTMLBodyEnd},
        {"OnPrintLoadingMessage", &OnPrintLoadingMessage}};
    for (const auto& [Name, Event] : NotifyEvents)
        if (StringsEqual(Name, EventName)) {
            *Event = Bound<TNotifyEvent>(Method);
            return;
        }
    for (const auto& [Name, Event] : PrintEvents)
        if (StringsEqual(Name, EventName)) {
            *Event = Bound<TPrintHTMLEvent>(Method);
            return;
        }
    if (StringsEqual("OnBeforeUploadFinalize", EventName))
        OnBeforeUploadFinalize = Bound<TOnBeforeUploadFinalize>(Method);
}

} // namespace ombrel
