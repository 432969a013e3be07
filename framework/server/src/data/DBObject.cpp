/*
 * Supplies default hook bodies, so a derived record class overrides just those it needs.
 */
#include "DBObject.h"

#include <ombrel/runtime/FacadeDates.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TDBObject)

std::string TDBObject::YarquenGUID() const { return {}; }

TDateTime TDBObject::YarquenLMTS() const { return Now(); }

// Relies on dbsUnChanged staying the last enumerator.
bool TDBObject::IsChanged() const { return Status < dbsUnChanged; }

void TDBObject::Load(TObject*, TAnyDBRecordset&) {}

void TDBObject::Bind(TObject*, TAnyDBRecordset&, TDBOperation) {}

} // namespace ombrel
