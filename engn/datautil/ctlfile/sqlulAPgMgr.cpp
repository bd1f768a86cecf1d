// The restart and terminate lists of saved allocation pages, the Ctrl SMP
// holders and their slots.
#include "sqlulAPgMgr.h"

#include <string.h>

#include <initializer_list>

#include "ctlfilediag.h"

namespace {

constexpr uint32_t kPageTypeLongField = 2;
constexpr uint32_t kPageTypeLob = 4;
constexpr uint32_t kSlotsFull = SQLUL_SMP_SLOTS - 1;  // a holder with more used slots is full

uint32_t pageWord(const uint8_t* page, uint32_t offset) {
    uint32_t v = 0;
    kvtGet32(page, 32, {.offset = offset, .width = 4}, &v);
    return v;
}

// A page id: the low 30 bits of the page number, bit 31 for a long field
// page, bit 30 for a LOB page.
uint32_t pageId(uint32_t pageNumber, uint32_t type) {
    uint32_t id = pageNumber & 0x3fffffffu;
    if (type == kPageTypeLongField) id |= 0x80000000u;
    if (type == kPageTypeLob) id |= 0x40000000u;
    return id;
}

uint32_t entryFlags(const uint32_t* words, uint32_t i) { return (words[i / 16] >> (30 - 2 * (i % 16))) & 3u; }
void setEntryFlags(uint32_t* words, uint32_t i, uint32_t f) {
    const uint32_t shift = 30 - 2 * (i % 16);
    words[i / 16] = (words[i / 16] & ~(3u << shift)) | ((f & 3u) << shift);
}

uint32_t usedSlots(const uint8_t* smp) {
    return ctlSmpGet(smp, SQLUL_SMP_TERMINATE_ONLY) + ctlSmpGet(smp, SQLUL_SMP_RESTART_ONLY) +
           ctlSmpGet(smp, SQLUL_SMP_BOTH);
}

void addTo(uint8_t* smp, uint32_t offset, int32_t delta) { ctlSmpPut(smp, offset, ctlSmpGet(smp, offset) + delta); }

}  // namespace

int sqlulAPgMgr::init(SQLO_MEM_POOL pool, sqlulCtlLayout* layout) {
    m_pool = pool;
    m_layout = layout;
    m_firstError = 0;
    m_smpsToRead = -1;
    m_smpsRead = 0;
    m_readCursor = -3;
    m_slotsStarted = false;
    m_restart = m_terminate = List{};
    m_holders = m_cpCursor = m_readHolder = nullptr;
    m_initialised = 1;
    return 0;
}

void sqlulAPgMgr::setLimits(uint32_t lf, uint32_t lob, uint32_t lobValue) {
    m_lfLimit = lf;
    m_lobLimit = lob;
    m_lobValue = lobValue;
}

int sqlulAPgMgr::freeList(List* list) {
    int rc = 0;
    for (ListNode* node = list->first; node;) {
        ListNode* next = node->next;
        if (sqlofmblkEx(node) != 0) rc = SQLUL_CTL_RC_MEMORY;
        node = next;
    }
    *list = List{};
    return rc;
}

int sqlulAPgMgr::term() {
    int rc = 0;
    if (freeList(&m_restart) != 0) CTL_REPORT("Error freeing RestartAPgList", rc = SQLUL_CTL_RC_MEMORY);
    if (freeList(&m_terminate) != 0) CTL_REPORT("APgMgr: error freeing TerminateAPgList", rc = SQLUL_CTL_RC_MEMORY);
    for (Holder* h = m_holders; h;) {
        Holder* next = h->next;
        if (sqlofmblkEx(h) != 0) CTL_REPORT("APgMgr: error freeing Ctrl SMP Holder", rc = SQLUL_CTL_RC_MEMORY);
        h = next;
    }
    m_holders = m_cpCursor = m_readHolder = nullptr;
    m_initialised = 0;
    return rc;
}

int sqlulAPgMgr::ensureList(List* list) {
    if (list->first) return 0;
    void* block = nullptr;
    if (sqlogmblk(m_pool, sizeof(ListNode), 0, &block) != 0) {
        CTL_REPORT("APgMgr: error allocating memory for APgList", SQLUL_CTL_RC_MEMORY);
        setFirstError(SQLUL_CTL_ERR_MEMORY);
        return SQLUL_CTL_RC_MEMORY;
    }
    list->first = list->last = static_cast<ListNode*>(block);
    memset(list->first, 0, sizeof(ListNode));
    return 0;
}

bool sqlulAPgMgr::listed(const List& list, uint32_t id, uint32_t flags) const {
    for (const ListNode* node = list.first; node; node = node->next)
        for (uint32_t i = 0; i < node->count; ++i)
            if (node->ids[i] == id && entryFlags(node->flags, i) == flags) return true;
    return false;
}

int sqlulAPgMgr::append(List* list, uint32_t id, uint32_t flags) {
    ListNode* node = list->last;
    if (node->count == kNodeEntries) {
        // An emptied list keeps its nodes: the next one is used again first.
        if (node->next) {
            node = node->next;
        } else {
            void* block = nullptr;
            if (sqlogmblk(m_pool, sizeof(ListNode), 0, &block) != 0) {
                CTL_REPORT("APgMgr: error allocating memory for APgList", SQLUL_CTL_RC_MEMORY);
                setFirstError(SQLUL_CTL_ERR_MEMORY);
                return SQLUL_CTL_RC_MEMORY;
            }
            node = static_cast<ListNode*>(block);
            memset(node, 0, sizeof(ListNode));
            list->last->next = node;
        }
        list->last = node;
    }
    node->ids[node->count] = id;
    setEntryFlags(node->flags, node->count, flags);
    ++node->count;
    return 0;
}

uint64_t sqlulAPgMgr::firstSmpOffset() {
    uint8_t* image = m_layout->image;
    uint64_t first = ctlGet64(image, ctlfield::firstSmp);
    if (first) return first;
    // Behind the section stream and the page 0 images.
    const uint32_t s = ctlApgSize(image);
    first = SQLUL_CTL_FIXED_SIZE + (uint64_t)ctlGet32(image, ctlfield::streamLength) +
            ctlGet32(image, ctlfield::datPageSize) + (sqlulCtlTestBit(image, SQLUL_CTL_BIT_LF) ? s : 0) +
            (sqlulCtlTestBit(image, SQLUL_CTL_BIT_LOB) ? s : 0);
    ctlPut64(image, ctlfield::firstSmp, first);
    return first;
}

int sqlulAPgMgr::newHolder(Holder** out, bool fromFile) {
    void* block = nullptr;
    if (sqlogmblk(m_pool, sizeof(Holder), 0, &block) != 0) {
        CTL_REPORT("Error allocating memory for Ctrl SMP Holder", SQLUL_CTL_RC_MEMORY);
        setFirstError(SQLUL_CTL_ERR_MEMORY);
        return SQLUL_CTL_RC_MEMORY;
    }
    Holder* holder = static_cast<Holder*>(block);
    memset(holder, 0, sizeof(Holder));
    Holder* last = m_holders;
    while (last && last->next) last = last->next;
    const uint64_t offset = last ? ctlSmpOwnOffset(last->smp) + ctlSmpStride(ctlApgSize(m_layout->image))
                                 : firstSmpOffset();
    ctlSmpPut(holder->smp, SQLUL_SMP_ID, last ? ctlSmpGet(last->smp, SQLUL_SMP_ID) + 1 : 0);
    ctlSmpSetOwnOffset(holder->smp, offset);
    ctlSmpStampChecksum(holder->smp);
    if (last)
        last->next = holder;
    else
        m_holders = holder;
    if (!fromFile) ctlPut32(m_layout->image, ctlfield::smpCount, ctlGet32(m_layout->image, ctlfield::smpCount) + 1);
    *out = holder;
    return 0;
}

int sqlulAPgMgr::takeSlot(bool terminate, bool restart, Holder** out, uint32_t* slotOut) {
    Holder* holder = m_holders;
    while (holder && usedSlots(holder->smp) > kSlotsFull) holder = holder->next;
    if (!holder)
        if (const int rc = newHolder(&holder, false)) return rc;
    uint32_t slot = holder->hint;
    if (slot >= SQLUL_SMP_SLOTS || ctlSmpSlot(holder->smp, slot) != 0) {
        slot = 0;
        while (ctlSmpSlot(holder->smp, slot) != 0) ++slot;  // a holder that is not full has one
    }
    const uint32_t bits = (restart ? SQLUL_SMP_RESTART : 0) | (terminate ? SQLUL_SMP_TERMINATE : 0);
    ctlSmpSetSlot(holder->smp, slot, bits);
    if (terminate) holder->terminateChanged = 1;
    if (restart) holder->restartChanged = 1;
    addTo(holder->smp, terminate && restart ? SQLUL_SMP_BOTH : restart ? SQLUL_SMP_RESTART_ONLY : SQLUL_SMP_TERMINATE_ONLY, 1);
    ctlSmpStampChecksum(holder->smp);
    holder->hint = slot + 1;
    *out = holder;
    *slotOut = slot;
    return 0;
}

void sqlulAPgMgr::makeJob(sqlulCtlJob* job, int operation, uint32_t kind, void* buffer, uint64_t offset,
                          uint32_t length) {
    sqlulCtlJob in{.operation = operation, .kind = kind, .origin = 0, .offset = offset, .buffer = buffer,
                   .length = length, .transferred = 0};
    sqlulCtlMakeJob(m_layout, operation, kind, buffer, nullptr, &in, &m_firstError);
    *job = in;
}

int sqlulAPgMgr::recordPage(const uint8_t* page, sqlulCtlJob* imageJob, sqlulCtlJob* smpJob, sqlulCtlJob* phaseJob) {
    for (sqlulCtlJob* job : {imageJob, smpJob, phaseJob})
        if (job) job->operation = 0;
    const uint8_t* image = m_layout->image;
    const uint32_t pageNumber = pageWord(page, 16), objectPage = pageWord(page, 28), type = page[22] & 0xfu;
    const uint32_t id = pageId(pageNumber, type), flags = pageNumber >> 30;
    const bool tracking = sqlulCtlTestBit(image, SQLUL_CTL_BIT_TERMINATE_ENABLED);
    const uint32_t limit = type == kPageTypeLongField ? m_lfLimit : m_lobLimit;
    bool restart = objectPage != 0;
    bool terminate = tracking && !sqlulCtlTestBit(image, SQLUL_CTL_BIT_REPLACE) && !(objectPage != 0 && objectPage >= limit);
    if (const int rc = ensureList(&m_restart)) return rc;
    if (tracking)
        if (const int rc = ensureList(&m_terminate)) return rc;
    if (terminate && listed(m_terminate, id, flags)) terminate = false;
    if (restart && listed(m_restart, id, flags)) restart = false;
    if (!terminate && !restart) return 0;
    if (restart)
        if (const int rc = append(&m_restart, id, flags)) return rc;
    if (tracking && terminate)
        if (const int rc = append(&m_terminate, id, flags)) return rc;
    uint64_t slotOffset = 0;
    if (tracking && smpJob && phaseJob) {
        Holder* holder = nullptr;
        uint32_t slot = 0;
        if (const int rc = takeSlot(terminate, restart, &holder, &slot)) return rc;
        makeJob(smpJob, SQLUL_CTL_OP_WRITE, SQLUL_CTL_SMP, holder->smp, 0, SQLUL_SMP_SIZE);
        ctlPut32(m_layout->image, ctlfield::apgImagesNeeded, ctlGet32(image, ctlfield::apgImagesNeeded) + 1);
        makeJob(phaseJob, SQLUL_CTL_OP_WRITE, SQLUL_CTL_PHASE, nullptr, 0, 0);
        slotOffset = ctlSmpOwnOffset(holder->smp) + SQLUL_SMP_SIZE + (uint64_t)slot * ctlApgSize(image);
    }
    if (imageJob) makeJob(imageJob, SQLUL_CTL_OP_WRITE, SQLUL_CTL_APG, const_cast<uint8_t*>(page), slotOffset, 0);
    return 0;
}

void sqlulAPgMgr::startConsistencyPoint() {
    for (ListNode* node = m_restart.first; node; node = node->next) node->count = 0;
    m_restart.last = m_restart.first;
    m_cpCursor = m_holders;
}

int sqlulAPgMgr::nextChangedSMP(sqlulCtlJob* job) {
    while (m_cpCursor && !m_cpCursor->restartChanged) m_cpCursor = m_cpCursor->next;
    if (!m_cpCursor) return 1;
    Holder* holder = m_cpCursor;
    m_cpCursor = holder->next;
    holder->restartChanged = 0;
    holder->hint = 0;
    uint8_t* smp = holder->smp;
    ctlSmpClearRestartBits(smp);
    uint8_t* image = m_layout->image;
    ctlPut32(image, ctlfield::apgImagesNeeded,
             ctlGet32(image, ctlfield::apgImagesNeeded) - ctlSmpGet(smp, SQLUL_SMP_RESTART_ONLY));
    addTo(smp, SQLUL_SMP_TERMINATE_ONLY, (int32_t)ctlSmpGet(smp, SQLUL_SMP_BOTH));
    ctlSmpPut(smp, SQLUL_SMP_BOTH, 0);
    ctlSmpPut(smp, SQLUL_SMP_RESTART_ONLY, 0);
    ctlSmpStampChecksum(smp);
    makeJob(job, SQLUL_CTL_OP_WRITE, SQLUL_CTL_SMP, smp, 0, SQLUL_SMP_SIZE);
    return 0;
}

int sqlulAPgMgr::nextSMPToRead(sqlulCtlJob* job) {
    const uint8_t* image = m_layout->image;
    if (m_smpsToRead < 0) {
        m_smpsToRead = ctlGet32(image, ctlfield::smpCount);
        m_smpsRead = 0;
        m_readCursor = -2;
    }
    if (m_smpsRead >= m_smpsToRead) return 1;
    Holder* holder = nullptr;
    if (const int rc = newHolder(&holder, true)) return rc;
    const uint64_t offset = ctlGet64(image, ctlfield::firstSmp) + m_smpsRead * ctlSmpStride(ctlApgSize(image));
    ++m_smpsRead;
    *job = sqlulCtlJob{.operation = SQLUL_CTL_OP_READ, .kind = SQLUL_CTL_SMP, .origin = 0, .offset = offset,
                       .buffer = holder->smp, .length = SQLUL_SMP_SIZE, .transferred = 0};
    return 0;
}

int sqlulAPgMgr::nextSavedPage(sqlulCtlJob* job, int* terminate, int* restart) {
    const uint8_t* image = m_layout->image;
    const uint32_t s = ctlApgSize(image);
    *terminate = *restart = 0;
    if (m_readCursor < -2) m_readCursor = -2;
    // LF page 0, then LOB page 0, each saved for restart.
    while (m_readCursor < 0) {
        const kvtRecordField field = m_readCursor == -2 ? ctlfield::lfPage0 : ctlfield::lobPage0;
        const uint32_t kind = m_readCursor == -2 ? SQLUL_CTL_LF_PAGE0 : SQLUL_CTL_LOB_PAGE0;
        ++m_readCursor;
        if (!ctlGet64(image, field)) continue;
        *job = sqlulCtlJob{.operation = SQLUL_CTL_OP_READ, .kind = kind, .origin = 0, .offset = ctlGet64(image, field),
                           .buffer = job->buffer, .length = s, .transferred = 0};
        *restart = 1;
        return 0;
    }
    if (!m_slotsStarted) m_readHolder = m_holders, m_slotsStarted = true;
    for (; m_readHolder; m_readHolder = m_readHolder->next, m_readCursor = 0) {
        for (; m_readCursor < SQLUL_SMP_SLOTS; ++m_readCursor) {
            const uint32_t bits = ctlSmpSlot(m_readHolder->smp, (uint32_t)m_readCursor);
            if (!bits) continue;
            const uint64_t offset = ctlSmpOwnOffset(m_readHolder->smp) + SQLUL_SMP_SIZE + (uint64_t)m_readCursor * s;
            *job = sqlulCtlJob{.operation = SQLUL_CTL_OP_READ, .kind = SQLUL_CTL_APG, .origin = 0, .offset = offset,
                               .buffer = job->buffer, .length = s, .transferred = 0};
            *restart = (bits & SQLUL_SMP_RESTART) ? 1 : 0;
            *terminate = (bits & SQLUL_SMP_TERMINATE) ? 1 : 0;
            if (*restart) m_readHolder->restartChanged = 1;
            ++m_readCursor;
            return 0;
        }
    }
    return 1;
}

uint32_t sqlulAPgMgr::holderCount() const {
    uint32_t n = 0;
    for (const Holder* h = m_holders; h; h = h->next) ++n;
    return n;
}

const uint8_t* sqlulAPgMgr::holderSmp(uint32_t index) const {
    const Holder* h = m_holders;
    while (h && index--) h = h->next;
    return h ? h->smp : nullptr;
}
