// Loading the compression library and resolving the entry points an action
// needs, and the buffer manipulator's end of it: the context closed first,
// the module unloaded second. A library the request names loads only from
// an absolute path to a regular file of the instance owner or root that
// neither group nor others may write, or by a plain name from the
// installation; a name with a folder anywhere else is not loadable.
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqlofolder.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqlubcompr.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_COMPR_LOAD;
constexpr const char* kReasonMissing = "1";
constexpr const char* kReasonNotLoadable = "2";

constexpr const char* kEntryNames[SQLUB_COMPR_ENTRIES] = {
    "InitCompression", "GetSavedBlock", "Compress", "GetMaxCompressedSize",
    "TermCompression", "InitDecompression", "Decompress", "TermDecompression"};

int32_t loadFailed(SQLU_BUFMAN_CB* bm, uint32_t probe, const char* path, const char* reason) {
    return sqluSetErr2Text(kFn, probe, probe, &bm->errorRecord, SQLUB_COMPR_LOAD_FAILED, path, reason);
}

// The folder to load from, after the trust rule of the library's path.
int32_t placeOf(SQLU_BUFMAN_CB* bm, const char* path, std::string& folder) {
    char dir[SQLO_FOLDER_SIZE] = {}, file[SQLO_NAME_SIZE + 1] = {};
    if (sqlumVendorLibraryPlace('O', path, dir, sizeof dir, file, sizeof file) != 0)
        return loadFailed(bm, 12, path, kReasonNotLoadable);
    folder = dir;
    return 0;
}

// Backup: 0-4, and 5-7 too when the library goes into the image; restore: 5-7.
int32_t resolve(SQLU_BUFMAN_CB* bm, const char* path) {
    const bool backup = bm->action == 0;
    const int first = backup ? SQLUB_COMPR_INIT : SQLUB_COMPR_DINIT;
    const int last = backup && bm->agent->request.excludeLibrary ? SQLUB_COMPR_TERM : SQLUB_COMPR_DTERM;
    for (int i = first; i <= last; ++i) {
        if (sqloResolveAddress(0, &bm->compr.module, kEntryNames[i], &bm->compr.entry[i]) == 0) continue;
        if (backup && i >= SQLUB_COMPR_DINIT)
            return sqluSetErr2Text(kFn, 20, 20, &bm->errorRecord, SQLUB_COMPR_NO_RESTORE_ENTRY, path, kEntryNames[i]);
        return sqluSetErr2Text(kFn, 21, 21, &bm->errorRecord, SQLUB_COMPR_NO_ENTRY, path, kReasonNotLoadable);
    }
    return 0;
}

}  // namespace

int32_t sqlubComprLoad(SQLU_BUFMAN_CB* bm) {
    char path[SQLO_MODULE_NAME_SIZE];
    sqloxltcEx(&bm->agent->latch);
    std::memcpy(path, bm->agent->compression.libraryPath, sizeof path);
    sqloxultEx(&bm->agent->latch);
    path[sizeof path - 1] = 0;
    SQLU_COMPR_BM& c = bm->compr;
    c.module = SQLO_MODULE{};
    char drive[SQLO_DRIVE_SIZE] = {}, dir[SQLO_FOLDER_SIZE] = {}, file[SQLO_NAME_SIZE + 1] = {};
    if (sqloppth(path, drive, dir, file) != 0 || file[0] == 0)
        return sqluSetErr(kFn, 10, 10, &bm->errorRecord, SQLUB_COMPR_NO_ENTRY);
    if (sqlubComprPoisoned()) {
        // A signal inside a library earlier in this process: none is trusted again.
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 11,
                        "A compression library raised a signal earlier in this process; no library is loaded again.\n",
                        nullptr, 0, SQLT_LEVEL_ERROR);
        return loadFailed(bm, 11, path, kReasonNotLoadable);
    }
    std::string folder;
    if (int32_t rc = placeOf(bm, path, folder)) return rc;
    std::memcpy(c.module.name, file, std::strlen(file) + 1);
    const int rc = sqloLoadModule(&c.module, folder.c_str(), SQLO_MODULE_DEFAULT);
    if (rc != 0)
        return loadFailed(bm, 13, path,
                          rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND ? kReasonMissing : kReasonNotLoadable);
    c.moduleLoaded = 1;
    bm->setup.compressionModule = 1;
    return resolve(bm, path);
}

void sqlubComprTerm(SQLU_BUFMAN_CB* bm) {
    SQLU_COMPR_BM& c = bm->compr;
    if (c.contextOpen) {
        const int index = bm->action == 0 ? SQLUB_COMPR_TERM : SQLUB_COMPR_DTERM;
        const int rc = bm->action == 0 ? sqlubTermCompression(c.entry[index], c.handle)
                                       : sqlubTermDecompression(c.entry[index], c.handle);
        if (rc != 0)
            sqlt_logerr_str(SQLU_COMPONENT, SQLUB_FN_COMPR_TERM, 10, "Error closing the compression context\n", &rc,
                            sizeof rc, SQLT_LEVEL_ERROR);
        c.handle = nullptr;
        c.contextOpen = 0;
    }
    bm->setup.compressionContext = 0;
    if (c.moduleLoaded) {
        if (sqloUnloadModule(&c.module) != 0)
            sqlt_logerr_str(SQLU_COMPONENT, SQLUB_FN_COMPR_TERM, 20, "Error unloading the compression library\n",
                            nullptr, 0, SQLT_LEVEL_ERROR);
        c.moduleLoaded = 0;
    }
    bm->setup.compressionModule = 0;
    for (void*& entry : c.entry) entry = nullptr;
    if (c.work) (void)sqlofmblkEx(c.work);
    c.work = nullptr;
    c.workSize = 0;
}
