// Closes the host's listening sockets without cutting off a client the system had already
// accepted for them. Closing a listening socket resets the connections still in its accept queue,
// and their clients (a balancer in front) have sent their requests on them. So new connection
// requests are dropped first (the client's next try, a second later, finds the socket closed and
// is refused, so a balancer moves on to another node), the listener takes what the queues hold,
// and only then are the sockets closed.
#pragma once

#include <chrono>
#include <vector>

namespace ombrel::host {

// Lets no new connection into Listener's accept queue; handshakes under way still complete.
// False when the system refused the socket filter that does it.
bool DropConnectionRequests(int Listener);

// The connections waiting in Listener's accept queue; -1 when the system does not say.
int QueuedConnections(int Listener);

// Closes Listener: new connections are refused from now on, and its descriptor names a socket
// that never turns readable, so a thread polling it waits without accepting.
void CloseListener(int Listener);

// Drops the new connection requests of every one of Listeners, lets the handshakes under way
// complete (Settle), waits until the listener thread has taken every queued connection (Limit at
// most, from the start) and closes them.
void StopListening(const std::vector<int>& Listeners, std::chrono::milliseconds Settle,
                   std::chrono::milliseconds Limit);

} // namespace ombrel::host
