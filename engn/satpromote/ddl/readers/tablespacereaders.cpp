// The table-space catalog readers, in module PROMOCAT: readTableSpaceInfo,
// one table space's row by its layout key (host versions 2 and 3, 4 and
// 5, 6, and the product's own catalog views), and readTableTableSpace,
// where one table is placed. Each fetches exactly one row: none is a
// failure of the fetch step. The product's own servers give OVERHEAD and
// TRANSFERRATE as texts of at most 24 characters (CAST AS VARCHAR, which
// both back ends take), trimmed; a table space whose definer begins with
// "SYSJQZ" is the server's own (implicit).
#include <algorithm>

#include "objectddl.h"
#include "catalogquery.h"
#include "ddltrace.h"
#include "promocat.sqm.h"

namespace satpromote::ddl {

namespace {

constexpr ModuleRecords kModule{kvtsql_PROMOCAT::kModuleRecord, kvtsql_PROMOCAT::kRuntimeRecord};

struct KeyLayout {
    const char* key;
    uint16_t section;
    const char* columnTail;
    const char* codes[4];  // prepare, open, fetch, close
};
constexpr KeyLayout kLayouts[] = {
    {.key = "HVQ31", .section = 3, .columnTail = "DSETPASS, CLOSERULE, SEGSIZE ",
     .codes = {"FCT000", "FCT006", "FCT007", "FCT008"}},
    {.key = "HVQ41", .section = 4, .columnTail = "DSETPASS, CLOSERULE, SEGSIZE, LOCKMAX ",
     .codes = {"FCT009", "FCT010", "FCT011", "FCT012"}},
    {.key = "HVQ61", .section = 5, .columnTail = "DSETPASS, CLOSERULE, SEGSIZE, LOCKMAX, LOG, DSSIZE ",
     .codes = {"FCT004", "FCT013", "FCT014", "FCT015"}},
    {.key = "SQL", .section = 6, .columnTail = nullptr, .codes = {"FCT003", "FCT016", "FCT017", "FCT018"}},
};

const KeyLayout* layoutOf(const char* key) {
    if (!key) return nullptr;
    for (const KeyLayout& l : kLayouts) {
        const size_t n = strlen(l.key);
        if (strncmp(key, l.key, n) == 0) return &l;
    }
    return nullptr;
}

// One row through prepare, open, fetch, close; a step that fails (the
// fetch finding no row among them) sets its code: 0 or its result.
int fetchOneRow(CatalogQuery& q, const char* const (&codes)[4], const std::string& text, HostVariables in,
                HostVariables out, StepCode& code) {
    if (int rc = q.prepare(text); rc) return code.set(codes[0]), rc;
    if (int rc = q.open(in); rc) return code.set(codes[1]), rc;
    bool row = false;
    if (int rc = q.fetch(out, row); rc || !row) return code.set(codes[2]), rc ? rc : kNothing;
    if (int rc = q.close(); rc) return code.set(codes[3]), rc;
    return kOk;
}

// A fixed-width value without the blanks that pad it to its width.
template <size_t N, class Fetched>
bool storeText(char (&field)[N], const Fetched& value) {
    return !value.wasCut() && storeField(field, withoutTrailingBlanks(value.view()));
}

int readHostSpace(const KeyLayout& l, const char* tableSpace, const char* database, TableSpaceInfo& info,
                  StepCode& code, sqlca& ca) {
    CatalogQuery q(kModule, l.section, ca);
    const std::string text = std::string("SELECT CREATOR, BPOOL, PARTITIONS, LOCKRULE, IMPLICIT, ") + l.columnTail +
                             "FROM SYSJQZ.SYSTABLESPACE WHERE DBNAME = ? AND NAME = ?";
    FilterValue db(database), name(tableSpace);
    const sqla_host_var in[] = {db.var(), name.var()};
    TerminatedText<31> creator, password;
    TerminatedText<9> pool;
    SmallNumber partitions, segment, dataSetSize;
    WholeNumber lockMax;
    FixedText<1> lockRule, implicit, closeRule, log;
    const sqla_host_var out[] = {creator.var(),  pool.var(),      partitions.var(), lockRule.var(),
                                 implicit.var(), password.var(),  closeRule.var(),  segment.var(),
                                 lockMax.var(),  log.var(),       dataSetSize.var()};
    const size_t outputs = l.section == 3 ? 8 : l.section == 4 ? 9 : 11;
    if (int rc = fetchOneRow(q, l.codes, text, in, HostVariables(out, outputs), code); rc) return rc;
    if (!storeField(info.name, tableSpace) || !storeField(info.database, database) ||
        !storeText(info.creator, creator) || !storeText(info.bufferPool, pool) ||
        !storeText(info.dataSetPassword, password))
        return code.set(l.codes[2]), kBadInput;
    info.partitions = partitions.orZero();
    info.lockRule[0] = lockRule.first();
    info.implicit = implicit.first();
    info.closeRule[0] = closeRule.first();
    info.segmentSize = segment.orZero();
    if (outputs >= 9) info.lockMaximum = lockMax.orZero();
    if (outputs == 11) {
        info.log[0] = log.first();
        info.dataSetSize = dataSetSize.orZero();
    }
    return kOk;
}

// At most 24 characters of a number's text, without white space around it.
void trimmedInto(char (&field)[25], std::string_view text) {
    char scratch[25] = {};
    memcpy(scratch, text.data(), std::min<size_t>(text.size(), 24));
    copyTrimmed(field, scratch, 0);
}

int readSyscatSpace(const KeyLayout& l, const char* tableSpace, TableSpaceInfo& info, StepCode& code, sqlca& ca) {
    CatalogQuery q(kModule, l.section, ca);
    const std::string text =
        "SELECT DATATYPE, DEFINER, TBSPACEID, NGNAME, TBSPACETYPE, EXTENTSIZE, PREFETCHSIZE, BUFFERPOOLID, "
        "CAST(OVERHEAD AS VARCHAR(24)), CAST(TRANSFERRATE AS VARCHAR(24)) FROM SYSCAT.TABLESPACES WHERE TBSPACE = ?";
    FilterValue name(tableSpace);
    const sqla_host_var in[] = {name.var()};
    FixedText<1> dataType, spaceType;
    FixedText<30> definer;
    WholeNumber id, extent, prefetch, pool;
    VaryingText<31> nodeGroup;
    FixedText<24> overhead, rate;
    const sqla_host_var out[] = {dataType.var(), definer.var(),  id.var(),   nodeGroup.var(), spaceType.var(),
                                 extent.var(),   prefetch.var(), pool.var(), overhead.var(),  rate.var()};
    if (int rc = fetchOneRow(q, l.codes, text, in, out, code); rc) return rc;
    if (!storeField(info.name, tableSpace) || !storeText(info.nodeGroup, nodeGroup))
        return code.set(l.codes[2]), kBadInput;
    info.dataType = dataType.first();
    info.tableSpaceType = spaceType.first();
    // The definer cut after eight characters; "SYSJQZ" in front marks it.
    info.implicit = definer.view().substr(0, 8).starts_with("SYSJQZ") ? 'Y' : 'N';
    info.tableSpaceId = id.orZero();
    info.extentSize = extent.orZero();
    info.prefetchSize = prefetch.orZero();
    info.bufferPoolId = pool.orZero();
    trimmedInto(info.overhead, overhead.view());
    trimmedInto(info.transferRate, rate.view());
    return kOk;
}

}  // namespace

int readTableSpaceInfo(const char* key, const char* tableSpace, const char* database, TableSpaceInfo& info,
                       StepCode& code, sqlca& out) {
    PromoteTrace trace(kFnReadTableSpaceInfo);
    trace.data2(1, key ? key : "", tableSpace ? tableSpace : "");
    const KeyLayout* l = layoutOf(key);
    if (!l) return trace.result(kOk);
    if (!tableSpace || strlen(tableSpace) >= sizeof info.name) return code.set(l->codes[0]), trace.result(kBadInput);
    sqlca ca = cleanSqlca();
    const char* db = database ? database : "";
    const int rc = l->columnTail ? readHostSpace(*l, tableSpace, db, info, code, ca)
                                 : readSyscatSpace(*l, tableSpace, info, code, ca);
    if (rc != kOk) {
        out = ca;
        trace.data(2, code.view());
    }
    return trace.result(rc);
}

int readTableTableSpace(const char* family, const char* creator, const char* table, TableEntry& entry, StepCode& code,
                        sqlca& out) {
    PromoteTrace trace(kFnReadTableTableSpace);
    trace.data2(1, creator ? creator : "", table ? table : "");
    char schema[kSchemaNameSize] = {}, name[kObjectNameSize] = {};
    if (!creator || !table || strlen(creator) >= sizeof schema || strlen(table) >= sizeof name) return trace.result(kBadInput);
    copyTrimmed(schema, creator, 0);
    copyTrimmed(name, table, 0);
    code.set("NO_ERR");
    const bool host = family && strncmp(family, "HVQ", 3) == 0;
    if (!host && !(family && strncmp(family, "SQL", 3) == 0)) return kOk;
    sqlca ca = cleanSqlca();
    FilterValue s(schema), t(name);
    const sqla_host_var in[] = {s.var(), t.var()};
    int rc = kOk;
    if (host) {
        CatalogQuery q(kModule, 1, ca);
        VaryingText<31> tableSpace;
        TerminatedText<9> database;
        FixedText<1> audit, capture, type;
        const sqla_host_var o[] = {tableSpace.var(), database.var(), audit.var(), capture.var(), type.var()};
        rc = fetchOneRow(q, {"FCTDS1", "FCTDS2", "FCTDS3", "FCTDS4"},
                         "SELECT TSNAME, DBNAME, AUDITING, DATACAPTURE, TYPE FROM SYSJQZ.SYSTABLES WHERE CREATOR = ? "
                         "AND NAME = ?",
                         in, o, code);
        if (rc == kOk && (!storeText(entry.tableSpace, tableSpace) || !storeText(entry.databaseName, database)))
            rc = (code.set("FCTDS3"), kBadInput);
        if (rc == kOk) {
            entry.audit = audit.first();
            entry.dataCapture = capture.first();
            entry.type = type.first();
        }
    } else {
        CatalogQuery q(kModule, 2, ca);
        FixedText<1> type, capture;
        SmallNumber id;
        VaryingText<31> tableSpace, indexSpace;
        const sqla_host_var o[] = {type.var(), id.var(), tableSpace.var(), indexSpace.var(), capture.var()};
        rc = fetchOneRow(q, {"FCTSQ1", "FCTSQ2", "FCTSQ3", "FCTSQ4"},
                         "SELECT TYPE, TBSPACEID, TBSPACE, INDEX_TBSPACE, DATACAPTURE FROM SYSCAT.TABLES WHERE "
                         "TABSCHEMA = ? AND TABNAME = ?",
                         in, o, code);
        if (rc == kOk && (!storeText(entry.tableSpace, tableSpace) || !storeText(entry.indexTableSpace, indexSpace)))
            rc = (code.set("FCTSQ3"), kBadInput);
        if (rc == kOk) {
            entry.type = type.first();
            entry.tableSpaceId = id.orZero();
            entry.dataCapture = capture.first();
        }
    }
    if (rc != kOk) {
        out = ca;
        trace.data(2, code.view());
        return trace.result(rc);
    }
    (void)storeField(entry.tableName, name);
    (void)storeField(entry.schema, schema);
    return trace.result(kOk);
}

}  // namespace satpromote::ddl
