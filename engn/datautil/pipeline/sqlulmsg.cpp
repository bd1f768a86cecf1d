// The load message file's writer: one 136-byte sqlca record per message,
// appended under the message-file latch, its variant for the sub-agents of
// a partitioned load, and the reports of engine reason codes, data-manager
// failures and sort failures into an sqlca and the file.
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "sqlo.h"
#include "sqluFileTMod.h"
#include "sqlulpipe.h"
#include "sqlz.h"

namespace {

constexpr const char* kModule = "sqlulmsg.C";

// The last reason code this thread mapped and the error the engine keeps
// for it (the -973 rule keeps one token here): sqlulumw lets the engine's
// kept tokens into a message of the same sqlcode that has none.
struct SavedError {
    int32_t code = 0;
    int32_t reason = 0;
    int32_t tokenCount = 0;
    uint16_t tokenLength = 0;
    char tokens[70] = {};
};
thread_local SavedError t_saved;

sqle_agent_privatecb* currentAgent() {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    return sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
}

// Step 7 of the writer: the engine's saved tokens go into a message that
// came from the last mapped code and carries none of its own.
void savedTokens(sqle_agent_privatecb* agent, int32_t sqlcode, struct sqlca* ca) {
    if (t_saved.code == 0 || ca->sqlerrml != 0) return;
    int32_t mapped = 0, reason = 0;
    sqlzGetZRCInfo(t_saved.code, nullptr, &reason, &mapped, nullptr);
    if (mapped != sqlcode || reason != t_saved.reason || t_saved.reason == 0) return;
    sqlzelsc(agent, ca, 0);
}

// The message with its file handle, name and latch (none: not written).
int writeMessage(SQLO_FHANDLE handle, const char* fileName, SQLO_LATCH* latch, bool haveFile, int32_t sqlcode,
                 int32_t count, const uint16_t* lengths, const char* const* tokens, const char* probe,
                 struct sqlca* ca, bool attached) {
    sqle_agent_privatecb* agent = currentAgent();
    struct sqlca local;
    struct sqlca* target = ca;
    if (sqlcode >= 0 || ca == nullptr) {
        sqloinca(&local);
        target = &local;
    }
    if (probe && probe[0]) sqluCopyProbe(target->sqlerrp, probe);
    sqlegsca(sqlcode, count, lengths, tokens, target);
    if (!attached) return 0;
    savedTokens(agent, sqlcode, target);
    if (!haveFile) return 0;
    const int rc = sqlulWriteMsgRecord(handle, latch, target);
    if (rc != 0 && sqlcode > 0) {
        // A warning that cannot be written becomes the file's error, in the
        // caller's sqlca when there is one; an error keeps its own code.
        if (ca) target = ca;
        if (rc == SQLU_SQLCODE_FILE_ERROR || rc == SQLU_SQLCODE_WRITE_FAILED) {
            const char* t[3] = {"TEMP_FILE", "3", fileName};
            sqlegsca(SQLU_SQLCODE_TEMP_FILE, 3, nullptr, t, target);
        } else {
            target->sqlcode = rc;
        }
        sqluCopyProbe(target->sqlerrp, "SQLULUMW");
    }
    return rc;
}

// Row-level formatting codes, written only while row warnings are on.
bool rowLevel(int32_t sqlcode) {
    return (sqlcode <= -101 && sqlcode >= -256) || (sqlcode <= -301 && sqlcode >= -899);
}

}  // namespace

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

extern "C" KVT_EXPORT int sqlulumw(sqlucacb* cacb, int32_t sqlcode, int32_t count, const uint16_t* lengths,
                                   const char* const* tokens, const char* probe, struct sqlca* ca,
                                   int32_t writeFlag) {
    sqlulacb* acb = cacb ? cacb->pLoadACB : nullptr;
    const bool haveFile = writeFlag && acb && acb->msgFileOpen;
    return writeMessage(haveFile ? acb->msgFileHandle : SQLO_FHANDLE{}, haveFile ? acb->msgFileName : "",
                        haveFile ? &cacb->msgFileLatch : nullptr, haveFile, sqlcode, count, lengths, tokens, probe,
                        ca, cacb != nullptr);
}

extern "C" int sqlulumwSA(int32_t sqlcode, int32_t count, const uint16_t* lengths, const char* const* tokens,
                          const char* probe, struct sqlca* ca, SQLU_SUBAGENT_MSGFILE* subAgent, int32_t writeFlag) {
    const bool haveFile = writeFlag && subAgent && subAgent->open;
    return writeMessage(haveFile ? subAgent->handle : SQLO_FHANDLE{}, haveFile ? subAgent->name : "",
                        haveFile ? &subAgent->latch : nullptr, haveFile, sqlcode, count, lengths, tokens, probe, ca,
                        subAgent != nullptr);
}

extern "C" int32_t sqlulErrToSqlca(sqlucacb* cacb, struct sqlca* ca, const char* probe, int32_t code) {
    // The stop codes of the pipeline are results, not messages.
    if (code == SQLU_RC_STOPPED || code == SQLU_RC_ABORTED || code == SQLU_RC_CP_DEFERRED) return code;
    sqle_agent_privatecb* agent = currentAgent();
    if (agent == nullptr && cacb) agent = cacb->pAgentCB;
    if (agent == nullptr) return code;
    if (ca->sqlcode < 0) return ca->sqlcode;  // the first failure stays
    int32_t sqlcode = 0, count = 0;
    uint16_t length = 0;
    const char* token = nullptr;
    char buffer[SQLU_ZRC_TOKEN_SIZE];
    char saved[70];
    if (sqlzIsMemoryShortage(code)) {
        // Memory-class codes are the load's out-of-memory, named by the routine.
        sqlcode = SQLU_SQLCODE_NO_MEMORY;
        ca->sqlerrd[0] = code;
    } else {
        (void)sqlulZrcToSqlcode(ca, probe, code, &sqlcode, &count, &length, &token, buffer);
    }
    t_saved.code = code;
    int32_t reason = 0;
    sqlzGetZRCInfo(code, nullptr, &reason, nullptr, nullptr);
    t_saved.reason = reason;
    if (sqlcode == -358 && t_saved.tokenCount > 0) {
        // The kept token area names the failing resource (two bytes).
        count = 1;
        length = 2;
        std::memcpy(saved, t_saved.tokens, sizeof saved);
        token = saved;
    } else if (sqlcode == -973) {
        // The engine's own report of the code, its one token kept for later messages.
        struct sqlca own;
        sqloinca(&own);
        sqlzRcToSqlca(code, &own);
        t_saved.tokenCount = 1;
        t_saved.tokenLength = uint16_t(own.sqlerrml);
        std::memcpy(t_saved.tokens, own.sqlerrmc, sizeof t_saved.tokens);
        count = 1;
        length = t_saved.tokenLength;
        std::memcpy(saved, t_saved.tokens, sizeof saved);
        token = saved;
        ca->sqlcode = 0;
        sqluReportErrToDiag("sqlulerr: ", code, 0, __LINE__, kModule);
    }
    if (sqlcode == 0) return 0;
    int32_t writeFlag = 1;
    if (probe && std::strncmp(probe, "SQLULISR", 8) == 0 && rowLevel(sqlcode)) {
        const sqluFileTModOptions* mods = cacb && cacb->pLoadACB ? cacb->pLoadACB->modifierBlock : nullptr;
        writeFlag = mods ? (mods->rowWarnings != 0) : 1;
    }
    const int32_t keep0 = ca->sqlerrd[0], keep1 = ca->sqlerrd[1];
    (void)sqlulumw(cacb, sqlcode, count, count ? &length : nullptr, count ? &token : nullptr, probe, ca, writeFlag);
    if (sqlcode < 0) {
        ca->sqlerrd[0] = keep0;
        ca->sqlerrd[1] = keep1;
    }
    return sqlcode;
}

extern "C" int32_t sqlulDmErrToSqlca(sqle_agent_privatecb* agent, struct sqlca* ca, int32_t code, const char* probe) {
    if (ca->sqlcode < 0) return ca->sqlcode;
    if (sqlzClass(code) == SQLZ_CLASS_MEMORY && code != SQLZ_BAD_BLOCK) {
        sqlegsca(SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, probe);
        return ca->sqlcode;
    }
    sqlzerdm(agent, ca, probe, code);
    if (ca->sqlcode == 0) (void)sqlulers(ca, probe, code);
    return ca->sqlcode;
}

extern "C" KVT_EXPORT int sqlulSortSqlca(sqlucacb* cacb, int32_t sortRc, int32_t sortReason, struct sqlca* ca) {
    sqlulacb* acb = cacb->pLoadACB;
    struct sqlca* target = ca;
    if (target == nullptr && acb && acb->ridderEssentials) target = acb->ridderEssentials->ca;
    const bool outside = acb && acb->sortChoice == 1;
    if (cacb->sortSqlca.sqlcode == 0) {
        char a[12], b[12], c[12];
        std::snprintf(a, sizeof a, "%d", outside ? 2 : 1);
        std::snprintf(b, sizeof b, "%d", sortRc);
        std::snprintf(c, sizeof c, "%d", outside ? 0 : sortReason);
        const char* t[3] = {a, b, c};
        (void)sqlulumw(cacb, SQLU_SQLCODE_SORT, 3, nullptr, t, outside ? "ZORAREVEV" : "SQLULINI", target,
                       outside ? 0 : 1);
        return 0;
    }
    // The sort's own report goes into the file and, unless an error stands, to the caller.
    if (acb && acb->msgFileOpen) (void)sqlulWriteMsgRecord(acb->msgFileHandle, &cacb->msgFileLatch, &cacb->sortSqlca);
    if (target && target->sqlcode >= 0) std::memcpy(target, &cacb->sortSqlca, sizeof *target);
    return 0;
}

extern "C" void sqlulSaveEngineTokens(int32_t count, uint16_t length, const char* tokens) {
    t_saved.tokenCount = count;
    t_saved.tokenLength = length;
    std::memset(t_saved.tokens, 0, sizeof t_saved.tokens);
    if (tokens) std::memcpy(t_saved.tokens, tokens, length < sizeof t_saved.tokens ? length : sizeof t_saved.tokens);
}

extern "C" void sqlulForgetSavedError(void) { t_saved = SavedError{}; }
