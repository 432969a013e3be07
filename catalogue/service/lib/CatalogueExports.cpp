// libOmbrel.so's entries for a host that loads the catalogue as a plug-in application: start
// (again) and shut down. Neither raises.
#include "OmbrelXApp.h"

extern "C" {

void StartupProc() { ombrel::StartupProc(); }
void ShutdownProc() { ombrel::ShutdownProc(); }

} // extern "C"
