// TDBObject: the data layer's serialisable record object, as far as the server core uses it
// (created, read from a request and freed by the framework's test web method).
#pragma once

#include <ombrel/Serializable.h>

namespace ombrel {

class TDBObject : public TSerializable {
    OMBREL_DECLARE_CLASS(TDBObject, TSerializable)
};

} // namespace ombrel
