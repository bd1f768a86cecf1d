// sqlulPhaseMessage: the start and the end of a load phase, written as a
// message into the load message file, as a line into the diagnostic log
// and as the phase's state bit in the control file, so that a restart and
// a terminate know which phases began and which completed.
#include <cstdio>
#include <cstring>

#include "sqlotime.h"
#include "sqlt.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulphase.C";
constexpr int32_t kSqlcodeTime = -3012;
constexpr int32_t kPhaseStarted = 3500;
constexpr int32_t kPhaseCompleted = 3515;
constexpr int32_t kControlFilePlace = 275;
constexpr size_t kProgressAt = 48;  // the control file's progress record

int engineTimeText(char* text) {
    SQLO_TIME now{};
    if (const int rc = sqlogmt2(&now)) return rc;
    return sqlotims(now.seconds, now.microseconds, text, 0);
}

// The state bits of the four phases, compared by their exact names.
struct PhaseBits {
    const char* name;
    int start;
    int end;
};
constexpr PhaseBits kPhases[] = {{"LOAD", 16, 17}, {"BUILD", 18, 19}, {"DELETE", 20, 21}, {"INDEX COPY", 31, 32}};

const PhaseBits* phaseOf(const char* name) {
    for (const PhaseBits& p : kPhases)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

// A control-file write that fails at a phase boundary ends the step: the
// file must not claim a phase that did not start or finish, since restart
// and terminate trust it. The manager's report fills the sqlca.
int controlFileFailed(sqlulCtrlFileMgr* mgr, int rc, struct sqlca* ca) {
    sqluReportErrToDiag("phase boundary: control file", rc, kControlFilePlace, __LINE__, kModule);
    int32_t code = 0;
    (void)mgr->reportError(rc, ca, &code);
    return code < 0 ? code : (ca->sqlcode < 0 ? ca->sqlcode : SQLU_SQLCODE_TEMP_FILE);
}

}  // namespace

int (*sqlulPhaseTimeText)(char* text) = engineTimeText;

extern "C" int sqlulPhaseMessage(sqlucacb* cacb, const char* phase, int32_t starting, struct sqlca* ca) {
    sqlulacb* acb = cacb->pLoadACB;
    char when[SQLO_TIME_TEXT_SIZE] = {};
    if (sqlulPhaseTimeText(when) != 0) {
        (void)sqlulumw(cacb, kSqlcodeTime, 0, nullptr, nullptr, "SQLULDAT", ca, 1);
        return kSqlcodeTime;
    }
    const char* tokens[2] = {phase, when};
    sqlulCtrlFileMgr* mgr = acb->ctlFileMgr;
    char line[512];
    int result = 0;
    if (starting) {
        // The element's live counters into the file; without an element (the
        // build after the agent's end removed it) the file keeps its own,
        // which a restart and a load query read.
        // The element's record is copied under its latch: the agent's loop
        // and the ridders keep it live while the formatters start phases.
        if (mgr) {
            uint8_t progress[SQLU_LOAD_PROGRESS_SIZE];
            if (SQLU_LOAD_LIST_ELEM* e = acb->pListElt) {
                (void)sqloxltcEx(&e->latch);
                std::memcpy(progress, e->progress, sizeof progress);
                (void)sqloxultEx(&e->latch);
            } else {
                std::memcpy(progress, mgr->image() + kProgressAt, sizeof progress);
            }
            if (const int rc = mgr->setCounters(progress, 1)) return controlFileFailed(mgr, rc, ca);
        }
        result = sqlulumw(cacb, kPhaseStarted, 2, nullptr, tokens, "SQLULDAT", ca, 1);
        int n = std::snprintf(line, sizeof line, "\nStarting %s phase at %s.", phase, when);
        if (std::strcmp(phase, "LOAD") == 0 && n > 0 && size_t(n) < sizeof line)
            std::snprintf(line + n, sizeof line - size_t(n), " Table %s.%s", acb->schema, acb->tabName);
    } else {
        result = sqlulumw(cacb, kPhaseCompleted, 2, nullptr, tokens, "SQLULDAT", ca, 1);
        std::snprintf(line, sizeof line, "\nCompleted %s phase at %s.", phase, when);
    }
    if (const PhaseBits* bits = phaseOf(phase); bits && mgr) {
        if (const int rc = mgr->setFlag(starting ? bits->start : bits->end, 1, 1)) return controlFileFailed(mgr, rc, ca);
    }
    (void)sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_PHASE_MESSAGE, 1, line, nullptr, 0, SQLT_LEVEL_INFO);
    return result;
}
