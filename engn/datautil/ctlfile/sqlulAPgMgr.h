// The saved allocation pages (APg) of a load's long field and LOB objects:
// which pages are saved for restart (since the last consistency point) and
// for terminate (since the load began), the Ctrl SMP holders whose slots
// hold their images in the control file, and the hand-back of the saved
// images at restart or terminate. File writes are the RW jobs it makes for
// the control file manager.
#pragma once

#include <stdint.h>

#include "ctllayout.h"
#include "ctlsmp.h"

class sqlulAPgMgr {
public:
    int init(SQLO_MEM_POOL pool, sqlulCtlLayout* layout);
    int term();
    // The long field limit, LOB limit and further LOB value (168, 172, 176).
    void setLimits(uint32_t lf, uint32_t lob, uint32_t lobValue);

    // Records the first change of the APg `page` (its header: page number
    // at 16, object-relative number at 28, page type in byte 22). Each out
    // job given gets operation 0 when none is made. 0 or SQLUL_CTL_RC_MEMORY.
    int recordPage(const uint8_t* page, sqlulCtlJob* imageJob, sqlulCtlJob* smpJob, sqlulCtlJob* phaseJob);
    void startConsistencyPoint();
    // The SMP write job of the next holder with restart changes: 0, or 1
    // when none is left.
    int nextChangedSMP(sqlulCtlJob* job);
    // The read job of the next Ctrl SMP of the file into a new holder: 0, 1
    // when all are read, or SQLUL_CTL_RC_MEMORY.
    int nextSMPToRead(sqlulCtlJob* job);
    // The read job of the next saved image: 0, or 1 when none is left.
    int nextSavedPage(sqlulCtlJob* job, int* terminate, int* restart);

    // Counts of what the manager holds (tests and the manager's checks).
    uint32_t holderCount() const;
    const uint8_t* holderSmp(uint32_t index) const;
    int32_t firstError() const { return m_firstError; }

private:
    static constexpr uint32_t kNodeEntries = 256;
    struct ListNode {
        uint32_t count;
        ListNode* next;
        uint32_t ids[kNodeEntries];
        uint32_t flags[kNodeEntries / 16];
    };
    struct Holder {
        int terminateChanged;
        int restartChanged;
        uint32_t hint;
        uint8_t smp[SQLUL_SMP_SIZE];
        Holder* next;
    };
    struct List {
        ListNode* first = nullptr;
        ListNode* last = nullptr;
    };

    int ensureList(List* list);
    bool listed(const List& list, uint32_t id, uint32_t flags) const;
    int append(List* list, uint32_t id, uint32_t flags);
    int freeList(List* list);
    int newHolder(Holder** holder, bool fromFile);
    int takeSlot(bool terminate, bool restart, Holder** holder, uint32_t* slot);
    void makeJob(sqlulCtlJob* job, int operation, uint32_t kind, void* buffer, uint64_t offset, uint32_t length);
    uint64_t firstSmpOffset();
    void setFirstError(int32_t code) {
        if (m_firstError == 0) m_firstError = code;
    }

    SQLO_MEM_POOL m_pool = nullptr;
    int m_initialised = 0;
    int32_t m_firstError = 0;
    int64_t m_smpsToRead = -1;
    uint32_t m_smpsRead = 0;
    int64_t m_readCursor = -3;
    bool m_slotsStarted = false;  // the hand-back has passed the page 0 steps
    uint32_t m_lfLimit = 0, m_lobLimit = 0, m_lobValue = 0;
    List m_restart;
    List m_terminate;
    Holder* m_holders = nullptr;
    Holder* m_cpCursor = nullptr;
    Holder* m_readHolder = nullptr;
    sqlulCtlLayout* m_layout = nullptr;
};
