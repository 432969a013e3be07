// Log events, pattern rendering, the appender manager and the root logger.

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/LibraryInstance.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/LogApplication.h>
#include <ombrel/runtime/Voziz.h>

namespace ombrel {

// The names are padded to five characters so that the columns of a log line up. The table needs
// its eight entries because GetEventString masks the level with 7.
const char* const cLogLevelNames[8] = {"ALL  ", "TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL", "OFF  "};

TLogEvent::TLogEvent(TLogLevel ALevel, std::string AMessage) : Level(ALevel), Message(std::move(AMessage)) {
    SetStartTime(UTCNow());
}

// Builds the exception text as the message, a line break and a context. An EYRQException brings
// its own context; other exceptions get the current ContextStack. Message stays empty here and is
// filled in by the logger.
TLogEvent::TLogEvent(TLogLevel ALevel, const std::exception& E) : Level(ALevel) {
    SetStartTime(UTCNow());
    Exception.ExceptionMessage = ExceptionMessage(E);
    Exception.ExceptionClass = ExceptionClassName(E);
    Exception.ExceptionMessage += "\r\n";
    if (const auto* Server = dynamic_cast<const EYRQException*>(&E))
        Exception.ExceptionMessage += Server->Context();
    else
        Exception.ExceptionMessage += ContextStack().AsString();
}

// Value is UTC and the bias is in minutes, added as a part of a day: with a bias of 120, 10:00 is
// stored as 12:00 local time.
void TLogEvent::SetStartTime(TDateTime Value) {
    FStartTime = Value;
    FStartTimeLocal = Value + TimeZoneBias() / 1440.0;
}

namespace {

// Placeholders in the order they are replaced, each by a format with a fixed argument index.
constexpr std::pair<std::string_view, std::string_view> cPlaceholders[] = {
    {"{date}", "%0:s"},     {"{time}", "%1:s"},    {"{level}", "%2:s"},     {"{process}", "%3:10d"},
    {"{thread}", "%4:10d"}, {"{message}", "%5:s"}, {"{exception}", "%6:s"}, {"{application}", "%7:s"},
    {"{class}", "%8:s"},    {"{ldate}", "%9:s"},   {"{ltime}", "%10:s"},
};

} // namespace

TLogAppenderPattern::TLogAppenderPattern(std::string AName, TLogLevel ALogLevel, std::string_view APattern)
    : TLogAppender(std::move(AName), ALogLevel) {
    // Virtual dispatch does not reach derived classes from a constructor; they add no rule.
    TLogAppenderPattern::SetPatternString(APattern);
    FApplicationName = LogApplicationName();
}

// Translates the pattern once, so that each event needs only a Format call. For example, "{ltime}:
// {level} {message}" becomes "%10:s: %2:s %5:s".
void TLogAppenderPattern::SetPatternString(std::string_view APatternStr) {
    FPatternString = APatternStr;
    std::string Fmt(APatternStr);
    for (std::size_t I = 0; I < std::size(cPlaceholders); ++I) {
        const auto& [Placeholder, Spec] = cPlaceholders[I];
        // Only the first occurrence is replaced; the same placeholder written again stays in the
        // text as it is.
        std::size_t At = Fmt.find(Placeholder);
        FUses[I] = At != std::string::npos;
        if (FUses[I])
            Fmt.replace(At, Placeholder.size(), Spec);
    }
    FFormatString = ReplaceString(Fmt, "{n}", "\r\n");
}

std::string TLogAppenderPattern::GetEventString(const TLogEvent& AEvent) const {
    // Dates are formatted only if the pattern uses them. An unused one still passes an empty
    // string, which keeps the later arguments at their indexes.
    auto DateText = [&](std::size_t Index, std::string_view Mask, TDateTime Value) {
        return FUses[Index] ? FormatDateTime(Mask, Value) : std::string();
    };
    std::string ExceptionText;
    if (FUses[6])
        ExceptionText = AEvent.Exception.ExceptionClass + " " + AEvent.Exception.ExceptionMessage;
    // Masking with 7 keeps the index inside the table whatever the level: 9 would give entry 1.
    return Format(FFormatString,
                  {DateText(0, "yyyy-mm-dd", AEvent.StartTime()), DateText(1, "hh:nn:ss", AEvent.StartTime()),
                   cLogLevelNames[AEvent.Level & 7], static_cast<std::int32_t>(GetCurrentProcessId()),
                   static_cast<std::int32_t>(GetCurrentThreadId()), AEvent.Message, ExceptionText, FApplicationName,
                   AEvent.EventClass, DateText(9, "yyyy-mm-dd", AEvent.StartTimeLocal()),
                   DateText(10, "hh:nn:ss", AEvent.StartTimeLocal())});
}

// Names are not checked for duplicates; the lookups by name then find the appender registered
// first.
void TLogAppenderManager::RegisterAppender(std::shared_ptr<TLogAppender> AAppender) {
    std::lock_guard Lock(FCS);
    FAppenderList.push_back(std::move(AAppender));
}

// Takes the first match out of the list and hands it to the caller, or returns null. The pointer
// is moved out before erase, so the appender lives on as long as the caller or anyone else holds
// it.
std::shared_ptr<TLogAppender> TLogAppenderManager::UnRegisterAppender(std::string_view AName) {
    std::lock_guard Lock(FCS);
    for (auto It = FAppenderList.begin(); It != FAppenderList.end(); ++It) {
        if (AnsiCompareText((*It)->Name(), AName) == 0) {
            std::shared_ptr<TLogAppender> Found = std::move(*It);
            FAppenderList.erase(It);
            return Found;
        }
    }
    return nullptr;
}

std::shared_ptr<TLogAppender> TLogAppenderManager::GetAppenderByName(std::string_view AName) const {
    std::lock_guard Lock(FCS);
    for (const auto& Appender : FAppenderList) {
        if (AnsiCompareText(Appender->Name(), AName) == 0)
            return Appender;
    }
    return nullptr;
}

std::int32_t TLogAppenderManager::Count() const {
    std::lock_guard Lock(FCS);
    return static_cast<std::int32_t>(FAppenderList.size());
}

std::shared_ptr<TLogAppender> TLogAppenderManager::GetAppenderByIndex(std::int32_t AIndex) const {
    std::lock_guard Lock(FCS);
    // The index is tested under the same lock as the access. A caller that read Count earlier can
    // still get this exception, because the list may have shrunk in between.
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= FAppenderList.size())
        throw ombrel::Exception(Format("Index error: _TLogAppenderList.GetItems(%d)", {AIndex}));
    return FAppenderList[static_cast<std::size_t>(AIndex)];
}

// Keeps a text on one line by writing control characters as escapes: byte 0x1B becomes \x1B. Bytes
// from 0x80 on pass unchanged, so UTF-8 text survives.
std::string EscapeLogText(std::string_view Text) {
    static constexpr char cHex[] = "0123456789ABCDEF";
    std::string Out;
    Out.reserve(Text.size());
    for (char C : Text) {
        // The unsigned value is needed where char is signed: a byte such as 0xC3 would otherwise
        // be negative and count as below 0x20.
        auto Byte = static_cast<unsigned char>(C);
        if (C == '\r')
            Out += "\\r";
        else if (C == '\n')
            Out += "\\n";
        else if (C == '\t')
            Out += "\\t";
        else if (Byte < 0x20 || Byte == 0x7F)
            Out += {'\\', 'x', cHex[Byte >> 4], cHex[Byte & 0xF]};
        else
            Out += C;
    }
    return Out;
}

void TLogger::DoLog(TLogLevel ALogLevel, std::string_view AMessage, std::string_view AClass) {
    // Empty messages are dropped here, but not in the overload with an exception, whose text is
    // worth logging alone.
    if (ALogLevel < FLogLevel || AMessage.empty())
        return;
    TLogEvent Event(ALogLevel, std::string(AMessage));
    Event.EventClass = AClass;
    DoLog(Event);
}

void TLogger::DoLog(TLogLevel ALogLevel, std::string_view AMessage, const std::exception& E, std::string_view AClass) {
    if (ALogLevel < FLogLevel)
        return;
    TLogEvent Event(ALogLevel, E);
    Event.EventClass = AClass;
    Event.Message = AMessage;
    DoLog(Event);
}

void TLogger::DoLogFormatted(TLogLevel ALogLevel, std::string_view AMessage, std::initializer_list<FormatArg> AData,
                             std::string_view AClass) {
    // The level is tested before Format runs, so a suppressed message costs no formatting.
    if (ALogLevel >= FLogLevel)
        DoLog(ALogLevel, Format(AMessage, AData), AClass);
}

// The level is tested again because an event can also be passed in directly. The lock is held
// through all the appender calls, so events reach the appenders one after another.
void TLogger::DoLog(const TLogEvent& AEvent) {
    if (AEvent.Level < FLogLevel)
        return;
    std::lock_guard Lock(FCS);
    // The count is taken once. If an appender is unregistered meanwhile, GetAppenderByIndex may
    // throw, and the catch below absorbs it.
    std::int32_t Count = FAppenders.Count();
    for (std::int32_t I = 0; I < Count; ++I) {
        try {
            // This shared copy keeps the appender alive during the call, even if it is
            // unregistered at that moment.
            std::shared_ptr<TLogAppender> Appender = FAppenders.GetAppenderByIndex(I);
            if (AEvent.Level >= Appender->LogLevel())
                Appender->AppendEvent(AEvent);
        } catch (...) {
            // A failing appender loses this event; the others still get it.
        }
    }
}

namespace {

// constinit makes the holder ready before any dynamic initialiser runs, so other static objects do
// not depend on start-up order to reach it.
constinit TLibraryInstance<TLogger> gvRoot;

} // namespace

TLogger& Logger() { return gvRoot.Get(); }

// The logger's own level drops TRACE events before they reach the appenders, although both accept
// llAll. A second call would register both appenders again and each event would be written twice.
void InitializeLog() {
    TLogger& Log = Logger();
    Log.SetLogLevel(llDebug);
    Log.Appenders().RegisterAppender(
        std::make_shared<TYarquenLogFileAppender>("YarquenLogFile", llAll, "{ltime}: {level} {message} {exception}"));
    Log.Appenders().RegisterAppender(
        std::make_shared<TYarquenDebugAppender>("YarquenDebugOut", llAll, "{level} {message} {exception}"));
}

void FinalizeLog() {
    // Take can return null, in which case there is nothing to unregister. Current holds the logger
    // until the end of this function.
    const auto Current = gvRoot.Take();
    if (!Current)
        return;
    Current->Appenders().UnRegisterAppender("YarquenDebugOut");
    Current->Appenders().UnRegisterAppender("YarquenLogFile");
}

} // namespace ombrel
