// The extension interface between a web host and libOmbrel.so: the extension control block the
// host passes with every request, its four call-backs, the version record and the result and
// request codes. ombrel-host fills these; the library's ISAPI binding reads them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using HCONN = void*;
using ISAPI_BOOL = int;

// Results of HttpExtensionProc.
constexpr uint32_t HSE_STATUS_FAILURE = 0; // nothing useful was done; the host answers 500
constexpr uint32_t HSE_STATUS_SUCCESS = 1;
constexpr uint32_t HSE_STATUS_ERROR = 4;

// Requests of ServerSupportFunction.
constexpr uint32_t HSE_REQ_SEND_RESPONSE_HEADER = 3; // Buffer: status text; Extra: header lines
constexpr uint32_t HSE_REQ_SET_FLUSH_FLAG = 1043;    // Buffer: the flag value (nonzero = send at once)
// Buffer: an ISAPI_BOOL the host sets to whether the client is still connected. Unlike the other
// call-backs, any thread may ask it while the request runs.
constexpr uint32_t HSE_REQ_IS_CONNECTED = 1018;

// cbTotalBytes of a body whose length is not known before it ends (sent in chunks): the extension
// reads it with ReadClient until a read gives 0 bytes.
constexpr uint32_t HSE_UNKNOWN_LENGTH = 0xFFFFFFFF;

constexpr std::size_t HSE_LOG_BUFFER_LEN = 80;
constexpr std::size_t HSE_MAX_EXT_DLL_NAME_LEN = 256;

struct HSE_VERSION_INFO {
    uint32_t dwExtensionVersion;
    char lpszExtensionDesc[HSE_MAX_EXT_DLL_NAME_LEN];
};

// A server variable by its CGI name into Buffer; *Size is the room on entry and the length written
// (with the terminating NUL) on return. False when the name is unknown or the room too small
// (then *Size is the room needed).
using PFN_GETSERVERVARIABLE = ISAPI_BOOL (*)(HCONN Conn, const char* Name, void* Buffer, uint32_t* Size);
// Response body bytes to the client; *Bytes is the count to write and, on return, the count written.
using PFN_WRITECLIENT = ISAPI_BOOL (*)(HCONN Conn, const void* Buffer, uint32_t* Bytes, uint32_t Reserved);
// More request body bytes; *Size is the room on entry and the count read on return (0 at the end).
using PFN_READCLIENT = ISAPI_BOOL (*)(HCONN Conn, void* Buffer, uint32_t* Size);
// A host service selected by Request (HSE_REQ_...).
using PFN_SERVERSUPPORTFUNCTION = ISAPI_BOOL (*)(HCONN Conn, uint32_t Request, void* Buffer, uint32_t* Size,
                                                 void* Extra);

struct EXTENSION_CONTROL_BLOCK {
    uint32_t cbSize;
    uint32_t dwVersion;
    HCONN ConnID;
    uint32_t dwHttpStatusCode;
    char lpszLogData[HSE_LOG_BUFFER_LEN];
    const char* lpszMethod;
    const char* lpszQueryString;
    const char* lpszPathInfo;
    const char* lpszPathTranslated;
    uint32_t cbTotalBytes; // the whole request body, or HSE_UNKNOWN_LENGTH
    uint32_t cbAvailable;  // the bytes already at lpbData
    const uint8_t* lpbData;
    const char* lpszContentType;
    PFN_GETSERVERVARIABLE GetServerVariable;
    PFN_WRITECLIENT WriteClient;
    PFN_READCLIENT ReadClient;
    PFN_SERVERSUPPORTFUNCTION ServerSupportFunction;
};

// The library's exports, as the host looks them up.
using PFN_GETEXTENSIONVERSION = ISAPI_BOOL (*)(HSE_VERSION_INFO* Version);
using PFN_HTTPEXTENSIONPROC = uint32_t (*)(EXTENSION_CONTROL_BLOCK* Ecb);
using PFN_TERMINATEEXTENSION = ISAPI_BOOL (*)(uint32_t Flags);
using PFN_SHUTDOWNPROC = void (*)();
// The host has begun to stop: it serves the connections it accepted, then shuts the library down.
using PFN_STOPSERVINGPROC = void (*)();

} // extern "C"

static_assert(offsetof(EXTENSION_CONTROL_BLOCK, ConnID) == 8);
static_assert(offsetof(EXTENSION_CONTROL_BLOCK, lpszLogData) == 20);
static_assert(offsetof(EXTENSION_CONTROL_BLOCK, lpszMethod) == 104);
static_assert(offsetof(EXTENSION_CONTROL_BLOCK, cbTotalBytes) == 136);
static_assert(offsetof(EXTENSION_CONTROL_BLOCK, GetServerVariable) == 160);
