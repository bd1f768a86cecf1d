// The automatic incremental restore controller: every restore request
// passes through it. An ordinary restore is handed to the restore driver
// once; an automatic incremental one restores the target image first, then
// works out the chain of earlier images from the ".BRI" and the recovery
// history and restores them oldest first, the target last. A run that
// stops for the caller (status 4) keeps its context in the thread's static
// data until a later call ends it.
#include <cstdio>
#include <cstring>
#include <new>

#include "kvtexport.h"
#include "restorerun.h"
#include "sqleagent.h"
#include "sqlnls.h"
#include "sqlo.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqlubapp.h"
#include "sqludaut.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_AUTO;
constexpr uint32_t kNlsFlags = 0xE000;

void logText(uint32_t probe, const char* text, int level) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

bool mediaTypeKnown(char t) { return t == 'L' || t == 'A' || t == 'O' || t == 'X'; }

// Whether the caller action may come now.
bool actionAllowed(uint32_t action, bool first, bool automatic) {
    switch (action) {
    case 13: return first && !automatic;
    case 0: case 3: case 10: case 11: case 100: case 101: return first;
    case 1: case 9: return !first;
    case 2: case 0x9999: return true;
    default: return false;
    }
}

// The driver's sqlca becomes the controller's when it carries a code.
void take(SQLU_ERR_REC& err, const sqlca& from) {
    if (from.sqlcode != 0) err.ca = from;
}

uint32_t drive(uint32_t action, char* timestamp, char* agentId, uint32_t parallelism, void* passThrough,
               int32_t* status, int32_t* flags, SQLU_BAPP_CB* request, sqlu_tablespace_bkrst_list* tablespaces,
               sqlu_media_list* media, bool translate, SQLU_ERR_REC& err) {
    sqlca local{};
    sqloinca(&local);
    const uint32_t result = sqludrsa(int32_t(action), timestamp, agentId, int32_t(parallelism), passThrough, status,
                                     flags, request, tablespaces, media, translate, &local);
    take(err, local);
    return result;
}

// The caller's media copied into the context (first call of a run).
int32_t copyMedia(SQLUD_AUT_CONTEXT* c, const sqlu_media_list* media, const char* timestamp, int32_t* status,
                  SQLU_ERR_REC& err) {
    if (!media) {
        (void)sqluSetErrName(kFn, 30, 30, &err, SQLUD_SQLCODE_MEDIA, "");
        logText(30, "No media list specified.\n", SQLT_LEVEL_WARNING);
        return -1;  // the status stays as it is
    }
    if (!mediaTypeKnown(media->media_type)) {
        sqludAutUnknownMedia(media->media_type, "from caller", timestamp ? timestamp : "", err);
        *status = SQLUD_STATE_FAILED;
        return -1;
    }
    SQLUD_AUT_CHAIN& chain = c->chain;
    chain.mediaType = media->media_type;
    chain.mediaCount = media->sessions > 0 ? uint32_t(media->sessions) : 0;
    const uint32_t size = media->media_type == 'L' ? SQLUD_LOCAL_ENTRY : SQLUD_VENDOR_ENTRY;
    if (chain.mediaCount && media->target.other) {
        chain.media = new (std::nothrow) uint8_t[size_t(chain.mediaCount) * size];
        if (!chain.media) {
            sqludAutNoMemory(31, err);
            *status = SQLUD_STATE_FAILED;
            return -1;
        }
        std::memcpy(chain.media, media->target.other, size_t(chain.mediaCount) * size);
    }
    return 0;
}

// The initial restore of the target image: 0 to go on with the chain, 1
// when the call ends here.
int initialRestore(SQLUD_AUT_CONTEXT* c, bool first, uint32_t action, char* timestamp, char* agentId,
                   uint32_t parallelism, void* passThrough, int32_t* status, int32_t* flags, SQLU_BAPP_CB* request,
                   sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media, bool translate,
                   uint32_t& result, SQLU_ERR_REC& err) {
    if (first && copyMedia(c, media, timestamp, status, err) != 0) return 1;
    sqlu_media_list own{c->chain.mediaType, int32_t(c->chain.mediaCount), {}};
    own.target.other = c->chain.media;
    sqludAutTraceImage(c, 0, timestamp, first ? &own : media, tablespaces);
    *status = 0;
    result |= drive(action, timestamp, agentId, parallelism, passThrough, status, flags, request, tablespaces,
                    first ? &own : media, translate, err);
    if (*status == SQLUD_STATE_COMPLETE) {
        if (c->action == SQLUD_ACTION_PARM_CHECK_ONLY) return 1;
        ++c->chain.restored;
        std::memcpy(c->target, request->imageTimestamp, sizeof c->target - 1);
        if (c->action == 10 || c->action == 100) c->action = 0;
        else if (c->action == 101) c->action = 3;
        c->translate = false;
        return 0;
    }
    if (*status != SQLUD_STATE_WAITING && err.ca.sqlcode != SQLUD_SQLCODE_TERMINATED) {
        char text[96];
        std::snprintf(text, sizeof text, "Error during initial restore.\n%d", int(err.ca.sqlcode));
        logText(40, text, SQLT_LEVEL_SEVERE);
    }
    return 1;
}

// The media of an image that could not be found, as its log entry names them.
void logMissingImage(const SQLUD_AUT_SLOT& slot) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "The backup image taken at %s required for the current\nautomatic incremental restore could not "
                  "be found using the\nspecified media:\n",
                  slot.timestamp);
    const void* data = nullptr;
    size_t length = 0;
    if (slot.mediaType == 'L') data = slot.media, length = size_t(slot.mediaCount) * SQLUD_LOCAL_ENTRY;
    else if (slot.mediaType == 'A') data = "bin\\kvtkwf.dll", length = 14;
    else if (slot.mediaType == 'X') data = "bin\\kvtxbsa.dll", length = 15;
    else if (slot.mediaType == 'O' && slot.media) data = slot.media + 4, length = strnlen(reinterpret_cast<const char*>(slot.media + 4), 256);
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 50, text, data, length, SQLT_LEVEL_WARNING);
}

// The chain's images from the context's next slot on.
void imageLoop(SQLUD_AUT_CONTEXT* c, bool continuing, uint32_t action, char* agentId, void* passThrough,
               int32_t* status, int32_t* flags, SQLU_BAPP_CB* request, uint32_t& result, SQLU_ERR_REC& err) {
    SQLUD_AUT_CHAIN& chain = c->chain;
    uint32_t current = continuing ? action : uint32_t(c->action);
    bool firstImage = true;
    for (; chain.next < chain.length; ++chain.next) {
        SQLUD_AUT_SLOT& slot = chain.slots[chain.next];
        if (slot.toRestore == 0) continue;
        *status = 0;
        std::memcpy(chain.current, slot.timestamp, sizeof chain.current);
        SQLU_BAPP_CB work;
        SQLU_BAPP_CB* block = request;
        if (!(continuing && firstImage)) {
            work = *c->request;
            std::memcpy(work.imageTimestamp, slot.timestamp, sizeof work.imageTimestamp);
            work.backupType = 4;
            block = &work;
        }
        sqlu_media_list media{slot.mediaType, int32_t(slot.mediaCount), {}};
        media.target.other = slot.media;
        sqludAutTraceImage(c, chain.next, slot.timestamp, &media, slot.list);
        char text[64];
        std::snprintf(text, sizeof text, "Restoring required image:\n%.14s", slot.timestamp);
        logText(60, text, SQLT_LEVEL_INFO);
        result |= drive(current, slot.timestamp, agentId, c->parallelism, passThrough, status, flags, block,
                        slot.list, &media, c->translate, err);
        firstImage = false;
        if (*status == SQLUD_STATE_WAITING) return;
        if (*status == SQLUD_STATE_FAILED) {
            if (err.ca.sqlcode == SQLUD_SQLCODE_NOT_FOUND) logMissingImage(slot);
            return;
        }
        ++chain.restored;
        current = uint32_t(c->action);
    }
    if (chain.restored < 2) {
        (void)sqluSetErrName(kFn, 70, 70, &err, SQLUD_SQLCODE_CHAIN, "3");
        logText(70, "Did not restore the minimum amount of images required.\n", SQLT_LEVEL_SEVERE);
        *status = SQLUD_STATE_FAILED;
    }
}

void automaticRun(SQLUD_AUT_CONTEXT* c, bool first, uint32_t action, char* timestamp, char* agentId,
                  uint32_t parallelism, void* passThrough, int32_t* status, int32_t* flags, SQLU_BAPP_CB* request,
                  sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media, bool translate, uint32_t& result,
                  SQLU_ERR_REC& err, const sqle_agent_privatecb* engine) {
    logText(20, "Automatic restore.", SQLT_LEVEL_INFO);
    if (first) {
        c->request = new (std::nothrow) SQLU_BAPP_CB(*request);
        if (!c->request) {
            sqludAutNoMemory(21, err);
            *status = SQLUD_STATE_FAILED;
            return;
        }
        c->parallelism = parallelism;
        c->translate = translate;
        c->action = int32_t(action);
        if (sqludAutCheckBRI(engine->database->path, err) != 0) {
            *status = SQLUD_STATE_FAILED;
            return;
        }
    }
    sqludAutOpenTrace(c, first, engine);
    bool built = false;
    if (c->chain.restored == 0) {
        if (initialRestore(c, first, action, timestamp, agentId, parallelism, passThrough, status, flags, request,
                           tablespaces, media, translate, result, err) != 0)
            return;
        built = true;
    }
    if (built && *status == SQLUD_STATE_COMPLETE) {
        if (sqludAutMakeChain(c, engine, err) != 0) {
            *status = SQLUD_STATE_FAILED;
            return;
        }
    }
    imageLoop(c, !built, action, agentId, passThrough, status, flags, request, result, err);
}

// The context of the calling application, or none: a context another
// application left on the thread is dropped.
SQLUD_AUT_CONTEXT* contextOf(SQLO_STATIC_DATA* sd, const sqle_agent_privatecb* engine) {
    auto* c = static_cast<SQLUD_AUT_CONTEXT*>(sd->autoRestore);
    if (c && c->application != engine->application) {
        sqludAutFree(c);
        sd->autoRestore = c = nullptr;
    }
    return c;
}

// The sqlca's tokens from the database's code page to the application's.
void convertTokens(sqlca* ca, const sqle_agent_privatecb* engine) {
    if (!ca || ca->sqlcode >= 0 || !engine || !engine->database) return;
    const uint32_t data = engine->database->codepage;
    uint32_t application = 0;
    sqlnls_countrycode country{};
    (void)sqlogetcpcc(&country, &application);
    if (data && application && data != application) (void)sqlnlscpca(ca, data, application, nullptr, kNlsFlags);
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqludautController(uint32_t action, bool automatic, char* timestamp, char* agentId,
                                                  uint32_t parallelism, void* passThrough, int32_t* status,
                                                  int32_t* restoreFlags, SQLU_BAPP_CB* request,
                                                  sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media,
                                                  bool translate, sqlca* ca) {
    SQLU_ERR_REC err{};
    sqloinca(&err.ca);
    int32_t localStatus = 0;
    if (!status) status = &localStatus;
    uint32_t result = 0;
    bool failed = false;
    sqle_agent_privatecb* engine = kvtAgentOfThread();
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    SQLUD_AUT_CONTEXT* c = nullptr;
    if (!engine || !engine->application || !engine->database || !sd) {
        (void)sqluSetErr(kFn, 1, 1, &err, SQLUD_SQLCODE_NO_CONNECTION);
        logText(1, "No database connection exists.\n", SQLT_LEVEL_SEVERE);
        *status = SQLUD_STATE_FAILED;
        failed = true;
    } else {
        c = contextOf(sd, engine);
        const bool first = c == nullptr;
        if (!c) {
            c = new (std::nothrow) SQLUD_AUT_CONTEXT();
            if (c) {
                c->automatic = automatic ? 1 : 0;
                c->application = engine->application;
                sd->autoRestore = c;
            }
        }
        if (!c) {
            sqludAutNoMemory(2, err);
            *status = SQLUD_STATE_FAILED;
            failed = true;
        } else if (!actionAllowed(action, first, c->automatic != 0)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Invalid caller action for restore.\nCaller action: %d, initialRestore: %s, autoRestore: "
                          "%s.\n",
                          int(action), first ? "true" : "false", c->automatic ? "true" : "false");
            (void)sqluSetErrInt(kFn, 3, 3, &err, SQLUD_SQLCODE_ACTION, int32_t(action));
            logText(3, text, SQLT_LEVEL_SEVERE);
            *status = SQLUD_STATE_FAILED;
            failed = true;
        } else if (!c->automatic) {
            logText(4, "Non-automatic restore.", SQLT_LEVEL_INFO);
            result |= drive(action, timestamp, agentId, parallelism, passThrough, status, restoreFlags, request,
                            tablespaces, media, translate, err);
        } else {
            automaticRun(c, first, action, timestamp, agentId, parallelism, passThrough, status, restoreFlags,
                         request, tablespaces, media, translate, result, err, engine);
        }
    }
    if (c && *status != 0) sqludAutFreeWork(c);
    FILE* trace = c ? c->trace : nullptr;
    if (c) c->trace = nullptr;
    if (c && (*status == SQLUD_STATE_COMPLETE || *status == SQLUD_STATE_FAILED)) {
        sqludAutFree(c);
        sd->autoRestore = nullptr;
    }
    if (ca) *ca = err.ca;
    const int32_t requested = request ? request->callerAction : int32_t(action);
    if (failed || err.ca.sqlcode != 0) result |= SQLUD_RESULT_ERROR;
    if (*status != SQLUD_STATE_WAITING && requested != 10 && requested != 11) result |= SQLUD_RESULT_ENDED;
    else result &= ~SQLUD_RESULT_ENDED;
    convertTokens(ca, engine);
    sqludAutCloseTrace(trace, *status, err.ca.sqlcode);
    return result;
}
