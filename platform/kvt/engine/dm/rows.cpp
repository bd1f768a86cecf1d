// Rows of a table: insert, fetch by row id, update, delete.
//
// Room is found under the table's latch: the pages whose free-space control
// entries promise it, from the append hint on, then the last page, then new
// pages. A row that outgrows its page on an update moves to an overflow
// record elsewhere and its home slot becomes a pointer to it, so its row id
// stays valid; the overflow record is on disk before the pointer is written,
// so a crash leaves the row at home or pointed to, never lost (at worst an
// overflow record nobody points to, which scans pass over).
//
// No call holds two page fixes at once, and the latch is taken before any
// fix, never while one is held.
#include <array>
#include <cstring>
#include <vector>

#include "datapage.h"
#include "dmlog.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "latchhold.h"
#include "rows.h"
#include "table.h"
#include "tablepages.h"
#include "tableindexes.h"

namespace kvt::dm {

namespace {

using storage::LatchHold;

// A row's bytes while a call builds or reads it: a page holds no longer one.
std::vector<uint8_t>& buffer(int which) {
    static thread_local std::array<std::vector<uint8_t>, 2> buffers{std::vector<uint8_t>(32768),
                                                                    std::vector<uint8_t>(32768)};
    return buffers[size_t(which)];
}

int copyOut(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t room, uint32_t* got) {
    *got = length;
    if (length > room) return SQLO_AREA_TOO_SMALL;
    std::memcpy(out, bytes, length);
    return 0;
}

// A fixed page that the data manager may read: laid out (or never written,
// so empty) and with header words that fit the page.
int sound(SQLD_TCB& t, PageFix& f, DataPage& d) {
    if (f.rc()) return f.rc();
    if (d.laidOut() && !d.headerSound()) return badPage(t, f.number(), "its data-page header's words do not fit the page");
    return 0;
}

// A control page keeps its own free-space entry in its own record.
void noteOwnFree(uint8_t* page, uint32_t size, uint32_t number, const DataPage& d) {
    if (!isControlPage(number)) return;
    if (uint8_t* e = fscrEntries(page, size, number)) put16(e + 2 * fscrEntryOf(number), d.usableFree());
}

int writeTableInfo(SQLD_TCB& t, void (*change)(TableInfo&, SQLD_TABLE_STATE&)) {
    PageFix p0(t, 0, true);
    if (p0.rc()) return p0.rc();
    std::string why;
    if (!checkPage0(p0.bytes(), p0.size(), &why)) return badPage(t, 0, why);
    TableInfo info = readTableInfo(p0.bytes());
    change(info, *t.state);
    writeTableInfo(p0.bytes(), info);
    return p0.changed();
}

// The append hint, in the state and on page 0; under the table's latch.
int setHint(SQLD_TCB& t, int32_t page) {
    if (t.state->firstFree == page) return 0;
    t.state->firstFree = page;
    return writeTableInfo(t, [](TableInfo& info, SQLD_TABLE_STATE& s) { info.firstFree = s.firstFree; });
}

// Tries to place the record on `page`: SQLD_NO_MORE_ROWS when it does not
// fit; `free` gets the page's free bytes either way.
int tryPage(SQLD_TCB& t, uint32_t page, const RecordParts& parts, uint32_t* rid, uint32_t* free) {
    PageFix f(t, page, true);
    DataPage d(f.bytes(), f.size());
    if (int rc = sound(t, f, d)) return rc;
    if (!d.laidOut()) isControlPage(page) ? formatFscrPage(f.bytes(), f.size()) : d.format();
    const bool fits = d.fits(parts.length(), t.minRecordLength);
    const int slot = fits ? d.insert(parts, t.minRecordLength) : -1;
    *free = d.usableFree();
    if (slot < 0) return fits ? badPage(t, page, "its free bytes promise room its records do not leave") : SQLD_NO_MORE_ROWS;
    noteOwnFree(f.bytes(), f.size(), page, d);
    if (int rc = f.changed()) return rc;
    *rid = ridOf(page, uint32_t(slot));
    return 0;
}

// The pages whose entries promise room, from the append hint on. The hint
// moves on to the first page that could still take the smallest record:
// the pages before it are full, and the next search passes them no more
// (rows that refill the room a DELETE left would otherwise rescan every page
// filled since, at each insert).
int searchFree(SQLD_TCB& t, const RecordParts& parts, uint32_t* rid) {
    SQLD_TABLE_STATE& s = *t.state;
    const uint32_t need = spaceOf(parts.length(), t.minRecordLength) + 2;
    const uint32_t least = spaceOf(0, t.minRecordLength) + 2;
    const uint32_t pages = s.pages, start = uint32_t(s.firstFree);
    uint32_t firstRoom = 0;  // the first page of the search whose entry promises any room
    std::array<uint8_t, 2 * SQLD_FSCR_INTERVAL> entries;
    for (uint32_t group = fscrPageOf(start); group < pages; group += SQLD_FSCR_INTERVAL) {
        {
            PageFix f(t, group, false);
            if (f.rc()) return f.rc();
            const uint8_t* e = fscrEntries(f.bytes(), f.size(), group);
            if (!e) return badPage(t, group, "its free-space control record is missing or not whole");
            std::memcpy(entries.data(), e, entries.size());
        }
        for (uint32_t i = group < start ? start - group : 0; i < SQLD_FSCR_INTERVAL && group + i < pages; ++i) {
            const uint32_t page = group + i;
            if (page == 0) continue;
            const uint32_t promised = get16(entries.data() + 2 * i);
            if (promised >= least && !firstRoom) firstRoom = page;
            if (promised < need) continue;
            uint32_t free = 0;
            const int rc = tryPage(t, page, parts, rid, &free);
            if (rc != 0 && rc != SQLD_NO_MORE_ROWS) return rc;
            if (int note = noteFree(t, page, free)) return note;  // a promise it broke is taken back
            if (firstRoom == page && free < least) firstRoom = 0;  // it is full now
            if (rc == 0) return firstRoom > start || (!firstRoom && page > start) ? setHint(t, int32_t(firstRoom ? firstRoom : page)) : 0;
        }
    }
    return SQLD_NO_MORE_ROWS;
}

// The last page number of the extent that holds `page` passes the pool's last page.
bool pastLastPage(const SQLD_TCB& t, uint32_t page) {
    const uint64_t extent = t.dataObject.extentSize ? t.dataObject.extentSize : uint32_t(SQLB_DEFAULT_EXTENT);
    return (page / extent + 1) * extent - 1 > uint64_t(SQLB_MAX_POOL_PAGE);
}

// New pages at the table's end until one takes the record (a control page
// may not); page 0 counts each.
int appendPage(SQLD_TCB& t, const RecordParts& parts, uint32_t* rid) {
    SQLD_TABLE_STATE& s = *t.state;
    for (;;) {
        const uint32_t n = s.pages;
        if (pastLastPage(t, n)) {
            logError(kRows, 10, "The maximum pool page number has been reached.");
            return SQLD_MAX_PAGE_REACHED;
        }
        // The page the table ended with is full, or nearly: its entry says so.
        if (n - 1 >= 1) {
            uint32_t free = 0;
            {
                PageFix last(t, n - 1, false);
                DataPage d(last.bytes(), last.size());
                if (int rc = sound(t, last, d)) return rc;
                free = d.laidOut() ? d.usableFree() : d.areaLength();
            }
            if (int rc = noteFree(t, n - 1, free)) return rc;
        }
        int slot = -1;
        {
            PageFix f(t, n, true);
            if (f.rc()) return f.rc();
            DataPage d(f.bytes(), f.size());
            isControlPage(n) ? formatFscrPage(f.bytes(), f.size()) : d.format();
            if (d.fits(parts.length(), t.minRecordLength)) slot = d.insert(parts, t.minRecordLength);
            if (slot < 0 && !isControlPage(n)) return SQLD_RECORD_TOO_LONG;
            noteOwnFree(f.bytes(), f.size(), n, d);
            if (int rc = f.changed()) return rc;
        }
        KVT_KILLPOINT("dm.newpage");
        s.pages = n + 1;
        if (int rc = writeTableInfo(t, [](TableInfo& info, SQLD_TABLE_STATE& st) { info.pages = st.pages; }))
            return rc;
        if (slot >= 0) {
            *rid = ridOf(n, uint32_t(slot));
            return 0;
        }
    }
}

// The row of a page's slot: Empty (NOT_FOUND), its record, or a bad page.
int recordAt(SQLD_TCB& t, PageFix& f, uint32_t slot, Record* r) {
    DataPage d(f.bytes(), f.size());
    if (int rc = sound(t, f, d)) return rc;
    if (!d.laidOut()) return SQLD_RECORD_NOT_FOUND;
    switch (d.record(slot, r)) {
    case DataPage::Slot::Empty:
        return SQLD_RECORD_NOT_FOUND;
    case DataPage::Slot::Bad:
        return badPage(t, f.number(), "slot " + std::to_string(slot) + " points outside the area");
    default:
        if ((r->kind() == SQLD_RECORD_POINTER && r->length != SQLD_RECORD_HEADER_SIZE + 4) ||
            (r->kind() == SQLD_RECORD_OVERFLOW && r->length < SQLD_RECORD_HEADER_SIZE + 4))
            return badPage(t, f.number(), "slot " + std::to_string(slot) + " holds a pointer of another length");
        return 0;
    }
}

bool within(const SQLD_TCB& t, uint32_t rid) {
    const uint32_t page = pageOf(rid);
    return page != 0 && page < t.state->pages;
}

}  // namespace

int placeRecord(SQLD_TCB& t, const RecordParts& parts, uint32_t* rid) {
    LatchHold hold(t.state->latch, true);
    if (t.state->firstFree >= 1) {
        const int rc = searchFree(t, parts, rid);
        if (rc != SQLD_NO_MORE_ROWS) return rc;
        if (int hint = setHint(t, SQLD_NO_FREE_PAGE)) return hint;
    }
    if (t.state->pages > 1) {
        uint32_t free = 0;
        const int rc = tryPage(t, t.state->pages - 1, parts, rid, &free);
        if (rc != SQLD_NO_MORE_ROWS) return rc;
    }
    return appendPage(t, parts, rid);
}

namespace {

// What a page's entry says (a share fix of its control page).
int promisedFree(SQLD_TCB& t, uint32_t page, uint32_t* promised) {
    const uint32_t group = fscrPageOf(page);
    PageFix f(t, group, false);
    if (f.rc()) return f.rc();
    const uint8_t* e = fscrEntries(f.bytes(), f.size(), group);
    if (!e) return badPage(t, group, "its free-space control record is missing or not whole");
    *promised = get16(e + 2 * fscrEntryOf(page));
    return 0;
}

}  // namespace

int noteFree(SQLD_TCB& t, uint32_t page, uint32_t free) {
    const uint32_t group = fscrPageOf(page);
    PageFix f(t, group, true);
    if (f.rc()) return f.rc();
    uint8_t* e = fscrEntries(f.bytes(), f.size(), group);
    if (!e) return badPage(t, group, "its free-space control record is missing or not whole");
    uint8_t* entry = e + 2 * fscrEntryOf(page);
    if (get16(entry) == free) return 0;
    put16(entry, free);
    return f.changed();
}

int freed(SQLD_TCB& t, uint32_t page, uint32_t free) {
    // Room a change took is noted at once. Room a change left is promised
    // when the entry could not hold a record (and its slot) as large as
    // the room it does not tell yet (the page takes the next such row), or once
    // that room is a sixteenth of the page: between those notes the entry
    // promises less than the page has (which no insert minds, and a search
    // that tries the page writes it exact again). A run of deletes on one
    // page, as a load's delete phase makes, writes its entry a few times,
    // not once a row; the others read it under a share fix, so the control
    // page is neither changed nor imaged for the unit's savepoint.
    uint32_t promised = 0;
    if (int rc = promisedFree(t, page, &promised)) return rc;
    if (free == promised) return 0;
    if (free > promised) {
        const uint32_t untold = free - promised;
        if (promised >= untold + 2 && untold < t.state->pageSize / 16) return 0;  // + 2: its slot
    }
    if (int rc = noteFree(t, page, free)) return rc;
    LatchHold hold(t.state->latch, true);
    const int32_t hint = t.state->firstFree;
    return hint == SQLD_NO_FREE_PAGE || int32_t(page) < hint ? setHint(t, int32_t(page)) : 0;
}

int readRow(SQLD_TCB& t, uint32_t rid, uint8_t* out, uint32_t room, uint32_t* length, uint32_t* away) {
    *away = kNoRid;
    if (!within(t, rid)) return SQLD_RECORD_NOT_FOUND;
    {
        PageFix f(t, pageOf(rid), false);
        Record r;
        if (int rc = recordAt(t, f, slotOf(rid), &r)) return rc;
        if (r.kind() == SQLD_RECORD_ROW) return copyOut(r.payload(), r.payloadLength(), out, room, length);
        if (r.kind() != SQLD_RECORD_POINTER) return SQLD_RECORD_NOT_FOUND;
        *away = get32(r.payload());
    }
    return readOverflow(t, rid, *away, out, room, length);
}

int readOverflow(SQLD_TCB& t, uint32_t home, uint32_t target, uint8_t* out, uint32_t room, uint32_t* length) {
    // A pointer whose record is not there, or is another row's, leads
    // nowhere: a move that a crash cut short, read as the row it left.
    if (!within(t, target)) return SQLD_RECORD_NOT_FOUND;
    PageFix f(t, pageOf(target), false);
    Record r;
    if (int rc = recordAt(t, f, slotOf(target), &r)) return rc;
    if (r.kind() != SQLD_RECORD_OVERFLOW || get32(r.payload()) != home) return SQLD_RECORD_NOT_FOUND;
    return copyOut(r.payload() + 4, r.payloadLength() - 4, out, room, length);
}

int removeOverflow(SQLD_TCB& t, uint32_t home, uint32_t target) {
    if (!within(t, target)) return 0;
    uint32_t free = 0;
    {
        PageFix f(t, pageOf(target), true);
        Record r;
        const int rc = recordAt(t, f, slotOf(target), &r);
        if (rc == SQLD_RECORD_NOT_FOUND) return 0;
        if (rc) return rc;
        if (r.kind() != SQLD_RECORD_OVERFLOW || get32(r.payload()) != home) return 0;
        DataPage d(f.bytes(), f.size());
        d.remove(slotOf(target), t.minRecordLength);
        noteOwnFree(f.bytes(), f.size(), pageOf(target), d);
        if (int changed = f.changed()) return changed;
        free = d.usableFree();
    }
    return freed(t, pageOf(target), free);
}

namespace {

// Removes the row at `rid`: its record, or the pointer there and the
// overflow record it names.
int removeRow(SQLD_TCB& t, uint32_t rid) {
    uint32_t away = kNoRid, free = 0;
    {
        PageFix f(t, pageOf(rid), true);
        Record r;
        if (int rc = recordAt(t, f, slotOf(rid), &r)) return rc;
        if (r.kind() == SQLD_RECORD_POINTER)
            away = get32(r.payload());
        else if (r.kind() != SQLD_RECORD_ROW)
            return SQLD_RECORD_NOT_FOUND;
        DataPage d(f.bytes(), f.size());
        d.remove(slotOf(rid), t.minRecordLength);
        noteOwnFree(f.bytes(), f.size(), pageOf(rid), d);
        if (int rc = f.changed()) return rc;
        free = d.usableFree();
    }
    if (away != kNoRid)
        if (int rc = removeOverflow(t, rid, away)) return rc;
    return freed(t, pageOf(rid), free);
}

}  // namespace

int buildRow(SQLD_TCB& t, SQLD_VALUE* const* values, uint32_t count, uint8_t* out, uint32_t* length) {
    const uint32_t room = t.maxRecordLength + SQLD_ROW_HEADER_SIZE;
    return t.flags & SQLD_TCB_VALUE_COMPRESSION ? sqldFastFormatValCompress(&t, values, count, out, room, length)
                                                 : sqldFastFormatFixedVar(&t, values, count, out, room, length);
}

namespace {

// The update's steps that do not move the row: at home (a row, or the row
// back home over its pointer), or in its overflow record. `done` says
// whether one of them took it.
int updateInPlace(SQLD_TCB& t, uint32_t rid, uint32_t away, const uint8_t* row, uint32_t length, bool* done) {
    *done = false;
    uint32_t free = 0;
    {
        PageFix f(t, pageOf(rid), true);
        Record r;
        if (int rc = recordAt(t, f, slotOf(rid), &r)) return rc;
        const uint8_t expected = away == kNoRid ? SQLD_RECORD_ROW : SQLD_RECORD_POINTER;
        if (r.kind() != expected) return SQLD_RECORD_NOT_FOUND;
        DataPage d(f.bytes(), f.size());
        RecordParts parts;
        parts.row = row;
        parts.rowLength = length;
        if (d.replace(slotOf(rid), parts, t.minRecordLength)) {
            noteOwnFree(f.bytes(), f.size(), pageOf(rid), d);
            if (int rc = f.changed()) return rc;
            free = d.usableFree();
            *done = true;
        }
    }
    if (*done) {
        if (away != kNoRid)
            if (int rc = removeOverflow(t, rid, away)) return rc;
        return freed(t, pageOf(rid), free);
    }
    if (away == kNoRid) return 0;
    PageFix f(t, pageOf(away), true);
    Record r;
    if (int rc = recordAt(t, f, slotOf(away), &r)) return rc;
    if (r.kind() != SQLD_RECORD_OVERFLOW || get32(r.payload()) != rid) return 0;
    uint8_t home[4];
    put32(home, rid);
    DataPage d(f.bytes(), f.size());
    const RecordParts parts{SQLD_RECORD_OVERFLOW, home, 4, row, length};
    if (!d.replace(slotOf(away), parts, t.minRecordLength)) return 0;
    noteOwnFree(f.bytes(), f.size(), pageOf(away), d);
    *done = true;
    return f.changed();
}

// The row moves: a new overflow record, on disk before the home slot
// points to it; then the old overflow record goes.
int updateMoving(SQLD_TCB& t, uint32_t rid, uint32_t away, const uint8_t* row, uint32_t length) {
    uint8_t home[4];
    put32(home, rid);
    uint32_t target = 0;
    if (int rc = placeRecord(t, RecordParts{SQLD_RECORD_OVERFLOW, home, 4, row, length}, &target)) return rc;
    if (int rc = sqlbPurgeAllPagesInRange(t.state->globals, &t.dataObject, pageOf(target), pageOf(target),
                                          SQLB_ADDR_OBJECT, 0))
        return rc;
    KVT_KILLPOINT("dm.update.moved");
    uint32_t free = 0;
    {
        PageFix f(t, pageOf(rid), true);
        Record r;
        int rc = recordAt(t, f, slotOf(rid), &r);
        if (rc == 0 && r.kind() != SQLD_RECORD_ROW && r.kind() != SQLD_RECORD_POINTER) rc = SQLD_RECORD_NOT_FOUND;
        if (rc) {
            f.release();
            removeOverflow(t, rid, target);  // the row went meanwhile: so does its new place
            return rc;
        }
        uint8_t pointer[4];
        put32(pointer, target);
        DataPage d(f.bytes(), f.size());
        // A pointer is no longer than any record, so it takes the row's place.
        if (!d.replace(slotOf(rid), RecordParts{SQLD_RECORD_POINTER, pointer, 4, nullptr, 0}, t.minRecordLength))
            return badPage(t, pageOf(rid), "a pointer does not fit where a row was");
        noteOwnFree(f.bytes(), f.size(), pageOf(rid), d);
        if (int changed = f.changed()) return changed;
        free = d.usableFree();
    }
    if (away != kNoRid)
        if (int rc = removeOverflow(t, rid, away)) return rc;
    return freed(t, pageOf(rid), free);
}

}  // namespace

int insertRow(sqle_agent_privatecb* agent, SQLD_TCB& table, SQLD_VALUE* const* values, uint32_t count, uint32_t* rid,
              bool* leftChanges) {
    *leftChanges = false;
    if (int rc = usable(&table)) return rc;
    ChangeScope change(agent, table);
    if (change.rc()) return change.rc();
    if (!rid) return SQLB_REQUEST_NOT_VALID;
    std::vector<uint8_t>& row = buffer(0);
    uint32_t length = 0;
    if (int rc = buildRow(table, values, count, row.data(), &length)) return rc;
    // The indexes take the row's keys once it has its row id; a unique
    // index that refuses one (its insert finds the key in the same descent)
    // has taken none of them back, and the row goes again: a refused row
    // leaves the table as it was.
    RecordParts parts;
    parts.row = row.data();
    parts.rowLength = length;
    *leftChanges = true;
    if (int rc = placeRecord(table, parts, rid)) return rc;
    const int rc = kvtIndexRowChange(agent, &table, nullptr, 0, 0, row.data(), length, *rid);
    if (rc == 0) return 0;
    if (int removed = removeRow(table, *rid)) return removed;
    *rid = SQLD_NO_RID;
    *leftChanges = rc != SQLI_DUPLICATE_KEY;  // another failure may have left its index half changed
    return rc;
}

}  // namespace kvt::dm

using namespace kvt::dm;

extern "C" KVT_EXPORT int sqldRowInsert(struct sqle_agent_privatecb* agent, SQLD_TCB* table, SQLD_VALUE* const* values,
                                        uint32_t count, uint32_t* rid) {
    if (!table) return SQLB_REQUEST_NOT_VALID;
    bool leftChanges = false;
    return insertRow(agent, *table, values, count, rid, &leftChanges);
}

extern "C" KVT_EXPORT int sqldFetchDirect(struct sqle_agent_privatecb*, SQLD_TCB* table, uint32_t rid,
                                          uint8_t* record, uint32_t room, uint32_t* length) {
    if (int rc = usable(table)) return rc;
    if (!record || !length) return SQLB_REQUEST_NOT_VALID;
    uint32_t away = 0;
    return readRow(*table, rid, record, room, length, &away);
}

extern "C" KVT_EXPORT int sqldRowUpdate(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t rid,
                                        SQLD_VALUE* const* values, uint32_t count) {
    if (int rc = usable(table)) return rc;
    ChangeScope change(agent, *table);
    if (change.rc()) return change.rc();
    if (count && !values) return SQLB_REQUEST_NOT_VALID;
    SQLD_TCB& t = *table;
    std::vector<uint8_t>& old = buffer(1);
    uint32_t oldLength = 0, away = 0;
    if (int rc = readRow(t, rid, old.data(), uint32_t(old.size()), &oldLength, &away)) return rc;
    // The new row: the row's own values, then those given, which win.
    std::vector<sqlz_value> current(t.columnCount);
    if (int rc = sqldRowToValues(&t, old.data(), oldLength, current.data(), t.columnCount))
        return rc == SQLD_BAD_DATA_PAGE ? badPage(t, pageOf(rid), "a row fails its checks") : rc;
    std::vector<SQLD_VALUE> merged(t.columnCount);
    std::vector<SQLD_VALUE*> all;
    all.reserve(t.columnCount + count);
    for (uint16_t c = 0; c < t.columnCount; ++c) {
        merged[c].column = c;
        merged[c].value = current[c];
        all.push_back(&merged[c]);
    }
    all.insert(all.end(), values, values + count);
    std::vector<uint8_t>& row = buffer(0);
    uint32_t length = 0;
    if (int rc = buildRow(t, all.data(), uint32_t(all.size()), row.data(), &length)) return rc;
    if (int rc = kvtIndexRowCheck(agent, table, row.data(), length, rid)) return rc;
    const std::vector<uint8_t> before = t.indexCount ? std::vector<uint8_t>(old.data(), old.data() + oldLength)
                                                     : std::vector<uint8_t>();
    const std::vector<uint8_t> after = t.indexCount ? std::vector<uint8_t>(row.data(), row.data() + length)
                                                    : std::vector<uint8_t>();
    bool done = false;
    if (int rc = updateInPlace(t, rid, away, row.data(), length, &done)) return rc;
    if (!done)
        if (int rc = updateMoving(t, rid, away, row.data(), length)) return rc;
    return kvtIndexRowChange(agent, table, before.data(), oldLength, rid, after.data(), length, rid);
}

extern "C" KVT_EXPORT int sqldDeleteRow(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t rid) {
    if (int rc = usable(table)) return rc;
    ChangeScope change(agent, *table);
    if (change.rc()) return change.rc();
    SQLD_TCB& t = *table;
    if (!within(t, rid)) return SQLD_RECORD_NOT_FOUND;
    // The row as it was, for its index entries.
    std::vector<uint8_t> before;
    uint32_t beforeLength = 0;
    if (t.indexCount) {
        std::vector<uint8_t>& old = buffer(1);
        uint32_t ignored = 0;
        if (int rc = readRow(t, rid, old.data(), uint32_t(old.size()), &beforeLength, &ignored)) return rc;
        before.assign(old.data(), old.data() + beforeLength);
    }
    if (int rc = removeRow(t, rid)) return rc;
    return t.indexCount ? kvtIndexRowChange(agent, table, before.data(), beforeLength, rid, nullptr, 0, 0) : 0;
}
