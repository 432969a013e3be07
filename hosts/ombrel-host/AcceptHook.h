// Tells the table of client connections each connection the listener accepts: the listener
// (civetweb's master thread) calls accept, and this program's own accept takes the place of the C
// library's for it.
#pragma once

#include "ClientConnections.h"

namespace ombrel::host {

// From now on, connections the calling thread accepts are reported to Connections (nullptr: no
// longer).
void ReportAcceptsTo(TClientConnections* Connections);

} // namespace ombrel::host
