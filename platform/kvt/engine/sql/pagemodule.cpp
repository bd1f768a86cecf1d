// The virtual-table module kvtpage (pagemodule.h).
#include "pagemodule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "rowplace.h"
#include "sqllobs.h"
#include "sqlp.h"
#include "sqlr.h"
#include "statement.h"
#include "rows.h"
#include "sqlzkrcb.h"
#include "tableindexes.h"

namespace kvt::sql {

namespace {

// Lets SQLite read and write the engine's tables as virtual tables. Connecting fixes a table's
// control block and declares its columns; planning picks an index range or a full scan and passes
// the choice in idxNum and idxStr, which xFilter decodes to open the scan. Both kinds of scan feed
// advance, which turns the next record into the values xColumn hands out. Writes convert SQLite's
// arguments, check which node the row belongs to, then lock and change the row. Store errors met
// while scanning or writing go through refuse, which leaves them on the session and yields
// SQLite's code.
constexpr int32_t kSqlForeignRow = -901;
constexpr int32_t kSqlKeyUpdate = KVT_STORE_NOT_SUPPORTED;

// xConnect hands SQLite the address of base, so this cast holds only while base is the first
// member of PageTable.
PageTable& tableOf(sqlite3_vtab* v) { return *reinterpret_cast<PageTable*>(v); }

// Keeps an error of the page store's calls for the session and answers
// SQLite's code for it.
int refuse(PageTable& t, int32_t reason, std::vector<std::string> tokens = {}) {
    t.session->noteError({reason, 0, std::move(tokens)});
    // SQLite owns this string, so the new one must come from its allocator and the old one must be
    // freed before it is replaced.
    sqlite3_free(t.base.zErrMsg);
    t.base.zErrMsg = sqlite3_mprintf("the page store refused the row (reason 0x%08X)", unsigned(reason));
    // Only a duplicate key counts as a constraint failure, which a conflict clause of the
    // statement can act on; other reasons end the statement.
    return reason == SQLI_DUPLICATE_KEY ? SQLITE_CONSTRAINT : SQLITE_ERROR;
}

// The plan of an index range: per argument its key part and operator.
enum Op : char { kEq = '=', kGt = '>', kGe = ')', kLt = '<', kLe = '(' };

bool isText(uint16_t t) {
    return t == SQLV_TYPE_CHAR || t == SQLV_TYPE_VARCHAR || t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC;
}

// Whether SQLite's comparison under `collation` orders as the index does.
bool collationAgrees(const ColumnType& c, const char* collation) {
    // A missing collation counts as BINARY, which does not agree for text or wide decimals.
    const std::string coll = collation ? collation : "BINARY";
    if (isText(c.type)) return coll == "KVTPAD";
    if (c.wideDecimal()) return coll == "KVTDEC";
    // Long and LOB columns never bound an index range; their conditions are left to SQLite.
    if (c.type == SQLV_TYPE_LONG_VARCHAR || c.type == SQLV_TYPE_LONG_VARGRAPHIC || c.type == SQLV_TYPE_BLOB ||
        c.type == SQLV_TYPE_CLOB || c.type == SQLV_TYPE_DBCLOB)
        return false;
    return true;
}

// Operators without a range meaning give 0, which candidateOf matches to no bound, so SQLite alone
// checks them.
char opOf(unsigned char sqliteOp) {
    switch (sqliteOp) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return kEq;
    case SQLITE_INDEX_CONSTRAINT_GT: return kGt;
    case SQLITE_INDEX_CONSTRAINT_GE: return kGe;
    case SQLITE_INDEX_CONSTRAINT_LT: return kLt;
    case SQLITE_INDEX_CONSTRAINT_LE: return kLe;
    default: return 0;
    }
}

// plan and constraints run in step, two characters of plan for each constraint. Equality on part 0
// and >= on part 1 give the plan "0=1)" and two constraints, and openRange later reads argv[0] and
// argv[1] by the same positions.
struct Candidate {
    double cost = 0, rows = 0;
    std::string plan;                  // part and operator per argument
    std::vector<int> constraints;      // the constraint of each argument
    bool unique = false, orderBy = false;
};

// The best use of one index for the constraints: equalities on its leading
// parts, then at most a lower and an upper bound on the next part.
Candidate candidateOf(const PageTable& t, const SQLD_IDEF& def, sqlite3_index_info* info) {
    Candidate c;
    int eq = 0, parts = 0;
    bool range = false;
    for (uint32_t k = 0; k < def.keyCount && !range; ++k) {
        // Included columns are carried in the index but do not order it, so the usable key ends at
        // the first one.
        if (def.keys[k].flags & SQLD_IDEF_KEY_INCLUDE) break;
        ++parts;
        const int column = def.keys[k].column;
        int lower = -1, upper = -1, equal = -1;
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto& con = info->aConstraint[i];
            if (!con.usable || con.iColumn != column || !collationAgrees(t.columns[column], sqlite3_vtab_collation(info, i)))
                continue;
            const char op = opOf(con.op);
            // The first match fills each slot. Further conditions on the same column do not narrow
            // the range and are left to SQLite's own check.
            if (op == kEq && equal < 0) equal = i;
            if ((op == kGt || op == kGe) && lower < 0) lower = i;
            if ((op == kLt || op == kLe) && upper < 0) upper = i;
        }
        if (equal >= 0) {
            // The part number is a single character counted from '0'; openRange subtracts '0' to
            // get it back.
            c.plan += char('0' + k);
            c.plan += kEq;
            c.constraints.push_back(equal);
            ++eq;
            continue;
        }
        for (const int i : {lower, upper})
            if (i >= 0) {
                c.plan += char('0' + k);
                c.plan += opOf(info->aConstraint[i].op);
                c.constraints.push_back(i);
                range = true;
            }
        // Without an equality on this part, later parts are not in order across the range, so they
        // cannot narrow it.
        break;
    }
    const double n = std::max<double>(double(t.rows), 1);
    // parts also counts the part where the loop stopped, so eq equals parts only when every key
    // part has an equality. A unique index on two parts with only the first one fixed has parts 2
    // and eq 1 and may give many rows.
    c.unique = (def.flags & SQLD_IDEF_UNIQUE) && eq == parts && parts > 0;
    // Each equality is taken to keep a tenth of the rows and a range a quarter. With 4001 rows,
    // one equality gives about 400 rows and a cost near 822, against 4011 for the table scan; a
    // range on the next part brings the rows down to about 100.
    c.rows = c.unique ? 1 : std::max(1.0, n / std::pow(10.0, eq) / (range ? 4 : 1));
    c.cost = 10 + std::log2(n + 1) + 2 * c.rows;
    // The index order serves ORDER BY when its terms are the parts after the
    // equalities, in the parts' directions, on columns without nulls (the
    // engine's order puts nulls last, SQLite's first).
    if (info->nOrderBy > 0) {
        bool ok = true;
        for (int o = 0; o < info->nOrderBy && ok; ++o) {
            // Terms are matched from the first part after the equalities. With an index on A, B
            // and a condition A = 5, ORDER BY B fits, while ORDER BY A, B does not, since its
            // first term is compared with part B.
            const uint32_t k = uint32_t(eq + o);
            const auto& ob = info->aOrderBy[o];
            ok = k < def.keyCount && !(def.keys[k].flags & SQLD_IDEF_KEY_INCLUDE) && ob.iColumn == def.keys[k].column &&
                 bool(ob.desc) == bool(def.keys[k].flags & SQLD_IDEF_KEY_DESCENDING) && !t.columns[ob.iColumn].nullable;
        }
        c.orderBy = ok;
    }
    return c;
}

// The lowest value of a key part's type in the key order (`buffer` holds its bytes).
sqlz_value lowest(const ColumnType& c, std::string& buffer) {
    // The value returned points into buffer, so the caller must keep the buffer alive and
    // unchanged as long as the value is used.
    buffer.assign(std::max<size_t>(size_t(uint16_t(c.lengthWord)), 16), '\0');
    sqlz_value v{c.type, c.lengthWord, 0, 0, buffer.data()};
    switch (c.type) {
    case SQLV_TYPE_SMALLINT: { const int16_t x = std::numeric_limits<int16_t>::min(); std::memcpy(buffer.data(), &x, 2); break; }
    case SQLV_TYPE_INTEGER: { const int32_t x = std::numeric_limits<int32_t>::min(); std::memcpy(buffer.data(), &x, 4); break; }
    case SQLV_TYPE_BIGINT: { const int64_t x = std::numeric_limits<int64_t>::min(); std::memcpy(buffer.data(), &x, 8); break; }
    case SQLV_TYPE_REAL: { const float x = -std::numeric_limits<float>::infinity(); std::memcpy(buffer.data(), &x, 4); break; }
    case SQLV_TYPE_DOUBLE: { const double x = -std::numeric_limits<double>::infinity(); std::memcpy(buffer.data(), &x, 8); break; }
    case SQLV_TYPE_DECIMAL: {
        // Packed decimal holds two digits a byte with the sign in the last half byte, D for minus.
        // Precision 5 gives 99 99 9D, which is -99999. Precision 4 also takes three bytes but
        // leaves the first half byte unused, hence 09 99 9D.
        const int bytes = sqlzPackedLength(c.precision());
        std::memset(buffer.data(), 0x99, size_t(bytes));
        if (c.precision() % 2 == 0) buffer[0] = 0x09;
        buffer[size_t(bytes - 1)] = char(0x9D);
        break;
    }
    default: break;  // bytes of zeros: below every character, date and time
    }
    return v;
}

// At most one of scan and indexScan is open at a time, and advance chooses its source by whether
// scan is set. base must stay the first member for cursorOf. The index scan is opened on the
// address of block, which is why block is kept here and not in openRange.
struct PageCursor {
    sqlite3_vtab_cursor base{};
    PageTable* table = nullptr;
    SQLD_SCAN* scan = nullptr;
    KVT_INDEX_SCAN* indexScan = nullptr;
    SQLB_OBJECT_DESC indexObject{};
    SQLI_IXCB block{};
    std::vector<uint8_t> record;
    uint32_t length = 0, rid = 0;
    std::vector<sqlz_value> values;
    bool eof = true;
    DirectRead* direct = nullptr;  // the statement that reads its rows directly (statement.h)

    // Clearing the pointers makes a second call harmless: xFilter closes before each new scan and
    // xClose closes once more at the end.
    void close() {
        if (scan) sqldmclo(scan);
        if (indexScan) kvtIndexScanClose(indexScan);
        scan = nullptr;
        indexScan = nullptr;
    }
};

PageCursor& cursorOf(sqlite3_vtab_cursor* c) { return *reinterpret_cast<PageCursor*>(c); }

// Takes the table's share lock ahead of an index range; a table scan asks for sharing through
// sqldScanOpen instead. Temporary tables take no lock.
int lockShare(PageTable& t) {
    if (t.tcb->flags & SQLD_TCB_TEMPORARY) return 0;
    SQLP_LOCK_REQUEST r{};
    r.poolId = uint16_t(t.tcb->poolId);
    r.objectId = uint16_t(t.tcb->tableId);
    r.kind = SQLP_KIND_TABLE;
    r.mode = SQLP_MODE_S;
    r.duration = SQLP_DURATION_UNIT;
    r.mark = SQLP_REQUEST_MARK;
    return sqlplrq(t.session->agent(), &r);
}

// Reads the next row of the cursor's scan into its values.
int advance(PageCursor& c) {
    PageTable& t = *c.table;
    // Goes round again only when an index entry's row has gone; every other outcome returns.
    for (;;) {
        int rc = 0;
        if (c.scan) {
            SQLD_ROW row;
            rc = sqldRowFetch(c.scan, &row);
            if (rc == 0) {
                c.rid = row.rid;
                // Copies the record into the cursor's own buffer, which then serves both kinds of
                // scan when the values are taken from it.
                c.record.assign(row.record, row.record + row.length);
                c.length = row.length;
            }
        } else {
            rc = kvtIndexScanNext(c.indexScan, nullptr, &c.rid);  // the row gives the values
            if (rc == 0) {
                // Resized to full room before every fetch; c.length, not the vector's size, tells
                // how much of it the row fills.
                c.record.resize(std::max<uint32_t>(t.tcb->maxRecordLength + 64, 256));
                rc = sqldFetchDirect(t.session->agent(), t.tcb, c.rid, c.record.data(), uint32_t(c.record.size()),
                                     &c.length);
                if (rc == SQLD_RECORD_NOT_FOUND) continue;  // deleted since the entry was read
            }
        }
        // Both scans report their end by this code, and it is no error for SQLite.
        if (rc == SQLD_NO_MORE_ROWS) {
            c.eof = true;
            return SQLITE_OK;
        }
        if (rc) return refuse(t, rc);
        rc = sqldRowToValues(t.tcb, c.record.data(), c.length, c.values.data(), uint32_t(c.values.size()));
        if (rc) return refuse(t, rc);
        // Counts rows handed to SQLite, including those its own check of the conditions then
        // drops.
        ++t.session->counters().rowsRead;
        c.eof = false;
        return SQLITE_OK;
    }
}

// Opens the index range of the plan; false when a bound does not convert
// into its part's type (the caller scans the table instead).
bool openRange(PageCursor& c, const SQLD_IDEF& def, const char* plan, sqlite3_value** argv, int* rc) {
    PageTable& t = *c.table;
    // A failure returns true with *rc set, since false means "scan the table instead". The caller
    // must therefore look at rc before the result.
    if ((*rc = kvt::index::blockOf(*t.tcb, def, c.indexObject, c.block, true))) return true;
    const int parts = c.block.partCount;
    const size_t count = size_t(parts);
    // Both vectors get their full size at once because start and stop keep pointers into their
    // elements; growing them later would leave those pointers dangling.
    std::vector<EngineValue> bounds(2 * count);
    std::vector<std::string> padding(2 * count);
    std::vector<sqlz_value> start(count), stop(count);
    std::vector<bool> haveStart(count), haveStop(count);
    bool exactStart = true, exactStop = true;
    const size_t n = std::strlen(plan) / 2;
    for (size_t a = 0; a < n; ++a) {
        const int k = plan[2 * a] - '0';
        const char op = plan[2 * a + 1];
        const bool desc = def.keys[k].flags & SQLD_IDEF_KEY_DESCENDING;
        // Each part has two slots, 2k for a lower bound or equality and 2k + 1 for an upper bound.
        // Part 1 with both > and < uses slots 2 and 3, so neither overwrites the other.
        EngineValue& v = bounds[size_t(2 * k + (op == kLt || op == kLe))];
        if (toEngine(argv[a], t.columns[def.keys[k].column], v)) return false;
        // No comparison with null is true, yet the index does hold nulls as keys. The table scan
        // taken instead leaves the decision to SQLite.
        if (v.value.flags & SQLZ_VALUE_NULL) return false;
        v.value.data = v.bytes.data();
        const bool lower = op == kGt || op == kGe || op == kEq, upper = op == kLt || op == kLe || op == kEq;
        // On a descending part the index runs from high to low, so the bounds change ends: A > 5
        // becomes an exclusive stop at 5. An equality sets both ends.
        if (lower) (desc ? stop : start)[size_t(k)] = v.value, (desc ? haveStop : haveStart)[size_t(k)] = true;
        if (upper) (desc ? start : stop)[size_t(k)] = v.value, (desc ? haveStart : haveStop)[size_t(k)] = true;
        if (op == kGt) (desc ? exactStop : exactStart) = false;
        if (op == kLt) (desc ? exactStart : exactStop) = false;
    }
    // Parts without a bound: the lowest or highest value (null is above
    // every value), and the bound inclusive; SQLite checks every row again.
    bool anyStart = false, anyStop = false, padStart = false, padStop = false;
    for (int k = 0; k < parts; ++k) {
        const bool desc = def.keys[k].flags & SQLD_IDEF_KEY_DESCENDING;
        const ColumnType& col = t.columns[def.keys[k].column];
        anyStart = anyStart || haveStart[size_t(k)];
        anyStop = anyStop || haveStop[size_t(k)];
        // For A > 5 on an ascending index over A and B, the start is 5 with the lowest B, taken
        // inclusively. Rows with A = 5 are therefore read as well and dropped by SQLite.
        for (const bool isStart : {true, false}) {
            if ((isStart ? haveStart : haveStop)[size_t(k)]) continue;
            (isStart ? padStart : padStop) = true;
            sqlz_value v = lowest(col, padding[size_t(2 * k + !isStart)]);
            // An ascending part gets its lowest value at the start and null at the stop; a
            // descending part gets them the other way round.
            if (isStart == desc) v.flags = SQLZ_VALUE_NULL;
            (isStart ? start : stop)[size_t(k)] = v;
        }
    }
    *rc = kvtIndexScanOpen(t.session->agent(), &c.block, anyStart ? start.data() : nullptr,
                           padStart || exactStart, anyStop ? stop.data() : nullptr, padStop || exactStop,
                           &c.indexScan);
    return true;
}

int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    auto* session = static_cast<Session*>(aux);
    // The first three arguments are SQLite's own: module, database and table name. The pool and
    // table numbers follow them.
    if (argc < 5) return SQLITE_ERROR;
    auto t = std::make_unique<PageTable>();
    t->session = session;
    t->poolId = uint16_t(std::atoi(argv[3]));
    t->tableId = uint16_t(std::atoi(argv[4]));
    // The control block stays fixed for as long as the virtual table is connected; xDisconnect
    // gives it back.
    if (int rc = sqldFixTCB(session->agent(), t->poolId, t->tableId, 0, 8, &t->tcb)) {
        *err = sqlite3_mprintf("table %d.%d does not fix (0x%08X)", t->poolId, t->tableId, unsigned(rc));
        return SQLITE_ERROR;
    }
    t->columns = columnTypesOf(*t->tcb);
    const kvt::catalog::TableInfo* info = session->snapshot()->table(t->poolId, t->tableId);
    std::string ddl = "CREATE TABLE x(";
    for (size_t c = 0; c < t->columns.size(); ++c) {
        // A column the catalog does not describe is named by its position: C1, C2 and so on.
        const std::string name = info && c < info->columns.size() ? info->columns[c].name : "C" + std::to_string(c + 1);
        // An identity column is kept apart from the other generated columns, because its values
        // are tied to a sequence.
        if (info && c < info->columns.size() && info->columns[c].generated != ' ' && !info->columns[c].identity)
            t->generated.push_back(int(c));
        if (info && c < info->columns.size() && info->columns[c].identity) {
            t->identity = int(c);
            t->identityAlways = info->columns[c].generated == 'A';
            t->sequence = info->identitySequence;
        }
        ddl += (c ? ", " : "") + quoted(name) + " " + declarationOf(t->columns[c]);
    }
    ddl += ")";
    uint32_t pages = 0;
    sqldTablePageCount(t->tcb, &pages);
    // An estimate for the planner only, at 40 rows a page: 100 pages give 4001. The added 1 keeps
    // an empty table from counting as 0 rows.
    t->rows = int64_t(pages) * 40 + 1;
    if (sqlite3_declare_vtab(db, ddl.c_str()) != SQLITE_OK) {
        // The unique_ptr frees only the PageTable, so the control block has to be given back by
        // hand on this path.
        sqldUnfixTCB(session->agent(), t->tcb);
        *err = sqlite3_mprintf("the table's declaration is refused: %s", sqlite3_errmsg(db));
        return SQLITE_ERROR;
    }
    // Lets a conflict clause act on the SQLITE_CONSTRAINT that refuse returns for a duplicate key.
    sqlite3_vtab_config(db, SQLITE_VTAB_CONSTRAINT_SUPPORT, 1);
    *out = &t.release()->base;
    return SQLITE_OK;
}

// Serves for dropping the virtual table too, so a drop leaves the engine's table in place. The
// unfix comes first because it needs the session and control block held in t.
int xDisconnect(sqlite3_vtab* v) {
    PageTable* t = &tableOf(v);
    sqldUnfixTCB(t->session->agent(), t->tcb);
    delete t;
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
    PageTable& t = tableOf(v);
    Candidate best;
    // The full scan is the mark to beat: an index is taken only when its cost is strictly lower,
    // and among equal indexes the first one stays.
    best.cost = double(t.rows) + 10;
    best.rows = double(t.rows);
    int bestIndex = -1;
    for (uint32_t i = 0; i < t.tcb->indexCount; ++i) {
        // A block index names blocks, not rows: no row is read through it.
        if (t.tcb->indexDefs[i].flags & SQLD_IDEF_BLOCK) continue;
        Candidate c = candidateOf(t, t.tcb->indexDefs[i], info);
        if (c.constraints.empty() && !c.orderBy) continue;
        if (c.constraints.empty()) c.cost = 2 * double(t.rows) + 10;
        if (c.cost < best.cost) best = std::move(c), bestIndex = int(i);
    }
    info->estimatedCost = best.cost;
    info->estimatedRows = sqlite3_int64(best.rows);
    // 0 stands for the table scan and i + 1 for index i, which xFilter turns back by subtracting
    // 1.
    info->idxNum = bestIndex + 1;
    if (bestIndex < 0) return SQLITE_OK;
    for (size_t a = 0; a < best.constraints.size(); ++a) {
        // argvIndex counts from 1 and follows the order of the plan, so xFilter receives argument
        // a for the plan's characters 2a and 2a + 1.
        info->aConstraintUsage[best.constraints[a]].argvIndex = int(a + 1);
        info->aConstraintUsage[best.constraints[a]].omit = 0;  // SQLite checks every row again
    }
    // SQLite frees this string itself, as needToFreeIdxStr tells it, so it must come from SQLite's
    // allocator.
    info->idxStr = sqlite3_mprintf("%s", best.plan.c_str());
    info->needToFreeIdxStr = 1;
    info->orderByConsumed = best.orderBy;
    if (best.unique) info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
    auto* c = new PageCursor;
    c->table = &tableOf(v);
    c->values.resize(c->table->columns.size());
    // The statement stepped now reads this table's rows directly.
    DirectRead* d = c->table->session->directClaim;
    // The claim is taken only when it is still free, names this table and has one entry per
    // column. Clearing it afterwards keeps a second cursor on the same table, as in a self-join,
    // from taking it too.
    if (d && !d->row && d->poolId == c->table->poolId && d->tableId == c->table->tableId &&
        d->given.size() == c->values.size()) {
        d->row = &c->values;
        c->direct = d;
        c->table->session->directClaim = nullptr;
    }
    *out = &c->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cur) {
    PageCursor* c = &cursorOf(cur);
    // The statement holds a pointer to this cursor's values, which must be withdrawn before the
    // cursor is deleted.
    if (c->direct) c->direct->row = nullptr;
    c->close();
    delete c;
    return SQLITE_OK;
}

// SQLite may call this many times on one cursor, for instance for the inner table of a join, so
// whatever the last call opened is closed first. eof stays true until a row has been read.
int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int, sqlite3_value** argv) {
    PageCursor& c = cursorOf(cur);
    PageTable& t = *c.table;
    c.close();
    c.eof = true;
    int rc = 0;
    bool ranged = false;
    if (idxNum > 0 && uint32_t(idxNum) <= t.tcb->indexCount) {
        if ((rc = lockShare(t))) return refuse(t, rc);
        ranged = openRange(c, t.tcb->indexDefs[idxNum - 1], idxStr ? idxStr : "", argv, &rc);
        // Must come before the test of ranged, which is also true when opening the range failed.
        if (rc) return refuse(t, rc);
    }
    if (ranged) {
        ++t.session->counters().indexScans;
    } else {
        // Reached both when no index was planned and when a bound did not convert to its column's
        // type.
        if ((rc = sqldScanOpen(t.session->agent(), t.tcb, SQLD_SCAN_SHARE, SQLD_NO_RID, &c.scan)))
            return refuse(t, rc);
        ++t.session->counters().tableScans;
    }
    // SQLite expects the cursor to stand on the first row, or at the end, when this returns.
    return advance(c);
}

int xNext(sqlite3_vtab_cursor* cur) { return advance(cursorOf(cur)); }
int xEof(sqlite3_vtab_cursor* cur) { return cursorOf(cur).eof; }

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int column) {
    PageCursor& c = cursorOf(cur);
    PageTable& t = *c.table;
    // Leaving the result unset is what makes sqlite3_value_nochange true for this column in
    // valuesOf, which then omits it from the update.
    if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK;  // an UPDATE that keeps the column
    if (c.direct && c.direct->given[size_t(column)]) {
        sqlite3_result_null(ctx);  // the statement reads the value from the row
        return SQLITE_OK;
    }
    const ColumnType& type = t.columns[size_t(column)];
    const sqlz_value& v = c.values[size_t(column)];
    int rc = isLob(type.type) ? lobToSqlite(t, ctx, type, v) : toSqlite(ctx, type, v);
    return rc ? refuse(t, rc) : SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = cursorOf(cur).rid;
    return SQLITE_OK;
}

// The row's values from SQLite's arguments (argv[2] on: one per column),
// each converted into its column's type; unchanged columns of an UPDATE
// are left out.
int valuesOf(PageTable& t, int argc, sqlite3_value** argv, bool update, std::vector<EngineValue>& held,
             std::vector<SQLD_VALUE>& values) {
    // held owns the converted bytes and values refers to them, so held must stay untouched until
    // the row has been written. Both come from the table's scratch space and are reused from row
    // to row.
    held.resize(t.columns.size());
    values.clear();
    // The two leading arguments are the old and the new row id, so column 3 is found in argv[5].
    for (size_t c = 0; c < t.columns.size() && int(c) + 2 < argc; ++c) {
        sqlite3_value* v = argv[c + 2];
        if (update && sqlite3_value_nochange(v)) continue;
        const ColumnType& type = t.columns[c];
        const int rc = isLob(type.type) ? lobToEngine(t, uint32_t(c), v, held[c]) : toEngine(v, type, held[c]);
        if (rc) {
            const kvt::catalog::TableInfo* info = t.session->snapshot()->table(t.poolId, t.tableId);
            // The error carries the column's name, or its number from 1 when the catalog has none.
            // As the error is already noted here, xUpdate returns this code as it is.
            return refuse(t, rc, {info && c < info->columns.size() ? info->columns[c].name : std::to_string(c + 1)});
        }
        SQLD_VALUE d{};
        // An UPDATE may leave columns out, so the position in values does not tell the column; it
        // has to be stored.
        d.column = uint16_t(c);
        d.value = held[c].value;
        values.push_back(d);
    }
    return SQLITE_OK;
}

// A row that hashes to another node of a partitioned table is that node's:
// the bridge writes this node's part only (-901 naming the node).
const kvt::part::RowPlacement* placementOf(PageTable& t) {
    // A null placement is a valid answer, meaning there is no partitioning to check. The separate
    // flag keeps such tables from being looked up again for every row.
    if (!t.placementKnown) {
        const kvt::catalog::TableInfo* info = t.session->snapshot()->table(t.poolId, t.tableId);
        t.placement = info ? kvt::part::RowPlacement::of(*t.session->snapshot(), *info) : nullptr;
        t.placementKnown = true;
    }
    return t.placement.get();
}

int refuseForeignRow(PageTable& t, const std::vector<SQLD_VALUE>& values) {
    if (!placementOf(t)) return SQLITE_OK;
    // A negative node means that the key values give no node at all; it differs from own as well
    // and gets its own wording below.
    const int node = t.placement->nodeOf(t.session->agent(), values);
    const int own = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    if (node == own) return SQLITE_OK;
    const std::string why = node < 0 ? std::string("a partitioning key value is no key")
                                     : "the row belongs to node " + std::to_string(node) + ", not to node " +
                                           std::to_string(own) + "; rows reach a partitioned table by the load";
    // Noted directly and not through refuse, because this error carries an SQL code and no reason
    // of the store.
    t.session->noteError({0, kSqlForeignRow, {why}});
    sqlite3_free(t.base.zErrMsg);
    t.base.zErrMsg = sqlite3_mprintf("%s", why.c_str());
    return SQLITE_ERROR;
}

// A new key value could make the row another node's: the key of a
// partitioned table is not updated (-270).
int refuseKeyUpdate(PageTable& t, const std::vector<SQLD_VALUE>& values) {
    const kvt::part::RowPlacement* placement = placementOf(t);
    if (!placement) return SQLITE_OK;
    // Looks at which columns are written, not at their values, so setting a key column to the
    // value it already has is refused as well. Columns the UPDATE keeps are not in values and
    // pass.
    for (const SQLD_VALUE& v : values)
        if (placement->isKeyColumn(v.column)) {
            t.session->noteError({0, kSqlKeyUpdate, {"UPDATE of a partitioning key column"}});
            return SQLITE_ERROR;
        }
    return SQLITE_OK;
}

int xUpdate(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    PageTable& t = tableOf(v);
    sqle_agent_privatecb* agent = t.session->agent();
    // One callback serves three operations: a single argument is a delete, a null first argument
    // an insert, anything else an update of the row named by argv[0].
    const bool insert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    const uint32_t old = insert ? 0 : uint32_t(sqlite3_value_int64(argv[0]));
    if (argc > 1 && !insert && sqlite3_value_type(argv[1]) != SQLITE_NULL &&
        uint32_t(sqlite3_value_int64(argv[1])) != old)
        return refuse(t, SQLR_NOT_CONVERTIBLE, {"ROWID"});  // a row id is the row's place, never set
    // A statement's first insert of a row without LOB or long-field columns
    // goes without the statement's savepoint (StatementChanges).
    StatementChanges* changes = t.session->stepping();
    bool withoutSavepoint = false;
    // Comes ahead of the first change of each operation, so that whatever the statement needs for
    // undoing is settled before the row or its LOBs are touched.
    if (changes)
        if (int rc = changes->beforeChange(insert && !t.tcb->lobColumnCount && !t.tcb->longColumnCount,
                                           &withoutSavepoint))
            return refuse(t, rc);
    if (argc == 1) {
        // The lock comes first, then the LOBs, then the row. lobsOfRowGo is given only the row id,
        // so it has to run while the row is still there.
        if (int rc = sqldLockForWrite(agent, t.tcb, old, nullptr)) return refuse(t, rc);
        if (int rc = lobsOfRowGo(t, old)) return refuse(t, rc);
        if (int rc = sqldDeleteRow(agent, t.tcb, old)) return refuse(t, rc);
        ++t.session->counters().rowsDeleted;
        return SQLITE_OK;
    }
    std::vector<EngineValue>& held = t.scratch.held;
    std::vector<SQLD_VALUE>& values = t.scratch.values;
    if (int rc = valuesOf(t, argc, argv, !insert, held, values)) return rc;
    // Runs before the node checks so that they see the row as it will be written, generated values
    // included.
    if (int rc = generateColumns(t, insert, old, held, values)) return refuse(t, rc);
    if (int rc = insert ? refuseForeignRow(t, values) : refuseKeyUpdate(t, values)) return rc;
    std::vector<SQLD_VALUE*>& p = t.scratch.pointers;
    p.clear();
    // These pointers go into values, so nothing may be added to values from here on; a
    // reallocation would leave them dangling.
    for (SQLD_VALUE& d : values) p.push_back(&d);
    if (insert) {
        uint32_t rid = 0;
        bool leftChanges = false;
        if (int rc = kvt::dm::insertRow(agent, *t.tcb, p.data(), uint32_t(p.size()), &rid, &leftChanges)) {
            // Without a savepoint there is nothing to roll back to, so the tracker has to learn
            // that the failed insert left changes behind. withoutSavepoint is set only through
            // changes, which is therefore not null here.
            if (withoutSavepoint && leftChanges) changes->spoiled();
            return refuse(t, rc);
        }
        if (withoutSavepoint) changes->inserted(t.tcb, rid);
        // An insert can lock only afterwards, since insertRow decides the row id; updates and
        // deletes lock before they change anything.
        if (int rc = sqldLockForWrite(agent, t.tcb, rid, nullptr)) return refuse(t, rc);
        *rowid = rid;
        ++t.session->counters().rowsInserted;
        return SQLITE_OK;
    }
    if (int rc = sqldLockForWrite(agent, t.tcb, old, nullptr)) return refuse(t, rc);
    // Goes before the row update because it works from the old row, found by its id, together with
    // the new values.
    if (int rc = lobsReplaced(t, old, values)) return refuse(t, rc);
    if (int rc = sqldRowUpdate(agent, t.tcb, old, p.data(), uint32_t(p.size()))) return refuse(t, rc);
    ++t.session->counters().rowsUpdated;
    return SQLITE_OK;
}

// The unit of work is the agent's: SQLite's own transaction of a statement
// begins and ends inside it; the statement's savepoint is the session's.
int xNoop(sqlite3_vtab*) { return SQLITE_OK; }
int xSavepointNoop(sqlite3_vtab*, int) { return SQLITE_OK; }

sqlite3_module makeModule() {
    sqlite3_module m{};
    // Version 2 is what makes SQLite look at the savepoint members. Members not set here stay null
    // from the initialiser.
    m.iVersion = 2;
    // The same function for create and connect: creating the virtual table makes nothing in the
    // page store, it only attaches to a table that must already exist there.
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xNoop;
    m.xSync = xNoop;
    m.xCommit = xNoop;
    m.xRollback = xNoop;
    m.xSavepoint = xSavepointNoop;
    m.xRelease = xSavepointNoop;
    m.xRollbackTo = xSavepointNoop;
    return m;
}

}  // namespace

// The static object lasts for the whole process, so its address can be left registered with
// SQLite.
const sqlite3_module& pageModule() {
    static const sqlite3_module m = makeModule();
    return m;
}

// The result follows the table's column order, and the rest of the module relies on that: one
// index serves the column types, a cursor's values and, shifted by two, the arguments of xUpdate.
std::vector<ColumnType> columnTypesOf(const SQLD_TCB& tcb) {
    std::vector<ColumnType> out;
    for (uint16_t c = 0; c < tcb.columnCount; ++c) {
        ColumnType t;
        t.type = tcb.columns[c].type;
        t.lengthWord = tcb.columns[c].length;
        t.nullable = tcb.columns[c].flags & SQLD_COLUMN_NULLABLE;
        // lobColumns may be null. When present it is indexed by the table's column number, not by
        // a count of the LOB columns.
        if (tcb.lobColumns) t.lobMaxLength = tcb.lobColumns[c].maxLength;
        out.push_back(t);
    }
    return out;
}

}  // namespace kvt::sql
