/*
 * Declares by hand the part of OCI that the driver needs, so it builds without Oracle's headers or
 * client. Handles are opaque structs, constants carry OCI's own numbers, and calls go through a
 * table of function pointers. LoadOciApi must have returned before a call can be made, and its
 * reference stays valid for the whole process.
 */
#pragma once
// The few OCI calls, handle kinds, attributes and data types the driver uses, declared from
// Oracle's published OCI reference, and the table of entry points loaded from libclntsh.so.
// Load() runs once per process under its own lock; the table is read-only afterwards.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ombrel::oci {

using sword = int;
using sb2 = std::int16_t;
using sb4 = std::int32_t;
using sb8 = std::int64_t;
using ub1 = std::uint8_t;
using ub2 = std::uint16_t;
using ub4 = std::uint32_t;
using OraText = unsigned char;

// Never defined, since only pointers to them are passed. Separate types let the compiler catch a
// service handle given in place of an error handle, except where a call takes void*.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCISnapshot;

// A result other than zero is not always a failure: 1 is success with a warning to read, and 100
// marks the end of the rows in a fetch.
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NO_DATA = 100;

constexpr ub4 OCI_DEFAULT = 0;
constexpr ub4 OCI_THREADED = 0x1;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub2 OCI_FETCH_NEXT = 2;

// The first three are handle kinds, freed with OCIHandleFree. The last is a descriptor kind, freed
// with OCIDescriptorFree.
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_DTYPE_PARAM = 53;

// OCIAttrGet writes through a void pointer, so the variable passed must have exactly the width of
// the attribute. The data size, for example, is a ub2 and the parameter count a ub4.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
// A value of OCI_ATTR_STMT_TYPE, not an attribute itself.
constexpr ub2 OCI_STMT_SELECT = 1;

// The same numbering describes the type of a column and the format of a buffer in the dty argument
// of a bind or define.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// A character set given to OCIEnvNlsCreate is used in place of the one from NLS_LANG.
constexpr ub2 cAL32UTF8 = 873;

// The signatures must match the library exactly: dlsym returns a bare address, so the compiler
// cannot check them. A new call needs a member here and a Bind line in LoadOciApi; without the
// latter its pointer stays null.
struct TOciApi {
    sword (*OCIEnvNlsCreate)(OCIEnv** envp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                             void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*), size_t xtramemsz,
                             void** usrmempp, ub2 charset, ub2 ncharset);
    sword (*OCIHandleAlloc)(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp);
    sword (*OCIHandleFree)(void* hndlp, ub4 type);
    sword (*OCIDescriptorFree)(void* descp, ub4 type);
    sword (*OCILogon2)(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 uname_len,
                       const OraText* password, ub4 passwd_len, const OraText* dbname, ub4 dbname_len, ub4 mode);
    sword (*OCILogoff)(OCISvcCtx* svchp, OCIError* errhp);
    // A statement obtained here is given back with OCIStmtRelease, not OCIHandleFree.
    sword (*OCIStmtPrepare2)(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext, ub4 stmt_len,
                             const OraText* key, ub4 keylen, ub4 language, ub4 mode);
    sword (*OCIStmtRelease)(OCIStmt* stmthp, OCIError* errhp, const OraText* key, ub4 keylen, ub4 mode);
    // Stores the addresses of value, indicator and length, not their contents, so these must stay
    // in place until the statement has run.
    sword (*OCIBindByName2)(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                            sb4 placeh_len, void* valuep, sb8 value_sz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep,
                            ub4 maxarr_len, ub4* curelep, ub4 mode);
    sword (*OCIStmtExecute)(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                            const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
    sword (*OCIParamGet)(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
    sword (*OCIAttrGet)(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                        OCIError* errhp);
    // The buffers are written later, by each fetch, and must outlive the last one.
    sword (*OCIDefineByPos2)(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep,
                             sb8 value_sz, ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode);
    sword (*OCIStmtFetch2)(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 scrollOffset, ub4 mode);
    sword (*OCIErrorGet)(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                         ub4 type);
    sword (*OCITransCommit)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
    sword (*OCITransRollback)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
    sword (*OCIPing)(OCISvcCtx* svchp, OCIError* errhp, ub4 mode);
};

// The loaded entry points; raises EDbcError "Oracle client library libclntsh.so is not
// available: " + the loader's text when the library or one of the calls is missing.
const TOciApi& LoadOciApi();

} // namespace ombrel::oci
