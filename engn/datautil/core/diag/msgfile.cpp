// sqlulOpenMsgfile: opens, positions or removes one of the utilities' own
// files (message, control and shadow files) by its open type.
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqlulmsg";
constexpr uint32_t kOpenKeep = 0x7F;     // keeps what the file holds, created when missing
constexpr uint32_t kOpenCreate = 0x5E;   // creates the file or replaces it
constexpr uint32_t kOpenControl = 0x3C;  // an existing file, read and write
// The files hold the load's messages (row values among their tokens) and
// its state: they are the instance owner's alone.
constexpr uint32_t kFileMode = 0600;

uint32_t optionsOf(int32_t type) {
    switch (type) {
        // Several writers share such a file: each write lands at its end,
        // never over another writer's.
        case SQLUL_OPEN_APPEND_EMPTY: return kOpenKeep | SQLO_OPEN_APPEND;
        case SQLUL_OPEN_APPEND:
        case SQLUL_OPEN_REMOVE: return kOpenKeep;
        case SQLUL_OPEN_CONTROL:
        case SQLUL_OPEN_CONTROL2: return kOpenControl;
        default: return kOpenCreate;
    }
}

}  // namespace

extern "C" KVT_EXPORT int sqlulOpenMsgfile(const char* name, SQLO_FHANDLE* handle, int32_t* opened, int32_t type) {
    if (*opened != 1) {
        const int rc = sqloopenp(name, optionsOf(type), kFileMode, handle);
        if (rc < 0) {
            (void)sqluReportErrToDiag("sqloopen() failed", rc, 0, __LINE__, kModule);
            return SQLU_SQLCODE_FILE_ERROR;
        }
        if (type != SQLUL_OPEN_REMOVE) *opened = 1;
    }
    if (type == SQLUL_OPEN_APPEND || type == SQLUL_OPEN_APPEND_EMPTY) {
        const int rc = sqlochgfileptr(*handle, 0, 0, 2, nullptr);
        if (rc < 0) {
            if (type == SQLUL_OPEN_APPEND_EMPTY && rc == SQLO_NOT_SEEKABLE) return 0;
            (void)sqluReportErrToDiag("sqloseek() failed", rc, 0, __LINE__, kModule);
            return SQLU_SQLCODE_FILE_ERROR;
        }
    }
    if (type == SQLUL_OPEN_REMOVE) {
        (void)sqloclose(*handle);
        *handle = -1;
        (void)sqlodelete(name, 0);
    }
    return 0;
}
