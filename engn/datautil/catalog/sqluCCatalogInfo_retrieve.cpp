// The catalog information read from the engine's catalog: the table
// resolved, its descriptor (retried while DDL holds its catalog row), table
// spaces, constraint status, columns, indexes, USE table space,
// partitioning, identity and generated columns, table-space contents, the
// load authority, the special registers of generated columns, the loaded
// columns and the partitioning key's input positions.
#include <initializer_list>
#include <string.h>

#include "LdReqDesc.h"
#include "sqlnls.h"
#include "sqlo.h"
#include "sqlocp.h"
#include "sqlotime.h"
#include "sqlp.h"
#include "sqlrstats.h"
#include "sqldseq.h"
#include "sqluCGenColSection.h"
#include "sqluCodePageSection.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqlutext.h"

namespace {

constexpr const char* kSource = SQLU_CATINFO_SOURCE;
constexpr const char* kProbe = SQLU_CATINFO_PROBE;
// A descriptor lookup that ends in this code is tried again by getTableDescriptor, as is one that
// leaves sqlcode -911. Every other failure ends its loop at once.
constexpr int32_t kBusy = int32_t(0x80100044);
constexpr int kAttempts = 10;
constexpr uint32_t kRetryWait = 3000;

// Turns a failure into the value the callers return, adding this file's source and probe to the
// code, text and line. Callers pass rc as it stands even when only sqlcode is negative, so both
// halves of the failure reach sqluCatRule.
int rule(sqle_agent_privatecb* agent, sqlca* ca, int32_t code, const char* text, int line) {
    return sqluCatRule(agent, ca, kProbe, code, text, kSource, line);
}

void report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, kSource);
}

// Builds the counted name the engine calls take. A negative length, or one larger than the name's
// own array, yields an empty name and not a truncated one, so a cut name can't match some other
// table. With length 0 the bytes are not touched, so a null pointer may come with it.
sqlr_name nameOf(const char* bytes, int32_t length) {
    sqlr_name n{};
    n.length = uint16_t(length > 0 && size_t(length) <= sizeof n.data ? length : 0);
    if (n.length) memcpy(n.data, bytes, n.length);
    return n;
}

// The byte length of a fixed-length type: its declared length (GRAPHIC's
// counts characters of two bytes), or the stored width the engine gives for
// a type that declares none (INTEGER).
int32_t fixedLength(int16_t type, uint16_t length, int32_t storedWidth) {
    switch (type) {
    // Only the low byte of the length counts here; the high byte is masked off. A low byte of 5
    // gives (5 + 2) / 2 = 3 bytes, and 8 gives 5.
    case 2: return ((length & 0xFF) + 2) / 2;
    case 512: return length ? 2 * length : storedWidth;
    case 0: case 1: case 3: case 4: case 5: case 256: case 261: case 262: case 263:
        return length ? length : storedWidth;
    // Zero tells the reader of columnFixedLengths that the type has no fixed length known here.
    default: return 0;
    }
}

// The ISO time text as the engine's 10-byte timestamp: two decimal digits
// a byte (year in two bytes), the six fraction digits in three.
void packTimestamp(const char* iso, uint8_t* out) {
    // Each offset is the first digit of a pair, stepping over the separators: 0 and 2 take the
    // year, 5 the month, 8 the day. The last pair starts at 24, so the text must hold at least 26
    // characters. A year of 2024 becomes the bytes 0x20 0x24.
    const int at[] = {0, 2, 5, 8, 11, 14, 17, 20, 22, 24};
    for (int i = 0; i < 10; ++i) out[i] = uint8_t((iso[at[i]] - '0') << 4 | (iso[at[i] + 1] - '0'));
}

}  // namespace

// --------------------------------------------------------- basic information

int sqluTableInfo::resolveTable(sqle_agent_privatecb* agent, const char* table, int32_t tableLength,
                                const char* schema, int32_t schemaLength, sqlca* ca) {
    // Follows an alias to the real table and keeps that name and schema in the object. Every later
    // catalog call builds its names from these two fields, so this has to succeed before any of
    // them.
    sqlr_name realTable{}, realSchemaName{};
    const int rc = sqlrLoadResolveTableAlias(agent, table, tableLength, schema, int16_t(schemaLength), &realTable,
                                             &realSchemaName, ca);
    // The engine reports failure in two ways, a nonzero return or a negative sqlcode, and either
    // one counts. A positive sqlcode is a warning and passes. Most engine calls in this file are
    // tested the same way.
    if (rc != 0 || ca->sqlcode < 0)
        return rule(agent, ca, rc, "Catalog info: problem resolving table name and schema.", __LINE__);
    if (allocTableName(realTable.length) || allocSchema(realSchemaName.length)) {
        // The resolution itself succeeded and may have left a warning. Clearing it leaves the
        // memory error as the only thing for rule() to report.
        ca->sqlcode = 0;
        return rule(agent, ca, SQLO_NO_MEMORY, "Catalog info: problem resolving table name and schema.", __LINE__);
    }
    memcpy(realTableName, realTable.data, realTable.length);
    memcpy(realSchema, realSchemaName.data, realSchemaName.length);
    return 0;
}

int sqluTableInfo::getBasicInfo(sqle_agent_privatecb* agent, const char* table, const char* schema,
                                int32_t engineGiven, const sqluLoadContext* context, sqlca* ca) {
    // A null table or schema is passed on with length 0, since strlen must not see a null pointer.
    const int32_t tl = table ? int32_t(strlen(table)) : 0, sl = schema ? int32_t(strlen(schema)) : 0;
    if (int rc = resolveTable(agent, table, tl, schema, sl, ca)) return rc;
    // When the engine has handed over the table, its ids come from the context and no descriptor,
    // table space or constraint status is read. Code that runs after this path must therefore cope
    // with a missing tableDesc. If engineGiven is set but the context is null, the full catalog
    // read below is done instead.
    if (engineGiven && context) {
        poolId = context->poolId;
        objectId = context->objectId;
        constraintStatus = 0;
        return 0;
    }
    // The order matters: the table spaces are worked out from the descriptor's column types and
    // pool ids, and the constraint check takes both the descriptor and tableKind.
    if (int rc = getTableDescriptor(agent, ca)) return rc;
    if (int rc = getTableSpaces(agent, ca)) return rc;
    return getConstraintStatus(agent, ca);
}

int sqluTableInfo::getTableDescriptor(sqle_agent_privatecb* agent, sqlca* ca) {
    const sqlr_name table = nameOf(realTableName, realTableNameLen), schema = nameOf(realSchema, realSchemaLen);
    int rc = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The area is reset for each attempt. Otherwise a -911 left by one attempt could make the
        // next, successful one look like a failure.
        sqloinca(ca);
        // Starting from null in each round keeps a failed call from releasing the record of the
        // round before a second time.
        sqlrg_pd* pd = nullptr;
        int32_t length = 0, pool = 0, object = 0;
        rc = sqlrLoadGetTableInfo(agent, &table, &schema, 9, 3, &pd, &length, &pool, &object, &tableKind,
                                  &tableKind2, ca);
        if (rc == 0 && ca->sqlcode >= 0) {
            // The engine's copy becomes one of the pool, as every array here.
            const int copied = allocTableDesc(length);
            // The engine's record is copied before it is released, and it is released whether or
            // not the copy could be allocated. The length and ids are stored only after the copy
            // is in place, so tableDescLen is never raised for a descriptor that was not copied.
            if (copied == 0) memcpy(tableDesc, pd, size_t(length));
            sqlrLoadFreeTableInfo(pd);
            if (copied != 0) return rule(agent, ca, SQLO_NO_MEMORY, "Catalog info: error getting table pd.", __LINE__);
            tableDescLen = length;
            poolId = pool;
            objectId = object;
            sqluSetTokenPartitions(pool, object);
            return 0;
        }
        sqlrLoadFreeTableInfo(pd);
        // Only contention is worth waiting for. Any other error leaves the loop at once, while ten
        // busy answers in a row leave it with the last rc, and both end in the report below.
        if (rc != kBusy && ca->sqlcode != -911) break;
        // Every busy answer, the last one too, waits before the next look.
        sqlorest(kRetryWait);
    }
    return rule(agent, ca, rc, "Catalog info: error getting table pd.", __LINE__);
}

int sqluTableInfo::reacquireTableInfo(sqle_agent_privatecb* agent, sqlca* ca) {
    (void)allocTableDesc(0);
    // The old length is dropped before the reread, so a failed reread leaves no length that
    // describes the former descriptor. getTableSpaces tests this length before it looks at any
    // column.
    tableDescLen = 0;
    return getTableDescriptor(agent, ca);
}

// Lists the distinct table spaces that hold parts of the table, data first, and then fetches their
// names. Index and long spaces are entered only if the table has indexes or long columns and the
// id is not yet in the list.
int sqluTableInfo::getTableSpaces(sqle_agent_privatecb* agent, sqlca* ca) {
    bool longData = false;
    // The column array starts at a fixed offset in the descriptor. This test also keeps the
    // unsigned subtraction below from wrapping round on a short descriptor.
    if (tableDesc && tableDescLen >= SQLRG_PD_COLUMNS) {
        const auto* columns = reinterpret_cast<const SQLD_COLUMN*>(reinterpret_cast<const uint8_t*>(tableDesc) +
                                                                   SQLRG_PD_COLUMNS);
        // The number of column entries the descriptor's bytes can hold. The loop stops at the
        // smaller of this and columnCount, so a count larger than the data can't lead it past the
        // end.
        const uint32_t n = (uint32_t(tableDescLen) - SQLRG_PD_COLUMNS) / sizeof(SQLD_COLUMN);
        for (uint32_t i = 0; i < tableDesc->columnCount && i < n; ++i)
            longData = longData || sqluIsLongOrLobType(columns[i].type);
    }
    // Without a descriptor all three ids fall back to the table's pool id, which makes the list a
    // single entry.
    const int16_t data = tableDesc ? int16_t(tableDesc->poolId) : int16_t(poolId);
    const int16_t index = tableDesc ? int16_t(tableDesc->indexPoolId) : data;
    const int16_t lng = tableDesc ? int16_t(tableDesc->longPoolId) : data;
    const bool hasIndexes = tableDesc && tableDesc->indexCount > 0;
    int n = 0;
    tableSpaceIds[n++] = data;
    if (index != data && hasIndexes) tableSpaceIds[n++] = index;
    // The long space equals the index space harmlessly when there are no indexes, because the
    // index space was then not entered. With data 2, index 3 and long 3, a table with indexes and
    // long columns gets 2, 3 from the line above, and one without indexes gets 2, 3 from this
    // line. With long 4 and indexes the list is 2, 3, 4.
    if (lng != data && (lng != index || !hasIndexes) && longData) tableSpaceIds[n++] = lng;
    // The end mark goes after the last id, so the array needs room for four entries: up to three
    // ids and the mark.
    tableSpaceIds[n] = SQLU_TABLE_SPACE_END;
    numTableSpaces = n;
    const sqlr_name table = nameOf(realTableName, realTableNameLen), schema = nameOf(realSchema, realSchemaLen);
    const int rc = sqlrl_get_tspace_name(agent, &schema, &table, &tableSpaceParms, ca);
    if (rc != 0) report("Failed to get tablespace name", ca->sqlcode, intptr_t(rc), __LINE__);
    return rc;
}

// Needs tableKind and tableDesc, so getTableDescriptor must have run first.
int sqluTableInfo::getConstraintStatus(sqle_agent_privatecb* agent, sqlca* ca) {
    const sqlr_name table = nameOf(realTableName, realTableNameLen), schema = nameOf(realSchema, realSchemaLen);
    const int rc = sqlrlgcpld(agent, &schema, &table, tableKind, tableDesc, &constraintStatus, ca);
    return rc != 0 || ca->sqlcode < 0 ? rule(agent, ca, rc, "Error determining constraints status.", __LINE__) : 0;
}

// ---------------------------------------------------------- partitioning

int sqluTableInfo::getPartitionMap(sqle_agent_privatecb* agent, sqlca* ca) {
    const sqlr_name table = nameOf(realTableName, realTableNameLen), schema = nameOf(realSchema, realSchemaLen);
    // The map's buffer is allocated once and reused if the map is read again.
    if (!partitionMap && allocPartitionMap(SQLU_PARTITION_MAP_BYTES))
        return rule(agent, ca, SQLO_NO_MEMORY, "Catalog info: problem retrieving partitioning map info.", __LINE__);
    // partitionMapId is set here and is what getTableNodes uses to ask for the node list, so this
    // call comes first.
    const int rc = sqlrLoadGetPartitionMap(agent, &table, &schema, tableDesc, partitionMap, &partitionMapId,
                                           &partitionMapBytes, ca);
    if (rc != 0 || ca->sqlcode < 0)
        return rule(agent, ca, rc, "Catalog info: problem retrieving partitioning map info.", __LINE__);
    // The stored byte count is held to the size of the buffer, so code that walks the map by this
    // count stays inside it.
    if (partitionMapBytes > SQLU_PARTITION_MAP_BYTES) partitionMapBytes = SQLU_PARTITION_MAP_BYTES;
    return 0;
}

int sqluTableInfo::getTableNodes(sqle_agent_privatecb* agent, sqlca* ca) {
    if (newTableNodes() != 0)
        return rule(agent, ca, SQLO_NO_MEMORY, "Catalog info: problem retrieving node list.", __LINE__);
    int16_t nodes[SQLU_MAX_NODES] = {};
    int32_t count = 0;
    const int rc = sqlrLoadGetNodeInfo(agent, tableDesc, partitionMapId, nodes, SQLU_MAX_NODES, &count, ca);
    if (rc != 0 || ca->sqlcode < 0) return rule(agent, ca, rc, "Catalog info: problem retrieving node list.", __LINE__);
    // Bounded by the local array as well as by the returned count, in case the engine knows more
    // nodes than the array could take.
    for (int32_t i = 0; i < count && i < SQLU_MAX_NODES; ++i) (void)tableNodes->append(nodes[i]);
    return 0;
}

// Reads the key in two calls: the first gives the number of columns, which sizes the buffer, and
// the second fills it. A table without a key is no error; it ends with numPartKeyColumns at 0.
int sqluTableInfo::getPartKeyInfo(sqle_agent_privatecb* agent, sqlca* ca) {
    (void)allocPartKeys(0);
    // The count stays 0 until all records have been read and checked. A failure halfway therefore
    // never leaves a count that promises records which are not filled.
    numPartKeyColumns = 0;
    const sqlr_name table = nameOf(realTableName, realTableNameLen), schema = nameOf(realSchema, realSchemaLen);
    uint16_t count = 0;
    const int rc = sqlrLoadGetPartColInfo(agent, &table, &schema, tableDesc, &count, ca);
    if (rc != 0 || ca->sqlcode < 0)
        return rule(agent, ca, rc, "Catalog info: problem retrieving partitioning key info", __LINE__);
    if (count > 0 && allocPartKeys(count))
        return rule(agent, ca, SQLO_NO_MEMORY, "Catalog info: problem retrieving partitioning key info", __LINE__);
    // The key's columns in key order, with the types and lengths the hash takes.
    static_assert(sizeof(sqluGenColInfoRef) == SQLU_PART_KEY_RECORD, "a key column's descriptor");
    uint16_t described = 0;
    const int filled =
        count > 0 ? sqlrLoadGetPartKeyColumns(agent, &table, &schema, tableDesc,
                                              reinterpret_cast<sqluGenColInfoRef*>(partKeyColumns), count, &described, ca)
                  : 0;
    // A call that succeeds but describes fewer or more columns than the first one counted is also
    // refused. In that case filled is 0, so SQLO_CALL_FAILED stands in to give the report a real
    // error code.
    if (filled != 0 || ca->sqlcode < 0 || described != count)
        return rule(agent, ca, filled ? filled : SQLO_CALL_FAILED, "Catalog info: problem retrieving partitioning key info",
                    __LINE__);
    numPartKeyColumns = count;
    return 0;
}

// ------------------------------------------------------ remaining information

namespace {

// Entry i's table-space name of the table-space names record.
sqlr_name tableSpaceName(const sqlrl_table_parms& p, int i) {
    // Entry 0 is always the data space. Entry 1 is the index space if the record carries an index
    // name, and otherwise the long space moves up into its place, just as getTableSpaces closes
    // the gap in the id list.
    if (i == 0) return nameOf(p.dataName, p.dataLength);
    if (i == 1 && p.indexLength >= 1) return nameOf(p.indexName, p.indexLength);
    return nameOf(p.longName, p.longLength);
}

// Fetches, for each listed table space, the ids of what it contains and keeps a copy. The first
// failure ends the loop with earlier entries still filled; sqluGetCatalogInfo then releases them
// through freeContents.
int getContents(sqluTableInfo* info, sqle_agent_privatecb* agent, sqlca* ca) {
    for (int i = 0; i < info->numTableSpaces && i < 3; ++i) {
        const sqlr_name name = tableSpaceName(info->tableSpaceParms, i);
        sqlr_tid* list = nullptr;
        int32_t count = 0;
        int rc = sqlrl_get_ts_contents(agent, name.data, name.length, uint16_t(info->tableSpaceIds[i]), &list, &count,
                                       ca);
        if (rc == 0 && ca->sqlcode >= 0) {
            // The count is stored before the allocation because allocTokenList is given only the
            // entry's index. If the allocation fails the count goes back to 0, so it never speaks
            // for ids that were not copied.
            info->tableSpaceContents[i].count = count;
            rc = info->allocTokenList(i);
            if (rc == 0 && count > 0) memcpy(info->tableSpaceContents[i].ids, list, sizeof(sqlr_tid) * size_t(count));
            if (rc != 0) info->tableSpaceContents[i].count = 0;
        }
        // The engine's list is released on success and on failure alike, so it must not be used
        // below this point.
        sqlrl_free_ts_contents(list);
        if (rc != 0 || ca->sqlcode < 0) {
            // An allocation failure, for one, yields a return code but no sqlcode. The code is
            // then translated into its sqlcode, with -3011 used if the translation gives no
            // negative one, so the caller always finds an error in ca.
            if (rc != 0 && ca->sqlcode >= 0) {
                int32_t severity = 0, reason = 0, sqlcode = 0;
                sqlzGetZRCInfo(rc, &severity, &reason, &sqlcode, nullptr);
                ca->sqlcode = sqlcode < 0 ? sqlcode : -3011;
            }
            report("Failed to get TS Contents", rc ? rc : ca->sqlcode, info->tableSpaceIds[i], __LINE__);
            return rc ? rc : ca->sqlcode;
        }
    }
    return 0;
}

int columnsAndIndexes(sqluTableInfo* info, sqle_agent_privatecb* agent, sqlca* ca) {
    // The arrays are sized from the counts in the descriptor before the engine fills them. With no
    // descriptor both counts are 0.
    const int32_t columns = info->tableDesc ? info->tableDesc->columnCount : 0;
    if (info->allocColumns(columns)) {
        ca->sqlcode = -3011;
        report("Catalog info: problem allocating memory", -3011, 0, __LINE__);
        return -3011;
    }
    int32_t numColumns = 0;
    // The engine gets the address of the first name only. With no columns there is no first
    // element to read, so null is passed.
    int rc = sqlrLoadGetColumnInfo(agent, info->tableDesc, info->columnAttrA, info->columnAttrB, info->columnFlags,
                                   columns ? info->columnNames[0] : nullptr, info->columnTypes, info->columnLengths,
                                   info->columnAttrC, &numColumns, &info->numGenColumns, &info->identityRef, ca);
    if (rc != 0 || ca->sqlcode < 0)
        return sqluCatRule(agent, ca, SQLU_CATINFO_PROBE, rc, "Catalog info: problem getting column info.",
                           SQLU_CATINFO_SOURCE, __LINE__);
    info->numColumns = numColumns;
    // Adds the byte length of each column, using columnAttrC as the stored width for types that
    // declare no length. It has to follow the column read, which supplies all three inputs.
    for (int32_t i = 0; i < numColumns; ++i)
        info->columnFixedLengths[i] = fixedLength(info->columnTypes[i], info->columnLengths[i], info->columnAttrC[i]);
    const int32_t capacity = info->tableDesc ? info->tableDesc->indexCount : 0;
    if (info->allocIndexes(capacity)) {
        ca->sqlcode = -3011;
        report("Catalog info: problem allocating memory", -3011, 0, __LINE__);
        return -3011;
    }
    int32_t numIndexes = 0;
    rc = sqlrLoadGetIndexInfo(agent, info->tableDesc, info->indexDefs, info->indexAttr, uint32_t(capacity),
                              &numIndexes, ca);
    if (rc != 0 || ca->sqlcode < 0)
        return sqluCatRule(agent, ca, SQLU_CATINFO_PROBE, rc, "Catalog info: problem getting index definitions.",
                           SQLU_CATINFO_SOURCE, __LINE__);
    info->numIndexes = numIndexes;
    return 0;
}

// The USE table space: its id, refused when it does not exist or is 0;
// dropped from the options when the load builds no index in it.
int useTableSpace(sqluTableInfo* info, sqle_agent_privatecb* agent, const char* name, LdReqDesc* request,
                  sqlca* ca) {
    uint16_t id = 0;
    const int rc = sqlrLoadTablespaceNameToID(agent, name, int32_t(strlen(name)), &id, ca);
    // Code 100 means that no row was found. It is positive, so the general test below would let it
    // pass and has to come second. The token \"1\" marks a name that does not exist, and \"2\"
    // further down one that resolved to id 0.
    if (ca->sqlcode == 100) {
        report("Catalog info: error translating <USE> tablespaceName.", -3341, intptr_t(rc), __LINE__);
        return sqluCatSqlca(ca, -3341, SQLU_CATINFO_PROBE, {"1"});
    }
    if (rc != 0 || ca->sqlcode < 0)
        return sqluCatRule(agent, ca, SQLU_CATINFO_PROBE, rc, "Catalog info: error translating <USE> tablespaceName.",
                           SQLU_CATINFO_SOURCE, __LINE__);
    if (id == 0) return sqluCatSqlca(ca, -3341, SQLU_CATINFO_PROBE, {"2"});
    info->useTableSpaceId = id;
    sqluLoadOptionsSection* options = request && request->loadParms ? request->loadParms->options : nullptr;
    const uint16_t mode = options ? options->h.indexingMode : 0;
    // numIndexes must be known by now, which is why columnsAndIndexes runs first. The pointer and
    // length are cleared along with the block, so later readers of the options see no USE table
    // space. The id stored in useTableSpaceId stays.
    if (options && options->h.useTablespace && (info->numIndexes == 0 || mode == 2 || mode == 3)) {
        (void)sqlofmblkEx(options->h.useTablespace);
        options->h.useTablespace = nullptr;
        options->h.useTablespaceLength = 0;
    }
    return 0;
}

}  // namespace

int sqluGetCatalogInfo(sqluTableInfo* info, sqle_agent_privatecb* agent, const char*, int32_t engineGiven,
                       int32_t partitioned, const char* useTs, LdReqDesc* request, sqlca* ca) {
    const sqlr_name table = nameOf(info->realTableName, info->realTableNameLen);
    const sqlr_name schema = nameOf(info->realSchema, info->realSchemaLen);
    // The lock name is fetched even when the engine has supplied the table; everything after it is
    // skipped in that case. From here on each step runs only while rc is 0, so the first failure
    // carries through to the end.
    int rc = sqlrLoadGetSysTablesLockName(agent, &table, &schema, &info->sysTablesLockName);
    if (rc != 0) rc = rule(agent, ca, rc, "Error determining systables lock name.", __LINE__);
    if (rc == 0 && !engineGiven) {
        rc = columnsAndIndexes(info, agent, ca);
        if (rc == 0 && useTs && *useTs) rc = useTableSpace(info, agent, useTs, request, ca);
        // The map comes before the nodes, which need its id, and both come before the identity
        // step below, which looks at the key columns and at the number of nodes.
        if (rc == 0 && sqluCatPartitionedInstance()) {
            rc = info->getPartitionMap(agent, ca);
            if (rc == 0) rc = info->getTableNodes(agent, ca);
            if (rc == 0 && partitioned) rc = info->getPartKeyInfo(agent, ca);
        }
        if (rc == 0) rc = sqluGetIdentityAndGenCols(info, agent, partitioned, ca);
        const sqluLoadOptionsSection* options =
            request && request->loadParms ? request->loadParms->options : nullptr;
        // The contents are gathered only if sqlpIsRfwRecoverable says so and the options do not
        // have contents at 1. A request without options counts as not having it at 1.
        if (rc == 0 && sqlpIsRfwRecoverable(agent) && !(options && options->h.contents == 1))
            rc = getContents(info, agent, ca);
    }
    // Any failure, even one from an earlier step, drops table-space contents already collected, so
    // a failed call leaves no partial set behind.
    if (rc != 0) info->freeContents();
    return rc;
}

// ------------------------------------------------ identity and generated

namespace {

// Copied byte by byte because the key records are plain byte buffers and the offset need not be
// aligned for a 32-bit read.
int32_t word(const uint8_t* record, size_t at) {
    int32_t v = 0;
    memcpy(&v, record + at, 4);
    return v;
}

// The generated columns of the partitioning key copied into their own
// section, each referenced column copied once at its first reference.
int copyPartKeyGenCols(sqluTableInfo* info) {
    const sqluCGenColDefs& all = info->genColDefs->defs;
    int32_t entries = 0;
    // Each comparison adds 0 or 1, so this counts the generated columns that belong to the key.
    for (int32_t i = 0; i < all.columnCount; ++i) entries += all.columns[i].partitioningKey > 0;
    if (entries == 0) return 0;
    info->hasPartKeyGenCols = 1;
    sqluCGenColSection* part = info->partGenColDefs;
    // The number of references needed is not known yet. All of them are reserved as the upper
    // limit, and the true count is stored at the end.
    if (part->setCounts(entries, all.refCount)) return -3011;
    int32_t copied = 0, refs = 0;
    int32_t* copyOf = nullptr;
    void* block = nullptr;
    // copyOf maps a reference's index in the full section to its index in the new one, with -1 for
    // a reference not copied yet.
    if (all.refCount > 0) {
        if (sqlogmblk(info->pool(), sizeof(int32_t) * size_t(all.refCount), 0, &block) != 0) return -3011;
        copyOf = static_cast<int32_t*>(block);
        for (int32_t r = 0; r < all.refCount; ++r) copyOf[r] = -1;
    }
    int rc = 0;
    for (int32_t i = 0; i < all.columnCount && rc == 0; ++i) {
        const sqluGenColInfoCol& from = all.columns[i];
        if (from.partitioningKey <= 0) continue;
        sqluGenColInfoCol& to = part->defs.columns[copied];
        // The assignment also copies pointers that belong to the full section. They are cleared,
        // with their counts, before setColumn gives the copy its own storage; otherwise both
        // sections would share the same blocks.
        to = from;
        to.expression = nullptr;
        to.pairs = nullptr;
        to.pairCount = to.expressionLength = 0;
        if ((rc = part->setColumn(copied, from.pairCount, from.expressionLength)) != 0) break;
        if (from.expressionLength > 0 && from.expression)
            memcpy(part->defs.columns[copied].expression, from.expression, size_t(from.expressionLength));
        // Pairs lie flat in the array: the even slot is carried over unchanged, and the odd slot
        // is a reference index that must be renumbered. If the first column refers to 4 and 1 and
        // the second to 1, then 4 becomes 0, 1 becomes 1, the second column gets 1 as well, and
        // two references are copied.
        for (int32_t k = 0; k < from.pairCount; ++k) {
            const int32_t ref = from.pairs[2 * k + 1];
            part->defs.columns[copied].pairs[2 * k] = from.pairs[2 * k];
            if (ref < 0 || ref >= all.refCount) continue;
            if (copyOf[ref] < 0) {
                part->defs.refs[refs] = all.refs[ref];
                copyOf[ref] = refs++;
            }
            part->defs.columns[copied].pairs[2 * k + 1] = copyOf[ref];
        }
        ++copied;
    }
    // Released before the error check, so the exits through a failed setColumn free it too.
    if (copyOf) (void)sqlofmblkEx(copyOf);
    if (rc != 0) {
        report("", rc, 0, __LINE__);
        return rc;
    }
    part->defs.refCount = refs;
    part->defs.columnCount = copied;
    // The total is the key's own columns plus each reference whose position is not above 0. With
    // two key columns and three references, one of them at position 1, the total is 2 + 2 = 4.
    info->numPartColumnsTotal = info->numPartKeyColumns;
    for (int32_t r = 0; r < refs; ++r) {
        if (part->defs.refs[r].position <= 0) ++info->numPartColumnsTotal;
        if (part->defs.refs[r].flags & SQLR_COLUMN_IDENTITY) info->identityInPartKey = 1;
    }
    return 0;
}

}  // namespace

// Runs after the column and key reads, because it relies on identityRef, numGenColumns and the
// partitioning key's records. It decides whether the identity column affects the partitioning key,
// directly or through a generated column.
int sqluGetIdentityAndGenCols(sqluTableInfo* info, sqle_agent_privatecb* agent, int32_t partitioned, sqlca* ca) {
    info->identityInPartKey = 0;
    if (info->identityRef > 0) {
        uint8_t record[SQLR_SEQ_RECORD_SIZE] = {};
        const int rc = sqlrl_claim_sequence(agent, info->identityRef, record);
        if (rc != 0) return rule(agent, ca, rc, "Error claiming identity sequence.", __LINE__);
        memcpy(info->identitySeq, record + 62, 10);
        for (int32_t i = 0; i < info->numPartKeyColumns; ++i)
            if (word(info->partKey(i), SQLU_PARTCOL_FLAGS) & SQLR_COLUMN_IDENTITY) info->identityInPartKey = 1;
    }
    // Both sections are created even if the table has no generated columns; later code can then go
    // by their column counts.
    if (info->newGenColSection() || info->newPartGenColSection()) return rule(agent, ca, SQLO_NO_MEMORY, "", __LINE__);
    if (info->numGenColumns > 0) {
        // Room for the references: every column of the table at most once.
        if (info->genColDefs->setCounts(info->numGenColumns, info->numColumns > 0 ? info->numColumns : 1) != 0)
            return rule(agent, ca, SQLO_NO_MEMORY, "Catalog info: problem retrieving gencol definitions.", __LINE__);
        const sqlr_name table = nameOf(info->realTableName, info->realTableNameLen);
        const sqlr_name schema = nameOf(info->realSchema, info->realSchemaLen);
        const int rc = sqlrLoadGetGenColInfo(agent, &table, &schema, info->numGenColumns, info->pool(),
                                             info->tableDesc, &info->genColDefs->defs, ca);
        if (rc != 0 || ca->sqlcode < 0)
            return rule(agent, ca, rc, "Catalog info: problem retrieving gencol definitions.", __LINE__);
    }
    info->hasPartKeyGenCols = 0;
    if (partitioned && info->numPartKeyColumns > 0 && !info->noGenColProcessing) {
        if (copyPartKeyGenCols(info) != 0) return rule(agent, ca, SQLO_NO_MEMORY, "", __LINE__);
    } else if (info->noGenColProcessing) {
        info->numPartColumnsTotal = info->numPartKeyColumns;
    }
    // With a single node every row goes to the same place whatever the identity value is, so the
    // flag is taken back. This must stay last, since copyPartKeyGenCols can still set it.
    if (info->identityInPartKey && info->tableNodes && info->tableNodes->count() == 1) info->identityInPartKey = 0;
    return 0;
}

int sqluPrepareGenColSections(sqluTableInfo* info, sqle_agent_privatecb* agent, int32_t partitioned, int32_t,
                              const sqluCodePageSection* codePages, sqlca* ca) {
    if (!info->genColDefs || info->genColDefs->defs.columnCount == 0 || info->noGenColProcessing) return 0;
    const struct {
        sqluCGenColSection* section;
        int32_t kind;
        const char* buildText;
        const char* prepareText;
    } steps[] = {{info->genColDefs, 2, "Error building gencol statement.", "Error preparing full gencol section."},
                 {partitioned ? info->partGenColDefs : nullptr, 3, "Error build partitioning gencol stmt.",
                  "Error preparing partitioning gencol section."}};
    // Handles the full section first and the partitioning one second, and stops at the first
    // failure. A null or empty section is passed over, which covers a table that is not
    // partitioned. The statement has to be built before it can be prepared.
    for (const auto& s : steps) {
        if (!s.section || s.section->defs.columnCount == 0) continue;
        int rc = s.section->buildSelect(info->realTableName, info->realTableNameLen, info->realSchema,
                                        info->realSchemaLen, ca);
        if (rc != 0) {
            report(s.buildText, ca->sqlcode, rc, __LINE__);
            return rc;
        }
        // The catalog information keeps no code-page words per column: the
        // references take their types' code pages without them.
        rc = s.section->prepare(agent, partitioned, s.kind, info->realTableName, info->realTableNameLen,
                                info->realSchema, info->realSchemaLen, nullptr, nullptr, codePages, ca);
        if (rc != 0) {
            report(s.prepareText, rc, 0, __LINE__);
            return rc;
        }
    }
    return 0;
}

// --------------------------------------------------------------- statistics

int sqluUpdateCatalogStats(sqluTableInfo* info, sqle_agent_privatecb* agent, SQLR_TSTAT* stats,
                           const void* indexStats, uint32_t flags, sqlca* ca) {
    // Without this flag the index count is 0 and the index attributes are null, so only the
    // table's own statistics are described to the engine.
    const bool indexes = (flags & 0x2) != 0;
    const int rc = sqlr_update_catalogs(agent, info->realTableName, uint16_t(info->realTableNameLen), info->realSchema,
                                        uint16_t(info->realSchemaLen), stats,
                                        indexes ? uint32_t(info->numIndexes) : 0, indexes ? info->indexAttr : nullptr,
                                        indexStats, info->tableDesc, ca, 1, 'C', nullptr);
    return rc != 0 || ca->sqlcode < 0 ? rule(agent, ca, rc, "Error updating catalog with stats.", __LINE__) : 0;
}

// ---------------------------------------------------------- load authority

int sqluTableInfo::checkLoadAuthority(sqle_agent_privatecb* agent, int32_t pool, int32_t object, char action,
                                      int32_t partitioned, const sqluLoadParms* parms, sqlca* ca) {
    char state = 'I';
    if ((action == ' ' || action == 'T') && !partitioned) {
        const int rc = sqluGetLoadRestartState(agent, pool, object, &state, ca);
        // This code is taken to mean that there is no restart state to go by: the error is wiped
        // and the state set back to 'I', in case the call changed it. Any other failure is
        // returned to the caller.
        if (rc == -3508) {
            sqloinca(ca);
            state = 'I';
        } else if (rc != 0) {
            return rc;
        }
    }
    int32_t word1 = 0, word2 = 0;
    if (parms) {
        word1 = int32_t(parms->authority1);
        word2 = int32_t(parms->authority2);
    } else {
        report("No vendor control block declared.", 0, 0, __LINE__);
    }
    const sqlr_name table = nameOf(realTableName, realTableNameLen), schema = nameOf(realSchema, realSchemaLen);
    int rc = sqlr_check_load_auth(agent, &schema, &table, word1, word2, action, state, 1, &loadAuthResult, ca);
    if (rc != 0 || ca->sqlcode < 0) return rule(agent, ca, rc, "Error checking load authority.", __LINE__);
    if (partitioned) {
        int32_t again = 0;
        // Asks again with state 'R' to see whether that would be allowed too. A refusal is an
        // answer and not an error: it sets accessKind to 'I', and ca is reset so that the refusal
        // doesn't look like a failed check. The first result in loadAuthResult is left alone.
        rc = sqlr_check_load_auth(agent, &schema, &table, word1, word2, action, 'R', 1, &again, ca);
        accessKind = rc != 0 || ca->sqlcode < 0 ? 'I' : 'R';
        if (accessKind == 'I') sqloinca(ca);
    }
    rc = sqlra_get_authid_info(agent, 2, &authidInfo, ca);
    if (rc != 0 || ca->sqlcode < 0) {
        // Cleared so that no later code takes a leftover pointer for a valid buffer after the
        // failed call.
        authidInfo.buffer = nullptr;
        return rule(agent, ca, rc, "Error getting authid info.", __LINE__);
    }
    return 0;
}

// ------------------------------------------------------- special registers

namespace {

// One special-register value into its 254-byte blank-filled area and its
// 91-byte text: 0 or -2756.
int setRegister(const char* value, size_t length, uint32_t from, uint32_t to, char* area, char* text) {
    memset(area, ' ', SQLU_SPECIAL_REGISTER);
    size_t converted = length < SQLU_SPECIAL_REGISTER ? length : SQLU_SPECIAL_REGISTER;
    // Equal code pages need no conversion, and 0 stands for a code page that is not known, as when
    // no code-page section was given. The bytes are then copied as they are, cut to the area's
    // size.
    if (from == to || from == 0 || to == 0) {
        memcpy(area, value, converted);
    } else {
        SQLO_CPCV_OUTPUT out{};
        out.target = area;
        out.room = SQLU_SPECIAL_REGISTER;
        uint32_t left = 0;
        const char* source = value;
        const int rc = (from == 954 || from == 964) && to == 13488
                           ? sqlnls_char2graph(&source, length, from, &out, &left)
                           : sqlocpcv(&source, length, from, to, 0, &out, &left);
        // One nonzero code is accepted as a usable result, with out.count saying how much was
        // written. Others are reported with the code pages and the bytes left over.
        if (rc != 0 && uint32_t(rc) != 0x870F00BDu) {
            report("Special Register CPCV Error", int32_t(to), rc, __LINE__);
            report("CPCV Error", int32_t(from), intptr_t(left), __LINE__);
            return -2756;
        }
        converted = out.count;
    }
    memset(text, 0, SQLU_SPECIAL_REGISTER_TEXT);
    // At most one byte less than the text's size is copied over the zero fill, so the text always
    // ends in a zero: 120 converted bytes give 90 bytes and the terminator.
    memcpy(text, area, converted < SQLU_SPECIAL_REGISTER_TEXT ? converted : SQLU_SPECIAL_REGISTER_TEXT - 1);
    return 0;
}

}  // namespace

int sqluTableInfo::setSpecialRegisters(sqle_agent_privatecb* agent, const sqluCodePageSection* codePages,
                                       sqlca* ca) {
    char iso[SQLO_ISO_TIME_SIZE] = {};
    const int rc = sqlolgct(iso);
    if (rc != 0) return rule(agent, ca, rc, "Error getting current timestamp.", __LINE__);
    packTimestamp(iso, loadTimestamp);
    // The application's two character registers: its user, and its current
    // schema, which is its user until the application sets another.
    const char* user = agent && agent->application ? agent->application->authid : "";
    // sizeof does not evaluate its operand, so this line is valid even when agent is null. The
    // bounded length also covers an authid that fills its array without a terminator.
    const size_t length = strnlen(user, sizeof agent->application->authid);
    const uint32_t from = codePages ? uint32_t(codePages->member(SQLU_CP_REQUEST)) : 0;
    const uint32_t to = codePages ? uint32_t(codePages->member(SQLU_CP_TARGET)) : 0;
    if (setRegister(user, length, from, to, specialRegister1, specialRegister1Text) != 0 ||
        setRegister(user, length, from, to, specialRegister2, specialRegister2Text) != 0)
        return sqluCatSqlca(ca, -2756, SQLU_CATINFO_PROBE, {});
    return 0;
}

// ------------------------------------------------------------ load columns

int sqluTableInfo::buildLoadColumnList(sqle_agent_privatecb*, const struct sqlchar* list,
                                       const sqluModifierSection* modifiers, sqlca* ca) {
    constexpr const char* probe = "SQLUPTCL";
    // Room for every column is enough, because a column can enter the list only once.
    if (allocLoadColumns(numColumns)) return sqluCatSqlca(ca, -3011, probe, {});
    numLoadColumns = 0;
    const bool identityMissing = modifiers && modifiers->options.identityMissing;
    const bool generatedMissing = modifiers && modifiers->options.generatedMissing;
    // An identity column is judged by identityMissing alone, even if it is also flagged as
    // generated; the second test is reached only by other columns.
    const auto skipped = [&](int32_t i) {
        const int32_t f = columnFlags[i];
        if (f & SQLR_COLUMN_IDENTITY) return identityMissing;
        return (f & SQLR_COLUMN_GENERATED) != 0 && generatedMissing;
    };
    if (!list || list->length == 0) {
        // Without a column list the load takes the table's columns in table order. With one,
        // loadColumns follows the order of the names given, which mapPartKeysToSource depends on.
        for (int32_t i = 0; i < numColumns; ++i)
            if (!skipped(i)) loadColumns[numLoadColumns++] = i;
    } else {
        void* block = nullptr;
        if (const int rc = sqlogmblk(pool(), size_t(numColumns > 0 ? numColumns : 1) * 2, 0, &block)) {
            report("", rc, 0, __LINE__);
            return rc;
        }
        auto* marked = static_cast<uint16_t*>(block);
        memset(marked, 0, size_t(numColumns > 0 ? numColumns : 1) * 2);
        uint32_t codepage = 0;
        const int32_t kind = sqluGetCodePageKind(&codepage);
        sqluTokenCursor cursor = sqluTokenCursorOf(list->data, list->length, kind);
        int result = 0;
        // The flag flips after each token, so names and separators alternate: for A, B the tokens
        // are a name, a skipped comma and a name. The loop ends when the tokens run out or a name
        // is refused.
        for (bool name = true; result == 0; name = !name) {
            sqluTokenize(&cursor);
            if (!cursor.token) break;
            if (!name) continue;  // the separator between two names
            // The name normalised in a buffer of its own; compared, never
            // interpreted.
            char text[SQLU_NAME_RECORD * 2] = {};
            // A longer token is cut to leave the last byte of the zeroed buffer as terminator.
            const size_t n = size_t(cursor.tokenLength) < sizeof text - 1 ? size_t(cursor.tokenLength) : sizeof text - 1;
            memcpy(text, cursor.token, n);
            (void)sqluReqNormalizeName(text, codepage);
            const size_t length = strlen(text);
            if (length > 30) {
                report("Column in column list is too long.", -107, 0, __LINE__);
                result = sqluCatSqlca(ca, -107, probe, {text, "30"});
                break;
            }
            int32_t found = -1;
            for (int32_t i = 0; i < numColumns && found < 0; ++i)
                if (columnNames[i]->length == length && memcmp(columnNames[i]->data, text, length) == 0) found = i;
            // Three outcomes besides acceptance: an unknown name gives -206, a repeated one gives
            // -121, and a column left out by the modifiers is passed over without being entered or
            // marked.
            if (found < 0) {
                result = sqluCatSqlca(ca, -206, probe, {text});
            } else if (marked[found]) {
                result = sqluCatSqlca(ca, -121, probe, {text});
            } else if (!skipped(found)) {
                loadColumns[numLoadColumns++] = found;
                marked[found] = 1;
            }
        }
        (void)sqlofmblkEx(marked);
        if (result != 0) return result;
    }
    // Nothing is left to load, for instance when the modifiers exclude every listed column. If
    // both modifiers are set, the message names GENERATEDMISSING.
    if (numLoadColumns == 0)
        return sqluCatSqlca(ca, -3526, probe, {generatedMissing ? "GENERATEDMISSING" : "IDENTITYMISSING", "7"});
    return 0;
}

// ------------------------------------------------------- partitioning key

int sqluTableInfo::mapPartKeysToSource(const LdReqDesc* request, uint8_t* keys, int32_t count, sqlca* ca) {
    // Rewrites each key record so that its source and position say where the value sits in the
    // input. The first pass turns table columns into indexes in the load list; the second, for
    // method P only, turns those into field numbers. -1 means that the input has no value for the
    // key column.
    const sqluLoadParms* parms = request ? request->loadParms : nullptr;
    const char method = parms && parms->columnMethod ? char(parms->columnMethod->dcolmeth) : 'D';
    const int32_t selected = parms && parms->columnMethod ? parms->columnMethod->dcolnum : 0;
    const auto put = [](uint8_t* key, size_t at, int32_t v) { memcpy(key + at, &v, 4); };
    const auto missing = [&](uint8_t* key, int32_t index) {
        uint16_t nullable = 0;
        memcpy(&nullable, key + SQLU_PARTCOL_NULLABLE, 2);
        const bool generated = (word(key, SQLU_PARTCOL_FLAGS) & SQLR_COLUMN_GENERATED) != 0;
        // A key column may be absent from the input if its record allows it, if it is nullable, or
        // if its value is generated. Otherwise the load fails with -6109, though an error already
        // in ca is kept.
        if (word(key, SQLU_PARTCOL_MAY_BE_ABSENT) != 0 || (nullable & 0xC) || generated) return 0;
        report("Missing part. key not nullable", index, -6109, __LINE__);
        if (ca->sqlcode >= 0) ca->sqlcode = -6109;
        return -6109;
    };
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* key = keys + size_t(i) * SQLU_PART_KEY_RECORD;
        put(key, SQLU_PARTCOL_POSITION, word(key, SQLU_PARTCOL_SOURCE));
        if (numLoadColumns > 0 && loadColumns) {
            // The index of the key's column in the load list becomes its source. With loadColumns
            // 3, 0, 5 a key on column 5 gets 2, and one on column 1 gets -1 and goes through the
            // check for missing columns.
            int32_t j = -1;
            for (int32_t k = 0; k < numLoadColumns && j < 0; ++k)
                if (loadColumns[k] == word(key, SQLU_PARTCOL_COLUMN)) j = k;
            put(key, SQLU_PARTCOL_POSITION, j);
            put(key, SQLU_PARTCOL_SOURCE, j);
            if (j < 0)
                if (int rc = missing(key, i)) return rc;
        }
        if (method == 'L' || method == 'P') {
            const int32_t second = word(key, SQLU_PARTCOL_SOURCE);
            // The input supplies only as many fields as were selected. With two selected, source 2
            // lies beyond them and is treated as absent, while source 1 stays.
            if (second != -1 && second >= selected) {
                put(key, SQLU_PARTCOL_POSITION, -1);
                put(key, SQLU_PARTCOL_SOURCE, -1);
                if (int rc = missing(key, i)) return rc;
            }
        }
    }
    if (method == 'P') {
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* key = keys + size_t(i) * SQLU_PART_KEY_RECORD;
            const int32_t at = word(key, SQLU_PARTCOL_SOURCE);
            if (at < 0 || at >= selected) continue;
            // For this method dcolnlen holds a field number counted from 1, and the records count
            // from 0. If source is 1 and the second entry holds 7, the key is read from field 6.
            // Absent keys were skipped just above and keep their -1.
            const int32_t position = parms->columnMethod->dcolname[at].dcolnlen - 1;
            put(key, SQLU_PARTCOL_POSITION, position);
            put(key, SQLU_PARTCOL_SOURCE, position);
        }
    } else if (method != 'D' && method != 'L') {
        if (ca->sqlcode >= 0) ca->sqlcode = -3010;
        return -3010;
    }
    return 0;
}
