// The table statements of the product's own servers: CREATE TABLE with its
// primary key and table-space clauses, the data-capture ALTER, one CREATE
// INDEX per index that is not the primary key's, and the VOLATILE ALTER.
// Names are written as delimited identifiers; the default text as the
// catalog stores it (it is SQL, the source's own).
#include <algorithm>

#include "objectddl.h"

namespace satpromote::ddl {

namespace {

// A type belongs to a list when its name occurs anywhere inside the list's
// text; list 1 is tried first. Note the two blanks after "PRECISION".
constexpr std::string_view kSyscatList1 = "DECIMAL NUMERIC CHARACTER LONG VARCHAR LONG VARGRAPHIC LONGVAR BLOB DBCLOB";
constexpr std::string_view kSyscatList2 = "INTEGER SMALLINT FLOAT REAL DOUBLE PRECISION  DATE TIMESTAMP ROWID BIGINT";

bool contains(std::string_view list, std::string_view type) { return !type.empty() && list.find(type) != list.npos; }

// The type clause of one column: false when neither list holds the type.
bool typeClause(const ColumnEntry& c, std::string& out) {
    const std::string_view type = c.typeName;
    if (contains(kSyscatList1, type)) {
        out += type == "CHARACTER" ? "CHAR" : type;
        if (!type.starts_with("LONG VAR")) {
            out += "(" + std::to_string(c.length);
            if (type == "DECIMAL" || type == "NUMERIC") out += "," + std::to_string(c.scale);
            out += ")";
        }
        if ((type == "CHARACTER" || type == "VARCHAR" || type == "LONG VARCHAR") && c.codePage == 0) out += " FOR BIT DATA";
        return true;
    }
    if (contains(kSyscatList2, type)) {
        out += type.starts_with("ROWID") ? std::string_view("ROWID GENERATED ALWAYS") : type;
        return true;
    }
    return false;
}

// ", PRIMARY KEY(a,b)" by key sequence 1 ... n: the first column of each.
std::string primaryKeyClause(const ColumnList& columns) {
    std::string out;
    for (int32_t k = 1; k <= columns.keyColumns; ++k) {
        const ColumnEntry* begin = columns.entries;
        const ColumnEntry* end = begin + columns.count;
        const ColumnEntry* c = std::find_if(begin, end, [k](const ColumnEntry& e) { return e.keySequence == k; });
        if (c == end) continue;
        out += out.empty() ? ", PRIMARY KEY(" : ",";
        out += delimitedName(c->name);
    }
    return out.empty() ? out : out + ")";
}

}  // namespace

int syscatCreateTable(const TableEntry& t, const ColumnList& columns, std::string& s, StepCode& code) {
    s = "CREATE TABLE " + qualifiedName(t.schema, t.tableName) + " ";
    for (int32_t i = 0; i < columns.count; ++i) {
        const ColumnEntry& c = columns.entries[i];
        s += i == 0 ? "(" : ",";
        s += delimitedName(c.name) + " ";
        if (!typeClause(c, s)) {
            code.set("21UCOT");
            return kNothing;
        }
        if (c.nulls == 'N') s += " NOT NULL";
        if (c.defaultText[0]) s += std::string(" WITH DEFAULT ") + c.defaultText;
    }
    if (columns.keyColumns > 0) s += primaryKeyClause(columns);
    s += ")";
    const std::string_view space = t.tableSpace, index = t.indexTableSpace, longSpace = t.longTableSpace;
    if (!space.empty()) {
        s += " IN " + delimitedName(space);
        if (!index.empty() && index != space) s += " INDEX IN " + delimitedName(index);
        if (!longSpace.empty() && longSpace != index && longSpace != space) s += " LONG IN " + delimitedName(longSpace);
    }
    return kOk;
}

std::string syscatDataCapture(const TableEntry& t) {
    std::string s = "ALTER TABLE " + qualifiedName(t.schema, t.tableName) + " DATA CAPTURE CHANGES";
    if (t.dataCapture == 'L') s += " INCLUDE LONGVAR COLUMNS";
    return s;
}

int syscatCreateIndex(const TableEntry& t, const IndexEntry& index, std::string& s) {
    const std::string_view rule(&index.uniqueRule, 1);
    // A unique index of the server's own schema goes to the table's schema.
    const std::string_view schema =
        rule != "D" && std::string_view(index.indexSchema) == "SYSJQZ" ? std::string_view(t.schema) : index.indexSchema;
    s = std::string(rule == "D" ? "CREATE INDEX " : "CREATE UNIQUE INDEX ") + qualifiedName(schema, index.indexName) +
        " ON " + qualifiedName(t.schema, t.tableName) + " ";
    // "+A-B": each key a sign and a name running to the next sign.
    const std::string_view keys = index.columns;
    if (keys.empty()) return kBadInput;
    for (size_t at = 0; at < keys.size();) {
        const char sign = keys[at];
        if (sign != '+' && sign != '-') return kBadInput;
        const size_t next = keys.find_first_of("+-", at + 1);
        const std::string_view name = keys.substr(at + 1, (next == keys.npos ? keys.size() : next) - at - 1);
        if (name.empty()) return kBadInput;
        s += at == 0 ? "(" : ",";
        s += delimitedName(name) + (sign == '+' ? " ASC" : " DESC");
        at = next == keys.npos ? keys.size() : next;
    }
    s += ");";
    return kOk;
}

bool syscatWantsVolatile(const TableEntry& t) {
    return std::string_view(t.schema) != "JVB" || std::string_view(t.tableName) == "JQZSNAP_UOW";
}

std::string syscatVolatile(const TableEntry& t) {
    return "ALTER TABLE " + qualifiedName(t.schema, t.tableName) + " VOLATILE;";
}

int writeSyscatTable(DdlRequest& r, const TableEntry& t) {
    StepCode& code = *r.code;
    ColumnList* columns = newColumnList();
    if (!columns) return code.set("21ACOL"), kNoMemory;
    int rc = readColumnDefinitions(r.family, r.tag, r.qualifier, t.schema, t.tableName, &columns, *r.ca);
    std::string s;
    if (rc != kOk) code.set("21FCOL");
    else if (columns->count == 0) rc = (code.set("210COL"), kNothing);
    else rc = syscatCreateTable(t, *columns, s, code);
    if (rc == kOk && (rc = writeFormatted(*r.output, *r.script, "\n", s, ";", kSyscatStatementSize)) != kOk)
        code.set("21LO00");
    if (rc == kOk && (t.dataCapture == 'Y' || t.dataCapture == 'L') &&
        (rc = writeFormatted(*r.output, *r.script, "\n", syscatDataCapture(t), ";", kSyscatStatementSize)) != kOk)
        code.set("21LO01");
    IndexList* indexes = nullptr;
    if (rc == kOk && !(indexes = newIndexList())) rc = (code.set("21AIND"), kNoMemory);
    if (rc == kOk && (rc = readIndexDefinitions(r.family, r.tag, r.qualifier, t.schema, t.tableName, &indexes, *r.ca)))
        code.set("21FIND");
    for (int32_t i = 0; rc == kOk && indexes && i < indexes->count; ++i) {
        const IndexEntry& index = indexes->entries[i];
        if (index.uniqueRule == 'P') continue;
        if ((rc = syscatCreateIndex(t, index, s)) != kOk) code.set("21FIND");
        else if ((rc = writeFormatted(*r.output, *r.script, "", s, "", kSyscatStatementSize)) != kOk) code.set("21LO02");
    }
    if (rc == kOk && syscatWantsVolatile(t) &&
        (rc = writeFormatted(*r.output, *r.script, "", syscatVolatile(t), "", kSyscatStatementSize)) != kOk)
        code.set("21LO04");
    freeIndexList(indexes);
    freeColumnList(columns);
    return rc;
}

}  // namespace satpromote::ddl
