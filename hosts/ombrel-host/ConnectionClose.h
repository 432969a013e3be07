// Ending a client socket under the listener's feet: at once, or by a lingering close that lets
// the reply reach the client before the reading side is shut, so the listener reads nothing more
// from it. Callable from the connection's own worker thread; PeerClosed from any thread.
#pragma once

namespace ombrel::host {

// Ends a connection at once: the client gets a reset, and every later read of the socket sees
// its end.
void AbortConnection(int Socket);

// Ends the sending side after what was written, reads and drops what the client still sends (a
// body left unread, up to some MiB, while it keeps coming), then shuts the reading side: every
// later read of the socket sees its end. A client that sends a refused body whole before it reads
// so gets the reply; one that sends on past the bound gets a reset.
void LingeringClose(int Socket);

// Whether the client closed or reset the connection: a look at the socket that takes nothing
// from it (bytes waiting, such as a next request, mean the client is there).
bool PeerClosed(int Socket);

} // namespace ombrel::host
