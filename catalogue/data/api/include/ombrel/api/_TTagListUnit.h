#pragma once
// The typed list of settings-service tags. It owns its items: Add takes them over, Clear frees
// them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/api/_SettingsService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TTagList, TTag*, "TTag");

} // namespace ombrel
