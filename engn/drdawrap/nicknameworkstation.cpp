// The workstation family's catalog readers (sqlqg_drda_nickname's own
// slots 18 to 21): sysjqz.systables, syscolumns joined with sysdatatypes,
// sysindexes and sysviews. The view reader is also the mainframe and MERWO
// classes'.
#include <cstring>

#include "drdacatalog.h"
#include "drdanickname.h"
#include "sqlqg.h"

using namespace drda;

namespace {

// The names of the nickname as the templates take them (table, schema).
std::string tableLiteral(const Nickname& n) { return literalText(n.get_remote_table()); }
// A nickname without a schema is looked up with an empty creator name, so literalText is not
// handed a null pointer.
std::string schemaLiteral(const Nickname& n) { return literalText(n.get_remote_schema() ? n.get_remote_schema() : ""); }

constexpr const char* kTableQuery =
    "select type, card, npages, fpages, overflow from sysjqz.systables where name = '%s' and creator = '%s'";
// Joins each column to the row of its data type, so the source type, length, scale and code page
// of a distinct type arrive with the column. It is an inner join: a column whose type has no row
// in sysdatatypes is not returned. The select list, the ColumnField values and the bindings in
// get_remote_column_info must keep one order.
constexpr const char* kColumnQuery =
    "select a.name, a.colno, a.coltype, a.length, a.scale, a.nulls, a.colcard, a.avgcollen, a.codepage, a.default, "
    "b.codepage, b.length, b.scale, b.schema, a.typename, b.sourcetype, a.longlength, a.high2key, a.low2key, "
    "a.generated, a.identity from sysjqz.syscolumns a, sysjqz.sysdatatypes b where a.tbname = '%s' and a.tbcreator = "
    "'%s' and a.typename = b.name and a.typeschema = b.schema order by colno desc";
// get_remote_index_info tests nulls by position in this list, counted from zero: 2 uniquerule, 4
// nlevels, 5 clusterratio, 8 nleaf.
constexpr const char* kIndexQuery =
    "select name, creator, uniquerule, colnames, nlevels, clusterratio, firstkeycard, fullkeycard, nleaf, colcount, "
    "unique_colcount from sysjqz.sysindexes where tbname = '%s' and tbcreator = '%s'";
constexpr const char* kViewQuery = "select readonly from sysjqz.sysviews where name = '%s' and creator = '%s'";

// One row of the column query.
struct ColumnRow {
    char name[129];
    int32_t colno;
    char coltype[9];
    int32_t length, scale;
    char nulls[2];
    int64_t colcard;
    int32_t avgcollen, codepage;
    char defaultText[254];
    // These fields and the three texts after them are used only when coltype says DISTINCT; for
    // other columns readColumn goes by the column's own length, scale and codepage.
    int32_t typeCodepage, typeLength, typeScale;
    char typeSchema[31];
    char typeName[19];
    char sourceType[19];
    // Takes the place of length for BLOB, CLOB and DBCLOB.
    int32_t longlength;
    char high2key[254], low2key[254];
    char generated[2], identity[2];
};

// Positions in the select list of kColumnQuery, for use with query.null. They count from zero, so
// kLonglength is 16 for the seventeenth column. An entry added to the list without one here would
// shift the null tests after it to the wrong columns.
enum ColumnField { kName, kColno, kColtype, kLength, kScale, kNulls, kColcard, kAvgcollen, kCodepage, kDefault,
                   kTypeCodepage, kTypeLength, kTypeScale, kTypeSchema, kTypeName, kSourceType, kLonglength,
                   kHigh2key, kLow2key, kGenerated, kIdentity };

// The remote type id of a comparison name, and what it changes.
struct WorkValues {
    int32_t length;
    int16_t scale;
    int32_t codepage;
    char optionType[20];
    // Starts at -1 because 0 is a real id, that of SMALLINT; readColumn takes a negative value as
    // an unknown type.
    int typeId = -1;
};

// Expects length, codepage and optionType to be filled in already and changes only what differs
// for the matched type. If no name matches, nothing is changed and typeId keeps its -1.
void classify(const char* name, const ColumnRow& row, WorkValues* w) {
    auto is = [&](const char* t) { return std::strcmp(name, t) == 0; };
    // A code page of 0 stands for bit data, so a CHAR with code page 0 gets 256 + kBitDataType and
    // one with any other code page gets 256.
    const bool text = w->codepage != 0;
    if (is("INTEGER")) w->typeId = 1;
    else if (is("BIGINT")) w->typeId = 5;
    else if (is("SMALLINT")) w->typeId = 0;
    else if (is("DECIMAL")) w->typeId = 2;
    else if (is("DOUBLE") || is("FLOAT")) w->typeId = 3;
    else if (is("REAL")) w->typeId = 4;
    else if (is("CHAR")) w->typeId = text ? 256 : 256 + kBitDataType;
    else if (is("VARCHAR")) w->typeId = text ? 257 : 257 + kBitDataType;
    else if (is("LONGVAR")) {
        w->typeId = text ? 260 : 260 + kBitDataType;
        // Replaces the name that readColumn put there, so the REMOTE_COLUMN_TYPE option tells the
        // text and the bit form apart.
        std::strcpy(w->optionType, text ? "LONGVARCHAR" : "LONGVAR");
    } else if (is("LONGVARG")) w->typeId = 514;
    else if (is("DATE")) w->typeId = 261;
    else if (is("TIME")) w->typeId = 262;
    else if (is("TIMESTMP")) {
        w->typeId = 263;
        std::strcpy(w->optionType, "TIMESTAMP");
    } else if (is("GRAPHIC")) {
        w->typeId = 512;
        // From here on the length is in bytes, two for each character: a GRAPHIC of 10 becomes 20.
        // readColumn halves it again for the type lookup.
        w->length *= 2;
    } else if (is("VARGRAPH")) {
        w->typeId = 513;
        w->length *= 2;
    } else if (is("BLOB")) {
        w->typeId = 264;
        // For large objects the length comes from longlength, not from the value that readColumn
        // put in w->length.
        w->length = row.longlength;
    } else if (is("CLOB")) {
        w->typeId = 265;
        w->length = row.longlength;
    } else if (is("DBCLOB")) {
        w->typeId = 515;
        // Combines both rules, the other source and the doubling: a longlength of 1000 gives 2000.
        w->length = row.longlength * 2;
    }
}

// Tells whether keys of this local type may come wrapped in quotes. Names are compared whole, and
// the key text of a type not in the list, such as INTEGER, is stored unchanged.
bool quotedKeyType(const char* localType) {
    static const char* const kNames[] = {"DATE", "TIME", "TIMESTAMP", "CHAR", "CHARACTER", "GRAPHIC", "VARGRAPHIC",
                                         "DBCLOB", "BLOB", "CLOB", "VARCHAR"};
    for (const char* name : kNames)
        if (std::strcmp(localType, name) == 0) return true;
    return false;
}

// The high and low keys, without their quotes for a quoted type; set only
// when both hold something.
int setKeys(Column_Info* column, const char* localType, const ColumnRow& row) {
    const char* high = row.high2key;
    const char* low = row.low2key;
    // The search is bounded by the field, so a value that fills all 254 bytes with no terminator
    // is not read past its end.
    long highLength = static_cast<long>(strnlen(high, sizeof row.high2key));
    long lowLength = static_cast<long>(strnlen(low, sizeof row.low2key));
    // A key of ABC in quotes is 5 bytes long: the pointer moves past the opening quote and the
    // length drops to 3. The closing quote is still in the buffer, which is why setText is given a
    // length.
    if (quotedKeyType(localType) && high[0] == '\'') {
        ++high, ++low;
        highLength -= 2;
        lowLength -= 2;
    }
    // Two bare quotes come to 2 - 2 = 0 and an empty text to -2. The lengths are signed so that
    // one test catches both, and then neither key is set.
    if (highLength <= 0 || lowLength <= 0) return 0;
    if (int rc = setText(column, column->high_key, high, static_cast<size_t>(highLength)); rc != 0) return rc;
    return setText(column, column->low_key, low, static_cast<size_t>(lowLength));
}

// One fetched column row into a new Column_Info of the delta.
int readColumn(sqlqg_drda_nickname& nickname, Nickname_Info* info, ColumnRow& row, const CatalogQuery& query) {
    WorkValues w{};
    w.length = row.length;
    w.scale = static_cast<int16_t>(row.scale);
    w.codepage = row.codepage;
    // Built-in types are reported under this schema; a distinct type replaces it with its own
    // below.
    char typeSchema[32] = "SYSJQZ";
    const char* comparison = row.coltype;
    const char* optionSource = row.coltype;
    // A distinct type is handled through its source type: the source name selects the id and the
    // type's row supplies length, scale and code page, while the type's own name goes into the
    // option. This has to happen before classify, which works on these values.
    if (std::strncmp(row.coltype, "DISTINCT", 8) == 0) {
        w.length = row.typeLength;
        w.scale = static_cast<int16_t>(row.typeScale);
        w.codepage = row.typeCodepage;
        comparison = row.sourceType;
        optionSource = row.typeName;
        // Copies 31 bytes into a buffer of 32 whose last byte is already zero, so the text has an
        // end for trimRight even when the field is full.
        std::memcpy(typeSchema, row.typeSchema, sizeof row.typeSchema);
        trimRight(typeSchema);
    }
    // strncpy adds no terminator when it cuts a text short. At most 19 bytes are copied into 20
    // zeroed ones, so the last byte remains the end.
    std::strncpy(w.optionType, optionSource, sizeof w.optionType - 1);
    char compared[20] = {};
    std::strncpy(compared, comparison, sizeof compared - 1);
    trimRight(compared);
    classify(compared, row, &w);
    // Comes before insertColumn, so a column of an unsupported type adds no entry to the delta.
    if (w.typeId < 0) return unknownType(row.name, compared);
    // The type lookup takes a.coltype; a TIMESTMP column not of a distinct
    // type had that text overwritten with TIMESTAMP.
    const bool distinct = optionSource != row.coltype;
    char lookupType[20] = {};
    std::strncpy(lookupType, row.coltype, sizeof lookupType - 1);
    trimRight(lookupType);
    if (!distinct && w.typeId == 263) std::strcpy(lookupType, "TIMESTAMP");

    Column_Info* column = nullptr;
    // colno goes in unchanged, with no 1 taken off as in the readers for the other two catalogs.
    if (int rc = insertColumn(info, static_cast<int16_t>(row.colno), &column); rc != 0) return rc;
    if (int rc = setText(column, column->column_name, row.name); rc != 0) return rc;
    column->nullable.set(row.nulls[0] == 'Y' ? 'Y' : 'N');
    if (!query.null(kColcard)) column->column_cardinality.set(row.colcard);
    // Only the presence of a default counts; its text is not kept. A text left over from an
    // earlier row would therefore invent a default, which is why the buffer is cleared before each
    // fetch.
    if (row.defaultText[0] != '\0')
        if (int rc = setText(column, column->default_value, "DEFAULT"); rc != 0) return rc;
    const bool bitData = (w.typeId & kBitDataType) != 0;
    setCodepages(column, bitData);
    const int base = w.typeId;
    const Local_Type* local = nullptr;
    // Undoes the doubling made by classify, so a GRAPHIC of 20 bytes is looked up as 10. Id 514 is
    // not in the test because classify leaves the length of LONGVARG undoubled.
    const TypeLookup lookup{lookupType, base == 512 || base == 513 || base == 515 ? w.length / 2 : w.length,
                            query.null(kLength), w.scale, query.null(kScale), bitData};
    if (int rc = localTypeOf(nickname.get_server(), row.name, lookup, &local); rc != 0) return rc;
    if (int rc = setText(column, column->type_name, local->type_name); rc != 0) return rc;
    // Judged by the code pages in the column rather than by bitData, so it has to follow
    // setCodepages.
    column->for_bit_data.set(column->sb_codepage.value == 0 && column->db_codepage.value == 0 ? 'Y' : 'N');
    if (takesLength(local->type_name)) column->length.set(w.length);
    if (isDecimal(local->type_name)) {
        column->length.set(w.length);
        column->scale.set(w.scale);
    }
    if (int rc = setText(column, column->type_schema, typeSchema); rc != 0) return rc;
    column->average_length.set(row.avgcollen);
    if (int rc = setKeys(column, local->type_name, row); rc != 0) return rc;

    // A blank or an empty text means not generated; any other letter is passed on as the catalog
    // gives it.
    if (row.generated[0] != ' ' && row.generated[0] != '\0')
        if (int rc = addOption(column, "KVT_GENERATED", row.generated); rc != 0) return rc;
    // Here 'N' is the value for no, not a blank, so the option appears only for other nonempty
    // values.
    if (row.identity[0] != 'N' && row.identity[0] != '\0')
        if (int rc = addOption(column, "KVT_IDENTITY", row.identity); rc != 0) return rc;
    if (!query.null(kName))
        if (int rc = addOption(column, "REMOTE_COLUMN_NAME", row.name); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE_ID", static_cast<long>(w.typeId)); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE", w.optionType); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE_SCHEMA", typeSchema); rc != 0) return rc;
    // The option carries the length as adjusted by classify, but whether it is written depends on
    // the null state of a.length, even for types that took their length elsewhere.
    if (!query.null(kLength))
        if (int rc = addOption(column, "REMOTE_COLUMN_LENGTH", static_cast<long>(w.length)); rc != 0) return rc;
    if (!query.null(kScale) && isDecimal(local->type_name))
        if (int rc = addOption(column, "REMOTE_COLUMN_SCALE", static_cast<long>(w.scale)); rc != 0) return rc;
    return 0;
}

}  // namespace

int sqlqg_drda_nickname::get_remote_table_info(Nickname_Info* info) {
    char type[2] = {};
    int64_t card = 0;
    int32_t npages = 0, fpages = 0, overflow = 0;
    CatalogQuery query({textColumn(type, 2), bigintColumn(&card), integerColumn(&npages), integerColumn(&fpages),
                        integerColumn(&overflow)});
    if (int rc = query.start(substitute(kTableQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return rc;
    if (int rc = fetchOneRow(query, *this); rc != 0) return rc;
    switch (type[0]) {
    case 'A': return nicknameError(-1822, "Cannot create a nickname against an alias (TYPE = 'A')");
    // A view gets both treatments: the view reader may add the read-only option, and then the
    // statistics below are set as for a table. If that reader fails, no statistics are set.
    case 'V':
        if (int rc = get_remote_view_info(info); rc != 0) return rc;
        break;
    case 'T': case 'N': case 'S': break;
    default: return nicknameError(-1822, "Invalid table type for table at remote data source");
    }
    info->cardinality.set(card);
    info->pages_in_use.set(npages);
    info->pages_allocated.set(fpages);
    info->overflow_rows.set(overflow);
    return 0;
}

int sqlqg_drda_nickname::get_remote_column_info(Nickname_Info* info) {
    if (int rc = checkServer(*this); rc != 0) return rc;
    ColumnRow row{};
    CatalogQuery query({textColumn(row.name, 129), integerColumn(&row.colno), textColumn(row.coltype, 9),
                        integerColumn(&row.length), integerColumn(&row.scale), textColumn(row.nulls, 2),
                        bigintColumn(&row.colcard), integerColumn(&row.avgcollen), integerColumn(&row.codepage),
                        textColumn(row.defaultText, 254, 0), integerColumn(&row.typeCodepage, 0),
                        integerColumn(&row.typeLength, 0), integerColumn(&row.typeScale, 0),
                        textColumn(row.typeSchema, 31, 0), textColumn(row.typeName, 19, 0),
                        textColumn(row.sourceType, 19, 0), integerColumn(&row.longlength),
                        textColumn(row.high2key, 254, 0), textColumn(row.low2key, 254, 0),
                        textColumn(row.generated, 2, 0), textColumn(row.identity, 2, 0)});
    if (int rc = query.start(substitute(kColumnQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return rc;
    int fetched = 0;
    for (;;) {
        // readColumn judges these three by their content, without a null test. Clearing them
        // before every fetch keeps one row's default, generated or identity value from being taken
        // for the next row's.
        std::memset(row.defaultText, 0, sizeof row.defaultText);
        std::memset(row.generated, 0, sizeof row.generated);
        std::memset(row.identity, 0, sizeof row.identity);
        // The code is kept, not just tested, because endOfRows needs it after the loop to settle
        // the result.
        if (fetched = query.fetch(); fetched != 0) break;
        if (int rc = readColumn(*this, info, row, query); rc != 0) {
            query.close();
            return rc;
        }
    }
    return endOfRows(query, fetched);
}

// One catalog row describes an index completely, key columns included, so there is no inner query
// and no need for the columns to have been read first.
int sqlqg_drda_nickname::get_remote_index_info(Nickname_Info* info) {
    char name[129] = {}, creator[128] = {}, uniquerule[2] = {}, colnames[640] = {};
    int32_t nlevels = 0, clusterratio = 0, nleaf = 0, colcount = 0, uniqueColcount = 0;
    int64_t firstkeycard = 0, fullkeycard = 0;
    CatalogQuery query({textColumn(name, 129), textColumn(creator, 128), textColumn(uniquerule, 2),
                        textColumn(colnames, 640), integerColumn(&nlevels), integerColumn(&clusterratio),
                        bigintColumn(&firstkeycard), bigintColumn(&fullkeycard), integerColumn(&nleaf),
                        integerColumn(&colcount), integerColumn(&uniqueColcount)});
    if (int rc = query.start(substitute(kIndexQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return rc;
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        Index_Info* index = nullptr;
        int rc = insertIndex(info, &index);
        if (rc == 0) rc = setText(index, index->index_name, name);
        if (rc == 0) {
            if (!query.null(2)) index->unique_rule.set(uniquerule[0]);
            if (!query.null(4)) index->levels.set(static_cast<int16_t>(nlevels));
            if (!query.null(8)) index->leaf_pages.set(nleaf);
            // The ratio is stored as it comes, without scaling. A null or -1 leaves it unset, so a
            // missing figure does not appear as a ratio.
            if (!query.null(5) && clusterratio != -1) index->cluster_ratio.set(static_cast<int16_t>(clusterratio));
            rc = addOption(index, "REMOTE_INDEX_NAME", name);
        }
        if (rc == 0) rc = addOption(index, "REMOTE_INDEX_SCHEMA", get_remote_schema());
        if (rc == 0) {
            index->first_key_cardinality.set(firstkeycard);
            index->full_key_cardinality.set(fullkeycard);
            index->column_count.set(static_cast<int16_t>(colcount));
            index->unique_column_count.set(static_cast<int16_t>(uniqueColcount));
            // The key text is taken whole from the catalog instead of being built column by
            // column, and column_count likewise comes from the catalog's colcount, not from
            // counting names.
            rc = setText(index, index->column_names, colnames);
        }
        // Reached after a failure in any step above, since each runs only while rc is 0; the query
        // is closed here once for all of them.
        if (rc != 0) {
            query.close();
            return rc;
        }
    }
    return endOfRows(query, fetched);
}

int sqlqg_drda_nickname::get_remote_view_info(Nickname_Info* info) {
    char readonly[2] = {};
    CatalogQuery query({textColumn(readonly, 2)});
    if (int rc = query.start(substitute(kViewQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return rc;
    if (int rc = fetchOneRow(query, *this); rc != 0) return rc;
    // Both bytes are tested, so only exactly Y or N is accepted. An empty answer ends in the error
    // below instead of letting the view pass as writable.
    if (readonly[0] == 'Y' && readonly[1] == '\0') return addOption(info, "READ_ONLY", "Y");
    if (readonly[0] == 'N' && readonly[1] == '\0') return 0;
    return nicknameError(-1822, "Cannot fetch readonly info");
}
