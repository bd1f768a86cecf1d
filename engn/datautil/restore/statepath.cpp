// The state files' names and the sqlca their failures fill.
#include <cstdio>
#include <cstring>

#include "restorefiles.h"
#include "kvtnumbers.h"
#include "sqlofolder.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "sqlz.h"

// Builds state file paths beside the database folder and turns state file failures into error
// records, either straight into a caller's sqlca or through the agent's control block. Both error
// routes first reduce the OS code to a reason number with sqlzGetZRCInfo. The path buffer must
// hold SQLUD_PATH_SIZE bytes, and it is left empty on every failure.
int sqludBuildRestoreFilePath(char* out, const char* suffix, const char* dbPath) {
    out[0] = '\0';
    // The database folder without its trailing separators: the name rule
    // takes its parent and its last component.
    char trimmed[SQLUD_PATH_SIZE];
    const size_t length = strnlen(dbPath, SQLUD_PATH_SIZE);
    if (length == 0 || length >= SQLUD_PATH_SIZE) return SQLO_AREA_TOO_SMALL;
    std::memcpy(trimmed, dbPath, length + 1);
    // Stops at one character, so a path of "/" stays whole; "/db/S1//" becomes "/db/S1".
    for (size_t n = length; n > 1 && (trimmed[n - 1] == '/' || trimmed[n - 1] == '\\'); --n) trimmed[n - 1] = '\0';
    char drive[SQLO_DRIVE_SIZE + 1] = {}, folder[SQLO_FOLDER_SIZE + 1] = {}, name[SQLO_NAME_SIZE + 1] = {};
    if (const int rc = sqloppth(trimmed, drive, folder, name)) return rc;
    const int written = std::snprintf(out, SQLUD_PATH_SIZE, "%s%sSQLDBDIR/%s%s", drive, folder, name, suffix);
    if (written < 0 || size_t(written) >= SQLUD_PATH_SIZE) {
        out[0] = '\0';
        return SQLO_AREA_TOO_SMALL;
    }
    return 0;
}

void sqludFillSqlca(sqlca* ca, int32_t sqlcode, int32_t osCode, const char* text, uint32_t function) {
    int32_t reason = 0;
    sqlzGetZRCInfo(osCode, nullptr, &reason, nullptr, nullptr);
    ca->sqlcode = sqlcode;
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    // The reason and the text form two tokens, split by the separator; a null text leaves the
    // second empty.
    const int n = std::snprintf(ca->sqlerrmc, sizeof ca->sqlerrmc, "%d%c%s", int(reason), char(SQLCA_TOKEN_SEPARATOR),
                                text ? text : "");
    // snprintf returns the untruncated length, so a cut text is counted as the bytes stored,
    // without the terminator.
    ca->sqlerrml = int16_t(n < 0 ? 0 : (size_t(n) >= sizeof ca->sqlerrmc ? sizeof ca->sqlerrmc - 1 : size_t(n)));
    char probe[9];
    // The component fills the high 16 bits, so function must fit in the low 16.
    sqltGetIdentiferStrings(uint32_t(SQLU_COMPONENT) << 16 | function, probe);
    std::memcpy(ca->sqlerrp, probe, sizeof ca->sqlerrp);
}

int32_t sqludStateFileError(SQLU_BAGT_CB* agent, uint32_t function, int32_t sqlcode, int32_t osCode,
                            const char* text) {
    int32_t reason = 0;
    sqlzGetZRCInfo(osCode, nullptr, &reason, nullptr, nullptr);
    agent->state = 2;
    return sqluSetErrULongText(function, 10, 20, &agent->errorRecord, sqlcode, (unsigned long)(uint32_t)reason,
                               text);
}
