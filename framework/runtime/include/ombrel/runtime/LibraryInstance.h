#pragma once
// TLibraryInstance: the slot of a process-wide object whose life is the library's rather than
// the process's: made on first use, taken out and freed by the library's end (its Finalize or
// Free function), so that a host loading the library again, and each test, starts afresh. Reads
// after the first take no lock. What no one takes out lives to the process's end: the slot never
// frees at exit, when request threads may still use the object.
// Threads: Get and Take from any thread; the object itself says how it may be shared.

#include <atomic>
#include <memory>
#include <mutex>

namespace ombrel {

template <class T, class Deleter = std::default_delete<T>>
class TLibraryInstance {
public:
    using TTaken = std::unique_ptr<T, Deleter>;

    // The object; the first call after start or Take makes it with Make (answering a new T*),
    // under the slot's lock.
    template <class Maker>
    T& Get(Maker Make) {
        if (T* Made = FObject.load(std::memory_order_acquire))
            return *Made;
        std::lock_guard Lock(FLock);
        T* Made = FObject.load(std::memory_order_relaxed);
        if (!Made) {
            Made = Make();
            FObject.store(Made, std::memory_order_release);
        }
        return *Made;
    }
    T& Get() {
        return Get([] { return new T(); });
    }
    // The object, when made, handed to the caller; the next Get makes a new one.
    TTaken Take() {
        std::lock_guard Lock(FLock);
        return TTaken(FObject.exchange(nullptr, std::memory_order_acq_rel));
    }

private:
    std::mutex FLock;
    std::atomic<T*> FObject{nullptr};
};

} // namespace ombrel
