// Tells the table of client connections each connection the listener accepts, lets the head gate
// decide when the listener sees a new connection, and gives the workers' reads of a connection
// what the gate read of it: the listener (civetweb's master thread) calls poll and accept, the
// workers poll, recv and close, and this program's own take the place of the C library's for them.
#pragma once

#include "ClientConnections.h"
#include "HeadGate.h"

namespace ombrel::host {

// From now on, the calling thread's polls of its listening sockets and its accepts go through Gate,
// and the connections it accepts are reported to Connections (nullptr: no longer).
void ReportAcceptsTo(TClientConnections* Connections, THeadGate* Gate);

// From now on, the calling worker thread's polls and reads of a connection the gate handed over
// take the connection's feed first (nullptr: no longer).
void FeedReadsFrom(THeadGate* Gate);

} // namespace ombrel::host
