#pragma once
// The script line that an upload's reply ends with: it calls the browser's callback function
// with the upload identifier, the outcome and a message.

#include <string>
#include <string_view>

namespace ombrel {

// window.top.window.<Callback>("<UploadID>",true|false,"<Message>"); with the identifier and
// message escaped as script strings. Empty when Callback is not a client callback name
// (IsClientCallbackName).
std::string UploadCallbackLine(std::string_view Callback, std::string_view UploadID, bool Success,
                               std::string_view Message);

} // namespace ombrel
