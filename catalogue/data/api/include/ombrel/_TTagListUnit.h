#pragma once
// The typed list of settings-service tags.

#include <ombrel/TypedList.h>
#include <ombrel/_SettingsService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TTagList, TTag*, "TTag");

} // namespace ombrel
