// The restart state of a table's previous load, from its load control file:
// 'R' when the file holds the replace bit, 'I' otherwise.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "ctllayout.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqluint.h"

namespace {

bool exists(const char* prefix, const char* suffix) {
    char path[SQLU_NAME_SIZE + 8];
    snprintf(path, sizeof path, "%s%s", prefix, suffix);
    struct stat st {};
    return stat(path, &st) == 0;
}

}  // namespace

int sqluGetLoadRestartState(sqle_agent_privatecb* agent, int32_t pool, int32_t object, char* state, sqlca* ca) {
    *state = 'I';
    char prefix[SQLU_NAME_SIZE] = {};
    sqluBuildLoadFileName(prefix, uint16_t(pool), uint16_t(object), agent);
    if (!exists(prefix, ".CT1") && !exists(prefix, ".CT2"))
        return sqluCatSqlca(ca, -3508, SQLU_CATINFO_PROBE, {"TEMP_FILE", "1", prefix});
    SQLO_MEM_POOL scratch = nullptr;
    if (sqlogmpol2(nullptr, 79, -1, 0, 0, 0, &scratch) != 0) return sqluCatSqlca(ca, -3011, SQLU_CATINFO_PROBE, {});
    sqlulCtrlFileMgr manager;
    int rc = manager.init(scratch, nullptr, prefix, 0, nullptr);
    uint32_t p = uint32_t(pool), o = uint32_t(object);
    // Type 4 opens the two copies as they are, without the MIN file.
    if (rc == 0) rc = manager.create(4, p, o, ' ', 0, 0, nullptr, nullptr, nullptr);
    int32_t sqlcode = 0;
    if (rc != 0) {
        (void)manager.reportError(rc, ca, &sqlcode);
        rc = sqlcode ? sqlcode : -3508;
    } else if (sqlulCtlTestBit(manager.image(), SQLUL_CTL_BIT_REPLACE)) {
        *state = 'R';
    }
    (void)manager.close();
    (void)manager.term();
    (void)sqlofpol(scratch);
    return rc;
}
