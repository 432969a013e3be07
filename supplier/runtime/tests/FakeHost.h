#pragma once
// State of the host functions that the test host program exports.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "ole/hresult.h"

struct IUnknown;

namespace fakehost {

extern uint16_t AllowedAreas;
extern HRESULT ErrorInfoResult;
extern int16_t ErrorInfoSet;
extern std::u16string LastSoftError;
extern std::set<std::u16string> VirtualFiles;
extern std::atomic<int> AreaQueries;
IUnknown* ClientObjectInstance();

} // namespace fakehost
