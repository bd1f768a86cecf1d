// The load message file's writer: one 136-byte sqlca record per message,
// appended under the message-file latch, and the reason-code mapping of
// the pipeline's routines.
#include <cstring>

#include "sqlo.h"
#include "sqlulpipe.h"
#include "sqlz.h"

namespace {
constexpr const char* kModule = "sqlulmsg.C";
}

extern "C" int sqlulWriteMsgRecord(SQLO_FHANDLE handle, SQLO_LATCH* latch, struct sqlca* ca) {
    sqlofica(ca);
    if (latch) (void)sqloxltcEx(latch);
    size_t written = 0;
    const int rc = sqlowrite(handle, ca, sizeof *ca, &written);
    if (latch) (void)sqloxultEx(latch);
    if (rc != 0 || written != sizeof *ca) {
        sqluReportErrToDiag("sqlowrite failed!", rc, 0, __LINE__, kModule);
        sqluCopyProbe(ca->sqlerrp, "SQLULUMW");
        return SQLU_SQLCODE_WRITE_FAILED;
    }
    return 0;
}

extern "C" int sqlulumw(sqlucacb* cacb, int32_t sqlcode, int32_t count, const uint16_t* lengths,
                        const char* const* tokens, const char* probe, struct sqlca* ca, int32_t writeFlag) {
    struct sqlca local;
    struct sqlca* target = ca;
    if (sqlcode >= 0 || ca == nullptr) {
        sqloinca(&local);
        target = &local;
    }
    if (probe && probe[0]) sqluCopyProbe(target->sqlerrp, probe);
    sqlegsca(sqlcode, count, lengths, tokens, target);
    if (cacb == nullptr || !writeFlag) return 0;
    sqlulacb* acb = cacb->pLoadACB;
    if (acb == nullptr || !acb->msgFileOpen) return 0;
    const int rc = sqlulWriteMsgRecord(acb->msgFileHandle, &cacb->msgFileLatch, target);
    if (rc != 0 && sqlcode > 0) {
        // A warning that cannot be written becomes the file's error.
        const char* t[3] = {"TEMP_FILE", "3", acb->msgFileName};
        sqlegsca(SQLU_SQLCODE_TEMP_FILE, 3, nullptr, t, target);
        sqluCopyProbe(target->sqlerrp, "SQLULUMW");
    }
    return rc;
}

extern "C" int32_t sqlulErrToSqlca(sqlucacb* cacb, struct sqlca* ca, const char* probe, int32_t code) {
    // The stop codes of the pipeline are results, not messages.
    if (code == SQLU_RC_STOPPED || code == SQLU_RC_ABORTED || code == SQLU_RC_CP_DEFERRED) return code;
    sqle_agent_privatecb* agent = cacb ? cacb->pAgentCB : nullptr;
    sqluMapReasonCode(agent, ca, probe, code);
    if (cacb && cacb->pLoadACB && cacb->pLoadACB->msgFileOpen && ca->sqlcode != 0)
        (void)sqlulWriteMsgRecord(cacb->pLoadACB->msgFileHandle, &cacb->msgFileLatch, ca);
    return ca->sqlcode;
}
