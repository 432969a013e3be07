#pragma once
// The typed list of settings-service tags. It frees its items on Clear only with
// FreeOnClear (the owners in this layer create theirs so); one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/api/_SettingsService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TTagList, TTag*, "TTag");

} // namespace ombrel
