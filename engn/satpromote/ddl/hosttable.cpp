// The table statements of the host (versions 4 on, and 2.3 and 3.1) and
// midrange servers: CREATE TABLE without default clauses, then one index
// statement per index from its consecutive key entries (first line, then
// the key line). Indexes of the servers' own schema SYSJQZ are skipped.
// The midrange key list is written as the host one, one statement per
// index: a statement without it is not SQL.
#include "objectddl.h"

namespace satpromote::ddl {

namespace {

struct FlavourRules {
    std::string_view list1, list2;
    const char* unsupported;  // the step code of a type neither list holds
    const char* codes[6];     // table list, column list, column read, no columns, CREATE TABLE, index list
    const char* indexRead;
    const char* indexLines[2];
    bool rowid;      // ROWID GENERATED ALWAYS
    bool typeTwo;    // CREATE TYPE 2 forms
    bool midrange;
};

constexpr FlavourRules kV4{
    .list1 = "DECIMAL NUMERIC CHARACTER LONG VARCHAR VARGRAPHIC LONGVAR",
    .list2 = "INTEGER SMALLINT FLOAT DOUBLE PRECISION DATE TIMESTAMP LONGVARG LOB ROWID",
    .unsupported = "41UCOT",
    .codes = {"41ATBL", "41ACOL", "41FCOL", "410COL", "41LO01", "41AIND"},
    .indexRead = "41FIND",
    .indexLines = {"41LO02", "41LO03"},
    .rowid = true,
    .typeTwo = true,
    .midrange = false,
};
constexpr FlavourRules kV3{
    .list1 = "DECIMAL NUMERIC CHARACTER LONG VARCHAR VARGRAPHIC LONGVAR",
    .list2 = "INTEGER SMALLINT FLOAT DOUBLE PRECISION DATE TIMESTAMP LONGVARG",
    .unsupported = "31UCOT",
    .codes = {"31ATBL", "31ACOL", "31FCOL", "310COL", "31LO01", "31AIND"},
    .indexRead = "31FIND",
    .indexLines = {"31LO02", "31LO03"},
    .rowid = false,
    .typeTwo = false,
    .midrange = false,
};
constexpr FlavourRules kMidrange{
    .list1 = "DECIMAL NUMERIC CHARACTER LONG VARCHAR VARGRAPHIC ",
    .list2 = "INTEGER SMALLINT FLOAT DATE TIMESTAMP",
    .unsupported = "QSUCOT",
    .codes = {"41ATBL", "41ACOL", "QSFCOL", "QS0COL", "QSLO01", "QSAIND"},
    .indexRead = "QSFIND",
    .indexLines = {"QSLO02", "QSLO03"},
    .rowid = false,
    .typeTwo = false,
    .midrange = true,
};

const FlavourRules& rulesOf(HostFlavour f) {
    return f == HostFlavour::V4 ? kV4 : f == HostFlavour::V3 ? kV3 : kMidrange;
}

bool contains(std::string_view list, std::string_view type) { return !type.empty() && list.find(type) != list.npos; }

void lengthClause(const ColumnEntry& c, std::string& out) {
    const std::string_view type = c.typeName;
    out += "(" + std::to_string(c.length);
    if (type == "DECIMAL" || type == "NUMERIC") out += "," + std::to_string(c.scale);
    out += ")";
}

bool typeClause(const FlavourRules& r, const ColumnEntry& c, std::string& out) {
    const std::string_view type = c.typeName;
    if (contains(r.list1, type)) {
        out += type == "CHARACTER" ? std::string_view("CHAR") : type == "LONGVAR" && !r.midrange ? "LONG VAR" : type;
        if (!r.midrange) {
            lengthClause(c, out);
            if (type == "CHARACTER" && c.codePage == 0) out += " FOR BIT DATA";
            return true;
        }
        if (!type.starts_with("LONG")) lengthClause(c, out);
        if (c.ccsidIsNull == 0) out += " CCSID " + std::to_string(c.ccsid);
        else if (!type.starts_with("LONG")) out += " FOR BIT DATA";
        return true;
    }
    if (contains(r.list2, type)) {
        if (!r.midrange && type == "LONGVARG") out += "LONG VARGRAPHIC";
        else if (r.rowid && std::string_view("ROWID").find(type) != std::string_view::npos) out += "ROWID GENERATED ALWAYS";
        else out += type;
        return true;
    }
    return false;
}

}  // namespace

int hostCreateTable(HostFlavour flavour, const TableEntry& t, const ColumnList& columns, std::string& s, StepCode& code) {
    const FlavourRules& r = rulesOf(flavour);
    s = "CREATE TABLE " + qualifiedName(t.schema, t.tableName);
    for (int32_t i = 0; i < columns.count; ++i) {
        const ColumnEntry& c = columns.entries[i];
        s += i == 0 ? "(" : ",";
        s += delimitedName(c.name) + " ";
        if (!typeClause(r, c, s)) {
            code.set(r.unsupported);
            return kNothing;
        }
        if (c.nulls == 'N') s += " NOT NULL";
    }
    if (r.midrange) return s += ")", kOk;
    s += t.dataCapture == 'Y' ? ") DATA CAPTURE CHANGES" : ") DATA CAPTURE NONE";
    if (t.tableSpace[0]) s += " IN " + delimitedName(t.tableSpace);
    if (t.audit == 'A') s += " AUDIT ALL";
    else if (t.audit == 'C') s += " AUDIT CHANGES";
    return kOk;
}

int hostCreateIndex(HostFlavour flavour, const IndexEntry* first, int32_t count, std::string& line, std::string& keys) {
    const FlavourRules& r = rulesOf(flavour);
    const bool unique = first->uniqueRule != 'D';
    const bool typeTwo = r.typeTwo && first->indexType[0] == '2';
    line = std::string("CREATE ") + (typeTwo ? "TYPE 2 " : "") + (unique ? "UNIQUE INDEX " : "INDEX ") +
           qualifiedName(first->indexSchema, first->indexName) + " ON " +
           qualifiedName(first->tableSchema, first->tableName);
    keys.clear();
    for (int32_t i = 0; i < count; ++i) {
        const std::string_view key = first[i].columns;
        keys += i == 0 ? "(" : ",";
        if (key.size() < 2 || (key[0] != '+' && key[0] != '-')) return kBadInput;
        keys += delimitedName(key.substr(1)) + (key[0] == '+' ? " ASC" : " DESC");
    }
    keys += ");";
    return kOk;
}

int writeHostTable(HostFlavour flavour, DdlRequest& r, const TableEntry& t) {
    const FlavourRules& rules = rulesOf(flavour);
    StepCode& code = *r.code;
    ColumnList* columns = newColumnList();
    if (!columns) return code.set(rules.codes[1]), kNoMemory;
    int rc = readColumnDefinitions(r.family, r.tag, r.qualifier, t.schema, t.tableName, &columns, *r.ca);
    std::string s, keys;
    if (rc != kOk) code.set(rules.codes[2]);
    else if (columns->count == 0) rc = (code.set(rules.codes[3]), kNothing);
    else rc = hostCreateTable(flavour, t, *columns, s, code);
    if (rc == kOk && (rc = rules.midrange ? writeFormatted(*r.output, *r.script, "", s, ";\n", kHostStatementSize)
                                          : writeFormatted(*r.output, *r.script, "\n", s, ";\n", kHostStatementSize)))
        code.set(rules.codes[4]);
    IndexList* indexes = nullptr;
    if (rc == kOk && !(indexes = newIndexList())) rc = (code.set(rules.codes[5]), kNoMemory);
    if (rc == kOk && (rc = readIndexDefinitions(r.family, r.tag, r.qualifier, t.schema, t.tableName, &indexes, *r.ca)))
        code.set(rules.indexRead);
    // One statement per run of entries with the same index schema and name.
    for (int32_t i = 0; rc == kOk && indexes && i < indexes->count;) {
        const IndexEntry& first = indexes->entries[i];
        int32_t n = 1;
        while (i + n < indexes->count && strcmp(indexes->entries[i + n].indexSchema, first.indexSchema) == 0 &&
               strcmp(indexes->entries[i + n].indexName, first.indexName) == 0)
            ++n;
        if (std::string_view(first.indexSchema) != "SYSJQZ") {
            if ((rc = hostCreateIndex(flavour, &first, n, s, keys)) != kOk) code.set(rules.indexRead);
            else if ((rc = writeFormatted(*r.output, *r.script, "", s, "", kHostStatementSize)) != kOk)
                code.set(rules.indexLines[0]);
            else if ((rc = writeFormatted(*r.output, *r.script, "", keys, "\n", kHostStatementSize)) != kOk)
                code.set(rules.indexLines[1]);
        }
        i += n;
    }
    freeIndexList(indexes);
    freeColumnList(columns);
    return rc;
}

}  // namespace satpromote::ddl
