/*
 * Gives the parts of the server binding that do not depend on the host: the status text for a
 * reply and the request body as a string. The status text is built from the code held by the
 * binding, looked up in a fixed table. Both body methods start from the binding's raw buffer, and
 * GetAsText goes through GetBody, so the size limit holds for text as well as for raw bytes.
 */
#include <ombrel/server/HttpBinding.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace ombrel {

namespace {

// Each text starts with its own space, because GetStatusString appends it straight after the
// digits. A new entry needs that space too, or the result would read "200OK".
const std::pair<int32_t, const char*> cStatusTexts[] = {{100, " Continue"},
                                                        {101, " Switching Protocols"},
                                                        {200, " OK"},
                                                        {201, " Created"},
                                                        {202, " Accepted"},
                                                        {203, " Non-Authoritative Information"},
                                                        {204, " No Content"},
                                                        {205, " Reset Content"},
                                                        {206, " Partial Content"},
                                                        {300, " Multiple Choices"},
                                                        {301, " Moved Permanently"},
                                                        {302, " Moved Temporarily"},
                                                        {303, " See Other"},
                                                        {304, " Not Modified"},
                                                        {305, " Use Proxy"},
                                                        {400, " Bad Remote Call"},
                                                        {401, " Unauthorized"},
                                                        {402, " Payment Required"},
                                                        {403, " Forbidden"},
                                                        {404, " Not Found"},
                                                        {405, " Method Not Allowed"},
                                                        {406, " None Acceptable"},
                                                        {407, " Proxy Authentication Required"},
                                                        {408, " Remote Call Timeout"},
                                                        {409, " Conflict"},
                                                        {410, " Gone"},
                                                        {411, " Length Required"},
                                                        {412, " Unless True"},
                                                        {413, " Request Entity Too Large"},
                                                        {500, " Internal Server Error"},
                                                        {501, " Not Implemented"},
                                                        {502, " Bad Gateway"},
                                                        {503, " Service Unavailable"},
                                                        {504, " Gateway Timeout"}};

} // namespace

std::string THttpServerImplementation::GetStatusString(std::string_view Ext) const {
    std::string Status = "200 OK";
    int32_t Code = GetProperty_StatusCode();
    for (const auto& [c, Text] : cStatusTexts)
        if (c == Code) {
            // Twelve characters hold the longest 32-bit number, "-2147483648" with 11. to_chars
            // writes no closing zero, so its end pointer bounds the text.
            char Digits[12];
            Status.assign(Digits, std::to_chars(Digits, Digits + sizeof Digits, c).ptr).append(Text);
            break;
        }
    // Ext is added after the standard text, parted by a space: 404 with "x" gives "404 Not Found
    // x".
    if (!Ext.empty())
        Status += " " + std::string(Ext);
    return Status;
}

std::string THttpServerImplementation::GetBody() {
    const uint8_t* Buffer = GetProperty_Buffer();
    if (!Buffer)
        return {};
    std::size_t Size = GetProperty_BufferSize();
    // A negative BodyLimit means no limit. Otherwise the limit itself is already too much: with
    // 1000, a body of 999 bytes passes and one of 1000 throws. The check comes before the copy, so
    // a refused body costs no memory here.
    if (BodyLimit >= 0 && static_cast<int64_t>(Size) >= BodyLimit)
        throw ERequestTooLarge();
    return std::string(reinterpret_cast<const char*>(Buffer), Size);
}

std::string THttpServerImplementation::GetAsText() {
    std::string Text = GetBody();
    // Cuts the text at its first zero byte. Without one, find gives npos and min keeps the full
    // size, so the resize changes nothing.
    Text.resize(std::min(Text.size(), Text.find('\0')));
    return Text;
}

} // namespace ombrel
