// The actions of the table maintenance commands (REORGCHK, REDISTRIBUTE,
// QUIESCE TABLESPACES FOR TABLE, RECONCILE), of QUIESCE DATABASE and
// INSTANCE, PUT ROUTINE, SET TABLESPACE CONTAINERS and the catalog
// listings. Each first action sets cmd_id, cmd_name and the record's
// defaults; the clause actions serve their own commands only.
#include <cstring>
#include <initializer_list>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

enum : int32_t {
    kTextContainerName = 85,
    kTextInstance = 290,
    kTextException = 375,
    kTextOwner = 390,
    kTextSchema = 485,
    kTextUser = 710,
};

void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }

int begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
    return 0;
}

bool served(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        if (id == clp_cmd_id()) return true;
    return false;
}

int16_t current() { return clp_parser.current_token; }

// A table name read as schema.name or one part, of which only the joined
// text is kept, at `offset` of the record.
int tableAt(uint32_t offset, uint32_t width, int32_t text) {
    const kvtRecordField f = clp_parm(offset, width);
    return clp_read_qualified_name(clp_kw_TABLE, text, f, f, f, 128);
}

// REORGCHK's record.
constexpr uint32_t kStatistics = 0x0, kScope = 0x4, kFull = 0xc, kSchema = 0x14e, kTable = 0x16d, kOnSchema = 0x13;
constexpr uint32_t kScopeSchema = 4;
constexpr size_t kSchemaMax = 30;

// REDISTRIBUTE's record.
constexpr uint32_t kMethod = 0x236, kMapFile = 0x27, kTargetMap = 0x34a, kListSelector = 0x238;
constexpr size_t kMapFileMax = 255;

// QUIESCE TABLESPACES and RECONCILE.
constexpr uint32_t kQuiesceMode = 0x142, kReconcileReport = 0x384, kReconcileException = 0x142;
constexpr size_t kReportMax = 255;

// QUIESCE DATABASE and INSTANCE.
constexpr uint32_t kQuiesceInstance = 0x0, kQuiesceUser = 0x9, kQuiesceGroup = 0x40a, kImmediate = 0x80c,
                   kForceConnections = 0x810;
constexpr size_t kInstanceMax = 8, kUserMax = 1024;

// PUT ROUTINE.
constexpr uint32_t kOwner = 0x105, kRegisters = 0x188;
constexpr size_t kOwnerMax = 128;

// SET TABLESPACE CONTAINERS: the record and its entries in block 0.
constexpr uint32_t kIgnoreRollforward = 0x0, kTablespaceId = 0x4, kContainerList = 0x8, kContainerCount = 0xc;
constexpr uint32_t kEntry = 292, kEntryLength = 12, kEntryName = 16, kEntryType = 276, kEntrySize = 280, kStep = 5;
constexpr size_t kContainerNameMax = 256;
constexpr int kContainerSlot = 0;

// The listings of id 41.
const uint32_t kBase = CLPP_list_base.offset, kQuery = CLPP_list_query.offset, kListSchema = CLPP_list_schema.offset;

}  // namespace

// ---------------------------------------------------------------- REORGCHK

int clp_act_reorgchk(sqlagp_parser*) {
    begin(CLP_CMD_REORGCHK);
    put(kStatistics, 4, 1);
    return 0;
}

int clp_act_reorgchk_statistics(sqlagp_parser*) {
    if (!served({CLP_CMD_REORGCHK})) return clp_not_served();
    put(kStatistics, 4, clp_parser.last_token == clp_kw_CURRENT ? 0 : 1);
    return 0;
}

// USER, SYSTEM, ALL or schema.table: the name reader sets the scope.
int clp_act_reorgchk_table(sqlagp_parser*) {
    if (!served({CLP_CMD_REORGCHK})) return clp_not_served();
    return clp_read_qualified_name(clp_kw_TABLE, CLP_TEXT_TABLE_NAME, clp_parm(kSchema, kTable - kSchema),
                                   clp_parm(kTable, 129), clp_parm(kFull, kSchema - kFull), 128);
}

int clp_act_reorgchk_schema(sqlagp_parser*) {
    if (!served({CLP_CMD_REORGCHK})) return clp_not_served();
    put(kScope, 4, kScopeSchema);
    return clp_copy_token(clp_parm(kOnSchema, kSchemaMax + 1), kSchemaMax, kTextSchema);
}

// ---------------------------------------------------------------- REDISTRIBUTE

int clp_act_redistribute(sqlagp_parser*) {
    begin(CLP_CMD_REDISTRIBUTE);
    put(kMethod, 1, 'U');
    put(kListSelector, 2, static_cast<uint16_t>(clp_kw_ADD));  // 8: the partitions after ADD
    return 0;
}

int clp_act_redistribute_method(sqlagp_parser*) {
    if (!served({CLP_CMD_REDISTRIBUTE})) return clp_not_served();
    const int16_t word = current();
    put(kMethod, 1, word == clp_kw_CONTINUE ? 'C' : word == clp_kw_ROLLBACK ? 'R' : 'U');
    return 0;
}

// USING DISTFILE file keeps the uniform method; USING TARGETMAP file is "T".
int clp_act_redistribute_file(sqlagp_parser*) {
    if (!served({CLP_CMD_REDISTRIBUTE})) return clp_not_served();
    if (int rc = clp_copy_token(clp_parm(kMapFile, kMapFileMax + 1), kMapFileMax, CLP_TEXT_FILE_NAME)) return rc;
    if (clp_parser.last_token == clp_kw_TARGETMAP) {
        put(kMethod, 1, 'T');
        put(kTargetMap, 2, 1);
    }
    return 0;
}

// The partition list that the numbers after DROP go to.
int clp_act_redistribute_drop(sqlagp_parser*) {
    if (!served({CLP_CMD_REDISTRIBUTE})) return clp_not_served();
    put(kListSelector, 2, static_cast<uint16_t>(clp_kw_DROP));
    return 0;
}

// ---------------------------------------------------------------- QUIESCE TABLESPACES, RECONCILE

int clp_act_quiesce_tablespaces(sqlagp_parser*) {
    begin(CLP_CMD_QUIESCE_TABLESPACES);
    return tableAt(0x0, kQuiesceMode, CLP_TEXT_TABLE_NAME);
}

int clp_act_quiesce_mode(sqlagp_parser*) {
    if (!served({CLP_CMD_QUIESCE_TABLESPACES})) return clp_not_served();
    const int16_t word = current();
    put(kQuiesceMode, 2, word == clp_kw_UPDATE ? 1 : word == clp_kw_EXCLUSIVE ? 2 : word == clp_kw_RESET ? 9 : 0);
    return 0;
}

int clp_act_reconcile(sqlagp_parser*) {
    begin(CLP_CMD_RECONCILE);
    return tableAt(0x0, kReconcileException, CLP_TEXT_TABLE_NAME);
}

int clp_act_reconcile_dlreport(sqlagp_parser*) {
    if (!served({CLP_CMD_RECONCILE})) return clp_not_served();
    return clp_copy_token(clp_parm(kReconcileReport, kReportMax + 1), kReportMax, CLP_TEXT_FILE_NAME);
}

int clp_act_reconcile_exception(sqlagp_parser*) {
    if (!served({CLP_CMD_RECONCILE})) return clp_not_served();
    return tableAt(kReconcileException, kReconcileReport - kReconcileException, kTextException);
}

// ---------------------------------------------------------------- QUIESCE DATABASE and INSTANCE

namespace {

int quiesceStart(int32_t id) {
    begin(id);
    put(kImmediate, 4, 1);
    put(kForceConnections, 4, 1);
    return 0;
}

bool quiescing() { return served({CLP_CMD_QUIESCE_DATABASE, CLP_CMD_QUIESCE_INSTANCE}); }

}  // namespace

int clp_act_quiesce_database(sqlagp_parser*) { return quiesceStart(CLP_CMD_QUIESCE_DATABASE); }
int clp_act_quiesce_instance(sqlagp_parser*) { return quiesceStart(CLP_CMD_QUIESCE_INSTANCE); }

int clp_act_quiesce_instance_name(sqlagp_parser*) {
    if (!served({CLP_CMD_QUIESCE_INSTANCE})) return clp_not_served();
    return clp_copy_token(clp_parm(kQuiesceInstance, kInstanceMax + 1), kInstanceMax, kTextInstance);
}

int clp_act_quiesce_user(sqlagp_parser*) {
    if (!quiescing()) return clp_not_served();
    return clp_copy_token(clp_parm(kQuiesceUser, kUserMax + 1), kUserMax, kTextUser);
}

int clp_act_quiesce_group(sqlagp_parser*) {
    if (!quiescing()) return clp_not_served();
    return clp_copy_token(clp_parm(kQuiesceGroup, kUserMax + 1), kUserMax, kTextUser);
}

int clp_act_quiesce_immediate(sqlagp_parser*) {
    if (!quiescing()) return clp_not_served();
    put(kImmediate, 4, 1);
    return 0;
}

int clp_act_quiesce_defer(sqlagp_parser*) {
    if (!quiescing()) return clp_not_served();
    put(kImmediate, 4, 0);
    return 0;
}

int clp_act_force_connections(sqlagp_parser*) {
    if (!quiescing()) return clp_not_served();
    put(kForceConnections, 4, 1);
    return 0;
}

// ---------------------------------------------------------------- PUT ROUTINE

int clp_act_put_routine(sqlagp_parser*) { return begin(CLP_CMD_PUT_ROUTINE); }

// The owner as typed: PUT ROUTINE does not fold it.
int clp_act_routine_owner(sqlagp_parser*) {
    if (!served({CLP_CMD_PUT_ROUTINE})) return clp_not_served();
    return clp_copy_token(clp_parm(kOwner, kOwnerMax + 1), kOwnerMax, kTextOwner);
}

int clp_act_use_registers(sqlagp_parser*) {
    if (!served({CLP_CMD_PUT_ROUTINE})) return clp_not_served();
    put(kRegisters, 4, 1);
    return 0;
}

// ---------------------------------------------------------------- SET TABLESPACE CONTAINERS

int clp_act_set_containers(sqlagp_parser*) { return begin(CLP_CMD_SET_TABLESPACE_CONTAINERS); }

int clp_act_containers_tablespace(sqlagp_parser*) {
    if (!served({CLP_CMD_SET_TABLESPACE_CONTAINERS})) return clp_not_served();
    return clp_token_to_uint32(clp_parm(kTablespaceId, 4));
}

int clp_act_ignore_rollforward(sqlagp_parser*) {
    if (!served({CLP_CMD_SET_TABLESPACE_CONTAINERS})) return clp_not_served();
    put(kIgnoreRollforward, 4, 1);
    return 0;
}

// One more entry: its type from the keyword before the name (PATH 0,
// DEVICE 5, FILE 6), the name and its length. A list that cannot grow is
// reported with 1054.
int clp_act_set_container(sqlagp_parser*) {
    if (!served({CLP_CMD_SET_TABLESPACE_CONTAINERS})) return clp_not_served();
    const size_t length = clp_scanner.token_length;
    if (length < 1 || length > kContainerNameMax) return clp_reject(kTextContainerName);
    const int rc =
        clp_list_grow(kEntry, clp_parm(kContainerList, 4), clp_parm(kContainerCount, 4), kStep, kContainerSlot);
    if (rc == 16) clp_msg_1054(cmd_name, "8");
    if (rc != 0) return rc;
    const uint32_t index = static_cast<uint32_t>(get(kContainerCount, 4) - 1);
    uint8_t* entry = clp_list_element(kContainerSlot, kEntry, index);
    if (!entry) return 1;
    const int16_t kind = clp_parser.last_token;
    const uint32_t type = kind == clp_kw_DEVICE ? 5 : kind == clp_kw_FILE ? 6 : 0;
    const auto little = [&](uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) entry[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    little(kEntryLength, static_cast<uint32_t>(length));
    std::memcpy(entry + kEntryName, clp_scanner.token_text, length);
    entry[kEntryName + length] = 0;
    little(kEntryType, type);
    return 0;
}

// The size of the last entry, through the record's number routine into a
// word of cmd_parms past the record, then into the entry.
int clp_act_set_container_size(sqlagp_parser*) {
    if (!served({CLP_CMD_SET_TABLESPACE_CONTAINERS})) return clp_not_served();
    const uint64_t count = get(kContainerCount, 4);
    uint8_t* entry = count ? clp_list_element(kContainerSlot, kEntry, static_cast<uint32_t>(count - 1)) : nullptr;
    if (!entry) return clp_not_served();
    const kvtRecordField scratch = clp_parm(kContainerCount + 4, 4);
    if (int rc = clp_token_to_uint32(scratch)) return rc;
    const uint64_t size = clp_get_number(scratch);
    clp_put_number(scratch, 0);
    for (int i = 0; i < 4; ++i) entry[kEntrySize + i] = static_cast<uint8_t>(size >> (8 * i));
    return 0;
}

// ---------------------------------------------------------------- catalog listings

namespace {

int listing(int32_t id, const char* name, uint32_t base, uint32_t query) {
    begin(id);
    cmd_name = name;
    if (id == CLP_CMD_LIST_TABLES) {
        put(kBase, 4, base);
        put(kQuery, 4, query);
    }
    return 0;
}

}  // namespace

int clp_act_list_tables(sqlagp_parser*) { return listing(CLP_CMD_LIST_TABLES, "LIST TABLES", 0, 2); }
int clp_act_list_packages(sqlagp_parser*) { return listing(CLP_CMD_LIST_TABLES, "LIST PACKAGES", 4, 6); }
int clp_act_list_groups(sqlagp_parser*) {
    return listing(CLP_CMD_LIST_TABLES, "LIST DATABASE PARTITION GROUPS", 21, 21);
}
int clp_act_list_partitions(sqlagp_parser*) {
    return listing(CLP_CMD_LIST_TABLES, "LIST DBPARTITIONNUMS", 20, 20);
}
int clp_act_list_tablespaces(sqlagp_parser*) {
    return listing(CLP_CMD_LIST_TABLESPACES, "LIST TABLESPACES", 0, 0);
}
int clp_act_list_containers(sqlagp_parser*) {
    return listing(CLP_CMD_LIST_TABLESPACE_CONTAINERS, "LIST TABLESPACE CONTAINERS", 0, 0);
}

// FOR TABLESPACE CONTAINERS' id: a 16-bit signed number in a 32-bit field.
int clp_act_list_container_id(sqlagp_parser*) {
    if (!served({CLP_CMD_LIST_TABLESPACE_CONTAINERS})) return clp_not_served();
    return clp_token_to_short_in_int(clp_parm(0x0, 4));
}

// FOR ALL, SYSTEM, USER or SCHEMA name: the query is the base and the
// scope's offset; SCHEMA reads its name itself.
int clp_act_list_for(sqlagp_parser*) {
    if (!served({CLP_CMD_LIST_TABLES})) return clp_not_served();
    const int16_t word = current();
    const uint64_t offset = word == clp_kw_ALL ? 0 : word == clp_kw_SYSTEM ? 1 : word == clp_kw_USER ? 2 : 3;
    put(kQuery, 4, get(kBase, 4) + offset);
    if (offset != 3) return 0;
    return clp_read_name(clp_kw_SCHEMA, kTextSchema, clp_parm(kListSchema, kSchemaMax + 1), kSchemaMax);
}
