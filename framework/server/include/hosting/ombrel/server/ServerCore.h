// Start-up registrations of the server core: the handler classes of the SOAP, JSON and debug
// console request kinds, the request-size filter, and the framework's own web methods.
#pragma once

namespace ombrel {

// Registers everything once; later calls do nothing.
void RegisterServerCore();

} // namespace ombrel
