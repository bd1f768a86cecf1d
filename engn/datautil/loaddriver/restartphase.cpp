// The restart decisions of a table-level load: its control file opened
// through the location file, and the phase an automatic restart resumes
// in, read from the control file's state bits.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "ctllayout.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluvtld.h"
#include "sqlz.h"

namespace {

constexpr const char* kProbe = "SQLUVTLD";
constexpr const char* kModule = "sqluvtld.C";
constexpr int kBitDeleteB = 20, kBitDeleteE = 21, kBitOnline = 28;
constexpr int kBitIndexCopyB = 31, kBitIndexCopyE = 32;
constexpr int32_t kCtlFileError = 1004;

// The diagnostic line carries a fixed code and the probe, while the manager's return code goes
// into the sqlca, and only if no error is there yet.
void ctlFailed(sqlulCtrlFileMgr* mgr, int rc, uint32_t probe, sqlca* ca) {
    sqluReportErrToDiag("restart phase control file", kCtlFileError, int32_t(probe), __LINE__, kModule);
    if (ca->sqlcode >= 0) (void)sqlulSetTempFileSqlca(rc, mgr->firstError(), mgr->prefix(), ca, nullptr);
}

}  // namespace

// Picks the minimum file's name: the stem with ".min" if a regular file of that name exists,
// otherwise the name derived from the table's ids. lstat does not follow links, so a symbolic link
// counts as absent. The caller's buffer needs SQLU_NAME_SIZE bytes.
void sqluRestartMinFileName(const char* stem, uint16_t poolId, uint16_t tableId, sqle_agent_privatecb* agent,
                            char* name) {
    struct stat st {};
    // The extra bytes let an overlong name show its length instead of being cut to one that seems
    // to fit; the strlen test then rejects it.
    char beside[SQLU_NAME_SIZE + 8];
    std::snprintf(beside, sizeof beside, "%s.min", stem);
    if (std::strlen(beside) < SQLU_NAME_SIZE && ::lstat(beside, &st) == 0 && S_ISREG(st.st_mode))
        std::memcpy(name, beside, std::strlen(beside) + 1);
    else
        sqluGetMinFileName(name, poolId, tableId, agent);
}

// Leaves the manager open on success, so the caller has to close and end it. *initialised turns 1
// before the file is opened, so after a failed open the caller still knows that term() is due.
int sqluOpenCtrlFileForRestart(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, sqlulCtrlFileMgr* mgr,
                               int32_t* initialised, sqlca* ca) {
    *initialised = 0;
    char path[SQLU_NAME_SIZE] = {};
    if (int rc = sqluReadLocFile(path, poolId, tableId, agent)) {
        sqluReportErrToDiag("Failed to set temporary file path.", rc, 0, __LINE__, kModule);
        // If no path could be read, the location file's own name is reported instead.
        if (!path[0]) sqluBuildLocFileName(path, poolId, tableId, agent);
        // The name's tail, as much as the sqlca's tokens hold beside the other two.
        const size_t length = strnlen(path, sizeof path), room = sizeof ca->sqlerrmc - 22 - 1 - 2;
        // With a 70-byte sqlerrmc, room is 70 - 22 - 1 - 2 = 45, the 2 being for the separators. A
        // path of 60 characters is then given from offset 15 on.
        const char* tokens[] = {"RESTART/TERMINATE INFO", "1", length > room ? path + (length - room) : path};
        const uint16_t lengths[] = {22, 1, uint16_t(length > room ? room : length)};
        sqlegsca(SQLU_SQLCODE_CTLFILE, 3, lengths, tokens, ca);
        sqluCopyProbe(ca->sqlerrp, kProbe);
        return SQLU_SQLCODE_CTLFILE;
    }
    char minName[SQLU_NAME_SIZE] = {};
    sqluRestartMinFileName(path, poolId, tableId, agent, minName);
    (void)mgr->init(nullptr, nullptr, path, 0, minName);
    *initialised = 1;
    if (int rc = mgr->create(3, poolId, tableId, ' ', 0, 0, nullptr, nullptr, nullptr)) {
        sqluReportErrToDiag("nCreateOpenCtrlFile", rc, mgr->firstError(), __LINE__, kModule);
        (void)sqlulSetTempFileSqlca(rc, mgr->firstError(), path, ca, nullptr);
        return ca->sqlcode < 0 ? ca->sqlcode : SQLU_SQLCODE_CTLFILE;
    }
    return 0;
}

// Adjusts the control file's bits first and derives the phase afterwards, so the result follows
// the adjusted bits. A table that is not load pending is refused before any file is opened.
int sqluDetermineRestartPhase(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId,
                              SQLU_LOAD_DRIVER_OPTIONS* o, const SQLD_TCB* tcb, sqlca* ca) {
    if (!tcb || !(tcb->flags & SQLD_TCB_LOAD_PENDING)) {
        sqlegsca(SQLU_SQLCODE_NOT_PENDING, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, kProbe);
        return SQLU_SQLCODE_NOT_PENDING;
    }
    sqlulCtrlFileMgr mgr{};
    int32_t initialised = 0;
    int rc = sqluOpenCtrlFileForRestart(agent, poolId, tableId, &mgr, &initialised, ca);
    const uint8_t* image = mgr.image();
    if (rc == 0 && sqlulCtlTestBit(image, kBitOnline)) {
        // An online load builds its indexes again: the index copy starts over.
        (void)mgr.setFlag(kBitIndexCopyB, 0, 0);
        if ((rc = mgr.setFlag(kBitIndexCopyE, 1, 0)) != 0) ctlFailed(&mgr, rc, 2, ca);
    }
    // An online load always repeats its delete phase. An offline one does so only if the phase had
    // begun and the table has one of the 0xff00 object flags or a copy is involved, by the control
    // file or by the options. Otherwise the bits stay as found.
    const bool deleteAgain = sqlulCtlTestBit(image, kBitOnline) ||
                             (sqlulCtlTestBit(image, kBitDeleteB) &&
                              ((tcb->objectFlags & 0xff00) || sqlulCtlTestBit(image, SQLUL_CTL_BIT_COPY_YES) ||
                               o->copyYes));
    if (rc == 0 && deleteAgain) {
        // The delete phase runs again from its start.
        (void)mgr.setFlag(kBitDeleteE, 0, 0);
        if ((rc = mgr.setFlag(kBitDeleteB, 1, 1)) != 0) ctlFailed(&mgr, rc, 10, ca);
    }
    if (rc == 0) {
        uint64_t committed = 0;
        o->restartPhase = sqlulCtlRestartPhase(image, &committed);
        // Phase 'D' switches both modes to delete and replaces the agent's whole utility state,
        // not just one bit. Phase 'L' continues after the committed count: 5000 rows give
        // restartCount 5000. Other phases set nothing but restartPhase.
        if (o->restartPhase == 'D') {
            o->mode = SQLU_LDMODE_DELETE_NEW;
            o->secondMode = SQLU_LDMODE_DELETE;
            agent->utilityState = SQLE_UTILITY_LOAD_ENDING;
        } else if (o->restartPhase == 'L') {
            o->restartCount = committed;
            o->afterRestartCount = 0;
        }
    }
    // The first failure of close and term is kept, and it becomes the result only if everything
    // before had worked.
    int closed = mgr.close();
    if (initialised)
        if (int t = mgr.term(); closed == 0) closed = t;
    if (closed && rc == 0) {
        ctlFailed(&mgr, closed, 30, ca);
        rc = ca->sqlcode < 0 ? ca->sqlcode : SQLU_SQLCODE_CTLFILE;
    }
    return rc;
}

namespace {

constexpr const char* kProbeDelete = "SQLUVTL4";
constexpr int32_t kSqlSystem = -3012, kSqlNoMemory = -3011;
constexpr const char* kActionTokenDelete = "5";
constexpr const char* kReasonNotInDelete = "7";

int systemError(sqlca* ca) {
    sqlegsca(kSqlSystem, 0, nullptr, nullptr, ca);
    sqluCopyProbe(ca->sqlerrp, kProbeDelete);
    return kSqlSystem;
}

}  // namespace

// Opens the control file and rebuilds the control block's dynamic part from the life boat in it.
// The manager stays open for the caller, which must close and end it whenever *opened is 1, even
// if this call fails.
int sqluvtl4(sqlu_loadapi_load_cb* lb, sqle_agent_privatecb* agent, sqlulCtrlFileMgr* mgr, uint16_t poolId,
             uint16_t tableId, int32_t* opened, sqlca* ca) {
    *opened = 0;
    char path[SQLU_NAME_SIZE] = {};
    if (sqluReadLocFile(path, poolId, tableId, agent) != 0 || !path[0]) return systemError(ca);
    char minName[SQLU_NAME_SIZE] = {};
    sqluRestartMinFileName(path, poolId, tableId, agent, minName);
    (void)mgr->init(nullptr, nullptr, path, 0, minName);
    *opened = 1;
    if (int rc = mgr->create(2, poolId, tableId, ' ', 0, 0, nullptr, nullptr, nullptr)) {
        (void)sqlulSetTempFileSqlca(rc, mgr->firstError(), path, ca, nullptr);
        return kSqlSystem;
    }
    const uint8_t* image = mgr->image();
    // A load whose delete phase never began cannot resume there and is refused with action "5" and
    // reason "7".
    if (!sqlulCtlTestBit(image, kBitDeleteB)) {
        // The action token (the delete-phase restart) and the reason.
        const char* tokens[] = {kActionTokenDelete, kReasonNotInDelete};
        const uint16_t lengths[] = {1, 1};
        sqlegsca(SQLU_SQLCODE_LOAD_ACTION, 2, lengths, tokens, ca);
        sqluCopyProbe(ca->sqlerrp, kProbeDelete);
        return SQLU_SQLCODE_LOAD_ACTION;
    }
    // The life boat's dynamic part, of the size the control file's header
    // gives, with room behind it for the two list heads the load control
    // block points at; the block is the control block's (sqluvCleanup
    // frees it).
    const uint32_t size = ctlGet32(image, ctlfield::lbTotalSize);
    // The size is widened before the addition, so the sum is not limited to 32 bits. For a size of
    // 1000 the two list heads start at offset 1000.
    const size_t room = size_t(size) + 2 * sizeof(sqlu_media_list);
    void* block = nullptr;
    if (sqlogmblk(nullptr, room, SQLO_MEM_CLEAR, &block) != 0 || !block) {
        sqlegsca(kSqlNoMemory, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, kProbeDelete);
        return kSqlNoMemory;
    }
    // The old block is freed only after the new one has been obtained, so running out of memory
    // leaves the control block as it was. lifeboatRead tells whether an earlier block was put
    // there by such a read.
    if (lb->lifeboatRead && lb->pucLifeBoatDyn) (void)sqlofmblkEx(lb->pucLifeBoatDyn);
    lb->pucLifeBoatDyn = block;
    lb->lifeBoatDynSize = size;
    // Set before the read, so that the block already belongs to the control block if reading
    // fails.
    lb->lifeboatRead = 1;
    sqlulLifeBoatView view{};
    if (int rc = mgr->readLifeBoat(static_cast<uint8_t*>(block), size, &view)) {
        (void)sqlulSetTempFileSqlca(rc, mgr->firstError(), path, ca, nullptr);
        return ca->sqlcode < 0 ? ca->sqlcode : kSqlSystem;
    }
    // The action code the life boat holds is read and not kept.
    auto* lists = reinterpret_cast<sqlu_media_list*>(static_cast<uint8_t*>(block) + size);
    lb->copyFlag = view.copy;
    lb->mediaHeader = view.mediaHeader ? const_cast<uint8_t*>(view.mediaHeader) : nullptr;
    // The list heads are copied behind the life boat data because view is a local and ends with
    // this call. A list that the life boat lacks is shown by a null pointer.
    lists[0] = view.sourceList;
    lists[1] = view.copyList;
    lb->sourceList = view.hasSource ? &lists[0] : nullptr;
    lb->copyList = view.hasCopy ? &lists[1] : nullptr;
    return 0;
}
