#pragma once
// A settable clock for the identity tests, installed for the life of the object: the UTC time and
// the monotonic counter (Clock.h), both moved by Advance (milliseconds); StepUTC moves the UTC
// time alone, as an operator or a time service stepping the wall clock does. Install it while no
// other thread reads the clock; reading and advancing are thread-safe.

#include <atomic>
#include <cstdint>

#include <ombrel/runtime/Clock.h>

namespace ombrel::idtest {

class TFakeUTCClock {
public:
    explicit TFakeUTCClock(TDateTime Start = 46000.5) {
        Current().store(Start);
        Counter().store(1000000000);
        FOld = SetUTCTimeSource(&Read);
        FOldCounter = SetMillisecondCounter(&ReadCounter);
    }
    ~TFakeUTCClock() {
        SetMillisecondCounter(FOldCounter);
        SetUTCTimeSource(FOld);
    }
    TFakeUTCClock(const TFakeUTCClock&) = delete;
    TFakeUTCClock& operator=(const TFakeUTCClock&) = delete;

    void Advance(std::int64_t Milliseconds) {
        Counter().fetch_add(Milliseconds);
        StepUTC(Milliseconds);
    }
    void StepUTC(std::int64_t Milliseconds) {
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
    static std::atomic<std::int64_t>& Counter() {
        static std::atomic<std::int64_t> Value{0};
        return Value;
    }
    static TDateTime Read() { return Current().load(); }
    static std::int64_t ReadCounter() { return Counter().load(); }

    TUTCTimeSource FOld;
    TMillisecondCounter FOldCounter;
};

} // namespace ombrel::idtest
