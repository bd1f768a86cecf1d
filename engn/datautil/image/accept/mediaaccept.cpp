// The restore's acceptance check of a medium's header: the first medium
// against every rule of the request, later media against the first's
// identity and the engine's level.
#include "mediaaccept.h"

#include <cstdio>
#include <cstring>

#include "sqlp.h"
#include "sqlt.h"

namespace {

constexpr uint32_t kComponent = 21, kFunction = 1124;
constexpr int32_t kBadImage = -2532, kBadLevel = -2514, kLevelOnline = -2547, kOtherDatabase = -2531,
                  kSplitMirror = -2537, kCatalogNode = -2551, kNode = -2550, kNotRecoverable = -1260,
                  kNotIncremental = -2573, kAfterChain = -2574;

// Holds the caller's header by reference beside its decoded fields, so the header must outlive the
// Image. `level` is the masked level used for ordering; rules that need the low bits read
// `f.level` instead.
struct Image {
    const SQLU_MEDIA_HEADER& h;
    sqluMediaHeaderFields f;
    unsigned level;
    explicit Image(const SQLU_MEDIA_HEADER& header) : h(header) {
        sqluGetMediaHeader(header, f);
        level = f.level & KVT_IMG_LEVEL_MASK;
    }
};

int32_t refuse(sqlumVerdict& v, int32_t code) {
    v.code = code;
    return code;
}

// The tokens are copied into the verdict, cut to 69 characters plus the NUL, so callers may pass
// buffers from their own stack. The two-argument form leaves tokenCount at the 0 set by the reset
// in sqlumJudgeMediaHeader.
int32_t refuse(sqlumVerdict& v, int32_t code, const char* a, const char* b) {
    std::snprintf(v.tokens[0], sizeof v.tokens[0], "%s", a);
    std::snprintf(v.tokens[1], sizeof v.tokens[1], "%s", b);
    v.tokenCount = 2;
    return refuse(v, code);
}

int32_t refuse(sqlumVerdict& v, int32_t code, long a, long b) {
    char x[24], y[24];
    std::snprintf(x, sizeof x, "%ld", a);
    std::snprintf(y, sizeof y, "%ld", b);
    return refuse(v, code, x, y);
}

// Compares only as many characters as were given: "20240131" matches an image stamped
// "20240131120000", and an empty string matches every image.
bool timestampMatches(const Image& image, const char* given) {
    return std::strncmp(image.f.timestamp, given, std::strlen(given)) == 0;
}

int32_t refuseImage(sqlumVerdict& v, const Image& image) {
    return refuse(v, kBadImage, image.f.alias, image.f.timestamp);
}

// Rules 2 and 3: the image's level against the engine's.
int32_t checkLevel(const Image& image, const sqluRestoreRequest& r, sqlumVerdict& v) {
    const unsigned engine = r.engineLevel & KVT_IMG_LEVEL_MASK;
    // Both sides are masked, so differences outside the mask never make an image too new. Up to
    // KVT_IMG_LEVEL_800 the unmasked word must also give 0x601 under 0xF01: 0x0601 passes, 0x0600
    // is refused.
    if (image.level > engine || (image.level <= KVT_IMG_LEVEL_800 && (image.f.level & 0xF01) != 0x601))
        return refuse(v, kBadLevel);
    // Newer images were refused above, so a differing level here means an older one; it passes
    // only without flag bit 0x01 and with an image kind other than 3.
    if (image.level != engine && ((image.f.imageFlags & 0x01) || image.f.imageKind == 3))
        return refuse(v, kLevelOnline);
    return 0;
}

// Rules 5 to 8: the image belongs to this database and these nodes.
int32_t checkOwner(const Image& image, const sqluRestoreRequest& r, sqlumVerdict& v) {
    // The identity is compared only when the header marks it as present and the request flag is
    // not 1. Images below KVT_IMG_LEVEL_800 skip both this rule and the catalog node rule.
    if (image.level >= KVT_IMG_LEVEL_800 && image.f.identityFlag != 0 && r.requestFlag != 1 &&
        image.f.identity != r.targetIdentity) {
        sqlt_logadmin(kComponent, kFunction, SQLU_ADMIN_IDENTITY_MISMATCH, nullptr, 2);
        return refuse(v, kOtherDatabase);
    }
    // Either bit of 0x11 is enough to refuse, but only for restore types 0 and 4 with request flag
    // 1, the same flag value that bypasses the identity comparison above.
    if ((image.f.imageFlags & 0x11) && r.requestFlag == 1 && (r.restoreType == 0 || r.restoreType == 4))
        return refuse(v, kSplitMirror);
    if (image.level >= KVT_IMG_LEVEL_800 && image.f.catalogNode != r.catalogNode)
        return refuse(v, kCatalogNode, image.f.catalogNode, r.catalogNode);
    if (image.level >= 0x700 && image.f.node != r.currentNode) return refuse(v, kNode, image.f.node, r.currentNode);
    return 0;
}

// Rules 9 to 11: the kind of restore fits the kind of image.
int32_t checkKind(const SQLU_BAGT_CB& agent, const Image& image, sqlumVerdict& v) {
    const sqluRestoreRequest& r = agent.restore;
    if (r.restoreType == 4 && !r.chainContinues && !sqlpIsRfwRecoverable(agent.engineAgent)) {
        // The refusal takes two texts or two numbers, so the node is turned into text here to go
        // with the database name.
        char node[24];
        std::snprintf(node, sizeof node, "%d", r.currentNode);
        return refuse(v, kNotRecoverable, r.targetDbName, node);
    }
    if (r.incrementalBits == 0 && r.restoreType != 5 && image.f.incremental != 0) return refuse(v, kNotIncremental);
    // Time stamps of 14 digits sort as text in time order, so a positive result means the image is
    // later than the chain's target. An equal stamp passes, which lets the target image itself be
    // restored.
    if (r.incrementalBits != 0 && r.chainContinues && std::strcmp(image.f.timestamp, r.chainTargetTimestamp) > 0)
        return refuse(v, kAfterChain);
    return 0;
}

// Rule 12: an image of another platform is restored only when it converts.
int32_t checkPlatform(SQLU_BAGT_CB& agent, const Image& image, sqlumVerdict& v) {
    // A platform code of 0 counts as no information and passes like this platform's own code.
    // Others go on to the conversion test, which needs KVT_IMG_LEVEL_A00, so a foreign image at
    // KVT_IMG_LEVEL_900 is refused.
    if (image.level < KVT_IMG_LEVEL_900 || image.f.platform == 0 || image.f.platform == SQLU_PLATFORM_THIS) return 0;
    if (!sqlumIsCrossPlatformImage(&image.h, agent.restore.restoreType)) return refuse(v, KVT_IMG_BAD_MEDIA_HEADER);
    static const char line[] = "Performing a Cross Platform Restore\n";
    sqlt_logerr_str(kComponent, kFunction, 12, line, nullptr, 0, 3);
    agent.crossPlatform = 1;
    return 0;
}

// Checks run in rule order and the first refusal ends them, so its code is the one reported.
int32_t checkFirstMedium(SQLU_BAGT_CB& agent, const Image& image, sqlumVerdict& v) {
    const sqluRestoreRequest& r = agent.restore;
    if (std::strcmp(image.f.aliasName, r.sourceAlias) != 0 || !timestampMatches(image, r.timestamp))
        return refuseImage(v, image);
    if (int32_t rc = checkLevel(image, r, v)) return rc;
    // Noted before the owner, kind and platform checks, so the value can change even when one of
    // those then refuses the medium.
    agent.mirrorFlagsSet = (image.f.dbFlags & 0x30) != 0;
    if (int32_t rc = checkOwner(image, r, v)) return rc;
    if (int32_t rc = checkKind(agent, image, v)) return rc;
    if (int32_t rc = checkPlatform(agent, image, v)) return rc;
    // Copied last, so a refused first medium leaves the agent's previous header in place.
    agent.mediaHeader = image.h;
    return 0;
}

int32_t checkLaterMedium(const SQLU_BAGT_CB& agent, const Image& image, sqlumVerdict& v) {
    const sqluRestoreRequest& r = agent.restore;
    const bool named = r.furtherDbName[0] != 0;
    // A given further name is compared with `alias`, otherwise the source alias is compared with
    // `aliasName`; the two header fields are not interchangeable.
    const bool same = named ? std::strcmp(image.f.alias, r.furtherDbName) == 0
                            : std::strcmp(image.f.aliasName, r.sourceAlias) == 0;
    if (!same || !timestampMatches(image, r.timestamp)) return refuseImage(v, image);
    if (image.level > (r.engineLevel & KVT_IMG_LEVEL_MASK)) return refuse(v, KVT_IMG_BAD_MEDIA_HEADER);
    return 0;
}

}  // namespace

int32_t sqlumJudgeMediaHeader(SQLU_BAGT_CB* agent, const SQLU_MEDIA_HEADER* header, sqlumVerdict& verdict) {
    // Clears code and tokens first, so a reused verdict carries nothing over from an earlier
    // medium.
    verdict = sqlumVerdict{};
    const Image image(*header);
    // Any sequence number other than 1, including 0, takes the shorter later-medium check, which
    // leaves the agent unchanged.
    return image.f.sequence == 1 ? checkFirstMedium(*agent, image, verdict) : checkLaterMedium(*agent, image, verdict);
}
