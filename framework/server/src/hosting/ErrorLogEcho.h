// The lines an Apache error log gains at level error or worse, copied to a stream as they come:
// ombrel-xapp's console says why requests fail while Apache answers them 503 (mod_ombrel logs
// a library it could not load or an application that did not start). Starts where the log ends
// when the object is made; a log that shrank (a new one) is read from its start.
//
// Threads: one object per waiting thread; Poll is called on that thread only.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace ombrel {

class TErrorLogEcho {
public:
    TErrorLogEcho(std::string Path, std::ostream& Out);
    // Writes each complete new line at level error or worse as "Apache: " and the line; a line
    // still being written waits for the next call.
    void Poll();

private:
    std::string FPath;
    std::ostream& FOut;
    std::uintmax_t FOffset = 0;
    std::string FPartial;
};

} // namespace ombrel
