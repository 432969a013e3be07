/*
 * Opens the Oracle client library at run time and fills a table with the addresses of its calls.
 * The table is handed out only when every entry was found; otherwise the library is closed again
 * and an error raised. A mutex covers the whole attempt, so threads connecting at the same time
 * load it once.
 */
#include "OciApi.h"

#include <dlfcn.h>

#include <mutex>

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel::oci {

namespace {

constexpr const char* cLibraryName = "libclntsh.so";

// Looks up one symbol and stores it with the type of the table member. Only the first missing name
// is kept for the error message.
template <typename T>
void Bind(void* Library, const char* Name, T& Entry, std::string& Missing) {
    Entry = reinterpret_cast<T>(dlsym(Library, Name));
    if (!Entry && Missing.empty())
        Missing = std::string("undefined symbol: ") + Name;
}

} // namespace

const TOciApi& LoadOciApi() {
    static std::mutex Lock;
    static TOciApi Api{};
    static bool Loaded = false;
    std::lock_guard Guard(Lock);
    if (Loaded)
        return Api;
    // Looked for again at every connect until it is found: a client installed later is used.
    void* Library = dlopen(cLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!Library) {
        // dlerror may return null, which must not be appended to a string.
        const char* Why = dlerror();
        throw EDbcError(std::string("Oracle client library libclntsh.so is not available: ") + (Why ? Why : ""));
    }
    std::string Missing;
    Bind(Library, "OCIEnvNlsCreate", Api.OCIEnvNlsCreate, Missing);
    Bind(Library, "OCIHandleAlloc", Api.OCIHandleAlloc, Missing);
    Bind(Library, "OCIHandleFree", Api.OCIHandleFree, Missing);
    Bind(Library, "OCIDescriptorFree", Api.OCIDescriptorFree, Missing);
    Bind(Library, "OCILogon2", Api.OCILogon2, Missing);
    Bind(Library, "OCILogoff", Api.OCILogoff, Missing);
    Bind(Library, "OCIStmtPrepare2", Api.OCIStmtPrepare2, Missing);
    Bind(Library, "OCIStmtRelease", Api.OCIStmtRelease, Missing);
    Bind(Library, "OCIBindByName2", Api.OCIBindByName2, Missing);
    Bind(Library, "OCIStmtExecute", Api.OCIStmtExecute, Missing);
    Bind(Library, "OCIParamGet", Api.OCIParamGet, Missing);
    Bind(Library, "OCIAttrGet", Api.OCIAttrGet, Missing);
    Bind(Library, "OCIDefineByPos2", Api.OCIDefineByPos2, Missing);
    Bind(Library, "OCIStmtFetch2", Api.OCIStmtFetch2, Missing);
    Bind(Library, "OCIErrorGet", Api.OCIErrorGet, Missing);
    Bind(Library, "OCITransCommit", Api.OCITransCommit, Missing);
    Bind(Library, "OCITransRollback", Api.OCITransRollback, Missing);
    Bind(Library, "OCIPing", Api.OCIPing, Missing);
    if (!Missing.empty()) {
        dlclose(Library);
        // The entries found so far point into the library just closed, so they are cleared before
        // the next attempt.
        Api = TOciApi{};
        throw EDbcError("Oracle client library libclntsh.so is not available: " + Missing);
    }
    // From here on the library stays open for the life of the process, because the table points
    // into it.
    Loaded = true;
    return Api;
}

} // namespace ombrel::oci
