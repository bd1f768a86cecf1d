// A buffer manipulator's compression set-up: the library chosen, the
// records filled, the library loaded, a context opened and the work buffer
// taken. Every failure is recorded in the block's error record and
// reported to the agent before it is answered.
#include <cstdio>
#include <cstring>
#include <string>

#include "imageformat.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqlubcompr.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_COMPR_SETUP;
constexpr int32_t kReasonInit = 1;

int32_t fail(SQLU_BUFMAN_CB* bm, int32_t code) {
    sqlubBufManReportError(bm, code);
    return code;
}

bool hasSeparator(const char* name) { return std::strpbrk(name, "/\\") != nullptr; }

// The library's path for a name the request gave or the default: a path is
// taken as it is; a plain name is the installation's bin (or lib) file.
int32_t libraryPathOf(SQLU_BUFMAN_CB* bm, const char* name, std::string& path) {
    if (hasSeparator(name)) {
        path = name;
        return 0;
    }
    char install[SQLO_PATH_SIZE] = {};
    const int rc = sqloInstallPath(SQLO_THIS_INSTANCE, install);
    if (rc != 0) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, "Problem determining the install path of KVT.\n", &rc, sizeof rc,
                        SQLT_LEVEL_ERROR);
        return sqluSetErr(kFn, 10, 0, &bm->errorRecord, SQLUB_NO_INSTALL_PATH);
    }
    // A plain name the installation holds in lib/ rather than bin/ is taken there.
    char folder[SQLO_PATH_SIZE], file[SQLO_PATH_SIZE];
    std::string base(install);
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    path = base + "bin/" + name;
    if (sqlumVendorLibraryPlace('O', name, folder, sizeof folder, file, sizeof file) == 0)
        path = std::string(folder) + "/" + name;
    return 0;
}

// The library of a restore that names none: the one the image holds, when
// the image was written on this platform.
int32_t storedLibrary(SQLU_BUFMAN_CB* bm, std::string& name) {
    SQLU_BAGT_CB* agent = bm->agent;
    if (int32_t(sqluMediaU32(agent->mediaHeader, KVT_IMG_media_platform)) != COMPR_PLATFORM_CODE)
        return sqluSetErr(kFn, 20, 0, &bm->errorRecord, SQLUB_COMPR_WRONG_PLATFORM);
    if (agent->compression.storedLibrary[0] == 0)
        return sqluSetErr(kFn, 21, 0, &bm->errorRecord, SQLUB_COMPR_NO_STORED_LIBRARY);
    name = agent->compression.storedLibrary;
    return 0;
}

int32_t chooseLibrary(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    std::string name(agent->request.comprLibrary, strnlen(agent->request.comprLibrary, sizeof agent->request.comprLibrary));
    int32_t rc = 0;
    if (name.empty()) {
        if (bm->action == 0) name = SQLUB_DEFAULT_COMPR_LIBRARY;
        else if ((rc = storedLibrary(bm, name)) != 0) return rc;
    }
    std::string path;
    if ((rc = libraryPathOf(bm, name.c_str(), path)) != 0) return rc;
    if (path.size() >= sizeof agent->compression.libraryPath)
        return sqluSetErr2Text(kFn, 22, 0, &bm->errorRecord, SQLUB_COMPR_LOAD_FAILED, path.c_str(), "2");
    sqloxltcEx(&agent->latch);
    std::memcpy(agent->compression.libraryPath, path.c_str(), path.size() + 1);
    sqloxultEx(&agent->latch);
    return 0;
}

// A flag of COMPR_PIINFO must be 0 or 1.
bool validFlags(const COMPR_PIINFO& pi) { return pi.checksumFlag <= 1 && pi.partialFlag <= 1 && pi.sizeFirstFlag <= 1; }

int32_t initFailed(SQLU_BUFMAN_CB* bm, uint32_t probe) {
    return sqluSetErr2Text(kFn, probe, probe, &bm->errorRecord, SQLUB_COMPR_INIT_FAILED, bm->compr.module.name,
                           std::to_string(kReasonInit).c_str());
}

// Backup: InitCompression with this thread's copy of COMPR_PIINFO (the
// agent's head), whose flags it checks and keeps. Buffer manipulator 0 also
// keeps them, and the saved block's length, in the agent block.
int32_t openCompression(SQLU_BUFMAN_CB* bm) {
    SQLU_COMPR_AGENT& shared = bm->agent->compression;
    SQLU_COMPR_BM& c = bm->compr;
    sqloxltcEx(&bm->agent->latch);
    COMPR_PIINFO pi = shared.piInfo;
    sqloxultEx(&bm->agent->latch);
    if (sqlubInitCompression(c.entry[SQLUB_COMPR_INIT], &shared.info, &pi, &c.handle) != SQLUV_OK || !c.handle)
        return initFailed(bm, 30);
    c.contextOpen = 1;
    if (!validFlags(pi)) return initFailed(bm, 31);
    c.checksumFlag = uint8_t(pi.checksumFlag != 0);
    c.partialFlag = uint8_t(pi.partialFlag != 0);
    c.storeCompressed = c.sizeFirstFlag = uint8_t(pi.sizeFirstFlag != 0);
    c.savedBlockLength = pi.savedBlockLength;
    if (bm->number == 0) {
        sqloxltcEx(&bm->agent->latch);
        shared.piInfo = pi;
        shared.checksum = c.checksumFlag;
        shared.partial = c.partialFlag;
        shared.storeCompressed = shared.sizeFirst = c.sizeFirstFlag;
        shared.savedBlockLength = pi.savedBlockLength;
        sqloxultEx(&bm->agent->latch);
    }
    c.checksumSlot = c.checksumFlag ? &c.checksum : nullptr;
    return 0;
}

int32_t openDecompression(SQLU_BUFMAN_CB* bm) {
    SQLU_COMPR_AGENT& shared = bm->agent->compression;
    SQLU_COMPR_BM& c = bm->compr;
    if (sqlubInitDecompression(c.entry[SQLUB_COMPR_DINIT], &shared.info, &c.handle) != SQLUV_OK || !c.handle)
        return initFailed(bm, 40);
    c.contextOpen = 1;
    c.checksumSlot = shared.imageChecksum ? &c.decompressChecksum : nullptr;
    return 0;
}

// The work area: one transfer buffer's size.
int32_t takeWorkBuffer(SQLU_BUFMAN_CB* bm) {
    SQLU_COMPR_BM& c = bm->compr;
    const uint32_t size = bm->bufferSize;
    void* block = nullptr;
    const int rc = sqlogmblk(nullptr, size ? size : 4096, 0, &block);
    if (rc != 0) return sqluSetErrInt(kFn, 50, 50, &bm->errorRecord, SQLUB_NO_MEMORY, rc);
    c.work = static_cast<uint8_t*>(block);
    c.workSize = size;
    return 0;
}

}  // namespace

int32_t sqlubComprSetup(SQLU_BUFMAN_CB* bm) {
    if (!bm->agent->request.compress || (bm->action != 0 && bm->action != 1)) return 0;
    int32_t rc = chooseLibrary(bm);
    if (rc == 0) rc = sqlubComprInfo(bm);
    if (rc == 0) rc = sqlubComprLoad(bm);
    if (rc == 0) {
        rc = bm->action == 0 ? openCompression(bm) : openDecompression(bm);
        if (bm->compr.contextOpen) bm->setup.compressionContext = 1;
    }
    if (rc == 0) rc = takeWorkBuffer(bm);
    return rc == 0 ? 0 : fail(bm, rc);
}
