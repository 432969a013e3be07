/*
 * Builds the script call that reports an upload's outcome; the callback name is checked first
 * because it enters the script unquoted, unlike the two escaped strings.
 */
#include "UploadReply.h"

#include <ombrel/server/ScriptCallback.h>

namespace ombrel {

std::string UploadCallbackLine(std::string_view Callback, std::string_view UploadID, bool Success,
                               std::string_view Message) {
    if (!IsClientCallbackName(Callback))
        return {};
    return "window.top.window." + std::string(Callback) + "(" + ScriptStringLiteral(UploadID) + "," +
           (Success ? "true" : "false") + "," + ScriptStringLiteral(Message) + ");";
}

} // namespace ombrel
