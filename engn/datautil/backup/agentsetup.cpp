// The backup agent's control block: its one allocation (the block, the
// media table, the EDU entries, the restore's slot array and the vendor
// options), its release, and the check and copy of the media list.
#include <cstring>
#include <new>
#include <string>

#include "sqlo.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqlescoord.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"
#include "sqlubrun.h"
#include "sqlumciblkh.h"
#include "sqlz.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_INIT;
constexpr uint64_t kScratchAlign = 4096;

uint64_t round4(uint64_t n) { return (n + 3) / 4 * 4; }

bool vendorMedia(char type) { return type == 'A' || type == 'O' || type == 'X'; }
uint32_t entrySize(char type) { return vendorMedia(type) ? SQLU_MEDIA_VENDOR_ENTRY : SQLU_MEDIA_LOCAL_ENTRY; }

// The layout of the one allocation.
struct Layout {
    uint64_t media = 0, edus = 0, slots = 0, vendor = 0, scratch = 0, total = 0;
};
Layout layoutOf(const SQLU_BAPP_CB& r, uint32_t parallelism, bool slots) {
    const sqlu_media_list* m = r.mediaList;
    const uint64_t sessions = m && m->sessions > 0 ? uint64_t(m->sessions) : 1;
    Layout l;
    l.media = (sizeof(SQLU_BAGT_CB) + 7) / 8 * 8;
    l.edus = l.media + round4(sessions * entrySize(m ? m->media_type : 'L'));
    l.edus = (l.edus + alignof(SQLU_EDU_ENTRY) - 1) / alignof(SQLU_EDU_ENTRY) * alignof(SQLU_EDU_ENTRY);
    l.slots = l.edus + (sessions + parallelism + 3) * sizeof(SQLU_EDU_ENTRY);
    l.vendor = l.slots + (slots ? round4(SQLUB_MEDIA_SLOTS_SIZE) : 0);
    l.scratch = l.vendor + round4(r.vendorOptionsLength);
    l.total = l.scratch + 2 * kScratchAlign;  // room to align the scratch page
    return l;
}

int32_t noMemory(sqlca* ca, int rc) {
    sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, "Cannot allocate the backup agent's control block", &rc, sizeof rc,
                    SQLT_LEVEL_SEVERE);
    if (ca) ca->sqlcode = SQLUB_NO_MEMORY;
    return SQLUB_NO_MEMORY;
}

int32_t fail(SQLU_BAGT_CB* cb, int32_t code) {
    cb->state = 2;
    return code;
}

}  // namespace

int32_t sqlubAllocAgentCB(SQLU_BAGT_CB** out, const SQLU_BAPP_CB* request, uint32_t parallelism,
                          sqle_agent_privatecb* agent, bool slots, sqlca* ca) {
    *out = nullptr;
    if (parallelism == 0) parallelism = 1;
    const Layout l = layoutOf(*request, parallelism, slots);
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, l.total, 0, &block)) return noMemory(ca, rc);
    std::memset(block, 0, l.total);
    auto* base = static_cast<uint8_t*>(block);
    auto* cb = new (block) SQLU_BAGT_CB();
    cb->request = *request;
    cb->requestCopy = &cb->request;
    cb->engineAgent = agent;
    cb->bufManCount = parallelism;
    cb->callerAction = request->callerAction;
    cb->firstAction = request->callerAction;
    cb->mediaTable = base + l.media;
    cb->eduList = reinterpret_cast<SQLU_EDU_ENTRY*>(base + l.edus);
    const sqlu_media_list* m = request->mediaList;
    cb->eduCount = uint32_t((m && m->sessions > 0 ? m->sessions : 1) + parallelism + 3);
    for (uint32_t i = 0; i < cb->eduCount; ++i) new (&cb->eduList[i]) SQLU_EDU_ENTRY();
    if (slots) {
        cb->mediaSlots = reinterpret_cast<char*>(base + l.slots);
        std::memset(cb->mediaSlots, '0', SQLUB_MEDIA_SLOTS_SIZE);
    }
    if (request->vendorOptionsLength && request->vendorOptions) {
        cb->vendorOptions = base + l.vendor;
        cb->vendorOptionsLength = request->vendorOptionsLength;
        std::memcpy(cb->vendorOptions, request->vendorOptions, request->vendorOptionsLength);
    }
    const uint64_t scratch = (reinterpret_cast<uintptr_t>(base + l.scratch) + kScratchAlign - 1) / kScratchAlign *
                             kScratchAlign;
    cb->scratchPage = reinterpret_cast<uint8_t*>(scratch);
    cb->noValue = -1;
    if (request->comprOptionsLength && request->comprOptions) {
        void* options = nullptr;
        if (int rc = sqlogmblk(nullptr, request->comprOptionsLength, 0, &options)) {
            sqlubFreeAgentCB(cb);
            return noMemory(ca, rc);
        }
        std::memcpy(options, request->comprOptions, request->comprOptionsLength);
        cb->compression.options = static_cast<char*>(options);
        cb->compression.optionsLength = request->comprOptionsLength;
    }
    sqloinca(&cb->errorRecord.ca);
    *out = cb;
    return 0;
}

void sqlubFreeAgentCB(SQLU_BAGT_CB* cb) {
    if (!cb) return;
    if (cb->compression.options) (void)sqlofmblkEx(cb->compression.options);
    if (cb->logHeader) (void)sqlofmblkEx(cb->logHeader);
    delete cb->mcParms;
    delete cb->mediaSeq;
    // A restore's session list of the media it accepted.
    (void)sqluFreeHistFileList(reinterpret_cast<SQLU_SEQ_INFO**>(&cb->seqInfo), nullptr);
    if (cb->subagents) (void)sqleTermScoordCB(static_cast<SQLE_SCOORD_CB*>(cb->subagents));
    delete[] cb->workList.entries;
    delete[] cb->tbsp;
    for (uint32_t i = 0; i < cb->eduCount; ++i) cb->eduList[i].~SQLU_EDU_ENTRY();
    cb->~SQLU_BAGT_CB();
    (void)sqlofmblkEx(cb);
}

int32_t sqlubCheckMediaList(SQLU_BAGT_CB* cb) {
    const sqlu_media_list* m = cb->request.mediaList;
    if (!m) return fail(cb, sqluSetErrName(kFn, 20, 20, &cb->errorRecord, SQLUB_MEDIA_TYPE_BAD, "media_type"));
    cb->mediaType = m->media_type;
    cb->sessions = uint32_t(m->sessions > 0 ? m->sessions : 1);
    cb->mediaEntrySize = entrySize(cb->mediaType);
    uint8_t* table = cb->mediaTable;
    switch (cb->mediaType) {
    case 'A':
    case 'X': {
        // The product's own library, the same for every session.
        char install[SQLO_PATH_SIZE] = {};
        if (int rc = sqloInstallPath(SQLO_THIS_INSTANCE, install)) {
            sqlt_logerr_str(SQLU_COMPONENT, kFn, 21, "Problem determining the install path of KVT.\n", &rc, sizeof rc,
                            SQLT_LEVEL_ERROR);
            return fail(cb, sqluSetErr(kFn, 21, 0, &cb->errorRecord, SQLUB_NO_INSTALL_PATH));
        }
        std::string name(install);
        if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
        name += cb->mediaType == 'A' ? "bin\\kvtkwf.dll" : "bin\\kvtxbsa.dll";
        if (name.size() > SQLU_MEDIA_NAME_SIZE - 1) name.resize(SQLU_MEDIA_NAME_SIZE - 1);
        for (uint32_t s = 0; s < cb->sessions; ++s)
            std::memcpy(table + s * SQLU_MEDIA_VENDOR_ENTRY + SQLU_MEDIA_NAME_AT, name.c_str(), name.size() + 1);
        return 0;
    }
    case 'L':
    case 'S':
    case 'O':
        if (!m->target.other) break;
        std::memcpy(table, m->target.other, uint64_t(cb->sessions) * cb->mediaEntrySize);
        return 0;
    default:
        break;
    }
    return fail(cb, sqluSetErrName(kFn, 22, 22, &cb->errorRecord, SQLUB_MEDIA_TYPE_BAD, "media_type"));
}
