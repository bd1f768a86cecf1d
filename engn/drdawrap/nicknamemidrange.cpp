// The midrange family's catalog readers (kind 6): the kobri catalog, whose
// objects are named by schema and name (the schema first in every
// template), the key catalogs of indexes and primary-key constraints, and
// the schema's own sysviews.
#include <cstring>

#include "drdacatalog.h"
#include "drdanickname.h"
#include "drdatrace.h"
#include "sqlqg.h"

using namespace drda;

namespace {

// Reads the type, columns, indexes and primary keys of a midrange table into a Nickname_Info. The
// table reader sets no statistics: it accepts or refuses the type and hands a view to the view
// reader, which may add a read-only option. The index reader nests its queries, running a key
// query for each index row on the same connection, and after the last row it adds the primary-key
// constraints in the same way. Both kinds of key query end in one routine that builds the signed
// column list. Key columns come by name, so the index reader does not depend on the column reader.
std::string tableLiteral(const Nickname& n) { return literalText(n.get_remote_table()); }
std::string schemaLiteral(const Nickname& n) { return literalText(n.get_remote_schema() ? n.get_remote_schema() : ""); }

constexpr const char* kTableQuery = "select type from kobri.systables where table_schema = '%s' and table_name = '%s'";
// readColumn tests nulls by position in this list, counted from zero: 0 name, 3 length, 4 scale, 6
// CCSID. The bindings in get_remote_column_info follow the same order.
constexpr const char* kColumnQuery =
    "select name,colno,coltype,length,scale,is_nullable,\"CCSID\",has_default from kobri.syscolumns where "
    "table_schema = '%s' and table_name = '%s' order by colno desc";
constexpr const char* kIndexQuery =
    "select index_schema, name,uniquerule from kobri.sysindexes where table_schema ='%s' and table_name='%s'";
// The order by is what puts the key columns in sequence: readKeys appends them as the rows arrive
// and never looks at colseq.
constexpr const char* kIndexKeyQuery =
    "select colname, ordering, colseq from kobri.syskeys where index_schema = '%s' and index_name = '%s' order by "
    "colseq";
// Brings back constraints of every type; get_remote_primary_keys picks its rows by
// constraint_type.
constexpr const char* kConstraintQuery =
    "select constraint_name, constraint_type, constraint_schema from kobri.syscst where table_schema = '%s' and "
    "table_name = '%s'";
constexpr const char* kConstraintKeyQuery =
    "select column_name, ordinal_position from kobri.syskeycst where constraint_schema = '%s' and constraint_name = "
    "'%s' order by ordinal_position";
// The schema goes in twice and in two forms, as a delimited qualifier of sysviews and as a literal
// in the last condition. The arguments are therefore schema, table, schema.
constexpr const char* kViewQuery =
    "select \"IS_UPDATABLE\" from %s.sysviews where \"TABLE_NAME\" = '%s'             and \"TABLE_SCHEMA\" = '%s'";

// The remote type id of a midrange type text by the catalog length; -1
// for a text outside the table. *doubled for the graphic types.
int midrangeTypeId(const char* type, int32_t length, bool binary, bool* doubled) {
    auto is = [&](const char* t) { return std::strcmp(type, t) == 0; };
    const int bit = binary ? kBitDataType : 0;
    *doubled = false;
    if (is("INTEGER")) return 1;
    if (is("SMALLINT")) return 0;
    if (is("BIGINT")) return 5;
    if (is("DECIMAL") || is("NUMERIC")) return 2;
    if (is("FLOAT")) return 3;
    // A long CHAR moves on to the ids that VARCHAR uses: length 254 gives 256, 255 gives 257 and
    // 32673 gives 260, before the bit for binary data is added.
    if (is("CHAR")) return (length <= 254 ? 256 : length <= 32672 ? 257 : 260) + bit;
    if (is("VARCHAR")) return (length <= 32672 ? 257 : 260) + bit;
    if (is("DATE")) return 261;
    if (is("TIME")) return 262;
    if (is("TIMESTMP")) return 263;
    *doubled = true;
    // The limits are half of those for the character types (127 * 2 = 254, 16336 * 2 = 32672),
    // because length is still the catalog's value here; readColumn doubles it only after this
    // call.
    if (is("GRAPHIC")) return (length <= 127 ? 512 : length <= 16336 ? 513 : 514) + bit;
    if (is("VARG")) return (length <= 16336 ? 513 : 514) + bit;
    if (is("DBCLOB")) return 515;
    *doubled = false;
    if (is("BLOB")) return 264;
    if (is("CLOB")) return 265;
    return -1;
}

// One row of the column query, bound once and refilled by each fetch. The catalog may give null
// for scale and ccsid, so readColumn asks query.null before it uses either.
struct ColumnRow {
    char name[129];
    int32_t colno;
    char coltype[9];
    int32_t length, scale;
    char nullable[2];
    int32_t ccsid;
    char hasDefault[2];
};

int readColumn(sqlqg_drda_nickname_midrange& nickname, Nickname_Info* info, ColumnRow& row,
               const CatalogQuery& query) {
    // midrangeTypeId compares whole strings, so a CHAR still followed by padding blanks would be
    // taken for an unknown type.
    blanksToZero(row.coltype, sizeof row.coltype);
    // A null CCSID counts as 0 and so as ordinary text; 65535 is the one value that makes the
    // column binary.
    const int32_t ccsid = query.null(6) ? 0 : row.ccsid;
    const bool scaleNull = query.null(4);
    const int16_t scale = scaleNull ? 0 : static_cast<int16_t>(row.scale);
    bool doubled = false;
    const int typeId = midrangeTypeId(row.coltype, row.length, ccsid == 65535, &doubled);
    if (typeId < 0) return unknownType(row.name, row.coltype);
    // A GRAPHIC of length 20 gets work 40. The column length and REMOTE_COLUMN_LENGTH use the 40,
    // and the type lookup below halves it back to 20.
    const int32_t work = doubled ? row.length * 2 : row.length;

    Column_Info* column = nullptr;
    // Catalog numbers start at 1 and the delta's at 0, so colno 1 is stored as 0.
    if (int rc = insertColumn(info, static_cast<int16_t>(row.colno - 1), &column); rc != 0) return rc;
    if (int rc = setText(column, column->column_name, row.name); rc != 0) return rc;
    column->nullable.set(row.nullable[0] == 'Y' ? 'Y' : 'N');
    // 'Y' stores only the word DEFAULT, not the value itself. 'I' marks an identity column and
    // falls through, so it gets KVT_GENERATED as well; 'A' gets KVT_GENERATED alone. Other letters
    // add nothing.
    switch (row.hasDefault[0]) {
    case 'Y':
        if (int rc = setText(column, column->default_value, "DEFAULT"); rc != 0) return rc;
        break;
    case 'I':
        if (int rc = addOption(column, "KVT_IDENTITY", "Y"); rc != 0) return rc;
        [[fallthrough]];
    case 'A':
        if (int rc = addOption(column, "KVT_GENERATED", "A"); rc != 0) return rc;
        break;
    default: break;
    }
    const bool bitData = (typeId & kBitDataType) != 0;
    setCodepages(column, bitData);
    const bool halved = typeId == 512 || typeId == 513 || typeId == 514 || typeId == 515;
    const Local_Type* local = nullptr;
    // scaleNull travels beside the scale so that the lookup can tell a missing scale from a real
    // 0.
    const TypeLookup lookup{row.coltype, halved ? work / 2 : work, query.null(3), scale, scaleNull, bitData};
    if (int rc = localTypeOf(nickname.get_server(), row.name, lookup, &local); rc != 0) return rc;
    if (int rc = setText(column, column->type_name, local->type_name); rc != 0) return rc;
    column->for_bit_data.set(bitData ? 'Y' : 'N');
    if (takesLength(local->type_name, true)) column->length.set(work);
    if (isDecimal(local->type_name)) {
        column->length.set(work);
        column->scale.set(scale);
    }
    if (!query.null(0))
        if (int rc = addOption(column, "REMOTE_COLUMN_NAME", row.name); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE_ID", static_cast<long>(typeId)); rc != 0) return rc;
    if (int rc = addOption(column, "REMOTE_COLUMN_TYPE", row.coltype); rc != 0) return rc;
    if (!query.null(3))
        if (int rc = addOption(column, "REMOTE_COLUMN_LENGTH", static_cast<long>(work)); rc != 0) return rc;
    // A null scale was turned into 0 above; the option is left out so that this 0 is not reported
    // as the remote scale.
    if (!scaleNull && isDecimal(local->type_name))
        if (int rc = addOption(column, "REMOTE_COLUMN_SCALE", static_cast<long>(scale)); rc != 0) return rc;
    return 0;
}

// The key text of a key query's rows: at end of data the index's column
// names and count; another result is returned unset.
int readKeys(CatalogQuery& query, Index_Info* index, const char* indexName, const char* colname,
             const char* ordering, bool signed_) {
    // colname and ordering point at the caller's buffers. They must be the ones bound to this
    // query, since each fetch is expected to change what they hold.
    KeyText keys;
    int16_t count = 0;
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        ++count;
        // When signed_ is false the test ends before ordering is read, which is why a caller may
        // pass null for it. Otherwise 'A' gives '+' and any other letter '-'.
        const char sign = !signed_ || ordering[0] == 'A' ? '+' : '-';
        if (!keys.append(sign, colname)) {
            query.close();
            return keyTextOverflow(indexName);
        }
    }
    // The query is closed whatever ended the loop, and only then is the result judged. An index
    // with no key rows is not an error here: its count is 0.
    query.close();
    if (fetched != SQLQG_END_OF_DATA) return fetched;
    index->column_count.set(count);
    return setText(index, index->column_names, keys.text().c_str());
}

}  // namespace

sqlqg_drda_nickname_midrange::~sqlqg_drda_nickname_midrange() = default;

int sqlqg_drda_nickname_midrange::get_remote_table_info(Nickname_Info* info) {
    Trace trace(kFnTableInfo);
    if (int rc = checkServer(*this); rc != 0) return trace.result(rc);
    char type[2] = {};
    CatalogQuery query({textColumn(type, 2)});
    if (int rc = query.start(substitute(kTableQuery, {schemaLiteral(*this), tableLiteral(*this)}), get_server());
        rc != 0)
        return trace.result(rc);
    if (int rc = fetchOneRow(query, *this); rc != 0) return trace.result(rc);
    switch (type[0]) {
    case 'A': return trace.result(nicknameError(-901, "Cannot create a nickname against an alias (TYPE = 'A')"));
    // The view reader's result becomes the table's, so a view whose read-only state cannot be
    // determined is refused.
    case 'V': return trace.result(get_remote_view_info(info));
    // These types need no more than the check itself; info is left as it was.
    case 'T': case 'L': case 'P': return trace.result(0);
    default: return trace.result(nicknameError(-901, "Invalid table type for table at remote data source"));
    }
}

int sqlqg_drda_nickname_midrange::get_remote_column_info(Nickname_Info* info) {
    Trace trace(kFnColumnInfo);
    if (int rc = checkServer(*this); rc != 0) return trace.result(rc);
    ColumnRow row{};
    CatalogQuery query({textColumn(row.name, 129), integerColumn(&row.colno), textColumn(row.coltype, 9),
                        integerColumn(&row.length), integerColumn(&row.scale, 0), textColumn(row.nullable, 2),
                        integerColumn(&row.ccsid, 0), textColumn(row.hasDefault, 2)});
    if (int rc = query.start(substitute(kColumnQuery, {schemaLiteral(*this), tableLiteral(*this)}), get_server());
        rc != 0)
        return trace.result(rc);
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        // A row can fail while others are still unread, so the query is closed before the error is
        // returned.
        if (int rc = readColumn(*this, info, row, query); rc != 0) {
            query.close();
            return trace.result(rc);
        }
    }
    return trace.result(endOfRows(query, fetched));
}

// Handles one index completely, keys included, before it fetches the next, then appends the
// primary-key constraints as further index entries.
int sqlqg_drda_nickname_midrange::get_remote_index_info(Nickname_Info* info) {
    if (int rc = checkServer(*this); rc != 0) return rc;
    char indexSchema[128] = {}, name[129] = {}, uniquerule[2] = {};
    CatalogQuery query({textColumn(indexSchema, 128), textColumn(name, 129), textColumn(uniquerule, 2)});
    if (int rc = query.start(substitute(kIndexQuery, {schemaLiteral(*this), tableLiteral(*this)}), get_server());
        rc != 0)
        return rc;
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        Index_Info* index = nullptr;
        int rc = insertIndex(info, &index);
        if (rc == 0) rc = setText(index, index->index_name, name);
        if (rc == 0 && !query.null(2)) index->unique_rule.set(uniquerule[0]);
        if (rc == 0) rc = addOption(index, "REMOTE_INDEX_NAME", name);
        if (rc == 0) rc = addOption(index, "REMOTE_INDEX_SCHEMA", get_remote_schema());
        // Runs while this query is still open and is given its connection. It trims name and
        // indexSchema in place, so it comes after the steps that store the name as fetched; the
        // next row refills both buffers.
        if (rc == 0) rc = get_remote_index_keys(index, name, indexSchema, query.connection());
        if (rc != 0) {
            query.close();
            return rc;
        }
    }
    // Any code other than the end of data is a failed fetch, and then the constraints are not read
    // at all.
    if (fetched != SQLQG_END_OF_DATA) {
        query.close();
        return fetched;
    }
    // The index query stays open while the constraints are read.
    const int rc = get_remote_primary_keys(info);
    query.close();
    return rc;
}

// Reads the key columns of one index. The parameters are not const because both names are trimmed
// in the caller's buffers before they go into the template, schema first.
int sqlqg_drda_nickname_midrange::get_remote_index_keys(Index_Info* index, char* name, char* schema,
                                                        sqlqg_drda_connection* connection) {
    if (int rc = checkServer(*this); rc != 0) return rc;
    trimRight(name);
    trimRight(schema);
    char colname[129] = {}, ordering[2] = {};
    int32_t colseq = 0;
    CatalogQuery query({textColumn(colname, 129), textColumn(ordering, 2), integerColumn(&colseq)});
    if (int rc = query.start(substitute(kIndexKeyQuery, {literalText(schema), literalText(name)}), get_server(),
                             connection);
        rc != 0)
        return rc;
    return readKeys(query, index, name, colname, ordering, true);
}

// Adds an index entry for each primary-key constraint, with the constraint's name standing in for
// an index name. It runs as the last step of get_remote_index_info and starts its own query
// without passing on a connection.
int sqlqg_drda_nickname_midrange::get_remote_primary_keys(Nickname_Info* info) {
    if (int rc = checkServer(*this, false); rc != 0) return rc;
    char name[128] = {}, type[18] = {}, schema[128] = {};
    CatalogQuery query({textColumn(name, 128), textColumn(type, 18), textColumn(schema, 128)});
    if (int rc = query.start(substitute(kConstraintQuery, {schemaLiteral(*this), tableLiteral(*this)}), get_server());
        rc != 0)
        return rc;
    int fetched = 0;
    while ((fetched = query.fetch()) == 0) {
        // The text is compared whole, and before insertIndex, so constraints of other types leave
        // no empty index entry behind.
        if (std::strcmp(type, "PRIMARY KEY") != 0) continue;
        Index_Info* index = nullptr;
        int rc = insertIndex(info, &index);
        if (rc == 0) rc = setText(index, index->index_name, name);
        if (rc == 0) {
            index->unique_rule.set('P');
            rc = addOption(index, "REMOTE_INDEX_NAME", name);
        }
        // Records the constraint's own schema, whereas get_remote_index_info records the schema of
        // the nickname.
        if (rc == 0) rc = addOption(index, "REMOTE_INDEX_SCHEMA", schema);
        if (rc == 0) rc = get_remote_constraint_keys(index, name, schema, query.connection());
        if (rc != 0) {
            query.close();
            return rc;
        }
    }
    return endOfRows(query, fetched);
}

int sqlqg_drda_nickname_midrange::get_remote_constraint_keys(Index_Info* index, char* name, char* schema,
                                                             sqlqg_drda_connection* connection) {
    if (int rc = checkServer(*this, false); rc != 0) return rc;
    trimRight(name);
    trimRight(schema);
    char column[129] = {};
    int32_t position = 0;
    CatalogQuery query({textColumn(column, 129), integerColumn(&position)});
    if (int rc = query.start(substitute(kConstraintKeyQuery, {literalText(schema), literalText(name)}), get_server(),
                             connection);
        rc != 0)
        return rc;
    // This query selects no ordering, hence the null pointer and false: a key on columns A and B
    // gets '+' for both.
    return readKeys(query, index, name, column, nullptr, false);
}

// Called by get_remote_table_info for type 'V'. It fills no statistics; its only possible addition
// to info is the READ_ONLY option.
int sqlqg_drda_nickname_midrange::get_remote_view_info(Nickname_Info* info) {
    Trace trace(kFnViewInfo);
    const char* schema = get_remote_schema() ? get_remote_schema() : "";
    char updatable[2] = {};
    CatalogQuery query({textColumn(updatable, 2)});
    if (int rc = query.start(substitute(kViewQuery, {delimited(schema), tableLiteral(*this), schemaLiteral(*this)}),
                             get_server());
        rc != 0)
        return trace.result(rc);
    if (int rc = fetchOneRow(query, *this); rc != 0) return trace.result(rc);
    // Only a view that cannot be updated is marked. 'Y' adds nothing, and any other text, an empty
    // one included, is an error, so an unclear answer never passes for updatable.
    if (std::strcmp(updatable, "N") == 0) return trace.result(addOption(info, "READ_ONLY", "Y"));
    if (std::strcmp(updatable, "Y") == 0) return trace.result(0);
    return trace.result(nicknameError(-1822, "Cannot fetch readonly info"));
}
