#pragma once
// A settable UTC clock for the identity tests: installed for the life of the object, moved by
// Advance (milliseconds). Install it while no other thread reads the clock; reading and
// advancing are thread-safe.

#include <atomic>
#include <cstdint>

#include <ombrel/runtime/Clock.h>

namespace ombrel::idtest {

class TFakeUTCClock {
public:
    explicit TFakeUTCClock(TDateTime Start = 46000.5) {
        Current().store(Start);
        FOld = SetUTCTimeSource(&Read);
    }
    ~TFakeUTCClock() { SetUTCTimeSource(FOld); }
    TFakeUTCClock(const TFakeUTCClock&) = delete;
    TFakeUTCClock& operator=(const TFakeUTCClock&) = delete;

    void Advance(std::int64_t Milliseconds) {
        TDateTime Now = Current().load();
        while (!Current().compare_exchange_weak(Now, Now + static_cast<double>(Milliseconds) / 86400000.0)) {
        }
    }
    TDateTime Now() const { return Current().load(); }

private:
    static std::atomic<TDateTime>& Current() {
        static std::atomic<TDateTime> Value{0};
        return Value;
    }
    static TDateTime Read() { return Current().load(); }

    TUTCTimeSource FOld;
};

} // namespace ombrel::idtest
