// The restart state of a table's previous load, from its load control file:
// 'R' when the file holds the replace bit, 'I' otherwise; and the phase a
// restart resumes in on this node.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "ctllayout.h"
#include "sqld.h"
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

// The control file of `prefix` opened as it is (type 4: the two copies,
// no MIN file), `look` run over its image: 0, or the manager's code in `ca`.
template <class Look>
int readControlFile(const char* prefix, int32_t pool, int32_t object, sqlca* ca, Look look) {
    SQLO_MEM_POOL scratch = nullptr;
    if (sqlogmpol2(nullptr, 79, -1, 0, 0, 0, &scratch) != 0) return sqluCatSqlca(ca, -3011, SQLU_CATINFO_PROBE, {});
    sqlulCtrlFileMgr manager;
    int rc = manager.init(scratch, nullptr, prefix, 0, nullptr);
    uint32_t p = uint32_t(pool), o = uint32_t(object);
    if (rc == 0) rc = manager.create(4, p, o, ' ', 0, 0, nullptr, nullptr, nullptr);
    int32_t sqlcode = 0;
    if (rc != 0) {
        (void)manager.reportError(rc, ca, &sqlcode);
        rc = sqlcode ? sqlcode : -3508;
    } else {
        look(manager.image());
    }
    (void)manager.close();
    (void)manager.term();
    (void)sqlofpol(scratch);
    return rc;
}

}  // namespace

int sqluGetLoadRestartState(sqle_agent_privatecb* agent, int32_t pool, int32_t object, char* state, sqlca* ca) {
    *state = 'I';
    char prefix[SQLU_NAME_SIZE] = {};
    sqluBuildLoadFileName(prefix, uint16_t(pool), uint16_t(object), agent);
    if (!exists(prefix, ".CT1") && !exists(prefix, ".CT2"))
        return sqluCatSqlca(ca, -3508, SQLU_CATINFO_PROBE, {"TEMP_FILE", "1", prefix});
    return readControlFile(prefix, pool, object, ca, [&](const uint8_t* image) {
        if (sqlulCtlTestBit(image, SQLUL_CTL_BIT_REPLACE)) *state = 'R';
    });
}

void sqluGetLoadRestartPhase(sqle_agent_privatecb* agent, int32_t pool, int32_t object, char* phase,
                             uint64_t* committed) {
    *phase = ' ';
    *committed = 0;
    SQLD_TCB* tcb = nullptr;
    if (!agent || sqldFixTCB(agent, uint16_t(pool), uint16_t(object), 0, 0, &tcb) != 0 || !tcb) return;
    const bool pending = (tcb->flags & SQLD_TCB_LOAD_PENDING) != 0;
    (void)sqldUnfixTCB(agent, tcb);
    if (!pending) return;
    *phase = 'L';
    char prefix[SQLU_NAME_SIZE] = {};
    if (sqluReadLocFile(prefix, uint16_t(pool), uint16_t(object), agent) != 0 || !prefix[0]) return;
    sqlca ca{};
    (void)readControlFile(prefix, pool, object, &ca,
                          [&](const uint8_t* image) { *phase = sqlulCtlRestartPhase(image, committed); });
}
