// The formatter's IXF reader: the front of the file and the column
// matching at its set-up, one row per call, the end. The matcher points
// each value at its home in the reader's areas; a row may move a value
// (a null, a large object's header), so every row starts from those homes
// again.
#include <cstring>
#include <new>
#include <vector>

#include "sqlulfrm.h"
#include "sqluvld.h"

namespace {

// Where the matcher put each value, spare descriptor and header address.
struct IxfHomes {
    std::vector<void*> data, spare, header;
};

int32_t valueCount(const sqlucacb* c, const sqlulFRMCB* frm) {
    const int32_t columns = c->tableTCB->columnCount;
    return frm->arraySize < columns ? frm->arraySize : columns;
}

Uiiwa* ixf(sqlulFRMCB* frm) { return static_cast<Uiiwa*>(frm->readerBlock); }

bool takeHomes(sqlulFRMCB* frm, int32_t count) {
    auto* h = new (std::nothrow) IxfHomes;
    if (h == nullptr) return false;
    const Uiiwa* wa = ixf(frm);
    const size_t n = size_t(count);
    h->data.resize(n);
    h->spare.resize(n);
    h->header.assign(n, nullptr);
    for (size_t b = 0; b < n; ++b) {
        h->data[b] = frm->values[b].data;
        h->spare[b] = wa->lobDescriptor ? wa->lobDescriptor[b] : nullptr;
        if (wa->lobHeaded && wa->lobHeaded[b])
            std::memcpy(&h->header[b], static_cast<uint8_t*>(h->data[b]) + 48, sizeof(void*));
    }
    frm->ixfHomes = h;
    return true;
}

void restoreHomes(sqlulFRMCB* frm) {
    const auto* h = static_cast<const IxfHomes*>(frm->ixfHomes);
    if (h == nullptr) return;
    Uiiwa* wa = ixf(frm);
    for (size_t b = 0; b < h->data.size(); ++b) {
        frm->values[b].data = h->data[b];
        if (wa->lobDescriptor) wa->lobDescriptor[b] = h->spare[b];
        if (h->header[b]) std::memcpy(static_cast<uint8_t*>(h->data[b]) + 48, &h->header[b], sizeof(void*));
    }
}

}  // namespace

extern "C" int sqlulIxfReaderInit(sqlucacb* c, sqlulFRMCB* frm) {
    Uiiwa* wa = nullptr;
    int rc = sqluiirp(c, &frm->readers, &wa, c->pLoadACB->memPool, 0, &frm->ca, 1);
    frm->readerBlock = wa;
    if (rc < 0) return rc;
    const int32_t count = valueCount(c, frm);
    std::vector<uint32_t> single(size_t(count), 0), dbcs(size_t(count), 0);
    for (int32_t i = 0; c->columnFlags && i < count; ++i) {
        single[size_t(i)] = c->columnFlags[i].singleByteCodePage;
        dbcs[size_t(i)] = c->columnFlags[i].doubleByteCodePage;
    }
    const int match = sqluiirb(c->tableTCB, frm->values, c->columnSelection, single.data(), dbcs.data(), wa, nullptr,
                               nullptr, count, &frm->ca, 1);
    if (match < 0) return match;
    if (!takeHomes(frm, count)) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULDAT", &frm->ca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    return rc != 0 ? rc : match;
}

extern "C" int sqlulIxfReaderRow(sqlucacb* c, sqlulFRMCB* frm, int32_t skip) {
    Uiiwa* wa = ixf(frm);
    restoreHomes(frm);
    const int rc = sqluiirr(wa, skip, frm->values, valueCount(c, frm));
    frm->rowNumber = uint64_t(wa->rowsRead);
    return rc;
}

extern "C" int sqlulIxfReaderEnd(sqlulFRMCB* frm) { return frm->readerBlock ? sqluiire(ixf(frm)) : 0; }

extern "C" int sqlulIxfReaderRelease(sqlulFRMCB* frm) {
    Uiiwa* wa = ixf(frm);
    if (wa == nullptr || wa->buffer == nullptr) return 0;
    if (const int rc = sqlulGiveBackReaderBuffer(wa->loadCommon, frm, &wa->buffer)) return rc;
    wa->endOfInput = 1;
    return 0;
}

extern "C" void sqlulIxfReaderFree(sqlulFRMCB* frm) {
    delete static_cast<IxfHomes*>(frm->ixfHomes);
    frm->ixfHomes = nullptr;
    Uiiwa* wa = ixf(frm);
    if (wa == nullptr) return;
    // A buffer still held goes back, so that the reader's pool of buffers stays whole.
    (void)sqlulGiveBackReaderBuffer(wa->loadCommon, frm, &wa->buffer);
    sqluiirpFree(wa);
}
