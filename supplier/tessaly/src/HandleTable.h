// The process-wide table behind the 32-bit handles of the exported procedures: typed,
// generation-checked entries, so a handle is never an address and an unknown, finalized or
// wrongly typed handle is recognised instead of followed.
#pragma once

#include <cstdint>
#include <memory>

namespace tessaly {

enum class THandleFamily : uint8_t { Manager = 1, InfoList = 2, ResultList = 3 };

class THandleTable {
public:
    // A new positive handle for the object.
    int32_t Add(THandleFamily family, std::shared_ptr<void> object);
    // The object of a live handle of that family, or nil.
    std::shared_ptr<void> Find(int32_t handle, THandleFamily family);
    // Takes the object out of the table; nil when the handle is not a live one of that family.
    std::shared_ptr<void> Remove(int32_t handle, THandleFamily family);

    template <class T>
    int32_t Add(THandleFamily family, std::shared_ptr<T> object) {
        return Add(family, std::static_pointer_cast<void>(std::move(object)));
    }
    template <class T>
    std::shared_ptr<T> Find(int32_t handle, THandleFamily family) {
        return std::static_pointer_cast<T>(Find(handle, family));
    }
    template <class T>
    std::shared_ptr<T> Remove(int32_t handle, THandleFamily family) {
        return std::static_pointer_cast<T>(Remove(handle, family));
    }
};

THandleTable& Handles();

} // namespace tessaly
