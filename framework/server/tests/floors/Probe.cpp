// A file of a floor or module that includes one header, PROBE_HEADER: the floors test builds it
// with the include folders the build gives that floor or module.
#include PROBE_HEADER
