#pragma once
// State of the host functions that the test host program exports.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ole/hresult.h"
#include "tessaly/LogFont.h"

struct IUnknown;

namespace fakehost {

extern uint16_t AllowedAreas;
extern HRESULT ErrorInfoResult;
extern int16_t ErrorInfoSet;
extern std::u16string LastSoftError;
// What reached the host's error information, in order: "soft:<message>",
// "set:<message>|<report>", "clear", "handle" (HandleException without an object).
extern std::vector<std::u16string> ErrorEvents;
extern std::set<std::u16string> VirtualFiles;
extern std::atomic<int> AreaQueries;
IUnknown* ClientObjectInstance();
class TMemoryOptions;
class TMemoryTranslations;
// The translation manager ClientAPI_GetTranslationManager gives out; nil gives none.
extern TMemoryTranslations* TranslationManager;
extern bool UseLocalizedDialogs;
// What ClientAPI_UpdateFont does with the font record (nil: nothing, answering 0).
extern int32_t (*UpdateFont)(tessaly::LOGFONTW* font);
// The options manager ClientAPI_GetOptionsManager gives out; nil gives none.
extern TMemoryOptions* OptionsManager;

} // namespace fakehost
