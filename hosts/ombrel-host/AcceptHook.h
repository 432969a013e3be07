// Tells the table of client connections each connection the listener accepts, and lets the head
// gate decide when the listener sees a new connection: the listener (civetweb's master thread)
// calls poll and accept, and this program's own take the place of the C library's for it.
#pragma once

#include "ClientConnections.h"
#include "HeadGate.h"

namespace ombrel::host {

// From now on, the calling thread's polls of its listening sockets and its accepts go through Gate,
// and the connections it accepts are reported to Connections (nullptr: no longer).
void ReportAcceptsTo(TClientConnections* Connections, THeadGate* Gate);

} // namespace ombrel::host
