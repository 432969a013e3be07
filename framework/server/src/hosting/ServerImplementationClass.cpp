/*
 * Holds one constant record per kind of host, pairing a class name and a factory with the result
 * to give when a request raised, and picks between the records by the catalogue's application
 * type. The factory takes an untyped context pointer and casts it back to the host's own type, so
 * the record chosen must match the host that supplies the pointer.
 */
#include "ServerImplementationClass.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/XApp.h>
#include <ombrel/server/isapi.h>

#include "Apache2ServerImplementation.h"

#include <httpd.h>

namespace ombrel {

const THttpServerImplementationClass& ISAPIServerImplementationClass() {
    static const THttpServerImplementationClass Class{"TISAPIServerImplementation",
                                                      [](void* Context) -> std::unique_ptr<THttpServerImplementation> {
                                                          return std::make_unique<TISAPIServerImplementation>(
                                                              static_cast<EXTENSION_CONTROL_BLOCK*>(Context));
                                                      },
                                                      0};
    return Class;
}

const THttpServerImplementationClass& Apache2ServerImplementationClass() {
    static const THttpServerImplementationClass Class{"TApache2ServerImplementation",
                                                      [](void* Context) -> std::unique_ptr<THttpServerImplementation> {
                                                          return std::make_unique<TApache2ServerImplementation>(
                                                              static_cast<request_rec*>(Context));
                                                      },
                                                      HTTP_INTERNAL_SERVER_ERROR};
    return Class;
}

// xtApachePlugin alone is enough for the Apache record, while xtStandAlone also needs
// ServedByApache(). Every other combination falls to the ISAPI record, including a stand-alone
// application outside Apache's serving process.
const THttpServerImplementationClass& TXApp::ServerImplementationClass() {
    // A stand-alone application is served by the Apache it started.
    bool UnderApache = Catalog().XAppType == xtApachePlugin || (Catalog().XAppType == xtStandAlone && ServedByApache());
    return UnderApache ? Apache2ServerImplementationClass() : ISAPIServerImplementationClass();
}

} // namespace ombrel
