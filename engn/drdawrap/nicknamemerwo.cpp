// The MERWO family's catalog readers (kind 5): system.syscatalog,
// syscolumns and sysindexes, whose key columns come as a binary list of
// column numbers resolved against the columns read before.
#include <cstring>

#include "drdacatalog.h"
#include "drdanickname.h"
#include "drdatrace.h"
#include "sqlqg.h"

using namespace drda;

namespace {

// Fills a Nickname_Info for one MERWO table with separate catalog queries for the table, its
// columns and its indexes. Each query is a template that takes the table name and then the schema
// as literals, and its result columns are bound to local buffers that the fetches refill. Columns
// have to be read before indexes, because the index catalog gives key columns as numbers that are
// looked up among the columns already in the same Nickname_Info. The first failing step ends a
// reader, and nothing here takes back what was already added.
std::string tableLiteral(const Nickname& n) { return literalText(n.get_remote_table()); }
std::string schemaLiteral(const Nickname& n) { return literalText(n.get_remote_schema() ? n.get_remote_schema() : ""); }

constexpr const char* kTableQuery =
    "select tabletype, rowcount, npages, noverflow, pctpages from system.syscatalog where tname = '%s' and creator = "
    "'%s'";
// Positions in this select list, counted from zero, are what readColumn passes to query.null: 0 is
// cname, 3 syslength, 5 colcount. Moving a column here means changing those numbers and the
// bindings in get_remote_column_info as well.
constexpr const char* kColumnQuery =
    "select cname, colno, coltype, syslength, nulls, colcount, avgcollen, subtype from system.syscolumns where tname "
    "= '%s' and creator = '%s' order by colno desc";
// get_remote_index_info tests nulls by position in this list: 2 indextype, 3 nlevels, 4
// clusterratio, 7 nleaf, 8 colnumbers, 9 keytype.
constexpr const char* kIndexQuery =
    "select iname, icreator, indextype, nlevels, clusterratio, firstkeycount, fullkeycount, nleaf, colnumbers, "
    "keytype from system.sysindexes where tname = '%s' and creator = '%s'";

// The schema names of this family hold at most 30 bytes.
constexpr size_t kMaxMerwoSchema = 30;
// The column-number list: a count and at most 16 numbers, 16 bits each,
// high byte first. Its buffer holds the 34 bytes and a terminator.
constexpr int kMaxKeyNumbers = 16;
constexpr int kNumberListBytes = 2 * (kMaxKeyNumbers + 1);
// The key text: 16 signs and names of up to 128 bytes, and a terminator.
constexpr size_t kMerwoKeyRoom = 2065;

// Compares whole strings, so padding blanks must be gone before the call. A text outside the table
// gives -1, which readColumn reports as an unknown type. The binary flag touches only the
// character types, adding kBitDataType to 256 or 257; readColumn tests that bit later.
int merwoTypeId(const char* type, bool binary) {
    auto is = [&](const char* t) { return std::strcmp(type, t) == 0; };
    const int bit = binary ? kBitDataType : 0;
    if (is("INTEGER") || is("DBAINT")) return 1;
    if (is("SMALLINT") || is("DBAHW")) return 0;
    if (is("DECIMAL")) return 2;
    if (is("FLOAT")) return 3;
    if (is("CHAR")) return 256 + bit;
    if (is("VARCHAR") || is("LNGVCHAR")) return 257 + bit;
    if (is("DATE")) return 261;
    if (is("TIME")) return 262;
    if (is("TIMESTMP")) return 263;
    if (is("GRAPHIC")) return 512;
    if (is("VARGRAPH")) return 513;
    return -1;
}

// Receives one row of the column query. The same object serves all fetches, so readColumn must
// copy out what it needs before the next one.
struct ColumnRow {
    char name[129];
    int32_t colno;
    char coltype[9];
    int32_t syslength;
    char nulls[2];
    int32_t colcount, avgcollen;
    char subtype[2];
};

// Goes from type text to remote type id to local type. An unknown type is refused before
// insertColumn and so adds no column; later failures return with the column already inserted.
int readColumn(sqlqg_drda_nickname_merwo& nickname, Nickname_Info* info, ColumnRow& row, const CatalogQuery& query) {
    blanksToZero(row.coltype, sizeof row.coltype);
    const int typeId = merwoTypeId(row.coltype, row.subtype[0] == 'B');
    if (typeId < 0) return unknownType(row.name, row.coltype);
    Column_Info* column = nullptr;
    // The catalog counts columns from 1 and the delta from 0, so colno 3 is stored as 2. keyText
    // adds the 1 back when it matches key numbers.
    if (int rc = insertColumn(info, static_cast<int16_t>(row.colno - 1), &column); rc != 0) return rc;
    if (int rc = setText(column, column->column_name, row.name); rc != 0) return rc;
    column->nullable.set(row.nulls[0] == 'Y' ? 'Y' : 'N');
    // A null count leaves the cardinality unset, so that it cannot pass for a real number.
    if (!query.null(5)) column->column_cardinality.set(row.colcount);
    const bool bitData = (typeId & kBitDataType) != 0;
    setCodepages(column, bitData);
    // A DECIMAL packs its precision (high byte) and scale (low byte).
    const bool decimal = typeId == 2;
    // A DECIMAL(9,2) arrives as 9 * 256 + 2 = 2306: the shift yields 9 and the low byte 2. Other
    // types keep syslength as it is, with scale 0.
    const int32_t work = decimal ? (row.syslength >> 8) & 0xFF : row.syslength;
    const int16_t scale = decimal ? static_cast<int16_t>(row.syslength & 0xFF) : 0;
    // Graphic lengths are halved for the local type lookup only: a GRAPHIC with syslength 40 is
    // looked up as 20, while REMOTE_COLUMN_LENGTH keeps 40.
    const bool halved = typeId == 512 || typeId == 513 || typeId == 515;
    const Local_Type* local = nullptr;
    const TypeLookup lookup{row.coltype, halved ? work / 2 : work, query.null(3), scale, !decimal, bitData};
    if (int rc = localTypeOf(nickname.get_server(), row.name, lookup, &local); rc != 0) return rc;
    if (int rc = setText(column, column->type_name, local->type_name); rc != 0) return rc;
    column->for_bit_data.set(bitData ? 'Y' : 'N');
    if (takesLength(local->type_name)) column->length.set(row.syslength);
    // A local decimal type needs the unpacked precision, so this overrides any length set above: 9
    // rather than 2306 in the example.
    if (isDecimal(local->type_name)) {
        column->length.set(work);
        column->scale.set(scale);
    }
    column->average_length.set(row.avgcollen);
    if (!query.null(0))
        if (int rc = addOption(column, "REMOTE_COLUMN_NAME", row.name); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE_ID", static_cast<long>(typeId)); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE", row.coltype); rc != 0) return rc;
    if (!query.null(3))
        if (int rc = addOption(column, "REMOTE_COLUMN_LENGTH", static_cast<long>(work)); rc != 0) return rc;
    // Both sides must be decimal: a DECIMAL mapped to another local type gets no scale option, and
    // for other remote types the 0 in scale is only a filler.
    if (decimal && isDecimal(local->type_name))
        if (int rc = addOption(column, "REMOTE_COLUMN_SCALE", static_cast<long>(scale)); rc != 0) return rc;
    return 0;
}

// Builds the value from single bytes, so the host's byte order does not matter, and reads it as
// signed: 00 05 gives 5, FF FD gives -3.
int16_t bigEndian16(const unsigned char* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1])); }

// The key text of a column-number list: a sign and the name of each
// numbered column found among the delta's columns (a number naming none
// adds nothing). A list that claims more numbers than it holds fails.
int keyText(const Nickname_Info* info, const char* index, const unsigned char* list, int received, std::string* text,
            int16_t* count) {
    // The caller passes 0 bytes for a null list, so a null list ends here, before the count is
    // read.
    if (received < 2) return nicknameError(-1822, "Index column number list is empty");
    const int n = bigEndian16(list);
    // The count is part of the fetched data, so it is held against the limit and the bytes
    // received before any number is read. Three columns need 2 * (3 + 1) = 8 bytes; a count of 3
    // in 6 bytes is refused.
    if (n < 0 || n > kMaxKeyNumbers || received < 2 * (n + 1)) {
        logText(kFnIndexInfo, 10, "index column number list does not fit");
        return sqlqgError(kNicknameWho, -1822, 3, -1, "Index column number list does not fit", -1, index, -1,
                          "16 columns");
    }
    // Names are collected here first, so *text and *count are written only once the whole list has
    // been worked through.
    KeyText keys(kMerwoKeyRoom);
    for (int i = 1; i <= n; ++i) {
        // Number i starts at byte 2 * i, because the count takes bytes 0 and 1. Holding it in an
        // int lets even -32768 be negated below.
        int k = bigEndian16(list + 2 * i);
        char sign = '+';
        // The sign of the number carries the sign of the key column: -3 becomes '-' with column 3,
        // and 3 becomes '+' with column 3.
        if (k <= 0) {
            sign = '-';
            k = -k;
        }
        // The search starts at the first column for every number, so the text follows the order of
        // the list, not that of the columns. A column without a number met on the way fails the
        // index.
        for (const Column_Info* c = info->get_first_column(); c; c = c->get_next_column()) {
            if (!c->column_number.is_set) return SQLQG_NOT_PRESENT;
            if (c->column_number.value + 1 != k) continue;
            if (!c->column_name.is_set) return SQLQG_NOT_PRESENT;
            if (!keys.append(sign, c->column_name.value)) return keyTextOverflow(index);
            break;
        }
    }
    *text = keys.text();
    *count = static_cast<int16_t>(n);
    return 0;
}

}  // namespace

sqlqg_drda_nickname_merwo::~sqlqg_drda_nickname_merwo() = default;

// Name lengths are checked before the query is started, and the statistics are set only after the
// table type has been accepted, so a refused table leaves info untouched.
int sqlqg_drda_nickname_merwo::get_remote_table_info(Nickname_Info* info) {
    Trace trace(kFnTableInfo);
    const char* schema = get_remote_schema() ? get_remote_schema() : "";
    if (std::strlen(schema) > kMaxMerwoSchema)
        return trace.result(sqlqgError(kNicknameWho, -901, 2, 48, "Schema name too long for the remote data source",
                                       -1, schema));
    if (std::strlen(get_remote_table()) > SQLQG_MAX_NAME)
        return trace.result(sqlqgError(kNicknameWho, -901, 2, 47, "Table name too long for the remote data source",
                                       -1, get_remote_table()));
    char type[2] = {};
    int32_t rowcount = 0, npages = 0, noverflow = 0, pctpages = 0;
    CatalogQuery query({textColumn(type, 2), integerColumn(&rowcount), integerColumn(&npages),
                        integerColumn(&noverflow), integerColumn(&pctpages)});
    if (int rc = query.start(substitute(kTableQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return trace.result(rc);
    if (int rc = fetchOneRow(query, *this); rc != 0) return trace.result(rc);
    switch (type[0]) {
    case 'A': return trace.result(nicknameError(-901, "Cannot create a nickname against an alias (TYPE = 'A')"));
    case 'R': case 'T': case 'V': break;
    default: return trace.result(nicknameError(-901, "Invalid table type for table at remote data source"));
    }
    info->cardinality.set(rowcount);
    info->pages_in_use.set(npages);
    // Multiplying before dividing keeps the fraction of a percent step from being lost early: 150
    // pages with pctpages 10 give 150 + 1500 / 100 = 165.
    info->pages_allocated.set(npages + (pctpages * npages) / 100);
    info->overflow_rows.set(noverflow);
    return trace.result(0);
}

int sqlqg_drda_nickname_merwo::get_remote_column_info(Nickname_Info* info) {
    Trace trace(kFnColumnInfo);
    ColumnRow row{};
    CatalogQuery query({textColumn(row.name, 129), integerColumn(&row.colno), textColumn(row.coltype, 9),
                        integerColumn(&row.syslength), textColumn(row.nulls, 2), integerColumn(&row.colcount),
                        integerColumn(&row.avgcollen), textColumn(row.subtype, 2, 0)});
    if (int rc = query.start(substitute(kColumnQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return trace.result(rc);
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        if (int rc = readColumn(*this, info, row, query); rc != 0) {
            query.close();
            return trace.result(rc);
        }
    }
    // fetched holds the nonzero code that ended the loop, so the normal end and a failed fetch
    // both go through endOfRows.
    return trace.result(endOfRows(query, fetched));
}

// Relies on get_remote_column_info having filled the same info. With no columns there, the key
// numbers would match nothing and add no names, yet column_count would still be set from the list.
int sqlqg_drda_nickname_merwo::get_remote_index_info(Nickname_Info* info) {
    Trace trace(kFnIndexInfo);
    char iname[129] = {}, icreator[128] = {}, indextype[2] = {}, keytype[2] = {};
    unsigned char colnumbers[kNumberListBytes + 1] = {};
    int32_t nlevels = 0, clusterratio = 0, firstkeycount = 0, fullkeycount = 0, nleaf = 0;
    CatalogColumn numbers = textColumn(reinterpret_cast<char*>(colnumbers), sizeof colnumbers);
    // The list is bytes, not characters. Numbers below 256 have a zero high byte, so a terminator
    // cannot mark its end; keyText gets the length from query.received instead.
    numbers.bitData = 1;
    CatalogQuery query({textColumn(iname, 129), textColumn(icreator, 128), textColumn(indextype, 2),
                        integerColumn(&nlevels), integerColumn(&clusterratio), integerColumn(&firstkeycount),
                        integerColumn(&fullkeycount), integerColumn(&nleaf), numbers, textColumn(keytype, 2)});
    if (int rc = query.start(substitute(kIndexQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return trace.result(rc);
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        Index_Info* index = nullptr;
        // Each later step runs only while rc is 0, so the first failure falls through to the one
        // place that closes the query.
        int rc = insertIndex(info, &index);
        if (rc == 0) rc = setText(index, index->index_name, iname);
        if (rc == 0) {
            // A keytype of 'P' wins over indextype. If neither column has a usable value, the rule
            // stays unset.
            if (!query.null(9) && keytype[0] == 'P') index->unique_rule.set('P');
            else if (!query.null(2)) index->unique_rule.set(indextype[0]);
            if (!query.null(7)) index->leaf_pages.set(nleaf);
            if (!query.null(3)) index->levels.set(static_cast<int16_t>(nlevels));
            // The catalog value is a hundred times the stored one: 9500 becomes 95. Null and -1
            // both leave the ratio unset.
            if (!query.null(4) && clusterratio != -1) index->cluster_ratio.set(static_cast<int16_t>(clusterratio / 100));
            rc = addOption(index, "REMOTE_INDEX_NAME", iname);
        }
        if (rc == 0) rc = addOption(index, "REMOTE_INDEX_SCHEMA", get_remote_schema());
        if (rc == 0) {
            index->first_key_cardinality.set(firstkeycount);
            index->full_key_cardinality.set(fullkeycount);
            std::string text;
            int16_t count = 0;
            rc = keyText(info, iname, colnumbers, query.null(8) ? 0 : query.received(8), &text, &count);
            if (rc == 0) rc = setText(index, index->column_names, text.c_str());
            if (rc == 0) index->column_count.set(count);
        }
        if (rc != 0) {
            query.close();
            return trace.result(rc);
        }
    }
    return trace.result(endOfRows(query, fetched));
}
