#include "LogCapture.h"

namespace ombrel::test {

class TLogCapture::TAppender : public TLogAppender {
public:
    TAppender() : TLogAppender("DataTestCapture", llAll) {}
    void AppendEvent(const TLogEvent& Event) override {
        std::lock_guard Lock(FLock);
        FMessages.push_back(Event.Message);
    }
    std::vector<std::string> Messages() const {
        std::lock_guard Lock(FLock);
        return FMessages;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FMessages;
};

TLogCapture::TLogCapture() : FAppender(std::make_shared<TAppender>()), FOldLevel(Logger().LogLevel()) {
    Logger().SetLogLevel(llAll);
    Logger().Appenders().RegisterAppender(FAppender);
}

TLogCapture::~TLogCapture() {
    Logger().Appenders().UnRegisterAppender("DataTestCapture");
    Logger().SetLogLevel(FOldLevel);
}

std::vector<std::string> TLogCapture::Messages() const { return FAppender->Messages(); }

} // namespace ombrel::test
