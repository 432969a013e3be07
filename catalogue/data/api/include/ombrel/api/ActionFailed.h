#pragma once
// EActionFailed: an action on entities that cannot be done, raised with the text its caller
// answers ("Invalid Maker GUID.", "Failed to retrieve Makers. <reason>"). The request road raises
// it where it meets the refusal or failure; the web method's end (JRV_Method::Execute, or the
// entity's own result in a batch write) turns it into Success 0 and that message, once.

#include <ombrel/runtime/Exception.h>

namespace ombrel {

class EActionFailed : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EActionFailed"; }
};

} // namespace ombrel
