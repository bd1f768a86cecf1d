// The LOB writer: in mode 1 the marks of the last row with locators in each
// destination's buffer, in mode 2 the locators of each row turned into
// bytes of the writer's LOB files and the entries into LOB file references,
// before the rows leave the node where the locators are valid.
#include <initializer_list>
#include <new>
#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlulxld.h"
#include "sqlulxldrow.h"
#include "sqlulxmpp.h"
#include "sqlz.h"

using namespace sqlulxrow;

namespace {

// Serves two jobs that share one writer structure but use separate fields of it, chosen by the
// mode given to sqlulxldmppLobFile. In mark mode, sqlulxldmppMarkLobRow keeps one status bit on
// the latest locator row of a slot's buffer, and sqlulxldmppResetSlot prepares the slot for its
// next buffer. In convert mode, sqlulxldmppWriteLobs walks a row and passes each locator to
// convertOne, which reserves file room, copies the value and overwrites the entry in place. File
// number, open handle and file end carry over from row to row. sqlulxldmppLobFilesRemove needs the
// writer's names, so it has to run before sqlulxldmppLobFileTerm.
const char* const kModule = "sqlulxldmppLobFile";
// Option 14 of the file layer: created when missing, read and written.
constexpr uint32_t kLobFileOpen = SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE;

// Hands the code back unchanged, so a caller can log and return in one statement.
int report(const char* text, int32_t code, int32_t line, intptr_t value = 0) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

// Blocks come cleared, which the mark arrays rely on: a null row pointer means no row marked yet.
// A request for 0 bytes takes 1, so success always gives a real block.
int take(SQLO_MEM_POOL pool, size_t bytes, void** out) {
    *out = nullptr;
    if (sqlogmblk(pool, bytes ? bytes : 1, SQLO_MEM_CLEAR, out) != 0 || !*out)
        return report("", SQLU_XMPP_RC_NO_MEMORY, __LINE__, intptr_t(bytes));
    return 0;
}

// Base "x", file 2 and node 5 give "x.lob002.005". Three digits are a minimum width; larger
// numbers print in full.
void buildName(sqlulxldmppLobWriter* w) {
    snprintf(w->name, sizeof w->name, "%s%s%0*d.%0*d", w->base, ".lob", 3, int(w->fileNumber), 3, int(w->node));
}

// The size goes down as low and high 32-bit halves: 0x140000000 becomes low 0x40000000 and high 1.
int setSize(SQLO_FHANDLE file, uint64_t size) {
    return sqlonewsize(file, uint32_t(size), uint32_t(size >> 32));
}

int openCurrent(sqlulxldmppLobWriter* w) {
    buildName(w);
    int rc = sqloopenp(w->name, kLobFileOpen, 0, &w->file);
    // A file that is already there counts as opened; its room is handed out again from offset 0.
    if (rc == int(SQLO_FILE_EXISTED)) rc = 0;
    if (rc != 0) {
        w->file = -1;
        return report(w->name, rc, __LINE__);
    }
    w->fileEnd = 0;
    return 0;
}

// The open file made durable and closed.
int closeCurrent(sqlulxldmppLobWriter* w) {
    // A negative handle means no open file, so closing twice does no harm.
    if (w->file < 0) return 0;
    // The sync is skipped when nothing was copied since the last close. The handle is closed and
    // forgotten even if the sync fails, and the first error is the one returned.
    int rc = w->unsynced ? sqlofsync(w->file) : 0;
    const int closed = sqloclose(w->file);
    w->file = -1;
    w->unsynced = false;
    if (rc == 0) rc = closed;
    return rc ? report("Failed to close the LOB file", rc, __LINE__) : 0;
}

// Room for `length` more bytes: the open file grown, or the next file
// taken and sized. The offset of the room into *offset.
int grant(sqlulxldmppLobWriter* w, uint64_t length, uint64_t* offset) {
    // The file is opened on demand, so rows without locators create none.
    if (w->file < 0)
        if (int rc = openCurrent(w)) return rc;
    // With fileEnd 1000 and length 500 the file is sized to 1500 and the offset is 1000. fileEnd
    // itself stays 1000 until convertOne has copied the value, so a failed copy claims no room.
    if (setSize(w->file, w->fileEnd + length) == 0) {
        *offset = w->fileEnd;
        return 0;
    }
    // The file cannot hold the value: the bytes it already holds stay, the
    // value goes whole into the next file.
    (void)setSize(w->file, w->fileEnd);
    if (int rc = closeCurrent(w)) return rc;
    // Tested before the increment, so fileNumber never passes the last permitted number.
    if (w->fileNumber >= SQLU_XMPP_LAST_LOBFILE)
        return report(SQLU_XMPP_TOO_MANY_LOBFILES_TEXT, SQLU_XMPP_RC_TOO_MANY_LOBFILES, __LINE__, w->fileNumber);
    w->fileNumber += 1;
    if (int rc = openCurrent(w)) return rc;
    if (int rc = setSize(w->file, length)) {
        (void)sqloclose(w->file);
        // Without this a later closeCurrent would close the same handle again.
        w->file = -1;
        (void)sqlodelete(w->name, 0);
        return report("Failed to size the LOB file", rc, __LINE__, intptr_t(length));
    }
    *offset = 0;
    return 0;
}

// The value's bytes at `offset` of the open file, in pieces of the copy buffer.
int copyValue(sqlulxldmppLobWriter* w, const sqlz_value& v, uint64_t length, uint64_t offset) {
    if (int rc = sqlochgfileptr(w->file, uint32_t(offset), int32_t(offset >> 32), 0, nullptr))
        return report("Failed to position the LOB file", rc, __LINE__);
    // A value is either a piece list, read through sqlrimso, or contiguous memory that is copied
    // directly.
    const bool pieces = (v.flags & SQLZ_VALUE_PIECE_LIST) && v.data;
    void* position = nullptr;
    int rc = 0;
    for (uint64_t done = 0; done < length && rc == 0;) {
        // With a copy piece of 100 bytes, a value of 250 goes as 100, 100 and 50. sqlrimso
        // receives n by address and may lower it, so the loop advances by what was delivered.
        uint32_t n = uint32_t(length - done < SQLU_XMPP_COPY_PIECE ? length - done : SQLU_XMPP_COPY_PIECE);
        if (pieces) {
            rc = sqlrimso(w->relational, static_cast<const sqllf_cso*>(v.data), w->copyBuffer, &n, done, 2, v.type,
                          &position, 0);
            // A read of 0 bytes would leave `done` unchanged and the loop would never end.
            if (rc == 0 && n == 0) rc = SQLU_XMPP_RC_ENGINE;  // the value ended before its length
        } else {
            memcpy(w->copyBuffer, static_cast<const uint8_t*>(v.data) + done, n);
        }
        size_t written = 0;
        if (rc == 0) rc = sqlowrite(w->file, w->copyBuffer, n, &written);
        done += n;
    }
    // The position is released after a failed copy as well.
    if (pieces) (void)sqlriFreeMatPos(w->relational, &position);
    if (rc == 0) w->unsynced = true;
    return rc ? report("Failed to copy a LOB value", rc, __LINE__, intptr_t(length)) : 0;
}

// One locator entry (its flags word at `entry`) into a LOB file reference.
int convertOne(sqlulxldmppLobWriter* w, uint8_t* entry, const Locator& l) {
    sqlca local{};
    sqlz_value v{};
    uint32_t given = 0;
    if (sqlrh_return_value(w->relational, l.handle(), &v, &given, &local, 0) != 0 || local.sqlcode != 0)
        return report("sqlrh_return_value", SQLU_XMPP_RC_ENGINE, __LINE__, intptr_t(l.handle()));
    // A piece list counts its pieces; a value in one piece the length given.
    const uint64_t length = (v.flags & SQLZ_VALUE_PIECE_LIST) && v.data ? sqlulxldValueLength(&v) : given;
    uint64_t offset = 0;
    if (int rc = grant(w, length, &offset)) return rc;
    if (int rc = copyValue(w, v, length, offset)) return rc;
    // Only now does the room belong to the value; the next grant starts behind it.
    w->fileEnd = offset + length;
    const uint32_t id = l.handle();
    if (w->list)
        if (int rc = sqlulxldLobAddToList(w->list, &id, 1)) return rc;
    // The entry is rewritten last, so an earlier error leaves it a locator. Offset (8 bytes),
    // length (4) and file number (4) fill the 16 bytes of the locator record, so the row keeps its
    // length and later entries stay where they are.
    put16(entry, SQLU_XCOL_LOBFILE);
    put64(entry + SQLU_XCOL_FLAGS, offset);
    put32(entry + SQLU_XCOL_FLAGS + 8, uint32_t(length));
    put32(entry + SQLU_XCOL_FLAGS + 12, uint32_t(w->fileNumber));
    return 0;
}

}  // namespace

int sqlulxldmppLobFile(sqlulxldmppLobWriter** out, int32_t mode, const sqlulxldmppRowShape& shape, uint32_t slots,
                       const char* base, int32_t node, void* relational, sqlulxldLobList* list, SQLO_MEM_POOL pool) {
    *out = nullptr;
    void* block = nullptr;
    if (int rc = take(pool, sizeof(sqlulxldmppLobWriter), &block)) return rc;
    auto* w = new (block) sqlulxldmppLobWriter;
    w->mode = mode;
    w->pool = pool;
    w->shape = shape;
    int rc = 0;
    if (mode == SQLU_XMPP_LOB_MARK) {
        w->slots = slots;
        void *rows = nullptr, *split = nullptr, *flags = nullptr;
        rc = take(pool, sizeof(uint8_t*) * slots, &rows);
        if (rc == 0) rc = take(pool, sizeof(uint16_t) * slots, &split);
        if (rc == 0) rc = take(pool, sizeof(int32_t) * slots, &flags);
        w->lastLobRow = static_cast<uint8_t**>(rows);
        w->splitStatus = static_cast<uint16_t*>(split);
        w->slotFlags = static_cast<int32_t*>(flags);
    } else {
        // The characters held back leave room for the suffix that buildName appends. A refused
        // base is not copied, and the empty name makes sqlulxldmppLobFilesRemove do nothing.
        if (!base || strlen(base) > SQLU_XMPP_NAME_SIZE - 17) rc = report("LOB file base too long", SQLU_XMPP_RC_ENGINE, __LINE__);
        if (rc == 0) strcpy(w->base, base);
        w->node = node;
        w->relational = relational;
        // The list remains the caller's: ownsList is not set here.
        w->list = list;
        void *copy = nullptr, *carry = nullptr;
        if (rc == 0) rc = take(pool, SQLU_XMPP_COPY_PIECE, &copy);
        if (rc == 0) rc = take(pool, shape.maxRowLength, &carry);
        w->copyBuffer = static_cast<uint8_t*>(copy);
        w->carry = static_cast<uint8_t*>(carry);
    }
    *out = w;
    // The writer is already in *out, so the normal end frees whatever was allocated and sets *out
    // back to null.
    if (rc != 0) (void)sqlulxldmppLobFileTerm(out);
    return rc;
}

int sqlulxldmppLobFilesRemove(sqlulxldmppLobWriter* w) {
    if (w->mode != SQLU_XMPP_LOB_CONVERT || !w->base[0]) return 0;
    int first = closeCurrent(w);
    const int32_t last = w->fileNumber;
    // Every number up to the current one is tried, and a missing file is no error, as when no
    // locator ever came. A failed delete does not stop the others; the first error is returned.
    for (w->fileNumber = 0; w->fileNumber <= last; ++w->fileNumber) {
        buildName(w);
        const int rc = sqlodelete(w->name, 0);
        if (rc != 0 && rc != int(SQLO_NOT_FOUND) && first == 0) first = rc;
    }
    // The loop used fileNumber to build the names, so it is put back.
    w->fileNumber = last;
    return first;
}

// Closes the open file but leaves the files on disk. A null writer is accepted, and *writer is
// null afterwards.
int sqlulxldmppLobFileTerm(sqlulxldmppLobWriter** writer) {
    sqlulxldmppLobWriter* w = writer ? *writer : nullptr;
    if (!w) return 0;
    const int rc = closeCurrent(w);
    if (w->ownsList) (void)sqlulxldLobTerm(&w->list);
    for (void* p : {static_cast<void*>(w->lastLobRow), static_cast<void*>(w->splitStatus),
                    static_cast<void*>(w->slotFlags), static_cast<void*>(w->copyBuffer), static_cast<void*>(w->carry),
                    static_cast<void*>(w->memory)})
        if (p) (void)sqlofmblkEx(p);
    w->~sqlulxldmppLobWriter();
    (void)sqlofmblkEx(w);
    *writer = nullptr;
    return rc;
}

// Within a buffer only the latest whole locator row carries SQLU_XROW_PARTITIONED: if rows A and C
// have locators and B has none, A is marked first, then C is marked and A unmarked. The kept
// pointer leads into the buffer, so the slot must be reset before that memory is reused.
void sqlulxldmppMarkLobRow(sqlulxldmppLobWriter* w, uint32_t slot, uint8_t* status, bool split) {
    if (slot >= w->slots || !(get16(status) & SQLU_XROW_LOCATORS)) return;
    // A split row is not marked; its status waits for sqlulxldmppResetSlot.
    if (split) {
        w->splitStatus[slot] = get16(status);
        return;
    }
    if (uint8_t* previous = w->lastLobRow[slot])
        put16(previous, uint16_t(get16(previous) & ~SQLU_XROW_PARTITIONED));
    put16(status, uint16_t(get16(status) | SQLU_XROW_PARTITIONED));
    w->lastLobRow[slot] = status;
    w->slotFlags[slot] |= SQLU_XMPP_SLOT_LOBS;
}

void sqlulxldmppResetSlot(sqlulxldmppLobWriter* w, uint32_t slot) {
    if (slot >= w->slots) return;
    w->lastLobRow[slot] = nullptr;
    // A split row with locators sets the flag for the next buffer too. Its status is then cleared,
    // so it carries over one reset only.
    w->slotFlags[slot] = (w->splitStatus[slot] & SQLU_XROW_LOCATORS) ? SQLU_XMPP_SLOT_LOBS : 0;
    w->splitStatus[slot] = 0;
}

int sqlulxldmppWriteLobs(sqlulxldmppLobWriter* w, uint8_t* row, uint32_t length, bool* lastMarked) {
    *lastMarked = false;
    if (length < SQLU_XROW_HEADER) return report("Transfer row cut short", SQLU_XMPP_RC_BAD_ROW, __LINE__);
    const uint16_t status = get16(row);
    if (status & SQLU_XROW_REJECTED) return 0;
    if (!(status & SQLU_XROW_FORMATTED)) return report("Invalid row status", SQLU_XMPP_RC_BAD_ROW, __LINE__, status);
    if (!(status & SQLU_XROW_LOCATORS)) return 0;
    *lastMarked = (status & SQLU_XROW_PARTITIONED) != 0;
    const uint8_t* end = row + length;
    uint8_t* at = row + SQLU_XROW_HEADER;
    int32_t column = 0;
    // Distances are stored in locator entries alone, so the first locator has to be found by
    // walking the columns from the start.
    for (; column < w->shape.columns; ++column) {
        if (end - at >= SQLU_XCOL_FLAGS && get16(at) == SQLU_XCOL_LOCATOR) break;
        uint32_t size = 0;
        if (int rc = sqlulxldmppEntrySize(at, end, w->shape.fixedLengths ? w->shape.fixedLengths[column] : 0, &size))
            return report("Locator walk past the row", rc, __LINE__, column);
        at += size;
    }
    // The chain from the first locator on; it never names more locators than
    // the row has locator columns.
    for (int32_t count = 0; column < w->shape.columns;) {
        if (end - at < SQLU_XLOC_ENTRY || get16(at) != SQLU_XCOL_LOCATOR)
            return report("Locator chain off its entries", SQLU_XMPP_RC_BAD_ROW, __LINE__, count);
        // Taken as a copy, because convertOne overwrites the entry while the flags and distance
        // are still needed to go on.
        const Locator l = getLocator(at + SQLU_XCOL_FLAGS);
        if (int rc = convertOne(w, at, l)) return rc;
        if (l.flags & SQLU_XLOC_LAST) break;
        // With 2 locator columns, a second locator without SQLU_XLOC_LAST brings count to 2 and
        // the row is refused. The distance is the gap between the end of this entry and the next
        // locator.
        if (++count >= w->shape.locatorColumns || l.distance > uint32_t(end - at - SQLU_XLOC_ENTRY))
            return report("Locator chain past the row", SQLU_XMPP_RC_BAD_ROW, __LINE__, count);
        at += SQLU_XLOC_ENTRY + l.distance;
    }
    // Both bits go once the entries are file references, so a second call on this row returns
    // early. The caller learns of the mark through *lastMarked, which was read before.
    put16(row, uint16_t(status & ~(SQLU_XROW_LOCATORS | SQLU_XROW_PARTITIONED)));
    return 0;
}
