// sqluvInitMediaHeader: the backup media header of a load copy. The
// fields are filled here and written by the image format's one writer of
// the header (sqluPutMediaHeader); what the load knows nothing of stays
// zero.
#include <cstring>

#include "imageformat.h"
#include "sqloinst.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr uint8_t kImageKindLoadCopy = 4;

static_assert(SQLU_MEDIA_HEADER_SIZE == KVT_IMG_MEDIA_HEADER, "the load copy's header is an image's media header");

// An 8-character name cut at its first blank, zero-terminated.
template <size_t N>
void cutName(char (&out)[N], const char* name) {
    static_assert(N == 9, "the header's names are 8 characters");
    size_t length = 0;
    while (name && length < N - 1 && name[length] && name[length] != ' ') ++length;
    std::memset(out, 0, N);
    if (length) std::memcpy(out, name, length);
}

}  // namespace

extern "C" int sqluvInitMediaHeader(sqle_agent_privatecb* agent, uint8_t* header) {
    std::memset(header, 0, SQLU_MEDIA_HEADER_SIZE);
    char instance[SQLO_INSTANCE_NAME_SIZE] = {};
    if (const int rc = sqlogins(instance)) {
        (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_SEVERE);
        (void)sqluLogErrData("kvtinstance", instance, sizeof instance, SQLT_LEVEL_SEVERE);
        if (agent) (void)sqluLogErrData("ACB", agent, sizeof *agent, SQLT_LEVEL_SEVERE);
        return rc;
    }
    const sqle_dbcb* db = agent ? agent->database : nullptr;
    const char* name = db ? db->name : nullptr;
    sqluMediaHeaderFields f;  // level, length 512 and this platform by default
    cutName(f.alias, name);
    cutName(f.aliasName, name);
    cutName(f.database, name);
    cutName(f.instance, instance);
    sqluv_gen_timestamp(f.timestamp, nullptr, nullptr);
    f.node = 0;
    f.sequence = 1;
    f.imageKind = kImageKindLoadCopy;
    f.wholeDatabase = 0;
    SQLU_MEDIA_HEADER written;
    sqluPutMediaHeader(f, written);
    std::memcpy(header, written.bytes, SQLU_MEDIA_HEADER_SIZE);
    return 0;
}
