// LOB and long-field columns of a row: a value stored through the data
// manager's long-field and LOB managers, its descriptor in the row.
#include <string.h>

#include <algorithm>

#include "kvtnumbers.h"
#include "rowwrite.h"
#include "sqlr.h"
#include "sqlucodepage.h"
#include "sqluint.h"

using namespace sqlurow;

namespace {

// The column type picks the manager: these two types go to the long-field manager, and any other
// type reaching store() is treated as a LOB. Callers pass the column's type here, not the value's,
// so a VARCHAR value for a LOB column is still stored as a LOB.
bool isLongField(uint16_t type) { return type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_LONG_VARGRAPHIC; }
// Kinds whose bytes firstData() can address directly. A file piece is not among them, so test the
// kind here before asking firstData() for a pointer.
bool inMemory(uint8_t kind) {
    return kind == SQLLF_CSO_MEMORY || kind == SQLLF_CSO_INLINE || kind == SQLLF_CSO_MEMORY7 ||
           kind == SQLLF_CSO_MEMORY8;
}

// The data of the first piece of an in-memory list, at its offset.
const unsigned char* firstData(const sqllf_cso* cso) {
    // An inline piece keeps its bytes in the extra area itself; the other in-memory kinds keep a
    // pointer there, copied out with memcpy because the area need not be aligned for one. An extra
    // area too small for a pointer, or a null pointer in it, gives nullptr, which callers must
    // handle.
    const sqllf_cso_piece* p = sqllfFirstPiece(cso);
    const unsigned char* extra = sqllfPieceExtra(p);
    if (p->kind == SQLLF_CSO_INLINE) return extra + p->offset;
    if (p->extra < sizeof(void*)) return nullptr;
    const unsigned char* data = nullptr;
    memcpy(&data, extra, sizeof data);
    return data ? data + p->offset : nullptr;
}

// Hands one run of bytes to the manager of the column's type and returns that manager's raw
// answer. For a LOB, the first call creates it with the total length and later calls append. A
// long field has no append path here: each call is a complete insert, so the caller must bring the
// whole value at once.
int store(sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t mode, uint32_t column, uint16_t type,
          uint32_t length, uint64_t total, const void* data, uint32_t options, void* descriptor, bool append) {
    if (isLongField(type)) {
        if (!agent->lfWorkArea) return SQLO_CALL_FAILED;
        return sqldlInsertData(agent->lfWorkArea, storeModeOf(agent->lfWorkArea->loadCommon, mode), column, length,
                               data, descriptor);
    }
    if (!agent->lobWorkArea) return SQLO_CALL_FAILED;
    (void)table;
    // The mode is translated here for each call, so callers pass the plain SQLU_STORE_ value and
    // never a translated one.
    mode = storeModeOf(agent->lobWorkArea->loadCommon, mode);
    if (append) return sqldxAppendLob(agent->lobWorkArea, mode, column, length, data, descriptor);
    return sqldxCreateLob(agent->lobWorkArea, mode, column, length, uint32_t(total), data, options, descriptor);
}

// The value's bytes in chunks: from its LOB file through the chunk reader,
// from its first piece, or through sqlrimso; each chunk stored (a LOB) or
// gathered (a long field, stored whole at the end).
class PieceStream {
public:
    // Keeps the caller's pointers without owning them; the list, the table and the descriptor area
    // must outlive run(), which is meant to be called once per object.
    PieceStream(sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t mode, uint32_t column, const sqllf_cso* cso,
                uint16_t type, uint32_t options, void* descriptor, uint64_t total)
        : agent_(agent), table_(table), mode_(mode), column_(column), cso_(cso), type_(type), options_(options),
          descriptor_(descriptor), total_(total) {}

    // Allocates, opens, then alternates next() and put() until total_ bytes are through. With a
    // chunk of 1000 and a long field of 2500 bytes, the block is 4500 bytes: read buffer at 0,
    // scratch at 1000, gather area at 2000; the chunks 1000, 1000 and 500 land in the gather area
    // at 0, 1000 and 2000.
    int run() {
        chunk_ = sqldxPieceChunk(total_, agent_->dmHeapSize ? agent_->dmHeapSize : SQLE_AGENT_DM_HEAP_SIZE);
        // A long field gathers whole (at most 32700 bytes) behind the chunk's scratch.
        const size_t size = 2 * size_t(chunk_) + (isLongField(type_) ? size_t(total_) : 0);
        // The one exit that bypasses finish(): no file is open and no read position has been taken
        // yet. From here on each path must end in finish().
        if (const int rc = sqlogmblk(nullptr, size, 0, &block_)) return rc;
        int rc = open();
        for (uint64_t done = 0; rc == 0 && done < total_;) {
            const uint32_t n = uint32_t(std::min<uint64_t>(chunk_, total_ - done));
            rc = next(done, n);
            if (rc == 0) rc = put(done, n);
            done += n;
        }
        // A long field is inserted only once all its chunks are gathered, so a read that fails
        // midway stores nothing of it.
        if (rc == 0 && isLongField(type_))
            rc = mapStoreAnswer(store(agent_, table_, mode_, column_, type_, uint32_t(total_), total_, gather(),
                                      options_, descriptor_, false));
        return finish(rc);
    }

private:
    char* buffer() { return static_cast<char*>(block_); }
    char* scratch() { return buffer() + chunk_; }
    char* gather() { return buffer() + 2 * size_t(chunk_); }
    const sqllf_cso_piece* first() const { return sqllfFirstPiece(cso_); }

    // Opens the file of a file piece and moves to the value's first byte; for the other kinds
    // there is nothing to open. If the seek fails, file_ is already set, so finish() still closes
    // it.
    int open() {
        if (first()->kind != SQLLF_CSO_FILE) return 0;
        const char* name = sqluCsoFileName(cso_);
        if (!name) return SQLO_CALL_FAILED;
        if (const int rc = sqloopenp(name, SQLO_OPEN_READ, 0, &file_)) return rc;
        const uint64_t at = sqluCsoFileOffset(cso_);
        if (at == 0) return 0;
        int64_t landed = 0;
        // The 64-bit offset is split into a low and a high word: 0x100000010 goes in as 0x10 and
        // 1. The landing position is compared too, since a successful answer alone does not prove
        // the file stands where the value begins.
        if (const int rc = sqlochgfileptr(file_, uint32_t(at), int32_t(at >> 32), 0, &landed)) return rc;
        return uint64_t(landed) == at ? 0 : SQLD_LOB_FILE_POSITION;
    }

    // The next n bytes of the value into the buffer.
    int next(uint64_t done, uint32_t n) {
        // Fills the buffer with exactly n bytes or fails, so put() never sees a partly filled
        // chunk. The carry, its count and the shift state go back into the chunk reader on each
        // call, which lets conversion continue across a chunk boundary.
        const uint8_t kind = first()->kind;
        if (kind == SQLLF_CSO_FILE) {
            const int rc = sqluReadConvertChunk(cso_, buffer(), scratch(), &bytesRead_, n, done, total_, carry_,
                                                &carryCount_, &shift_, file_, nullptr, &substituted_);
            return rc == SQLO_END_OF_FILE ? SQLU_RC_VALUE_SHORT : rc;
        }
        const uint32_t a = cso_->codepage, b = first()->codepage;
        if (a && b && a != b) {
            // Another code page in memory: the bytes of the first piece as they stand.
            if (!inMemory(kind)) return SQLD_RECORD_TOO_LONG;
            const unsigned char* data = firstData(cso_);
            // Only the first piece is read on this path. If it holds 3000 bytes and the chunk at
            // 2000 asks for 2000 more, 4000 exceeds 3000 and the value counts as short.
            if (!data || done + n > first()->length) return SQLU_RC_VALUE_SHORT;
            memcpy(buffer(), data + done, n);
            return 0;
        }
        uint32_t length = n;
        if (const int rc = sqlrimso(agent_->uc.relational, cso_, buffer(), &length, done, 2, type_, &position_, 0))
            return rc;
        return length == n ? 0 : SQLU_RC_VALUE_SHORT;
    }

    // The first chunk, at done 0, creates the LOB and the later ones append to it. A warning
    // answer of 1 is remembered in warned_ and turned into 0, because a nonzero rc would end the
    // loop in run() and leave the LOB incomplete.
    int put(uint64_t done, uint32_t n) {
        if (isLongField(type_)) {
            memcpy(gather() + done, buffer(), n);
            return 0;
        }
        const int rc = store(agent_, table_, mode_, column_, type_, n, total_, buffer(), options_, descriptor_,
                             done > 0);
        if (rc == 1) warned_ = true;
        return rc < 0 ? rc : 0;
    }

    // Every path: the file closed, the buffer and the read position freed.
    int finish(int rc) {
        // Cleanup failures replace rc only while it is still 0, so the error that stopped the
        // stream is the one reported. A warning from a store, or characters substituted in
        // conversion, comes out as 1.
        if (file_ != -1) {
            const int crc = sqloclose(file_);
            if (rc == 0 && crc < 0) rc = crc;
        }
        if (block_) (void)sqlofmblkEx(block_);
        const int frc = sqlriFreeMatPos(agent_->uc.relational, &position_);
        if (rc == 0 && frc < 0) rc = frc;
        if (rc < 0) return rc;
        return warned_ || rc == 1 || substituted_ ? 1 : 0;
    }

    sqle_agent_privatecb* agent_;
    SQLD_TCB* table_;
    uint32_t mode_, column_;
    const sqllf_cso* cso_;
    uint16_t type_;
    uint32_t options_;
    void* descriptor_;
    uint64_t total_;
    uint32_t chunk_ = 0;
    void* block_ = nullptr;
    // -1 means no file is open; finish() relies on it to decide whether to close.
    SQLO_FHANDLE file_ = -1;
    // Read position that sqlrimso keeps between chunks; released in finish().
    void* position_ = nullptr;
    uint64_t bytesRead_ = 0;
    char carry_[4] = {};
    uint32_t carryCount_ = 0;
    uint8_t shift_ = 0;
    uint32_t substituted_ = 0;
    bool warned_ = false;
};

}  // namespace

// Writes the column's descriptor by one of three routes: a copied default for an empty value, a
// single store for one local in-memory piece, or a PieceStream for the rest. Returns 0, 1 for a
// warning, or a negative error.
extern "C" int sqluCreateLobFromCso(sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t mode, uint32_t column,
                                    const sqllf_cso* cso, uint16_t type, uint32_t options, void* descriptor) {
    if (!agent || !table || !cso || !descriptor) return SQLO_CALL_FAILED;
    const uint64_t total = cso->count > 0 ? sqllfTotalLength(cso) : 0;
    if (total == 0) {
        // The empty descriptor of the type's system default.
        const uint8_t* area = defaultArea(*table);
        // The default slot has its length in the two bytes at offset 2 and its bytes from offset
        // 4. No manager is called, so an empty value needs no work area.
        const uint32_t slot = isLongField(type) ? SQLD_DEFAULT_LONG : SQLD_DEFAULT_LOB;
        memcpy(descriptor, area + slot + 4, get16(area + slot + 2));
        return 0;
    }
    const sqllf_cso_piece* p = sqllfFirstPiece(cso);
    // A code page of 0 on either side counts as no conversion needed, matching the test in
    // PieceStream::next().
    const bool samePage = cso->codepage == p->codepage || cso->codepage == 0 || p->codepage == 0;
    const bool here = !sqluIsPartitioned(agent) || p->partition == 0;
    if (cso->count == 1 && inMemory(p->kind) && samePage && here && !(p->options & SQLLF_CSO_MATERIALIZE)) {
        const unsigned char* data = firstData(cso);
        if (!data) return SQLO_CALL_FAILED;
        const int rc = store(agent, table, mode, column, type, uint32_t(total), total, data, options, descriptor,
                             false);
        return rc < 0 ? rc : (rc == 1 ? 1 : 0);
    }
    return PieceStream(agent, table, mode, column, cso, type, options, descriptor, total).run();
}

// Stores a new value with the options of the table's own LOB column entry; the second agent and
// table are ignored. A null table is let through to the callee, which rejects it.
extern "C" int sqluCreateLobFromCsoShort(sqle_agent_privatecb* agent, SQLD_TCB* table, sqle_agent_privatecb*,
                                         SQLD_TCB*, uint32_t column, const sqllf_cso* cso, uint16_t type,
                                         void* descriptor) {
    const uint32_t options = table && table->lobColumns ? table->lobColumns[column].options : 0;
    return sqluCreateLobFromCso(agent, table, SQLU_STORE_NEW, column, cso, type, options, descriptor);
}

// Puts the descriptor at the running offset, or in a packed row only an attribute for an empty
// value. Space is reserved before a manager writes to dest, and place() and advance() follow only
// after the store succeeded, so a failed store does not move the running offset.
extern "C" int sqldFmtL(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_TCB* table,
                        uint32_t column, uint32_t, uint32_t* running, int32_t* warning, uint32_t slotOffset,
                        uint32_t* recordLength, const sqlz_value* value) {
    const SQLD_COLUMN& c = table->columns[column];
    if (value->flags & SQLZ_VALUE_NULL)
        return (c.flags & SQLD_COLUMN_NOT_NULL) ? sqluNullNotAllowed(agent, "sqldFmtL", table, column) : 0;
    const bool packed = compressed(record);
    const uint32_t length = value->length > 0 ? uint32_t(value->length) : 0;
    // For this table kind the value's bytes go into the row as they stand, and neither manager is
    // called.
    if (table->tableKind == SQLD_TABLE_KIND_COPY_LONGS) {
        if (const int rc = reserve(*table, *running, length)) return rc;
        if (length) memcpy(dataAt(record, *running), value->data, length);
        place(record, column, slotOffset, *running, length);
        advance(running, recordLength, length);
        return 0;
    }
    const uint32_t mode = oldRow ? SQLU_STORE_MISSING : SQLU_STORE_NEW;
    const uint64_t limit = lobLimit(*table, column);
    const bool lf = isLongField(c.type);
    const uint32_t room = lf ? SQLD_LONG_DESCRIPTOR_SIZE : SQLD_LOB_DESCRIPTOR_SIZE;
    const uint32_t options = table->lobColumns ? table->lobColumns[column].options : 0;
    uint8_t* dest = dataAt(record, *running);
    int rc = 0;
    switch (value->type) {
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_VARCHAR:
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC:
        if (length > limit) return SQLD_VALUE_TOO_LONG;
        if (packed && length == 0) return attribute(record, *table, column, running, recordLength, SQLD_ATTRIBUTE_DEFAULT);
        if ((rc = reserve(*table, *running, room))) return rc;
        if (!agent) return SQLO_CALL_FAILED;
        rc = store(agent, table, mode, column, c.type, length, length, value->data, options, dest, false);
        break;
    case SQLV_TYPE_LONG_VARCHAR:
    case SQLV_TYPE_BLOB:
    case SQLV_TYPE_CLOB:
    case SQLV_TYPE_LONG_VARGRAPHIC:
    case SQLV_TYPE_DBCLOB: {
        const auto* cso = static_cast<const sqllf_cso*>(value->data);
        const uint64_t total = cso && cso->count > 0 ? sqllfTotalLength(cso) : 0;
        if (total > limit) return SQLD_VALUE_TOO_LONG;
        if (packed && total == 0) return attribute(record, *table, column, running, recordLength, SQLD_ATTRIBUTE_DEFAULT);
        if ((rc = reserve(*table, *running, room))) return rc;
        // A null list counts as length 0 above, so a packed row has already taken the default
        // attribute; only an unpacked row gets here with one and fails.
        if (!cso) return SQLO_CALL_FAILED;
        rc = mapStoreAnswer(sqluCreateLobFromCso(agent, table, mode, column, cso, c.type, options, dest));
        break;
    }
    default:
        return SQLD_LOB_VALUE_TYPE;
    }
    if (rc < 0) return rc;
    // Reserving used the largest descriptor size, but a LOB descriptor tells its real length in
    // the two bytes at offset 22. If that says 72, the row grows by 72 and not by the whole room.
    const uint32_t descriptor = lf ? SQLD_LONG_DESCRIPTOR_SIZE : get16(dest + 22);
    if (descriptor > room) return SQLD_BAD_LOB_DESCRIPTOR;
    place(record, column, slotOffset, *running, descriptor);
    advance(running, recordLength, descriptor);
    if (rc == 1) *warning = 1;
    return 0;
}
