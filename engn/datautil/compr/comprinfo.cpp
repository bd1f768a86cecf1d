// COMPR_KVTINFO and the head of COMPR_PIINFO, filled once per operation
// under the agent's latch, and an options text "@<file>" replaced by the
// file's bytes. The options text, and a file's bytes, are the library's
// own: they never go to the trace, the diagnostic log or a dump.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqlomem.h"
#include "sqlubcompr.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_COMPR_INFO;
constexpr const char* kReasonFile = "4";

template <size_t N>
void copyText(char (&to)[N], const char* from) {
    std::memset(to, 0, N);
    std::memcpy(to, from, strnlen(from, N - 1));
}

// The agent's private copy of the request's options text.
int32_t copyOptions(SQLU_BUFMAN_CB* bm) {
    SQLU_COMPR_AGENT& c = bm->agent->compression;
    const SQLU_BAPP_CB& request = bm->agent->request;
    if (c.options || request.comprOptionsLength == 0 || !request.comprOptions) return 0;
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, request.comprOptionsLength, 0, &block))
        return sqluSetErrInt(kFn, 5, 5, &bm->errorRecord, SQLUB_NO_MEMORY, rc);
    std::memcpy(block, request.comprOptions, request.comprOptionsLength);
    c.options = static_cast<char*>(block);
    c.optionsLength = request.comprOptionsLength;
    return 0;
}

int32_t fileFailure(SQLU_BUFMAN_CB* bm, uint32_t probe, const std::string& name) {
    return sqluSetErr2Text(kFn, probe, probe, &bm->errorRecord, SQLUB_OPTIONS_FILE_IO, name.c_str(), kReasonFile);
}

// Reads the whole regular file (at most SQLUB_OPTIONS_FILE_MAX bytes) into
// the grown options buffer; the handle is open and closed by the caller.
int32_t readOptionsFile(SQLU_BUFMAN_CB* bm, SQLO_FHANDLE fh, const std::string& name) {
    SQLU_COMPR_AGENT& c = bm->agent->compression;
    struct stat st;
    uint32_t high = 0, low = 0, modified = 0, mode = 0;
    if (sqloFileStats(fh, &high, &low, &modified, &mode) != 0 || fstat(fh, &st) != 0 || !S_ISREG(st.st_mode) ||
        high != 0 || low > SQLUB_OPTIONS_FILE_MAX)
        return fileFailure(bm, 20, name);
    void* block = c.options;
    const size_t size = low ? low : 1;
    if (!block ? sqlogmblk(nullptr, size, 0, &block) != 0 : sqloMemBlockReallocate(&block, size) != 0)
        return sqluSetErrInt(kFn, 21, 21, &bm->errorRecord, SQLUB_NO_MEMORY, 0);
    c.options = static_cast<char*>(block);
    std::memset(c.options, 0, size);
    size_t count = 0;
    const int rc = low ? sqloread(fh, c.options, low, &count) : 0;
    if (rc != 0 || count != low) return fileFailure(bm, 22, name);
    c.optionsLength = low;
    return 0;
}

// An options text "@<file>": the rest of the text names a file whose bytes
// become the options.
int32_t optionsFromFile(SQLU_BUFMAN_CB* bm) {
    SQLU_COMPR_AGENT& c = bm->agent->compression;
    if (c.optionsLength == 0 || c.options[0] != '@') return 0;
    std::string name(c.options + 1, strnlen(c.options + 1, c.optionsLength - 1));
    if (name.size() > SQLUB_OPTIONS_NAME_MAX) name.resize(SQLUB_OPTIONS_NAME_MAX);
    SQLO_FHANDLE fh = -1;
    if (name.empty() || sqloopenp(name.c_str(), SQLO_OPEN_READ | SQLO_OPEN_NO_LINK, 0, &fh) != 0)
        return sqluSetErrName(kFn, 10, 10, &bm->errorRecord, SQLUB_OPTIONS_FILE_OPEN, name.c_str());
    int32_t rc = readOptionsFile(bm, fh, name);
    if (sqloclose(fh) != 0 && rc == 0) rc = fileFailure(bm, 23, name);
    return rc;
}

void fillInfo(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    SQLU_COMPR_AGENT& c = agent->compression;
    sqluMediaHeaderFields header;
    sqluGetMediaHeader(agent->mediaHeader, header);
    COMPR_KVTINFO& info = c.info;
    info = COMPR_KVTINFO{};
    std::memcpy(info.eyecatcher, COMPR_KVTINFO_EYECATCHER, sizeof info.eyecatcher);
    info.version = COMPR_RECORD_VERSION;
    info.size = sizeof info;
    copyText(info.dbName, header.database);
    copyText(info.instance, header.instance);
    info.node = uint16_t(header.node);
    info.catalogNode = uint16_t(header.catalogNode);
    copyText(info.timestamp, header.timestamp);
    info.bufferPages = agent->request.bufferPages;
    info.options = agent->request.options;
    info.releaseLevel = KVT_IMG_ENGINE_LEVEL;
    info.platform = COMPR_PLATFORM_CODE;
    info.optionsLength = c.optionsLength;
    info.optionsText = c.options;
    if (bm->action != 0) {
        // A restore hands the library what the image's compression data gave.
        info.imageOptions = c.imageOptions;
        info.savedBlockLength = c.imageSavedLength;
        info.savedBlock = c.imageSavedBlock;
    } else {
        c.piInfo = COMPR_PIINFO{};
        std::memcpy(c.piInfo.eyecatcher, COMPR_PIINFO_EYECATCHER, sizeof c.piInfo.eyecatcher);
        c.piInfo.version = COMPR_RECORD_VERSION;
        c.piInfo.size = sizeof c.piInfo;
    }
}

}  // namespace

int32_t sqlubComprInfo(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    sqloxltcEx(&agent->latch);
    int32_t rc = 0;
    if (agent->compression.info.version == 0) {
        rc = copyOptions(bm);
        if (rc == 0) rc = optionsFromFile(bm);
        if (rc == 0) fillInfo(bm);
    }
    sqloxultEx(&agent->latch);
    return rc;
}
