// A stand-in extension library for the host's tests: answers by path with what it saw of the
// request, and records the host's stop and its shut-down in the file named by OMBREL_TEST_MARKER.
#include <ombrel/server/isapi.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Set by StopServingProc; "/held" waits for it.
std::mutex gStopLock;
std::condition_variable gStopped;
bool gStopping = false;

// Appends a line to the file named by OMBREL_TEST_MARKER.
void Mark(const char* Line) {
    if (const char* Marker = std::getenv("OMBREL_TEST_MARKER")) {
        if (FILE* f = std::fopen(Marker, "a")) {
            std::fputs(Line, f);
            std::fclose(f);
        }
    }
}

// Makes the file named by OMBREL_TEST_SLOW_STARTED, for a test that must know a handler runs.
void MarkStarted() {
    if (const char* Started = std::getenv("OMBREL_TEST_SLOW_STARTED"))
        if (FILE* f = std::fopen(Started, "w"))
            std::fclose(f);
}

bool SendHeaders(EXTENSION_CONTROL_BLOCK* Ecb, const char* Status, const std::string& Headers) {
    return Ecb->ServerSupportFunction(Ecb->ConnID, HSE_REQ_SEND_RESPONSE_HEADER, const_cast<char*>(Status), nullptr,
                                      const_cast<char*>(Headers.c_str()));
}

void Write(EXTENSION_CONTROL_BLOCK* Ecb, const std::string& Text) {
    uint32_t Bytes = static_cast<uint32_t>(Text.size());
    Ecb->WriteClient(Ecb->ConnID, Text.data(), &Bytes, 0);
}

std::string Variable(EXTENSION_CONTROL_BLOCK* Ecb, const char* Name) {
    char Buffer[8192];
    uint32_t Size = sizeof Buffer;
    if (!Ecb->GetServerVariable(Ecb->ConnID, Name, Buffer, &Size))
        return "<none>";
    return Buffer;
}

// The whole body: the bytes given with the block, then ReadClient in small steps.
std::string Body(EXTENSION_CONTROL_BLOCK* Ecb) {
    std::string Text(reinterpret_cast<const char*>(Ecb->lpbData), Ecb->cbAvailable);
    while (Text.size() < Ecb->cbTotalBytes) {
        char Block[1000];
        uint32_t Size = sizeof Block;
        if (!Ecb->ReadClient(Ecb->ConnID, Block, &Size) || Size == 0)
            break;
        Text.append(Block, Size);
    }
    return Text;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) ISAPI_BOOL GetExtensionVersion(HSE_VERSION_INFO* Version) {
    Version->dwExtensionVersion = 0;
    if (std::getenv("OMBREL_TEST_FAIL_START")) {
        std::strcpy(Version->lpszExtensionDesc, "test start-up failed");
        return false;
    }
    std::strcpy(Version->lpszExtensionDesc, "TestExtension");
    return true;
}

__attribute__((visibility("default"))) uint32_t HttpExtensionProc(EXTENSION_CONTROL_BLOCK* Ecb) {
    std::string Path = Ecb->lpszPathInfo;
    if (Path == "/fail")
        return HSE_STATUS_FAILURE;
    if (Path == "/throw")
        throw std::runtime_error("the test extension threw");
    if (Path == "/echo") {
        std::string Text = Body(Ecb);
        SendHeaders(Ecb, "200 OK",
                    "Content-Type: text/plain\r\nX-Total: " + std::to_string(Ecb->cbTotalBytes) +
                        "\r\nX-Available: " + std::to_string(Ecb->cbAvailable));
        Write(Ecb, Text);
        return HSE_STATUS_SUCCESS;
    }
    if (Path == "/refuse") {
        // A body refused without reading any of it past what the block carries.
        SendHeaders(Ecb, "413 Request Entity Too Large", "Content-Type: text/html");
        Write(Ecb, "<html><body>Http Error 413 - Request too large</body></html>");
        return HSE_STATUS_SUCCESS;
    }
    if (Path == "/slow") {
        // The body, then a wait of the milliseconds the query gives, then the body echoed. A test
        // that must know the handler runs names a file to be made when it starts.
        std::string Text = Body(Ecb);
        MarkStarted();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(Ecb->lpszQueryString)));
        SendHeaders(Ecb, "200 OK", "Content-Type: text/plain");
        Write(Ecb, Text);
        return HSE_STATUS_SUCCESS;
    }
    if (Path == "/held") {
        // Held until the host stops (a minute at most), then answered with what ended the wait.
        MarkStarted();
        std::unique_lock Guard(gStopLock);
        const bool Stopped = gStopped.wait_for(Guard, std::chrono::minutes(1), [] { return gStopping; });
        SendHeaders(Ecb, "200 OK", "Content-Type: text/plain");
        Write(Ecb, Stopped ? "stopping" : "waited a minute");
        return HSE_STATUS_SUCCESS;
    }
    if (Path == "/flush") {
        Ecb->ServerSupportFunction(Ecb->ConnID, HSE_REQ_SET_FLUSH_FLAG, reinterpret_cast<void*>(1), nullptr, nullptr);
        SendHeaders(Ecb, "200 OK", "Content-Type: text/plain");
        Write(Ecb, "first,");
        Write(Ecb, "second");
        return HSE_STATUS_SUCCESS;
    }
    // Anything else: the variables named in the query, one a line.
    SendHeaders(Ecb, "200 OK", "Content-Type: text/plain\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2");
    std::string Query = Ecb->lpszQueryString, Text;
    for (std::size_t Start = 0; Start <= Query.size();) {
        auto End = Query.find('&', Start);
        std::string Name = Query.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        if (!Name.empty())
            Text += Name + "=" + Variable(Ecb, Name.c_str()) + "\n";
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    Write(Ecb, Text);
    return HSE_STATUS_SUCCESS;
}

__attribute__((visibility("default"))) void StopServingProc() {
    Mark("stopping\n");
    std::lock_guard Guard(gStopLock);
    gStopping = true;
    gStopped.notify_all();
}

__attribute__((visibility("default"))) ISAPI_BOOL TerminateExtension(uint32_t) {
    Mark("terminated\n");
    return true;
}

} // extern "C"
