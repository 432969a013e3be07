// Test support: loopback TCP ports for the servers the tests start, from one allocator shared by
// every test program and script running at once, so they may all run in parallel. A port comes
// from below the kernel's ephemeral range, so the kernel never hands it out meanwhile (a bind to
// port 0, a client's source port); it is claimed by binding the abstract socket
// "ombrel-test-port-N", which nobody else can bind while it is held and which the kernel frees when
// its holder ends, leaving no file behind. Any thread may call.
#pragma once

namespace ombrel::host::testing {

// A port nothing is bound to on 127.0.0.1, claimed until the calling process ends.
int FreePort();

// Claims a port nothing is bound to on 127.0.0.1; Claim receives the socket that holds the claim
// (closing it gives the port back). Throws when every port of the range is taken.
int ClaimPort(int& Claim);

// Whether something is bound to Port on 127.0.0.1 (or on every address). The test binds the port
// for a moment, so a server binding it at that moment fails: only for a port not yet handed out.
bool PortTaken(int Port);

// Whether a TCP socket listens on Port, on any address, as the kernel lists them in /proc/net;
// reads only, so a server starting on the port meanwhile is not disturbed.
bool PortListening(int Port);

} // namespace ombrel::host::testing
