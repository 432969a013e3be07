// The monitor records of HTTP exchanges for the development host (debug run mode). Secrets
// never reach them: Authorization and Cookie values and the bodies of sign-in calls are masked.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

class THttpRequest;
class THttpResponse;

// What a masked value or body reads as.
inline constexpr std::string_view cMaskedText = "[masked]";

// Whether a web-method name is a sign-in call or an account write (its body carries credentials).
bool IsSignInMethod(std::string_view Name);

// The HTTP monitor record of a composed response: "HTTP~$!@$^", the header entries, "~$!@$^",
// then the request and response bodies (or their placeholders with MonitorHTTPHeadersOnly).
std::string HttpMonitorRecord(THttpRequest& Request, THttpResponse& Response, bool HeadersOnly);
// Sends the record to the development host.
void AddToDebug_HTTP(THttpRequest& Request, THttpResponse& Response);

} // namespace ombrel
