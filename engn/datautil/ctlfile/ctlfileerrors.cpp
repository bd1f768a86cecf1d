// The manager's errors: one diagnostic entry and the sqlca, by the table of
// internal codes.
#include <stdio.h>
#include <string.h>

#include "ctlfilediag.h"
#include "sqlt.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlz.h"

namespace {

// The -3508 reason of each file code.
struct FileReason {
    int code;
    int reason;
};
constexpr FileReason kReasons[] = {
    {.code = SQLUL_CTL_RC_OPEN, .reason = 1},   {.code = SQLUL_CTL_RC_CREATE, .reason = 1},
    {.code = SQLUL_CTL_RC_READ, .reason = 2},   {.code = SQLUL_CTL_RC_SEEK, .reason = 2},
    {.code = SQLUL_CTL_RC_RESIZE, .reason = 3}, {.code = SQLUL_CTL_RC_WRITE, .reason = 3},
    {.code = SQLUL_CTL_RC_INVALID, .reason = 4}, {.code = SQLUL_CTL_RC_CLOSE, .reason = 5},
    {.code = SQLUL_CTL_RC_DELETE, .reason = 6},
};

// A code without a row in kReasons gives reason 0, so a new file code needs a row there as well.
int fileReason(int code) {
    for (const FileReason& r : kReasons)
        if (r.code == code) return r.reason;
    return 0;
}

// Relies on the file codes forming one unbroken range from INVALID to CREATE. A code outside it is
// reported as a memory or general error.
bool isFileCode(int code) { return code >= SQLUL_CTL_RC_INVALID && code <= SQLUL_CTL_RC_CREATE; }

const char* describe(int code) {
    if (isFileCode(code)) return "Load Control File Manager reports FILE error.";
    if (code == SQLUL_CTL_RC_MEMORY) return "Load Control File Manager reports MEM error.";
    if (code == SQLUL_CTL_RC_LATCH || code == SQLUL_CTL_RC_BAD_JOB)
        return "Load Control File Manager reports SYS/LATCH error.";
    return "Load Control File Manager reports Unknown error.";
}

}  // namespace

// File codes give three tokens, the memory code none, and anything else -2038 with the first error
// as its token. Both ca and outCode may be null, and outCode is filled even when there is no
// sqlca.
int sqlulSetTempFileSqlca(int code, int32_t firstError, const char* prefix, sqlca* ca, int32_t* outCode) {
    int32_t sqlcode = 0;
    if (isFileCode(code)) {
        char reason[12];
        snprintf(reason, sizeof reason, "%d", fileReason(code));
        const char* tokens[3] = {"TEMP_FILE", reason, prefix ? prefix : ""};
        // A null prefix still counts as a third, empty token, so the token positions stay fixed. A
        // long prefix is limited to 255 bytes.
        const uint16_t lengths[3] = {9, (uint16_t)strlen(reason), (uint16_t)strnlen(tokens[2], 255)};
        sqlcode = SQLUL_CTL_ERR_FILE;
        if (ca) sqlegsca(sqlcode, 3, lengths, tokens, ca);
    } else if (code == SQLUL_CTL_RC_MEMORY) {
        sqlcode = SQLUL_CTL_ERR_MEMORY;
        if (ca) sqlegsca(sqlcode, 0, nullptr, nullptr, ca);
    } else {
        // Twelve bytes hold the longest value, -2147483648, with its terminator.
        char first[12];
        snprintf(first, sizeof first, "%d", firstError);
        const char* tokens[1] = {first};
        const uint16_t lengths[1] = {(uint16_t)strlen(first)};
        sqlcode = -2038;
        if (ca) sqlegsca(sqlcode, 1, lengths, tokens, ca);
    }
    if (outCode) *outCode = sqlcode;
    return 0;
}

// Logs the description, both codes and, for file codes, the path prefix before filling the sqlca.
// The result is that of sqlulSetTempFileSqlca, which is 0; the error itself travels in ca and
// outCode.
int sqlulCtrlFileMgr::reportError(int code, sqlca* ca, int32_t* outCode) {
    const char* desc = describe(code);
    sqlt_logerr_str(CTL_DIAG_COMPONENT, 647, 0, desc, nullptr, 0, SQLT_LEVEL_ERROR);
    sqlt_logerr_data("desc", desc, strlen(desc), SQLT_LEVEL_ERROR);
    sqlt_logerr_data("rc", &code, sizeof code, SQLT_LEVEL_ERROR);
    sqlt_logerr_data("rc2", &m_firstError, sizeof m_firstError, SQLT_LEVEL_ERROR);
    if (isFileCode(code)) sqlt_logerr_data("path", m_prefix, strlen(m_prefix), SQLT_LEVEL_ERROR);
    return sqlulSetTempFileSqlca(code, m_firstError, m_prefix, ca, outCode);
}
