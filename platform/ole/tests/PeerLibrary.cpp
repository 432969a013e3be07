// Allocates and frees wide strings from a module other than the test program.
#include "ole/bstr.h"

extern "C" BSTR PeerMakeString(const char* utf8) { return ole::AllocBstrUtf8(utf8); }
extern "C" void PeerFreeString(BSTR text) { SysFreeString(text); }
