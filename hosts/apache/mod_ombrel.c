/* mod_ombrel: hands every request of a location to libOmbrel.so.
 *
 *   OmbrelRoot       /path/to/application/root
 *   OmbrelLibrary    /path/to/libOmbrel.so
 *   OmbrelServerMode Worker|Debug      (a stand-alone application started by ombrel-xapp)
 *   <Location /app>
 *     SetHandler ombrel
 *   </Location>
 *
 * The library is loaded in each child process, never in the parent: loading it runs the
 * application's start-up, which starts threads that a fork would drop. The child's pool
 * clean-up runs its shut-down. A library that cannot be loaded or an application that failed
 * to start answers 503 to every request, naming the error log that holds why. */
#include "httpd.h"

#include "http_config.h"
#include "http_core.h"
#include "http_log.h"
#include "http_protocol.h"
#include "util_script.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

module AP_MODULE_DECLARE_DATA ombrel_module;

/* The malloc arenas a child keeps at most per core it may run on (glibc's default is eight), and
 * how often their free memory goes back to the system. */
#define OMBREL_MALLOC_ARENAS_PER_CORE 2
#define OMBREL_TRIM_SECONDS 30

/* The library's version record (GetExtensionVersion). */
typedef struct {
    uint32_t version;
    char description[256];
} ombrel_version_info;

typedef int32_t (*ombrel_entry_proc)(void* request);
typedef int (*ombrel_version_proc)(ombrel_version_info* version);
typedef int (*ombrel_terminate_proc)(uint32_t flags);

typedef struct {
    const char* root;
    const char* library;
    const char* server_mode;
} ombrel_config;

/* One application per child process: its library and whether it started. */
static void* library_handle;
static ombrel_entry_proc entry_proc;
static ombrel_terminate_proc terminate_proc;
static int started;

static void* create_server_config(apr_pool_t* pool, server_rec* s) {
    (void)s;
    return apr_pcalloc(pool, sizeof(ombrel_config));
}

static const char* set_root(cmd_parms* cmd, void* dir, const char* arg) {
    ombrel_config* config = ap_get_module_config(cmd->server->module_config, &ombrel_module);
    (void)dir;
    config->root = ap_server_root_relative(cmd->pool, arg);
    return config->root ? NULL : "OmbrelRoot: invalid path";
}

static const char* set_library(cmd_parms* cmd, void* dir, const char* arg) {
    ombrel_config* config = ap_get_module_config(cmd->server->module_config, &ombrel_module);
    (void)dir;
    config->library = ap_server_root_relative(cmd->pool, arg);
    return config->library ? NULL : "OmbrelLibrary: invalid path";
}

static const char* set_server_mode(cmd_parms* cmd, void* dir, const char* arg) {
    ombrel_config* config = ap_get_module_config(cmd->server->module_config, &ombrel_module);
    (void)dir;
    if (strcasecmp(arg, "Worker") != 0 && strcasecmp(arg, "Debug") != 0)
        return "OmbrelServerMode: Worker or Debug";
    config->server_mode = arg;
    return NULL;
}

static apr_status_t shut_down(void* data) {
    (void)data;
    if (terminate_proc)
        terminate_proc(0);
    entry_proc = NULL;
    terminate_proc = NULL;
    started = 0;
    return APR_SUCCESS;
}

/* The arenas keep what a burst of requests freed (glibc returns only their free tops): a
 * thread of the child hands it back to the system now and then, until the child ends. */
static void* trim_memory(void* unused) {
    (void)unused;
    for (;;) {
        sleep(OMBREL_TRIM_SECONDS);
        malloc_trim(0);
    }
    return NULL;
}

static void child_init(apr_pool_t* pool, server_rec* s) {
    ombrel_config* config = ap_get_module_config(s->module_config, &ombrel_module);
    ombrel_version_proc version_proc;
    ombrel_version_info version = {0, ""};
    pthread_t trimmer;

    /* Before the worker threads run: a few malloc arenas per core shared by the threads, not
     * one per thread each keeping the peak of its requests as free memory, nor so few that
     * threads allocating at once wait on their locks (MALLOC_ARENA_MAX still decides when set). */
    if (!getenv("MALLOC_ARENA_MAX")) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        long count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
        if (count <= 0)
            count = sysconf(_SC_NPROCESSORS_ONLN);
        mallopt(M_ARENA_MAX, OMBREL_MALLOC_ARENAS_PER_CORE * (int)(count > 0 ? count : 1));
    }
    if (pthread_create(&trimmer, NULL, trim_memory, NULL) == 0)
        pthread_detach(trimmer);

    if (!config->library) {
        ap_log_error(APLOG_MARK, APLOG_ERR, 0, s, "mod_ombrel: no OmbrelLibrary configured");
        return;
    }
    /* SetEnv reaches only the request's variables; the library reads the process environment. */
    if (config->root)
        setenv("OMBREL_ROOT_DIRECTORY", config->root, 1);
    /* The library learns its run mode here, not from Apache's command line (its -X is not the
     * debug switch); a mode inherited from ombrel-xapp is not this process's. */
    setenv("OMBREL_SERVING_HOST", "apache", 1);
    if (config->server_mode)
        setenv("OMBREL_SERVER_MODE", config->server_mode, 1);
    else
        unsetenv("OMBREL_SERVER_MODE");
    library_handle = dlopen(config->library, RTLD_NOW | RTLD_LOCAL);
    if (!library_handle) {
        ap_log_error(APLOG_MARK, APLOG_ERR, 0, s, "mod_ombrel: cannot load %s: %s", config->library, dlerror());
        return;
    }
    entry_proc = (ombrel_entry_proc)dlsym(library_handle, "EntryProc");
    version_proc = (ombrel_version_proc)dlsym(library_handle, "GetExtensionVersion");
    terminate_proc = (ombrel_terminate_proc)dlsym(library_handle, "TerminateExtension");
    if (!entry_proc || !version_proc || !terminate_proc) {
        ap_log_error(APLOG_MARK, APLOG_ERR, 0, s, "mod_ombrel: %s lacks the host entry points", config->library);
        entry_proc = NULL;
        terminate_proc = NULL;
        return;
    }
    apr_pool_cleanup_register(pool, NULL, shut_down, apr_pool_cleanup_null);
    started = version_proc(&version) != 0;
    if (!started)
        ap_log_error(APLOG_MARK, APLOG_ERR, 0, s, "mod_ombrel: the application did not start: %s", version.description);
}

/* The answer of a child whose application did not start: 503, and where the reason was logged
 * (the error log's file name, not its folder). */
static int refuse_unstarted(request_rec* r) {
    const char* log = r->server->error_fname ? strrchr(r->server->error_fname, '/') : NULL;
    log = log ? log + 1 : (r->server->error_fname ? r->server->error_fname : "error log");
    r->status = HTTP_SERVICE_UNAVAILABLE;
    ap_set_content_type(r, "text/plain; charset=utf-8");
    apr_table_setn(r->headers_out, "Cache-Control", "no-store");
    ap_rprintf(r, "The application did not start; the reason is in Apache's error log (%s).\n", log);
    return OK;
}

static int handler(request_rec* r) {
    if (!r->handler || strcmp(r->handler, "ombrel") != 0)
        return DECLINED;
    if (!started)
        return refuse_unstarted(r);
    ap_add_common_vars(r);
    ap_add_cgi_vars(r);
    /* 0, -1 and -2 are OK, DECLINED and DONE; a request that raised answers 500. */
    return entry_proc(r);
}

static const command_rec commands[] = {
    AP_INIT_TAKE1("OmbrelRoot", set_root, NULL, RSRC_CONF, "the application root folder"),
    AP_INIT_TAKE1("OmbrelLibrary", set_library, NULL, RSRC_CONF, "the path of libOmbrel.so"),
    AP_INIT_TAKE1("OmbrelServerMode", set_server_mode, NULL, RSRC_CONF, "Worker or Debug"),
    {NULL}};

static void register_hooks(apr_pool_t* pool) {
    (void)pool;
    ap_hook_child_init(child_init, NULL, NULL, APR_HOOK_MIDDLE);
    ap_hook_handler(handler, NULL, NULL, APR_HOOK_MIDDLE);
}

AP_DECLARE_MODULE(ombrel) = {STANDARD20_MODULE_STUFF, NULL, NULL, create_server_config, NULL, commands, register_hooks,
                             AP_MODULE_FLAG_NONE};
