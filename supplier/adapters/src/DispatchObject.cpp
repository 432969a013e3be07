/*
 * Defines the root class token, which has no parent and declares IDispatch.
 */
#include "DispatchObject.h"

namespace tessaly {

namespace {
const IID* const DispatchObjectInterfaces[] = {&IID_IDispatch};
} // namespace

const TSdkClass DispatchObjectClass{nullptr, DispatchObjectInterfaces};

} // namespace tessaly
