// The helpers of load start and load end.
#include "loadsteps.h"

#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqlu.h"
#include "sqlz.h"

namespace sqluvtl {

namespace {
constexpr uint32_t kKeyCommitHigh = 662, kKeyCommitLow = 666, kClearedFirst = 659;
}

void reportLoadError(const StepFailure& f, uint32_t function, const sqlu_loadapi_load_cb* lifeboat) {
    char line[kLoadErrorLine + 1];
    std::snprintf(line, sizeof line, "Load Error: %s", f.message ? f.message : "");
    traceLine(function, f.probe, line);
    (void)sqlt_logerr_str(SQLU_COMPONENT, function, f.probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
    if (lifeboat) (void)sqluvDumpLifeboat(lifeboat, function, f.probe);
}

std::string sourceNameOf(const sqlu_media_list* source) {
    if (!source || source->sessions <= 0 || !source->target.other) return {};
    switch (source->media_type) {
        case 'Q': {
            const sqlu_statement_entry* s = source->target.statement;
            return s->pEntry ? std::string(s->pEntry, strnlen(s->pEntry, s->length)) : std::string();
        }
        case 'C':
        case 'S': {
            const char* t = source->target.location->location_entry;
            return std::string(t, strnlen(t, sizeof source->target.location->location_entry));
        }
        default: {
            const char* t = source->target.media->media_entry;
            return std::string(t, strnlen(t, sizeof source->target.media->media_entry));
        }
    }
}

void setKeyCommitLsn(uint8_t* image, const SQLP_LSN& lsn) {
    image[kClearedFirst] = image[kClearedFirst + 1] = 0;
    putLsn(image + kKeyCommitHigh, lsn);
    static_assert(kKeyCommitLow == kKeyCommitHigh + 4, "the low part follows the high part");
}

void setFromCode(struct sqlca* ca, int32_t code, const char* probe) { sqluv_update_sqlca(code, probe, 0, nullptr, ca); }

void setSqlcode(struct sqlca* ca, int32_t sqlcode, const char* probe) {
    if (ca->sqlcode < 0) return;
    sqlegsca(sqlcode, 0, nullptr, nullptr, ca);
    sqluCopyProbe(ca->sqlerrp, probe);
}

bool recoverable(sqle_agent_privatecb* agent) { return sqlpIsRfwRecoverable(agent) == 1; }

}  // namespace sqluvtl
