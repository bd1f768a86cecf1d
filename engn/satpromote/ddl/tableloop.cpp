// The processing loop that the four table generators share: the tables
// that the catalog gives for the request, each looked up in the
// processed-object list, added to it, and written as a view, or as its
// table space and its table, as the family's rules below say. A failing
// step ends the loop with its result and step code; every list is
// released on every path.
#include <cstring>

#include "ddltrace.h"
#include "objectddl.h"

namespace satpromote::ddl {

namespace {

// The outcomes of findProcessedObject.
enum class Outcome { Written, OtherTableSpace, TableSpaceWritten, New };

Outcome outcomeOf(int32_t found) {
    if (found == kWrittenSameTableSpace) return Outcome::Written;
    if (found == kTableSpaceKnown) return Outcome::TableSpaceWritten;
    if (found == kNotProcessed) return Outcome::New;
    return Outcome::OtherTableSpace;
}

struct LoopRules {
    const char* tableList;  // step codes: table list not created, table read,
    const char* tableRead;  // table-space step failed
    const char* tableSpaceFailed;
    bool addWithTableSpace;     // the entry's table-space name in the list, else empty
    bool lookupWithTableSpace;  // the midrange lookup names no table space
    bool onlyNewAndSpaceKnown;  // views and tables for New and TableSpaceWritten alone
    bool viewsUnsupported;
    bool hasTableSpaceStep;
    bool tableSpaceDatabase;  // the host database name goes to the table-space step
    bool warnAfterTableSpace;  // host V3: -1 of the table-space step ends the call with -1
    HostFlavour flavour;
    bool syscat;
};

constexpr LoopRules kSyscat{.tableList = "21ATBL", .tableRead = "21FTBL", .tableSpaceFailed = "21ACOL",
                            .addWithTableSpace = false, .lookupWithTableSpace = true, .onlyNewAndSpaceKnown = true,
                            .viewsUnsupported = false, .hasTableSpaceStep = true, .tableSpaceDatabase = false,
                            .warnAfterTableSpace = false, .flavour = HostFlavour::V4, .syscat = true};
constexpr LoopRules kHostV4{.tableList = "41ATBL", .tableRead = "41FTBL", .tableSpaceFailed = "41ACOL",
                            .addWithTableSpace = true, .lookupWithTableSpace = true, .onlyNewAndSpaceKnown = false,
                            .viewsUnsupported = false, .hasTableSpaceStep = true, .tableSpaceDatabase = true,
                            .warnAfterTableSpace = false, .flavour = HostFlavour::V4, .syscat = false};
constexpr LoopRules kHostV3{.tableList = "31ATBL", .tableRead = "31FTBL", .tableSpaceFailed = "31ACOL",
                            .addWithTableSpace = true, .lookupWithTableSpace = true, .onlyNewAndSpaceKnown = false,
                            .viewsUnsupported = false, .hasTableSpaceStep = true, .tableSpaceDatabase = true,
                            .warnAfterTableSpace = true, .flavour = HostFlavour::V3, .syscat = false};
constexpr LoopRules kMidrange{.tableList = "41ATBL", .tableRead = "QSFTBL", .tableSpaceFailed = "41ACOL",
                              .addWithTableSpace = false, .lookupWithTableSpace = false, .onlyNewAndSpaceKnown = false,
                              .viewsUnsupported = true, .hasTableSpaceStep = false, .tableSpaceDatabase = false,
                              .warnAfterTableSpace = false, .flavour = HostFlavour::Midrange, .syscat = false};

// Whether the loop writes the table (or the view) for this outcome.
bool writesObject(const LoopRules& rules, Outcome o) {
    return rules.onlyNewAndSpaceKnown ? o == Outcome::New || o == Outcome::TableSpaceWritten : o != Outcome::Written;
}
// Whether the table-space step runs for this outcome.
bool writesTableSpace(const LoopRules& rules, Outcome o) {
    return rules.hasTableSpaceStep && (o == Outcome::New || o == Outcome::OtherTableSpace);
}

// The call's processed-object list; a caller that passes none has an empty one.
ProcessedObjectList* listOf(const DdlRequest& r) { return r.processed ? *r.processed : nullptr; }

// The index and long table spaces that a table of the product's own
// servers names besides its own (INDEX IN, LONG IN) must be there before
// its CREATE TABLE: each is written once, and recorded in the list as an
// entry of type "S" named after it, which no table lookup matches.
int writeOtherTableSpaces(DdlRequest& r, const TableEntry& t) {
    for (const char* space : {t.indexTableSpace, t.longTableSpace}) {
        if (!space[0] || strcmp(space, t.tableSpace) == 0) continue;
        if (findProcessedObject(r.server, "", space, space, listOf(r)) != kNotProcessed) continue;
        (void)addProcessedObject(r.server, "", space, space, 'S', r.kind, r.processed, *r.code);
        const int rc = generateTableSpaceDdl(r.server, r.tag, t.schema, t.tableName, space, nullptr, *r.script, *r.code,
                                             *r.ca);
        if (rc != kOk && rc != kWarning) return rc;
    }
    return kOk;
}

// One table entry: 0 to go on, -1 when its table space was written as a
// warning (host V3 remembers it), or the failing step's result.
int processEntry(const LoopRules& rules, DdlRequest& r, const TableEntry& t, bool& warned) {
    StepCode& code = *r.code;
    const char* lookupSpace = rules.lookupWithTableSpace ? t.tableSpace : "";
    const Outcome o = outcomeOf(findProcessedObject(r.server, t.schema, t.tableName, lookupSpace, listOf(r)));
    if (o == Outcome::Written) return kOk;
    if (writesObject(rules, o))
        (void)addProcessedObject(r.server, t.schema, t.tableName, rules.addWithTableSpace ? t.tableSpace : "", t.type,
                                 r.kind, r.processed, code);
    if (t.type == 'V') {
        if (rules.viewsUnsupported) return code.set("QSVUNS"), kUnsupportedLevel;
        if (writesObject(rules, o)) return generateViewDdl(*r.script, r.tag, r.family, t.schema, t.tableName, code, *r.ca);
    }
    // The entry keeps its table space in the list, also when another
    // table's step wrote it, so that naming the table again finds it written.
    if (t.tableSpace[0] && (writesTableSpace(rules, o) || o == Outcome::TableSpaceWritten))
        (void)setProcessedTableSpace(r.server, t.schema, t.tableName, t.tableSpace, t.type, r.kind, r.processed, code);
    int rc = kOk;
    // An entry without a table space (a view's base table) has none to write.
    if (t.tableSpace[0] && writesTableSpace(rules, o)) {
        rc = generateTableSpaceDdl(r.server, r.tag, t.schema, t.tableName, t.tableSpace,
                                   rules.tableSpaceDatabase ? t.databaseName : nullptr, *r.script, code, *r.ca);
        if (rc == kWarning) {
            warned = true;
            rc = kOk;
        }
    }
    if (t.type == 'V' || !writesObject(rules, o)) return rc;
    if (rc == kOk && rules.syscat) rc = writeOtherTableSpaces(r, t);
    if (rc != kOk) return code.set(rules.tableSpaceFailed), kNoMemory;
    return rules.syscat ? writeSyscatTable(r, t) : writeHostTable(rules.flavour, r, t);
}

int runLoop(const LoopRules& rules, DdlRequest& r) {
    TableList* tables = newTableList();
    if (!tables) return r.code->set(rules.tableList), kNoMemory;
    int rc = readTableDefinitions(r.family, r.tag, r.qualifier, r.schema, r.table, &tables, *r.ca);
    if (rc != kOk) r.code->set(rules.tableRead);
    bool warned = false;
    for (int32_t i = 0; rc == kOk && i < tables->count; ++i) rc = processEntry(rules, r, tables->entries[i], warned);
    freeTableList(tables);
    if (rc == kOk && warned && rules.warnAfterTableSpace) return kWarning;
    return rc;
}

}  // namespace

int generateSyscatTableDdl(DdlRequest& r) {
    PromoteTrace trace(kFnGenerateSyscatTableDdl);
    trace.data2(1, r.schema ? r.schema : "", r.table ? r.table : "");
    r.output->clear();
    const int rc = runLoop(kSyscat, r);
    trace.data(2, r.code->view());
    return trace.result(rc);
}

int generateHostTableDdlV4(DdlRequest& r) { return runLoop(kHostV4, r); }
int generateHostTableDdlV3(DdlRequest& r) { return runLoop(kHostV3, r); }
int generateMidrangeTableDdl(DdlRequest& r) { return runLoop(kMidrange, r); }

}  // namespace satpromote::ddl
