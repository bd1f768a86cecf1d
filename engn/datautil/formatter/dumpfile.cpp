// The dump file of rejected rows: the raw input record of every row that
// cannot be loaded, written whole under the dump-file latch, followed by
// the reader's record delimiter when the record did not end with one.
#include <cstring>

#include "sqluDelState.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"

namespace {

constexpr const char* kModule = "sqluvld.C";

struct Latch {
    explicit Latch(SQLO_LATCH* l) : latch(l) { (void)sqloxltcEx(latch); }
    ~Latch() { (void)sqloxultEx(latch); }
    SQLO_LATCH* latch;
};

// Every byte out, a short write continued from where it stopped.
int writeWhole(SQLO_FHANDLE h, const uint8_t* data, size_t length) {
    while (length > 0) {
        size_t n = 0;
        const int rc = sqlowrite(h, data, length, &n);
        if (n > length) n = length;
        data += n;
        length -= n;
        if (rc != 0 && n == 0) return rc;
    }
    return 0;
}

int dumpFailed(sqlucacb* c, sqlulFRMCB* frm, int rc) {
    sqluReportErrToDiag("Dumpfile write", rc, 0, __LINE__, kModule);
    const sqluFileTModOptions* mods = c->fileTypeMods;
    const char* path = mods ? mods->dumpFile : "";
    const char* tokens[] = {"DUMPFILE", "3", path};
    const uint16_t lengths[] = {8, 1, uint16_t(std::strlen(path))};
    if (frm->ca.sqlcode >= 0) (void)sqlulumw(c, SQLU_SQLCODE_TEMP_FILE, 3, lengths, tokens, "SQLUVLD", &frm->ca, 1);
    return SQLU_SQLCODE_TEMP_FILE;
}

}  // namespace

extern "C" int sqlulWriteDumpRecord(sqlulacb* acb, sqlulFRMCB* frm, sqlucacb* c) {
    if (frm->fileType != SQLU_FILETYPE_DEL || frm->readerBlock == nullptr) {
        sqluReportErrToDiag("BAD file type.", SQLU_SQLCODE_INTERNAL, frm->fileType, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    const sqluDelState* s = static_cast<const sqluDelState*>(frm->readerBlock);
    const uint8_t* start = s->recordStart;
    const uint8_t* end = s->recordEndPos;
    // The reader keeps a record that spans buffers joined in one buffer, so
    // the record is one run of bytes; anything else is no record to dump.
    if (start == nullptr || end == nullptr || end < start || end - start > SQLU_TBUF_DATA_SIZE) {
        sqluReportErrToDiag("len", SQLU_SQLCODE_INTERNAL, end && start ? end - start : -1, __LINE__, kModule);
        return 0;
    }
    const uint8_t delimiter = s->codes.recordDelimiter;
    const size_t length = size_t(end - start);
    Latch latch(&c->dumpFileLatch);
    int rc = writeWhole(acb->dumpFileHandle, start, length);
    if (rc == 0 && (length == 0 || start[length - 1] != delimiter)) rc = writeWhole(acb->dumpFileHandle, &delimiter, 1);
    return rc == 0 ? 0 : dumpFailed(c, frm, rc);
}
