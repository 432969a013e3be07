// Test support for the Apache binding: a real request record with apr pools and tables, and
// stand-ins for the few Apache functions the binding looks up (exported from the test program).
#pragma once

#include <httpd.h>

#include <apr_pools.h>
#include <apr_strings.h>
#include <apr_tables.h>

#include <string>

namespace ombrel::testing {

// What the stand-ins of Apache see and answer.
struct TFakeApache {
    std::string Body;            // the request body the client sends
    std::size_t ReadStep = 1000; // most bytes one ap_get_client_block call gives
    bool BrokenBody = false;     // ap_get_client_block fails after the first read
    bool BrokenClient = false;   // ap_rwrite fails
    int ReadPolicy = -1;         // the policy ap_setup_client_block was given
    int ReadCalls = 0;
    std::string Output; // what ap_rwrite wrote
};

TFakeApache& FakeApache();

// A request record over a pool of its own, freed with the object.
class TFakeRequest {
public:
    TFakeRequest();
    ~TFakeRequest();
    TFakeRequest(const TFakeRequest&) = delete;
    TFakeRequest& operator=(const TFakeRequest&) = delete;

    request_rec* operator->() { return Req; }
    request_rec* Get() { return Req; }
    // A copy of Text in the record's pool (null stays null), for the record's text fields.
    char* Text(const char* Value) { return Value ? apr_pstrdup(Pool, Value) : nullptr; }
    // Every value of a table under Name, joined by "|".
    static std::string Values(const apr_table_t* Table, const char* Name);

    apr_pool_t* Pool = nullptr;
    request_rec* Req = nullptr;
};

} // namespace ombrel::testing
