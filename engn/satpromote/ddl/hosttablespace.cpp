// The host CREATE TABLESPACE statements, versions 4 on and 2.3/3.1, from
// the table-space row and the partition rows of SYSJQZ.SYSTABLEPART
// (module PROMOTS, sections 2 and 1), and the auxiliary-table rows of
// version 6 (section 3), which are read and not written. A partitioned
// statement closes its partition list with ")" and goes on with the parts
// that follow the storage clause of the one-partition form, so that it is
// a whole statement. Both writers answer -1 after a written statement.
#include <memory>

#include "catalogquery.h"
#include "objectddl.h"
#include "promots.sqm.h"

namespace satpromote::ddl {

namespace {

constexpr ModuleRecords kModule{kvtsql_PROMOTS::kModuleRecord, kvtsql_PROMOTS::kRuntimeRecord};

struct WriterRules {
    bool v4;
    const char* key;
    uint16_t section;
    const char* codes[7];  // memory, prepare, open, first fetch, later fetch, close, write
};
constexpr WriterRules kV4{.v4 = true, .key = "HVQ41", .section = 2,
                          .codes = {"PTS25", "PTS031", "PTS007", "PTS008", "PTS009", "PTS010", "PTS041"}};
constexpr WriterRules kV3{.v4 = false, .key = "HVQ31", .section = 1,
                          .codes = {"PTS24", "PTS030", "PTS003", "PTS004", "PTS005", "PTS006", "PTS040"}};

std::string storageClause(bool v4, const TableSpaceInfo& info, const PartitionRow& p) {
    std::string s;
    if (p.storageType == 'E') {
        s = " USING VCAT " + delimitedName(p.catalogName);
    } else {
        s = " USING STOGROUP " + delimitedName(p.storageGroup) + " PRIQTY " + std::to_string(p.primaryQuantity) +
            " SECQTY " + std::to_string(p.secondaryQuantity) + " ERASE " + (info.eraseRule[0] == 'Y' ? "YES" : "NO");
    }
    s += " FREEPAGE " + std::to_string(p.freePage) + " PCTFREE " + std::to_string(p.percentFree);
    if (v4) s += std::string(" GBPCACHE ") + (p.groupBufferPoolCache == 'A' ? "ALL" : "CHANGED");
    return s;
}

const char* lockRuleWord(char rule) {
    switch (rule) {
        case 'A': return "ANY";
        case 'P': return "PAGE";
        case 'S': return "TABLESPACE";
        case 'T': return "TABLE";
        default: return "";
    }
}

int readPartitions(const WriterRules& w, const char* tableSpace, const char* database, std::vector<PartitionRow>& rows,
                   StepCode& code, sqlca& out) {
    sqlca ca = cleanSqlca();
    CatalogQuery q(kModule, w.section, ca);
    const std::string text = std::string("SELECT PARTITION, PQTY, SQTY, STORTYPE, STORNAME, VCATNAME, FREEPAGE, PCTFREE") +
                             (w.v4 ? ", GBPCACHE" : "") +
                             " FROM SYSJQZ.SYSTABLEPART WHERE TSNAME = ? AND DBNAME = ? ORDER BY PARTITION";
    FilterValue space(tableSpace), db(database);
    const sqla_host_var in[] = {space.var(), db.var()};
    SmallNumber partition, secondary, freePage, percentFree;
    WholeNumber primary;
    FixedText<1> storageType, cache;
    TerminatedText<9> group, catalog;
    const sqla_host_var o[] = {partition.var(), primary.var(), secondary.var(),   storageType.var(), group.var(),
                               catalog.var(),   freePage.var(), percentFree.var(), cache.var()};
    int rc = kOk;
    if ((rc = q.prepare(text))) code.set(w.codes[1]);
    else if ((rc = q.open(in))) code.set(w.codes[2]);
    for (bool row = true; rc == kOk;) {
        if ((rc = q.fetch(HostVariables(o, w.v4 ? 9 : 8), row))) code.set(w.codes[rows.empty() ? 3 : 4]);
        else if (!row && rows.empty()) rc = (code.set(w.codes[3]), kNothing);  // a row must exist
        else if (!row) break;
        else if (group.wasCut() || catalog.wasCut()) rc = (code.set(w.codes[4]), kBadInput);
        else
            rows.push_back({partition.orZero(), primary.orZero(), secondary.orZero(), storageType.first(),
                            std::string(group.view()), std::string(catalog.view()), freePage.orZero(),
                            percentFree.orZero(), cache.first()});
    }
    if (rc == kOk && (rc = q.close())) code.set(w.codes[5]);
    if (rc != kOk) out = ca;
    return rc;
}

int writeHostTableSpace(const WriterRules& w, const char* tableSpace, const char* database, PromoteScript& script,
                        StepCode& code, sqlca& ca) {
    auto info = std::make_unique<TableSpaceInfo>();
    *info = {};
    if (int rc = readTableSpaceInfo(w.key, tableSpace, database, *info, code, ca); rc) return rc;
    std::vector<PartitionRow> rows;
    if (int rc = readPartitions(w, tableSpace, database, rows, code, ca); rc) return rc;
    const std::string text = hostCreateTableSpace(w.v4, *info, rows);
    if (int rc = writeScriptLine(text.c_str(), script); rc) return code.set(w.codes[6]), rc;
    return kWarning;
}

}  // namespace

std::string hostCreateTableSpace(bool v4, const TableSpaceInfo& info, const std::vector<PartitionRow>& rows) {
    std::string s = "CREATE TABLESPACE " + delimitedName(info.name) + " IN " + delimitedName(info.database);
    if (info.partitions > 0) {
        s += " NUMPARTS " + std::to_string(info.partitions) + " (";
        // "," between the clauses: by place, which is the partition number's
        // order in a sound catalog, so that no other numbering runs two
        // clauses together.
        for (size_t i = 0; i < rows.size(); ++i)
            s += (i > 0 ? ",PARTS " : "PARTS ") + std::to_string(rows[i].partition) + storageClause(v4, info, rows[i]);
        s += ")";
    } else if (!rows.empty()) {
        s += storageClause(v4, info, rows.front());
    }
    if (v4 && info.log[0] == 'Y') s += " LOG YES ";
    else if (v4 && info.log[0] == 'N') s += " LOG NO ";
    if (v4 && info.dataSetSize != 0) s += " DSSIZE " + std::to_string(info.dataSetSize) + " G";
    if (info.segmentSize >= 4) s += " SEGSIZE " + std::to_string(info.segmentSize);
    s += " BUFFERPOOL " + delimitedName(info.bufferPool);
    s += std::string(" LOCKRULE ") + lockRuleWord(info.lockRule[0]);
    if (v4) s += info.lockMaximum < 0 ? std::string(" LOCKMAX SYSTEM ") : " LOCKMAX " + std::to_string(info.lockMaximum);
    s += std::string(" CLOSE ") + (info.closeRule[0] == 'Y' ? "YES" : "NO");
    s += std::string(" COMPRESS ") + (info.compress[0] == 'Y' ? "YES" : "NO");
    return s + ";";
}

int generateHostTableSpaceDdlV4(const char* /*creator*/, const char* /*table*/, const char* tableSpace,
                                const char* database, PromoteScript& script, StepCode& code, sqlca& ca) {
    return writeHostTableSpace(kV4, tableSpace, database, script, code, ca);
}

int generateHostTableSpaceDdlV3(const char* /*creator*/, const char* /*table*/, const char* tableSpace,
                                const char* database, PromoteScript& script, StepCode& code, sqlca& ca) {
    return writeHostTableSpace(kV3, tableSpace, database, script, code, ca);
}

int readAuxiliaryTables(const char* creator, const char* table, PromoteScript& /*script*/, sqlca& out, StepCode& code) {
    sqlca ca = cleanSqlca();
    CatalogQuery q(kModule, 3, ca);
    FilterValue name(table ? table : ""), owner(creator ? creator : "");
    const sqla_host_var in[] = {name.var(), owner.var()};
    TerminatedText<9> column;
    SmallNumber partition;
    TerminatedText<31> auxOwner;
    TerminatedText<19> auxName;
    const sqla_host_var o[] = {column.var(), partition.var(), auxOwner.var(), auxName.var()};
    int rc = kOk;
    // The rows are read; nothing is written from them.
    if ((rc = q.prepare("SELECT COLNAME, PARTITION, AUXTBOWNER, AUXTBNAME FROM SYSJQZ.SYSAUXRELS WHERE TBNAME = ? AND "
                        "TBOWNER = ?")))
        code.set("PTS032");
    else if ((rc = q.open(in))) code.set("PTS011");
    for (bool row = true; rc == kOk && row;)
        if ((rc = q.fetch(o, row))) code.set("PTS012");
    if (rc == kOk && (rc = q.close())) code.set("PTS012");
    if (rc != kOk) {
        out = ca;
        return rc;
    }
    return kWarning;
}

}  // namespace satpromote::ddl
