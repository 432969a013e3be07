#pragma once
// Owned objects of the XML units, made with a constructor of their own and then run through
// the construction hook, as objects made through a class reference are.

#include <utility>

#include <ombrel/ClassDescriptor.h>

namespace ombrel {

template <class T, class... Args>
TOwned<T> MakeOwned(Args&&... A) {
    TOwned<T> Result(new T(std::forward<Args>(A)...));
    Result->AfterConstruction();
    return Result;
}

} // namespace ombrel
