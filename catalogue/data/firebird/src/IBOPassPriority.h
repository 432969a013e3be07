#pragma once
// The scheduling priority of a thread while it holds a place at the engine gate. With more
// request threads than cores, the other threads' host work (parsing, writing replies) takes the
// cores by turns, and a thread preempted inside the engine keeps its place idle while requests
// queue behind it. A pass holder therefore runs a few nice steps above its own priority until
// its last pass goes. Raising needs CAP_SYS_NICE or an RLIMIT_NICE that allows it; the first
// refusal turns raising off for the process (logged once), and the gate works as before.
//
// Each function acts on the calling thread only.

namespace ombrel {

// Raises the calling thread above its own nice value, unless it is raised already.
void RaisePassHolder();
// Gives the calling thread back the nice value it had before RaisePassHolder.
void RestorePassHolder();
// Whether the calling thread runs raised now, for tests.
bool PassHolderRaised();

} // namespace ombrel
