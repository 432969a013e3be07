// The binding class a host's request context is wrapped in. The application object chooses it
// by the catalogue's application type: Apache's request record for an Apache plug-in, else an
// extension control block.
#pragma once

#include <ombrel/server/ServerImplementation.h>

#include <cstdint>
#include <memory>

namespace ombrel {

struct THttpServerImplementationClass {
    const char* ClassName;
    std::unique_ptr<THttpServerImplementation> (*Create)(void* Context);
    // What the export answers the host when a request raised: the ISAPI host takes 0, Apache
    // an internal server error (its 0 would be an empty 200).
    int32_t RaisedResult;
};

const THttpServerImplementationClass& ISAPIServerImplementationClass();
const THttpServerImplementationClass& Apache2ServerImplementationClass();

} // namespace ombrel
