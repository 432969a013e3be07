#pragma once
// Owned objects of the XML units, made with a constructor of their own and then run through
// the construction hook, as objects made through a class reference are.

#include <utility>

#include <ombrel/runtime/ClassDescriptor.h>

namespace ombrel {

template <class T, class... Args>
TOwned<T> MakeOwned(Args&&... A) {
    TOwned<T> Result(new T(std::forward<Args>(A)...));
    Result->AfterConstruction();
    return Result;
}

// The same in an arena (T has an operator new taking one).
template <class T, class Arena, class... Args>
TOwned<T> MakeOwnedIn(Arena& In, Args&&... A) {
    TOwned<T> Result(new (In) T(std::forward<Args>(A)...));
    Result->AfterConstruction();
    return Result;
}

} // namespace ombrel
