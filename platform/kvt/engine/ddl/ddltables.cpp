// CREATE TABLE, DROP TABLE, RENAME TABLE.
#include <algorithm>
#include <set>

#include "ddlexecutor.h"
#include "ddltypes.h"
#include "tableindexes.h"
#include "tableobjects.h"
#include "sqlp.h"
#include "sqlfront.h"
#include "tablemodel.h"
#include "table.h"
#include "kvtfault.h"

namespace kvt::ddl {

namespace {

using namespace sqlfront;
using Id = catalog::CatalogTableId;
using catalog::Value;

// The catalog's one-letter flags are stored as strings, hence the conversion.
std::string code(char c) { return std::string(1, c); }

// LOB columns differ in two ways below: their length comes from catalogLength, and they alone get
// a Y or N for LOGGED and COMPACT.
bool isLob(const ColumnDefinition& c) {
    const int32_t type = c.type.valueType;
    return type == SQLV_TYPE_BLOB || type == SQLV_TYPE_CLOB || type == SQLV_TYPE_DBCLOB;
}

// A new sequence's id: above every id in use (a dropped table's sequence
// leaves a gap that a count would fill with an id taken).
int64_t nextSequenceId(Unit& u) {
    const catalog::PageTable& t = catalog::pageTable(Id::CATALOG_SEQUENCES);
    // Starting from 0 makes 1 the first id when there are no sequences. Ids 1, 2 and 5 give 6,
    // where a count would give 4.
    int64_t highest = 0;
    for (const catalog::StoredRow& r : u.snap().rows(Id::CATALOG_SEQUENCES))
        highest = std::max(highest, catalog::integer(catalog::at(t, r.values, "SEQID")));
    return highest + 1;
}

// What the page store does not take in a table: DATALINK columns (linked
// files are not enabled) and structured types, constraints other than
// none, dimensions of more than one column. The refusal names the column
// or the clause; nothing is made.
void requireSupported(const CreateTable& s) {
    // Only a table with a written column list goes on; the checks below read s.columns.
    if (s.form != TableForm::Columns) refuse(KVT_STORE_NOT_SUPPORTED, {s.form == TableForm::Like ? "LIKE" : "OF"});
    for (const ColumnDefinition& c : s.columns) {
        if (c.type.valueType == SQLV_TYPE_DATALINK || c.type.valueType == SQLV_TYPE_STRUCTURED || c.options.datalink)
            refuse(KVT_STORE_NOT_SUPPORTED, {c.name});
        for (const Constraint& k : c.options.constraints)
            refuse(KVT_STORE_NOT_SUPPORTED, {k.kind == ConstraintKind::ForeignKey ? "FOREIGN KEY"
                                             : k.kind == ConstraintKind::Check    ? "CHECK"
                                                                                   : "PRIMARY KEY"});
    }
    // The refusal in the body has no condition, so the first constraint ends the statement and the
    // kind only selects the clause it names.
    for (const Constraint& k : s.constraints)
        refuse(KVT_STORE_NOT_SUPPORTED, {k.kind == ConstraintKind::ForeignKey ? "FOREIGN KEY"
                                         : k.kind == ConstraintKind::Check    ? "CHECK"
                                         : k.kind == ConstraintKind::Unique   ? "UNIQUE"
                                                                               : "PRIMARY KEY"});
    // A dimension of several columns has no block index here: one column each.
    for (const std::vector<std::string>& dimension : s.options.dimensions)
        if (dimension.size() != 1) refuse(KVT_STORE_NOT_SUPPORTED, {"ORGANIZE BY DIMENSIONS"});
}

// Resolves a table space name, or picks a default when the name is empty. The result refers to the
// snapshot's own entry, so it is valid only as long as that entry.
const catalog::TableSpaceInfo& tableSpaceFor(Unit& u, const std::string& name) {
    std::string chosen = name;
    if (chosen.empty()) {
        // The first regular table space of the database's users.
        for (const auto& [n, ts] : u.snap().tableSpaces)
            if (ts.dataType == 'A' && ts.id != catalog::kCatalogPool) {
                // If no table space fits, chosen stays empty and goes to the lookup below like any
                // other name.
                chosen = n;
                break;
            }
    }
    const catalog::TableSpaceInfo* ts = u.snap().tableSpace(chosen);
    // Table spaces of data type T or U cannot hold a table made here and are reported as if they
    // did not exist, even when named outright.
    if (!ts || ts->dataType == 'T' || ts->dataType == 'U') refuse(KVT_STORE_NOT_FOUND, {chosen, "TABLESPACE"});
    return *ts;
}

// The lowest object id of the pool that no object holds.
uint16_t freeTableId(Unit& u, uint16_t pool) {
    // One bit per object id, eight ids to a byte, the highest bit first. Id 10 is in byte 1 under
    // the mask 0x80 >> 2, which is 0x20.
    std::vector<uint8_t> map(SQLB_OBJECT_MAP_SIZE);
    check(sqlbGetObjectMap(u.catalog.globals(), pool, map.data()));
    // Starts at 1, so id 0 is not handed out. An id must be free in the store's map and also
    // unused by the snapshot's tables, since either may know of a table that the other does not
    // show.
    for (uint32_t id = 1; id < SQLB_OBJECT_MAP_SIZE * 8; ++id)
        if (!(map[id / 8] & (0x80u >> (id % 8))) && !u.snap().table(pool, uint16_t(id))) return uint16_t(id);
    // Reached when no id is free. The return after it only completes the function: 0 is not an id
    // the loop can give.
    check(SQLB_TABLESPACE_FULL);
    return 0;
}

// Builds the in-memory column that describeTable works from. The dimension is not set here,
// because it depends on the whole statement; createTable adds it.
catalog::ColumnInfo columnInfo(const ColumnDefinition& c) {
    catalog::ColumnInfo info;
    info.name = c.name;
    info.type = uint16_t(c.type.valueType);
    info.length = isLob(c) ? catalogLength(c.type) : c.type.length;
    info.scale = int16_t(c.type.scale);
    info.nullable = !c.options.notNull;
    info.forBitData = c.type.forBitData;
    // These defaults, logged and not compact, must agree with those recordColumns uses for the
    // LOGGED and COMPACT letters, or the catalog would describe another column than the one made.
    info.logged = c.options.logged.value_or(true);
    info.compact = c.options.compact.value_or(false);
    return info;
}

// Turns the null of a column outside the dimensions into 0, which the in-memory column uses for
// none.
int64_t integerOr(const Value& v) { return catalog::isNull(v) ? 0 : catalog::integer(v); }

// The column's place among the table's dimensions (from 1), null when none.
Value dimensionOf(const CreateTable& s, const std::string& column) {
    // Reading front() is enough because requireSupported lets only dimensions of one column
    // through. With dimensions (A) and (B), column B gets 2.
    for (size_t i = 0; i < s.options.dimensions.size(); ++i)
        if (s.options.dimensions[i].front() == column) return int64_t(i + 1);
    return Value{};
}

// The column's place in the partitioning key (from 1), null when none.
Value keyPlace(const std::vector<std::string>& key, const std::string& column) {
    // The place is that in the key, not in the table: for the key (C, A), C gets 1, A gets 2 and
    // any other column null.
    const auto it = std::find(key.begin(), key.end(), column);
    return it == key.end() ? Value{} : Value{int64_t(it - key.begin() + 1)};
}

// The rows of the table's columns; a default reaches the catalog as the
// canonical text of its parsed tree, a generation as its user wrote it.
void recordColumns(Unit& u, const std::string& schema, const std::string& name, const CreateTable& s,
                   const std::vector<std::string>& key) {
    // COLNO counts from 0, while DIMENSION and PARTKEYSEQ count from 1 and are null for a column
    // that has no place there.
    for (size_t i = 0; i < s.columns.size(); ++i) {
        const ColumnDefinition& c = s.columns[i];
        // Points into the statement, or is null when the column is not generated; the row below
        // tests it before each use.
        const Generation* g = c.options.generated ? &*c.options.generated : nullptr;
        const std::string text = defaultText(c);
        std::string expression = g && g->expression ? generationText(*g) : "";
        // By now createTable has made the object, so a refusal here relies on its catch block to
        // remove that object again.
        if (expression.size() > size_t(catalog::kTextLength) || text.size() > 254)
            refuse(KVT_STORE_TOO_LONG, {c.name});
        // A blank in LOGGED, COMPACT or GENERATED means that the property does not apply. For a
        // generated column, A stands for ALWAYS and D for BY DEFAULT. Empty default and expression
        // texts are stored as null.
        u.insert(Id::CATALOG_COLUMNS,
                 u.row(Id::CATALOG_COLUMNS,
                       {{"TABSCHEMA", schema},
                        {"TABNAME", name},
                        {"COLNAME", c.name},
                        {"COLNO", int64_t(i)},
                        {"TYPESCHEMA", std::string("SYSJQZ")},
                        {"TYPENAME", std::string(typeWriting(c.type.valueType).name)},
                        {"LENGTH", catalogLength(c.type)},
                        {"SCALE", int64_t{c.type.scale}},
                        {"DEFAULT", text.empty() ? Value{} : Value{text}},
                        {"NULLS", code(c.options.notNull ? 'N' : 'Y')},
                        {"CODEPAGE", codePageOf(c.type)},
                        {"LOGGED", code(isLob(c) ? (c.options.logged.value_or(true) ? 'Y' : 'N') : ' ')},
                        {"COMPACT", code(isLob(c) ? (c.options.compact.value_or(false) ? 'Y' : 'N') : ' ')},
                        {"INLINE_LENGTH", int64_t{0}},
                        {"IDENTITY", code(g && g->identity ? 'Y' : 'N')},
                        {"GENERATED", code(g ? (g->always ? 'A' : 'D') : ' ')},
                        {"TEXT", expression.empty() ? Value{} : Value{expression}},
                        {"COMPRESS", code('O')},
                        {"DIMENSION", dimensionOf(s, c.name)},
                        {"PARTKEYSEQ", keyPlace(key, c.name)}}));
        // An identity column also gets a sequence row. Its name is built from the table and the
        // column, so column ID of table ORDERS gives SQLORDERS_ID.
        if (g && g->identity) {
            const IdentityOptions& o = g->identityOptions;
            // Start and increment fall back to 1 and the cache to 20, while NO CACHE is stored as
            // 0. TABSCHEMA and TABNAME tie the row to its table: dropTable and renameTable find it
            // by them.
            u.insert(Id::CATALOG_SEQUENCES,
                     u.row(Id::CATALOG_SEQUENCES, {{"SEQSCHEMA", schema},
                                                   {"SEQNAME", "SQL" + name + "_" + c.name},
                                                   {"DEFINER", u.authid},
                                                   {"SEQID", u.assign(nextSequenceId(u))},
                                                   {"SEQTYPE", std::string("I")},
                                                   {"START", o.startWith.value_or("1")},
                                                   {"INCREMENT", o.incrementBy.value_or("1")},
                                                   {"CACHE", int64_t{o.noCache ? 0 : o.cache.value_or(20)}},
                                                   {"TABSCHEMA", schema},
                                                   {"TABNAME", name},
                                                   {"CREATE_TIME", catalog::now()}}));
        }
    }
}

// Makes the schema of a new table when it is missing. Its definer is SYSJQZ, not the user, unlike
// a schema made by createSchema.
void ensureSchema(Unit& u, const std::string& schema) {
    if (u.snap().hasSchema(schema)) return;
    u.insert(Id::CATALOG_SCHEMATA, u.row(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", schema},
                                                                {"DEFINER", std::string("SYSJQZ")},
                                                                {"CREATE_TIME", catalog::now()}}));
}

}  // namespace

// The table's lock and its catalog row's, exclusive to every other agent,
// until the statement ends.
void lockTable(Unit& u, const catalog::TableInfo& t) {
    // The catalog row is locked before the table. Keep this order: agents that take the two locks
    // in opposite orders could each wait for the other.
    SQLP_LOCK_REQUEST row = catalog::catalogRowLock(t, SQLP_MODE_X);
    check(sqlplrq(u.agent, &row));
    // The table is identified by pool and object id, not by name. The lock is held for the unit,
    // and a wait for it is bounded by the lock timeout.
    SQLP_LOCK_REQUEST r{};
    r.poolId = t.poolId;
    r.objectId = t.tableId;
    r.kind = SQLP_KIND_TABLE;
    r.mode = SQLP_MODE_Z;
    r.duration = SQLP_DURATION_UNIT;
    r.timeout = SQLP_WAIT_LOCKTIMEOUT;
    r.mark = SQLP_REQUEST_MARK;
    check(sqldLockTable(u.agent, &r, 0));
}

namespace {

// Gives the snapshot's entry itself, so that callers can lock the table and read its ids without a
// second lookup.
const catalog::TableInfo& requireTable(Unit& u, const std::string& schema, const std::string& name) {
    const catalog::TableInfo* t = u.snap().table(schema, name);
    if (!t) refuse(KVT_STORE_NOT_FOUND, {schema + "." + name, "TABLE"});
    return *t;
}

}  // namespace

// Runs in three stages: the checks and the description of the table, which make nothing; the
// logged creation of its object; then the catalog rows and the dependent objects, with a cleanup
// if that last stage is refused.
void createTable(Unit& u, const CreateTable& s) {
    const std::string schema = u.schemaOf(s.table), name = s.table.name;
    checkName(schema);
    checkName(name);
    requireUserSchema(schema);
    requireSupported(s);
    if (u.snap().table(schema, name)) refuse(KVT_STORE_EXISTS, {schema + "." + name, "TABLE"});
    // Serves twice: a failed insert shows a repeated column name, and the finished set tells
    // whether each dimension names a column of the table.
    std::set<std::string> names;
    catalog::TableInfo info;
    info.schema = schema;
    info.name = name;
    for (const ColumnDefinition& c : s.columns) {
        checkName(c.name);
        if (!names.insert(c.name).second) refuse(KVT_STORE_COLUMN_EXISTS, {c.name});
        info.columns.push_back(columnInfo(c));
        info.columns.back().dimension = int16_t(integerOr(dimensionOf(s, c.name)));
    }
    // Must follow the column loop, since a dimension may name any column and the set is complete
    // only then.
    for (const std::vector<std::string>& dimension : s.options.dimensions)
        if (!names.count(dimension.front())) refuse(KVT_STORE_COLUMN_NOT_FOUND, {dimension.front(), schema + "." + name});
    const catalog::TableSpaceInfo& space = tableSpaceFor(u, s.options.tableSpace);
    // Index and long table spaces are optional, so an empty name passes; one that is given must
    // exist.
    for (const std::string* other : {&s.options.indexTableSpace, &s.options.longTableSpace})
        if (!other->empty() && !u.snap().tableSpace(*other)) refuse(KVT_STORE_NOT_FOUND, {*other, "TABLESPACE"});
    // An empty key makes an unpartitioned table, recorded with a blank PARTITION_MODE; otherwise
    // the mode is H.
    const std::vector<std::string> key = partitioningKeyOf(u, s, space);
    info.poolId = space.id;
    // The id comes from the chosen pool and goes through assign, so the statement uses the value
    // assign returns even if another was proposed.
    info.tableId = uint16_t(u.assign(freeTableId(u, space.id)));
    info.valueCompression = s.options.valueCompression;
    kvt::lob::describeColumnLists(info);
    SQLD_TCB tcb{};
    std::vector<SQLD_COLUMN> columns;
    // Derives the table's control block and its physical columns from info, so pool, id, columns
    // and compression must all be filled in before.
    check(catalog::describeTable(info, space, tcb, columns));
    // The longest possible record plus its header must fit on one page of the table space. Testing
    // it before the object is logged means that a row too wide leaves nothing to undo.
    if (catalog::longestRecord(columns, tcb.fixedLength) + SQLD_ROW_HEADER_SIZE > dm::largestRow(space.pageSize))
        refuse(KVT_STORE_ROW_TOO_WIDE, {schema + "." + name, space.name});
    // The object and its page 0 first, durably (its record before it); the rows that name it last.
    logObject(u, txn::DdlAction::MadeObject, space.id, info.tableId);
    check(sqldTableInit(u.catalog.database(), &tcb));
    // Closed here and opened again once the rows are written, when the dependent objects are made.
    sqldTableClose(&tcb);
    KVT_KILLPOINT("ddl.objects");
    try {
        ensureSchema(u, schema);
        // The table's row ties its name to the pool and object id of the object just made. Index
        // and long table spaces are stored as null when not given.
        u.insert(Id::CATALOG_TABLES,
                 u.row(Id::CATALOG_TABLES, {{"TABSCHEMA", schema},
                                            {"TABNAME", name},
                                            {"DEFINER", u.authid},
                                            {"TYPE", code('T')},
                                            {"STATUS", code('N')},
                                            {"CREATE_TIME", catalog::now()},
                                            {"COLCOUNT", int64_t(s.columns.size())},
                                            {"TABLEID", int64_t{info.tableId}},
                                            {"TBSPACEID", int64_t{space.id}},
                                            {"TBSPACE", space.name},
                                            {"INDEX_TBSPACE", s.options.indexTableSpace.empty() ? Value{} : Value{s.options.indexTableSpace}},
                                            {"LONG_TBSPACE", s.options.longTableSpace.empty() ? Value{} : Value{s.options.longTableSpace}},
                                            {"KEYUNIQUE", int64_t{0}},
                                            {"CHECKCOUNT", int64_t{0}},
                                            {"DATACAPTURE", code('N')},
                                            {"CONST_CHECKED", std::string(32, 'Y')},
                                            {"PARTITION_MODE", code(key.empty() ? ' ' : 'H')},
                                            {"LOG_ATTRIBUTE", code(s.options.notLoggedInitially ? '1' : '0')},
                                            {"PCTFREE", int64_t{-1}},
                                            {"APPEND_MODE", code('N')},
                                            {"REFRESH", code(' ')},
                                            {"LOCKSIZE", code('R')},
                                            {"VOLATILE", code(' ')},
                                            {"ACCESS_MODE", code('F')},
                                            {"COMPRESSION", code(s.options.valueCompression ? 'V' : 'N')},
                                            {"PAGESTATE", int64_t{0}}}));
        // Needs the same key that set PARTITION_MODE above, so that PARTKEYSEQ and the mode agree.
        recordColumns(u, schema, name, s, key);
        // The long-field, LOB and block-map objects with the data object.
        check(sqldTableOpen(u.catalog.database(), &tcb));
        // The result is kept instead of checked at once, so that the table is closed on failure
        // too. Once it is not 0, the loop below builds no further index, and the check after the
        // close reports that first error.
        int made = kvt::lob::createTableObjects(u.catalog.agent(), tcb);
        // A table with dimensions has its block indexes from the start, empty.
        for (const SQLD_IDEF& def : catalog::blockIndexDefsOf(info))
            if (made == 0) made = index::buildIndex(u.catalog.agent(), tcb, def, -1, 0);
        sqldTableClose(&tcb);
        check(made);
    } catch (const Refusal&) {
        // The rows go with the statement's refusal; the object goes here.
        tcb.state = nullptr;
        // The cleanup works on a copy, so that opening and dropping it leaves the tcb's dataObject
        // intact for the index step below.
        SQLD_TCB drop = tcb;
        // The data object is dropped only if it can be opened; the other objects are removed
        // either way. These results are not checked, so the refusal that is rethrown stays the one
        // that started the cleanup.
        if (sqldTableOpen(u.catalog.database(), &drop) == 0) sqldTableDrop(u.catalog.agent(), &drop);
        kvt::lob::dropTableObjects(u.catalog.globals(), info.poolId, info.tableId);
        // The index object shares the data object's identity and differs only in kind, so a copy
        // with the kind changed names it.
        SQLB_OBJECT_DESC indexes = tcb.dataObject;
        indexes.kind = SQLB_OBJ_INDEX;
        // Purges the index object's buffered pages before the object is deleted, so that none stay
        // in the buffer pool for an object that is gone.
        sqlbPurgeObject(&indexes, SQLB_PURGE_DISCARD, u.catalog.globals());
        sqlbDMSDeleteObject(&indexes, u.catalog.globals());
        throw;
    }
}

void dropTable(Unit& u, const ObjectName& n) {
    const std::string schema = u.schemaOf(n);
    requireUserSchema(schema);
    const catalog::TableInfo& t = requireTable(u, schema, n.name);
    // Locked before the first row is removed, so that no other agent is using the table when its
    // description starts to go.
    lockTable(u, t);
    // The rows first: a crash between leaves an object that no row names,
    // which the check lists, never a row that names a missing object.
    for (Id id : {Id::CATALOG_TABLES, Id::CATALOG_COLUMNS, Id::CATALOG_INDEXES, Id::CATALOG_SEQUENCES})
        u.removeWhere(id, {{"TABSCHEMA", schema}, {"TABNAME", n.name}});
    const uint16_t pool = t.poolId, table = t.tableId;
    logObject(u, txn::DdlAction::DropObject, pool, table);
    // The object is dropped after publication, when the statement's locals are gone; pool and
    // table are therefore captured by value.
    u.afterPublish.push_back([&catalog = u.catalog, pool, table] { return catalog.dropTable(pool, table); });
}

void renameTable(Unit& u, const Rename& s) {
    const std::string schema = u.schemaOf(s.from);
    requireUserSchema(schema);
    const catalog::TableInfo& t = requireTable(u, schema, s.from.name);
    checkName(s.to);
    // The new name is looked up in the same schema, as a rename does not move a table. Renaming a
    // table to its own name is refused too, because the lookup finds the table itself.
    if (u.snap().table(schema, s.to)) refuse(KVT_STORE_EXISTS, {schema + "." + s.to, "TABLE"});
    lockTable(u, t);
    // These are the same four catalog tables that dropTable clears, and each holds the table's
    // name, so one left out would keep rows under the old name. Pool and object id do not change,
    // so nothing is logged for the page store.
    for (Id id : {Id::CATALOG_TABLES, Id::CATALOG_COLUMNS, Id::CATALOG_INDEXES, Id::CATALOG_SEQUENCES})
        u.updateWhere(id, {{"TABNAME", s.to}}, {{"TABSCHEMA", schema}, {"TABNAME", s.from.name}});
}

void createSchema(Unit& u, const CreateSchema& s) {
    checkName(s.name);
    requireUserSchema(s.name);
    if (u.snap().hasSchema(s.name)) refuse(KVT_STORE_EXISTS, {s.name, "SCHEMA"});
    // The definer is the user given by AUTHORIZATION, or the one running the statement when none
    // is given.
    u.insert(Id::CATALOG_SCHEMATA, u.row(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", s.name},
                                                                {"DEFINER", s.authorization.empty() ? u.authid : s.authorization},
                                                                {"CREATE_TIME", catalog::now()}}));
}

void dropSchema(Unit& u, const std::string& name) {
    requireUserSchema(name);
    if (!u.snap().hasSchema(name)) refuse(KVT_STORE_NOT_FOUND, {name, "SCHEMA"});
    // The key is the pair of schema and table name. One table is enough to refuse, and the refusal
    // names it; tables are not dropped along with their schema.
    for (const auto& [key, table] : u.snap().tableNames)
        if (key.first == name) refuse(KVT_STORE_SCHEMA_NOT_EMPTY, {name, key.first + "." + key.second});
    u.removeWhere(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", name}});
}

}  // namespace kvt::ddl
