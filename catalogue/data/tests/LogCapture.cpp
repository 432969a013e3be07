/*
 * Collects log events by hooking an appender into the logger for the life of a TLogCapture. The
 * constructor notes the logger's level, opens it to llAll and registers the appender; the
 * destructor removes the appender by name and puts the level back. Events may arrive from other
 * threads while a test reads, so the lists are copied out under a mutex.
 */
#include "LogCapture.h"

namespace ombrel::test {

class TLogCapture::TAppender : public TLogAppender {
public:
    TAppender() : TLogAppender("DataTestCapture", llAll) {}
    void AppendEvent(const TLogEvent& Event) override {
        std::lock_guard Lock(FLock);
        // Both lists grow under one lock, so entry N belongs to message N.
        FMessages.push_back(Event.Message);
        FEntries.push_back(Event.Message + " " + Event.Exception.ExceptionClass + " " +
                           Event.Exception.ExceptionMessage);
    }
    std::vector<std::string> Messages() const {
        std::lock_guard Lock(FLock);
        return FMessages;
    }
    std::vector<std::string> Entries() const {
        std::lock_guard Lock(FLock);
        return FEntries;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FMessages;
    std::vector<std::string> FEntries;
};

TLogCapture::TLogCapture() : FAppender(std::make_shared<TAppender>()), FOldLevel(Logger().LogLevel()) {
    Logger().SetLogLevel(llAll);
    Logger().Appenders().RegisterAppender(FAppender);
}

TLogCapture::~TLogCapture() {
    // The name must equal the one TAppender passes to its base.
    Logger().Appenders().UnRegisterAppender("DataTestCapture");
    Logger().SetLogLevel(FOldLevel);
}

std::vector<std::string> TLogCapture::Messages() const { return FAppender->Messages(); }

std::vector<std::string> TLogCapture::Entries() const { return FAppender->Entries(); }

} // namespace ombrel::test
