/*
 * Plays the part of Apache for the binding's tests. A TFakeRequest builds a real request_rec on an
 * APR pool of its own, and the ap_ functions work on that record while taking their orders from,
 * and noting what they saw in, the one TFakeApache that FakeApache() returns. Construct the
 * request first and set the body or the failure switches afterwards, because the constructor
 * resets that shared state.
 */
#include "FakeApache.h"

#include <apr_general.h>
#include <apr_strings.h>

#include <algorithm>
#include <cstring>

namespace ombrel::testing {

TFakeApache& FakeApache() {
    static TFakeApache Fake;
    return Fake;
}

TFakeRequest::TFakeRequest() {
    // APR must be initialised before the first pool is made; the static does this once per
    // process, however many requests are built.
    static const bool Initialized = apr_initialize() == APR_SUCCESS;
    (void)Initialized;
    apr_pool_create(&Pool, nullptr);
    // The zeroed memory matters: read_length starts at 0, and ap_get_client_block uses it as its
    // offset into the body.
    Req = static_cast<request_rec*>(apr_pcalloc(Pool, sizeof(request_rec)));
    Req->pool = Pool;
    Req->status = HTTP_OK;
    Req->headers_in = apr_table_make(Pool, 8);
    Req->headers_out = apr_table_make(Pool, 8);
    Req->err_headers_out = apr_table_make(Pool, 8);
    Req->subprocess_env = apr_table_make(Pool, 8);
    FakeApache() = TFakeApache{};
}

TFakeRequest::~TFakeRequest() { apr_pool_destroy(Pool); }

std::string TFakeRequest::Values(const apr_table_t* Table, const char* Name) {
    std::string All;
    // The callback returns 1 to go on to the next match; 0 would end the walk after the first
    // value.
    apr_table_do(
        [](void* Data, const char*, const char* Value) {
            auto& Text = *static_cast<std::string*>(Data);
            Text += (Text.empty() ? "" : "|") + std::string(Value);
            return 1;
        },
        &All, Table, Name, nullptr);
    return All;
}

} // namespace ombrel::testing

using ombrel::testing::FakeApache;

// Apache's functions as the binding finds them in the running process.
extern "C" {

__attribute__((visibility("default"))) void ap_set_content_type(request_rec* r, const char* ct) {
    r->content_type = ct;
}

__attribute__((visibility("default"))) int ap_rwrite(const void* Buffer, int Length, request_rec*) {
    if (FakeApache().BrokenClient)
        return -1;
    FakeApache().Output.append(static_cast<const char*>(Buffer), static_cast<std::size_t>(Length));
    return Length;
}

__attribute__((visibility("default"))) int ap_setup_client_block(request_rec* r, int Policy) {
    FakeApache().ReadPolicy = Policy;
    r->read_chunked = 1;
    r->remaining = 0;
    return OK;
}

__attribute__((visibility("default"))) int ap_should_client_block(request_rec*) { return !FakeApache().Body.empty(); }

__attribute__((visibility("default"))) long ap_get_client_block(request_rec* r, char* Buffer, apr_size_t Size) {
    auto& f = FakeApache();
    // The first read succeeds and later ones fail, like a client that goes away halfway through
    // its body.
    if (f.BrokenBody && f.ReadCalls > 0)
        return -1;
    ++f.ReadCalls;
    // The bytes handed out so far are kept in the record's read_length.
    std::size_t Offset = static_cast<std::size_t>(r->read_length);
    // With a body of 2500 bytes, a ReadStep of 1000 and a larger buffer, the calls give 1000,
    // 1000, 500 and then 0, which marks the end.
    std::size_t n = std::min({Size, f.ReadStep, f.Body.size() - Offset});
    std::memcpy(Buffer, f.Body.data() + Offset, n);
    r->read_length += static_cast<apr_off_t>(n);
    return static_cast<long>(n);
}

__attribute__((visibility("default"))) void ap_hook_handler(void*, const char* const*, const char* const*, int) {}

// The fake requests have no connection, so the binding never looks at a client's socket.
__attribute__((visibility("default"))) apr_socket_t* ap_get_conn_socket(conn_rec*) { return nullptr; }

} // extern "C"
