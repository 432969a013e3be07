#pragma once
// Collects the messages logged through the root logger while it lives (tests only).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ombrel/runtime/Log.h>

namespace ombrel::test {

class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    std::vector<std::string> Messages() const;
    // Each entry's message followed by its exception's class and text (with the context).
    std::vector<std::string> Entries() const;

private:
    class TAppender;
    std::shared_ptr<TAppender> FAppender;
    TLogLevel FOldLevel;
};

} // namespace ombrel::test
