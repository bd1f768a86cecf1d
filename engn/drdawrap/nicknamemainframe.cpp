// The mainframe family's catalog readers (kinds 2 to 4): sysjqz.systables,
// syscolumns (kind 2 without length2), sysindexes (kind 2 without
// clusterratiof) and the key columns of each index from syskeys. The
// floating-point statistics win over the integer ones when they are not
// negative. Views are read as tables: the view reader is not called.
#include <cstring>

#include "drdacatalog.h"
#include "drdanickname.h"
#include "drdatrace.h"
#include "sqlqg.h"

using namespace drda;

namespace {

std::string tableLiteral(const Nickname& n) { return literalText(n.get_remote_table()); }
std::string schemaLiteral(const Nickname& n) { return literalText(n.get_remote_schema() ? n.get_remote_schema() : ""); }

constexpr const char* kTableQuery =
    "select type, pctpages, card, npages, status, cardf,encoding_scheme from sysjqz.systables where name = '%s' and "
    "creator = '%s'";
constexpr const char* kColumnQueryLong =
    "select name, colno, coltype, length, scale, nulls, colcard, foreignkey, default, colcardf, length2 from "
    "sysjqz.syscolumns where tbname = '%s' and tbcreator = '%s' order by colno desc";
constexpr const char* kColumnQueryShort =
    "select name, colno, coltype, length, scale, nulls, colcard, foreignkey, default, colcardf from "
    "sysjqz.syscolumns where tbname = '%s' and tbcreator = '%s' order by colno desc";
constexpr const char* kIndexQueryShort =
    "select name, creator, uniquerule, nlevels, clusterratio,firstkeycard, fullkeycard, nleaf,firstkeycardf,"
    "fullkeycardf  from sysjqz.sysindexes where tbname = '%s' and tbcreator = '%s'";
constexpr const char* kIndexQueryLong =
    "select name, creator, uniquerule, nlevels, clusterratio,firstkeycard, fullkeycard, nleaf, firstkeycardf,"
    "fullkeycardf,clusterratiof  from sysjqz.sysindexes where tbname = '%s' and tbcreator = '%s'";
constexpr const char* kKeyQuery =
    "select colname, ordering, colseq from sysjqz.syskeys where ixname = '%s' and ixcreator = '%s' order by colseq";

// A floating-point statistic, truncated; a negative one gives way to the
// integer value.
int64_t withFallback(double f, int32_t fallback) {
    const auto truncated = static_cast<int64_t>(f);
    return truncated >= 0 ? truncated : static_cast<int64_t>(fallback);
}

struct ColumnRow {
    char name[129];
    int32_t colno;
    char coltype[9];
    int32_t length, scale;
    char nulls[2];
    int32_t colcard;
    char foreignkey[2];
    char defaultMark[2];
    double colcardf;
    int32_t length2;
};

// The remote type id of a mainframe type text and the work length.
int mainframeTypeId(const char* type, bool binary, const ColumnRow& row, int32_t* length) {
    auto is = [&](const char* t) { return std::strcmp(type, t) == 0; };
    const int bit = binary ? kBitDataType : 0;
    if (is("INTEGER")) return 1;
    if (is("SMALLINT")) return 0;
    if (is("DECIMAL")) return 2;
    if (is("DOUBLE") || is("FLOAT")) return 3;
    if (is("CHAR")) return 256 + bit;
    if (is("VARCHAR")) return 257 + bit;
    if (is("LONGVAR")) return 260 + bit;
    if (is("DATE")) return 261;
    if (is("TIME")) return 262;
    if (is("TIMESTMP")) return 263;
    if (is("GRAPHIC") || is("VARGRAPH") || is("VARG") || is("LONGVARG")) {
        *length *= 2;
        return is("GRAPHIC") ? 512 : is("LONGVARG") ? 514 + bit : 513;
    }
    if (is("BLOB") || is("CLOB") || is("DBCLOB") || is("ROWID")) {
        *length = row.length2;
        if (is("DBCLOB")) *length *= 2;
        return is("BLOB") ? 264 : is("CLOB") ? 265 : is("DBCLOB") ? 515 : 257 + kBitDataType;
    }
    return -1;
}

int readColumn(sqlqg_drda_nickname_mainframe& nickname, Nickname_Info* info, ColumnRow& row,
               const CatalogQuery& query) {
    blanksToZero(row.coltype, sizeof row.coltype);
    int32_t work = row.length;
    const int typeId = mainframeTypeId(row.coltype, row.foreignkey[0] == 'B', row, &work);
    if (typeId < 0) return unknownType(row.name, row.coltype);
    Column_Info* column = nullptr;
    if (int rc = insertColumn(info, static_cast<int16_t>(row.colno - 1), &column); rc != 0) return rc;
    if (int rc = setText(column, column->column_name, row.name); rc != 0) return rc;
    column->nullable.set(row.nulls[0] == 'Y' ? 'Y' : 'N');
    if (!query.null(9)) column->column_cardinality.set(withFallback(row.colcardf, row.colcard));
    if (row.defaultMark[0] != 'N') {
        if (int rc = setText(column, column->default_value, "DEFAULT"); rc != 0) return rc;
        if (row.defaultMark[0] == 'I')
            if (int rc = addOption(column, "KVT_IDENTITY", "Y"); rc != 0) return rc;
        if (row.defaultMark[0] == 'I' || row.defaultMark[0] == 'A')
            if (int rc = addOption(column, "KVT_GENERATED", "A"); rc != 0) return rc;
    }
    const bool bitData = (typeId & kBitDataType) != 0;
    setCodepages(column, bitData);
    const bool halved = typeId == 512 || typeId == 513 || typeId == 515;
    const Local_Type* local = nullptr;
    const TypeLookup lookup{row.coltype, halved ? work / 2 : work, query.null(3), static_cast<int16_t>(row.scale),
                            query.null(4), bitData};
    if (int rc = localTypeOf(nickname.get_server(), row.name, lookup, &local); rc != 0) return rc;
    if (int rc = setText(column, column->type_name, local->type_name); rc != 0) return rc;
    column->for_bit_data.set(bitData ? 'Y' : 'N');
    if (takesLength(local->type_name)) column->length.set(work);
    if (isDecimal(local->type_name)) {
        column->length.set(work);
        column->scale.set(static_cast<int16_t>(row.scale));
    }
    if (!query.null(0))
        if (int rc = addOption(column, "REMOTE_COLUMN_NAME", row.name); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE_ID", static_cast<long>(typeId)); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE", row.coltype); rc != 0) return rc;
    if (!query.null(3))
        if (int rc = addOption(column, "REMOTE_COLUMN_LENGTH", static_cast<long>(work)); rc != 0) return rc;
    if (!query.null(4) && isDecimal(local->type_name))
        if (int rc = addOption(column, "REMOTE_COLUMN_SCALE", static_cast<long>(row.scale)); rc != 0) return rc;
    return 0;
}

}  // namespace

sqlqg_drda_nickname_mainframe::~sqlqg_drda_nickname_mainframe() = default;

int sqlqg_drda_nickname_mainframe::get_remote_table_info(Nickname_Info* info) {
    Trace trace(kFnTableInfo);
    if (int rc = checkServer(*this); rc != 0) return trace.result(rc);
    const int kind = serverKind(*this);
    if (kind < 2 || kind > 4) return trace.result(nicknameError(-901, "Invalid server version"));
    char type[2] = {}, status[2] = {}, encoding[2] = {};
    int32_t pctpages = 0, card = 0, npages = 0;
    double cardf = 0;
    CatalogQuery query({textColumn(type, 2), integerColumn(&pctpages), integerColumn(&card), integerColumn(&npages),
                        textColumn(status, 2), doubleColumn(&cardf), textColumn(encoding, 2)});
    if (int rc = query.start(substitute(kTableQuery, {tableLiteral(*this), schemaLiteral(*this)}), get_server());
        rc != 0)
        return trace.result(rc);
    if (int rc = fetchOneRow(query, *this); rc != 0) return trace.result(rc);
    switch (type[0]) {
    case 'A': return trace.result(nicknameError(-1822, "Cannot create a nickname against an alias (TYPE = 'A')"));
    case 'T': case 'V': break;
    default: return trace.result(nicknameError(-1822, "Invalid table type for table at remote data source"));
    }
    if (status[0] == 'I') return trace.result(sqlqgError(kNicknameWho, -540, 1, -1, get_remote_table()));
    info->cardinality.set(withFallback(cardf, card));
    info->pages_in_use.set(pctpages * npages / 100);
    info->pages_allocated.set(npages);
    return trace.result(addOption(info, "COLLATING_SEQUENCE", encoding[0] == 'A' ? "ASCII" : "EBCDIC"));
}

int sqlqg_drda_nickname_mainframe::get_remote_column_info(Nickname_Info* info) {
    Trace trace(kFnColumnInfo);
    if (int rc = checkServer(*this); rc != 0) return trace.result(rc);
    const bool withLength2 = serverKind(*this) == 3 || serverKind(*this) == 4;
    ColumnRow row{};
    std::vector<CatalogColumn> columns = {textColumn(row.name, 129),      integerColumn(&row.colno),       textColumn(row.coltype, 9),
                    integerColumn(&row.length),     integerColumn(&row.scale),       textColumn(row.nulls, 2),
                    integerColumn(&row.colcard),    textColumn(row.foreignkey, 2),   textColumn(row.defaultMark, 2),
                    doubleColumn(&row.colcardf),    integerColumn(&row.length2)};
    if (!withLength2) columns.pop_back();
    CatalogQuery query(columns);
    const char* shape = withLength2 ? kColumnQueryLong : kColumnQueryShort;
    if (int rc = query.start(substitute(shape, {tableLiteral(*this), schemaLiteral(*this)}), get_server()); rc != 0)
        return trace.result(rc);
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        // A kind 2 catalog has no length2: a LOB or ROWID column takes its
        // catalog length.
        if (!withLength2) row.length2 = row.length;
        if (int rc = readColumn(*this, info, row, query); rc != 0) {
            query.close();
            return trace.result(rc);
        }
    }
    return trace.result(endOfRows(query, fetched));
}

int sqlqg_drda_nickname_mainframe::get_remote_index_info(Nickname_Info* info) {
    Trace trace(kFnIndexInfo);
    if (int rc = checkServer(*this); rc != 0) return trace.result(rc);
    const int kind = serverKind(*this);
    if (kind < 2 || kind > 4) return trace.result(nicknameError(-901, "Invalid server version"));
    char name[129] = {}, creator[128] = {}, uniquerule[2] = {};
    int32_t nlevels = 0, clusterratio = 0, firstkeycard = 0, fullkeycard = 0, nleaf = 0;
    double firstkeycardf = 0, fullkeycardf = 0, clusterratiof = 0;
    std::vector<CatalogColumn> columns = {textColumn(name, 129),          textColumn(creator, 128),        textColumn(uniquerule, 2),
                    integerColumn(&nlevels),        integerColumn(&clusterratio),    integerColumn(&firstkeycard),
                    integerColumn(&fullkeycard),    integerColumn(&nleaf),           doubleColumn(&firstkeycardf),
                    doubleColumn(&fullkeycardf),    doubleColumn(&clusterratiof)};
    const bool withRatio = kind != 2;
    if (!withRatio) columns.pop_back();
    CatalogQuery query(columns);
    const char* shape = withRatio ? kIndexQueryLong : kIndexQueryShort;
    if (int rc = query.start(substitute(shape, {tableLiteral(*this), schemaLiteral(*this)}), get_server()); rc != 0)
        return trace.result(rc);
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        Index_Info* index = nullptr;
        int rc = insertIndex(info, &index);
        if (rc == 0) rc = setText(index, index->index_name, name);
        if (rc == 0) {
            if (!query.null(2)) index->unique_rule.set(uniquerule[0]);
            if (!query.null(7)) index->leaf_pages.set(nleaf);
            if (!query.null(3)) index->levels.set(static_cast<int16_t>(nlevels));
            if (withRatio && !query.null(10) && clusterratiof > -1.0)
                index->cluster_ratio.set(static_cast<int16_t>(clusterratiof * 100));
            else if (!query.null(4))
                index->cluster_ratio.set(static_cast<int16_t>(clusterratio));
            rc = addOption(index, "REMOTE_INDEX_NAME", name);
        }
        if (rc == 0) rc = addOption(index, "REMOTE_INDEX_SCHEMA", get_remote_schema());
        if (rc == 0) {
            index->first_key_cardinality.set(withFallback(firstkeycardf, firstkeycard));
            index->full_key_cardinality.set(withFallback(fullkeycardf, fullkeycard));
            rc = get_remote_index_keys(index, name, creator, 0, query.connection());
        }
        if (rc != 0) {
            query.close();
            return trace.result(rc);
        }
    }
    return trace.result(endOfRows(query, fetched));
}

int sqlqg_drda_nickname_mainframe::get_remote_index_keys(Index_Info* index, char* name, char* creator, int,
                                                         sqlqg_drda_connection* connection) {
    Trace trace(kFnIndexKeys);
    trimRight(name);
    trimRight(creator);
    char colname[129] = {}, ordering[2] = {};
    int32_t colseq = 0;
    CatalogQuery query({textColumn(colname, 129), textColumn(ordering, 2), integerColumn(&colseq)});
    if (int rc = query.start(substitute(kKeyQuery, {literalText(name), literalText(creator)}), get_server(),
                             connection);
        rc != 0)
        return trace.result(rc);
    KeyText keys;
    int16_t count = 0;
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        ++count;
        trimRight(colname);
        if (!keys.append(ordering[0] == 'A' ? '+' : '-', colname)) {
            query.close();
            return trace.result(keyTextOverflow(name));
        }
    }
    query.close();
    if (fetched != SQLQG_END_OF_DATA) return trace.result(fetched);
    index->column_count.set(count);
    return trace.result(setText(index, index->column_names, keys.text().c_str()));
}
