// kvteng: the offline tool of a page-store database, run by the instance
// owner while no engine process has the database open.
//
//   kvteng create <folder>                          a new database
//   kvteng ddl <db> <file|->                        statements separated by ';'
//   kvteng sql <db> [-f file] [--continue] [--counters]
//                                                   SQL statements, results as canonical CSV
//   kvteng load-rows <db> <schema.table> <csv>      rows of the canonical CSV
//   kvteng dump <db> <schema.table> --canonical-csv every row in row-id order
//   kvteng runstats <db> <schema.table>             the table's statistics into the catalog
//   kvteng check <db>                               pages and catalog, one line a fault
//   kvteng check-index <db> <schema.table> [index]  a table's indexes against its rows
//   kvteng pools <db> [--backup]                    the table spaces and their states;
//                                                   --backup: identities, times, tracking bits
//   kvteng touch <db> <schema.table> <n> [--seed s] n rows updated in place, one unit of work
//   kvteng checksum <db> [--pages]                  SHA-256 of every file, sorted by path
//   kvteng loghead <db>                             the log control, field by field
//   kvteng grant <db> <user> <authority>            a grant of the database
//   kvteng set-map <db> <group> <file>              a partition group's map: 4096 node numbers
//   kvteng recover <db>                             restart (also run by every
//                                                   command that opens the database)
//
// Exit status 0 success, 1 a wrong command line, 2 a failure (the last line
// on standard error says why and gives the code). The tool takes the
// database's exclusive lock <db>/kvteng.lck, which an engine process that
// has the database open holds.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "backuptools.h"
#include "canonicalcsv.h"
#include "longvalues.h"
#include "mapfile.h"
#include "sqlrstats.h"
#include "kvtcatalog.h"
#include "kvtsql.h"
#include "sqldlob.h"
#include "sqli.h"
#include "sqlp.h"
#include "sqlidentifier.h"

namespace {

constexpr int kUsage = 1, kFailure = 2;

// The same database's folder on node `node` (…/NODE<node>/DB<n>), for a
// folder …/NODE<m>/DB<n>; none for another folder or node text.
std::optional<std::string> folderOnNode(const std::string& folder, const std::string& node) {
    char* end = nullptr;
    const long n = std::strtol(node.c_str(), &end, 10);
    if (node.empty() || *end || n < 0 || n > 999) return std::nullopt;
    const std::filesystem::path path(folder);
    const std::string parent = path.parent_path().filename().string();
    if (parent.size() != 8 || parent.compare(0, 4, "NODE") != 0 ||
        !std::all_of(parent.begin() + 4, parent.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    char name[16];
    std::snprintf(name, sizeof name, "NODE%04ld", n);
    return (path.parent_path().parent_path() / name / path.filename()).string();
}

int usage() {
    std::fputs(
        "Usage: kvteng create <folder>\n"
        "       kvteng ddl <db> <file|->\n"
        "       kvteng sql <db> [-f file] [--continue] [--counters]\n"
        "       kvteng load-rows <db> <schema.table> <csv>\n"
        "       kvteng dump <db> <schema.table> --canonical-csv [--node n]\n"
        "       kvteng runstats <db> <schema.table>\n"
        "       kvteng check <db> [--node n]\n"
        "       kvteng check-index <db> <schema.table> [index]\n"
        "       kvteng pools <db> [--backup]\n"
        "       kvteng touch <db> <schema.table> <n> [--seed s]\n"
        "       kvteng checksum <db> [--pages]\n"
        "       kvteng loghead <db>\n"
        "       kvteng grant <db> <user> <authority>\n"
        "       kvteng set-map <db> <group> <file>\n"
        "       kvteng recover <db>\n",
        stderr);
    return kUsage;
}

int failed(const std::string& text, int code = 0) {
    if (code)
        std::fprintf(stderr, "kvteng: %s (code %d, 0x%08X)\n", text.c_str(), code, unsigned(code));
    else
        std::fprintf(stderr, "kvteng: %s\n", text.c_str());
    return kFailure;
}

int openFailed(const std::string& folder, int rc) {
    if (rc == SQLO_FILE_LOCKED) return failed("the database in " + folder + " is in use by an engine process", rc);
    return failed("the database in " + folder + " does not open", rc);
}

std::string userName() {
    const passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : std::to_string(geteuid());
}

// The database's exclusive lock for the life of the tool.
class ToolLock {
public:
    explicit ToolLock(const std::string& folder) {
        fd_ = ::open((folder + "/kvteng.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
        held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~ToolLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// The database opened as the engine opens it: page store, data manager,
// log (restart when it was not closed consistent), catalog; closed in the
// reverse order.
class Database {
public:
    ~Database() {
        if (catalog_) kvtCatalogClose(catalog_);
        if (logOpen_) kvtLogClose(dm_);
        if (dm_) {
            sqldTermAgent(agent());
            sqldCloseDatabase(dm_);
        }
        if (globals_) kvtStorageClose(globals_);
    }
    // The code of the first step that fails; `withCatalog` false stops
    // before the catalog (whose open failure check reports itself).
    int open(const std::string& folder, bool withCatalog = true) {
        if (int rc = kvtStorageOpen(folder.c_str(), &globals_)) return rc;
        if (int rc = sqldOpenDatabase(folder.c_str(), globals_, &dm_)) return rc;
        if (int rc = sqldInitAgent(agent(), dm_)) return rc;
        if (int rc = kvtLogOpen(dm_)) return rc;
        logOpen_ = true;
        return withCatalog ? kvtCatalogOpen(dm_, &catalog_) : 0;
    }
    int openCatalog() { return kvtCatalogOpen(dm_, &catalog_); }
    sqle_agent_privatecb* agent() { return reinterpret_cast<sqle_agent_privatecb*>(&token_); }
    KVT_CATALOG* catalog() const { return catalog_; }
    SQLD_DATABASE* dm() const { return dm_; }
    SQLB_GLOBALS* globals() const { return globals_; }

private:
    char token_ = 0;
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    KVT_CATALOG* catalog_ = nullptr;
    bool logOpen_ = false;
};

bool readAll(const std::string& path, std::string& text) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The statements of a script: ';' ends one outside quotes and comments.
std::vector<std::string> statementsOf(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            // A comment to the end of its line, the line end kept.
            const size_t end = std::min(text.find('\n', i), text.size() - 1);
            current.append(text, i, end - i + 1);
            i = end;
            continue;
        } else if (c == ';') {
            out.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    out.push_back(current);
    std::vector<std::string> statements;
    for (std::string& s : out) {
        // A piece of blanks and comments only is no statement.
        bool any = false;
        for (size_t i = 0; i < s.size() && !any; ++i) {
            if (s[i] == '-' && i + 1 < s.size() && s[i + 1] == '-') {
                while (i < s.size() && s[i] != '\n') ++i;
                continue;
            }
            any = !std::isspace(static_cast<unsigned char>(s[i]));
        }
        if (any) statements.push_back(std::move(s));
    }
    return statements;
}

std::string tokensOf(const sqlca& ca) {
    std::string out;
    for (int i = 0; i < ca.sqlerrml && i < int(sizeof ca.sqlerrmc); ++i)
        out += ca.sqlerrmc[i] == SQLCA_TOKEN_SEPARATOR ? (i + 1 < ca.sqlerrml ? ", " : "") : std::string(1, ca.sqlerrmc[i]);
    return out;
}

// "schema.table" into the catalog's two names, each folded as a name in a
// statement is (an ordinary identifier upper-cased, a delimited one
// without its quotes).
bool splitTableName(const std::string& given, std::string& schema, std::string& name) {
    const size_t first = kvt::values::identifierLength(given);
    if (first == 0 || first >= given.size() || given[first] != '.') return false;
    const std::string rest = given.substr(first + 1);
    if (kvt::values::identifierLength(rest) != rest.size()) return false;
    schema = kvt::values::identifierName(given.substr(0, first));
    name = kvt::values::identifierName(rest);
    return true;
}

// The fixed descriptor of a named table, unfixed when it goes.
class FixedTable {
public:
    FixedTable(Database& db, const std::string& given) : db_(db) {
        std::string schema, name;
        if (!splitTableName(given, schema, name)) return;
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        if (kvtCatalogSnapshotTake(db.catalog(), &s)) return;
        uint16_t pool = 0, table = 0;
        const int found = kvtCatalogSnapshotFind(s, schema.c_str(), name.c_str(), &pool, &table);
        kvtCatalogSnapshotRelease(s);
        if (found == 0) rc_ = sqldFixTCB(db.agent(), pool, table, 0, 8, &tcb_);
    }
    ~FixedTable() {
        if (tcb_) sqldUnfixTCB(db_.agent(), tcb_);
    }
    SQLD_TCB* tcb() const { return tcb_; }
    int rc() const { return rc_; }

private:
    Database& db_;
    SQLD_TCB* tcb_ = nullptr;
    int rc_ = SQLD_TCB_NOT_FOUND;
};

int create(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder) || !std::filesystem::is_empty(folder, ec))
        return failed(folder + " is not an empty folder: a database is made in a new or empty one");
    if (int rc = kvtCatalogCreateDatabase(folder.c_str(), userName().c_str()))
        return failed("the database cannot be made in " + folder, rc);
    std::printf("kvteng: made the database in %s\n", folder.c_str());
    return 0;
}

int ddl(Database& db, const std::string& path) {
    std::string text;
    if (!readAll(path, text)) return failed("cannot read " + path);
    const std::string user = userName();
    int n = 0;
    for (const std::string& statement : statementsOf(text)) {
        ++n;
        sqlca ca{};
        if (const int code = kvtCatalogExecute(db.catalog(), user.c_str(), statement.c_str(), &ca); code < 0)
            return failed("statement " + std::to_string(n) + " failed with SQL code " + std::to_string(code) +
                          " (" + tokensOf(ca) + ")", code);
    }
    std::printf("kvteng: %d statement%s done\n", n, n == 1 ? "" : "s");
    return 0;
}

std::vector<SQLD_COLUMN> columnsOf(const SQLD_TCB& t) { return {t.columns, t.columns + t.columnCount}; }

int loadRows(Database& db, const std::string& table, const std::string& path) {
    FixedTable t(db, table);
    if (!t.tcb()) return failed("no table " + table, t.rc());
    std::string text;
    if (!readAll(path, text)) return failed("cannot read " + path);
    std::vector<std::vector<kvt::tools::CsvValue>> rows;
    kvt::tools::CsvFault fault;
    if (!kvt::tools::readCanonicalCsv(text, columnsOf(*t.tcb()), rows, fault))
        return failed(path + " line " + std::to_string(fault.line) + ": " + fault.why + "; nothing is loaded");
    // The file's rows are one unit of work: loaded whole or not at all.
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<SQLD_VALUE> values;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            kvt::tools::CsvValue& v = rows[r][c];
            SQLD_VALUE value{};
            value.column = uint16_t(c);
            value.value = {v.type, v.length, uint16_t(v.null ? SQLZ_VALUE_NULL : 0), 0, v.bytes.data()};
            values.push_back(value);
        }
        std::vector<SQLD_VALUE*> p;
        for (SQLD_VALUE& v : values) p.push_back(&v);
        uint32_t rid = 0;
        if (int rc = sqldRowInsert(db.agent(), t.tcb(), p.data(), uint32_t(p.size()), &rid)) {
            sqlrr_rollback(db.agent(), nullptr);
            return failed(path + " line " + std::to_string(r + 1) + " does not go into the table; nothing is loaded", rc);
        }
    }
    if (int rc = sqlrr_commit(db.agent(), nullptr)) return failed("the rows are not on disk", rc);
    std::printf("kvteng: loaded %zu row%s into %s\n", rows.size(), rows.size() == 1 ? "" : "s", table.c_str());
    return 0;
}

int dump(Database& db, const std::string& table) {
    FixedTable t(db, table);
    if (!t.tcb()) return failed("no table " + table, t.rc());
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(db.agent(), t.tcb(), SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan))
        return failed("the table does not scan", rc);
    std::vector<sqlz_value> values(t.tcb()->columnCount);
    SQLD_ROW row;
    int rc = 0;
    std::string line, field, whole;
    kvt::tools::LongValueReader longValues(db.agent(), t.tcb());
    while ((rc = sqldRowFetch(scan, &row)) == 0) {
        if ((rc = sqldRowToValues(t.tcb(), row.record, row.length, values.data(), uint32_t(values.size())))) break;
        line.clear();
        for (size_t c = 0; c < values.size() && rc == 0; ++c) {
            const SQLD_COLUMN& column = t.tcb()->columns[c];
            const sqlz_value& v = values[c];
            if (!kvt::tools::isLongValueType(column.type) || (v.flags & SQLZ_VALUE_NULL)) {
                if (!kvt::tools::writeCanonicalField(column, v, field)) rc = SQLD_BAD_DATA_PAGE;
            } else if ((rc = longValues.read(column.type, v.data, uint32_t(std::max<int16_t>(v.length, 0)), whole)) == 0 &&
                       !kvt::tools::writeCanonicalLongField(column, whole, field)) {
                rc = SQLD_BAD_DATA_PAGE;
            }
            line += (c ? "," : "") + field;
        }
        if (rc) break;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    sqldmclo(scan);
    if (rc != SQLD_NO_MORE_ROWS) return failed("the table's rows do not read", rc);
    return std::fflush(stdout) == 0 ? 0 : failed("the rows cannot be written out");
}

// Every row of the table through the statistics, then into the catalog,
// and what the catalog holds afterwards.
int runstats(Database& db, const std::string& table) {
    std::string schema, name;
    FixedTable t(db, table);
    if (!t.tcb() || !splitTableName(table, schema, name)) return failed("no table " + table, t.rc());
    SQLR_TSTAT* stats = nullptr;
    const uint32_t columns = t.tcb()->columnCount;
    if (int rc = sqlr_init_tstat(columns, SQLR_TSTAT_TABLE, 0, 0, nullptr, t.tcb()->columns, &stats, -9, -9))
        return failed("the statistics cannot start", rc);
    SQLD_SCAN* scan = nullptr;
    int rc = sqldScanOpen(db.agent(), t.tcb(), SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan);
    std::vector<sqlz_value> values(columns);
    SQLD_ROW row;
    while (rc == 0 && (rc = sqldRowFetch(scan, &row)) == 0)
        if ((rc = sqldRowToValues(t.tcb(), row.record, row.length, values.data(), columns)) == 0)
            rc = sqldtcst(stats, values.data());
    if (scan) sqldmclo(scan);
    sqlca ca{};
    if (rc == SQLD_NO_MORE_ROWS && (rc = sqld_summarize_tstat(stats)) == 0)
        rc = sqlr_update_catalogs(db.agent(), name.data(), uint16_t(name.size()), schema.data(),
                                  uint16_t(schema.size()), stats, 0, nullptr, nullptr, nullptr, &ca, 1, 'C', nullptr);
    sqlrFreeTstat(stats);
    if (rc) return failed("the statistics of " + table + " are not kept", rc);
    int64_t card = 0, npages = 0, fpages = 0;
    if ((rc = sqlrGetTableStats(db.agent(), schema.c_str(), name.c_str(), &card, &npages, &fpages)))
        return failed("the statistics do not read back", rc);
    std::printf("%s: %lld rows, %lld pages with rows, %lld pages\n", table.c_str(), (long long)card,
                (long long)npages, (long long)fpages);
    for (uint32_t c = 0; c < columns; ++c) {
        int64_t distinct = 0, nulls = 0;
        char low2[256], high2[256];
        if ((rc = sqlrGetColumnStats(db.agent(), schema.c_str(), name.c_str(), c, &distinct, &nulls, low2, high2)))
            return failed("the statistics do not read back", rc);
        std::printf("column %u: %lld distinct, %lld nulls, second lowest %s, second highest %s\n", c,
                    (long long)distinct, (long long)nulls, low2[0] ? low2 : "-", high2[0] ? high2 : "-");
    }
    return 0;
}

// Whether the text ends with a ';' outside quotes and comments: a whole
// statement (or several) to run.
bool endsStatement(const std::string& text) {
    char quote = 0;
    char last = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) last = c;
    }
    return !quote && last == ';';
}

std::string sqlstateOf(const sqlca& ca) { return std::string(ca.sqlstate, sizeof ca.sqlstate); }

// One statement: its rows as canonical CSV under a header line of the
// result's labels; false when it failed (SQLCODE and SQLSTATE on stderr).
bool runSql(KVT_SQL_SESSION* session, const std::string& text, int n) {
    sqlca ca{};
    KVT_SQL_STMT* st = nullptr;
    int rc = kvtSqlPrepare(session, text.data(), uint32_t(text.size()), &st, &ca);
    const int columns = rc == 0 ? kvtSqlColumnCount(st) : 0;
    std::string out;
    if (rc == 0 && columns > 0) {
        for (int c = 0; c < columns; ++c) {
            KVT_SQL_COLUMN d{};
            kvtSqlDescribeColumn(st, c, &d);
            out += (c ? "," : "") + std::string(d.name);
        }
        out += '\n';
    }
    std::string field;
    std::vector<char> buffer(4096);
    while (rc == 0 && (rc = kvtSqlStep(st, &ca)) == 0) {
        for (int c = 0; c < columns; ++c) {
            uint32_t length = 0;
            int frc = kvtSqlColumnCanonical(st, c, buffer.data(), uint32_t(buffer.size()), &length);
            if (frc == SQLO_AREA_TOO_SMALL) {
                buffer.resize(length + 1);
                frc = kvtSqlColumnCanonical(st, c, buffer.data(), uint32_t(buffer.size()), &length);
            }
            if (frc) {
                rc = frc;
                ca.sqlcode = frc;
                break;
            }
            out += (c ? "," : "") + std::string(buffer.data(), length);
        }
        out += '\n';
        if (out.size() > 65536) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    kvtSqlFinalize(st);
    if (rc == 100) return true;
    std::fprintf(stderr, "kvteng: statement %d failed: SQLCODE %d SQLSTATE %s (%s)\n", n, ca.sqlcode,
                 sqlstateOf(ca).c_str(), tokensOf(ca).c_str());
    return false;
}

// Statements from a file or standard input, each run as soon as its ';'
// is read, in one unit of work that COMMIT and ROLLBACK end; the unit
// still open at the end is committed, or rolled back after a failure.
int sql(Database& db, const std::string& path, bool keepGoing, bool counters) {
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) return failed("cannot read " + path);
    }
    std::istream& in = path == "-" ? std::cin : file;
    KVT_SQL_SESSION* session = nullptr;
    if (int rc = kvtSqlSessionOpen(db.catalog(), db.agent(), userName().c_str(), &session))
        return failed("the SQL session does not open", rc);
    std::string pending, line;
    int n = 0;
    bool anyFailed = false;
    auto runPending = [&]() {
        for (const std::string& statement : statementsOf(pending)) {
            if (!runSql(session, statement, ++n)) anyFailed = true;
            if (anyFailed && !keepGoing) return false;
        }
        pending.clear();
        return true;
    };
    bool stopped = false;
    while (!stopped && std::getline(in, line)) {
        pending += line + "\n";
        if (endsStatement(pending)) stopped = !runPending();
    }
    if (!stopped) runPending();
    if (counters) {
        KVT_SQL_COUNTERS c{};
        kvtSqlCounters(session, &c);
        std::fprintf(stderr, "kvteng: table scans %llu, index scans %llu, rows read %llu\n",
                     (unsigned long long)c.tableScans, (unsigned long long)c.indexScans, (unsigned long long)c.rowsRead);
    }
    sqlca ca{};
    int rc = anyFailed && !keepGoing ? kvtSqlRollback(session, &ca) : kvtSqlCommit(session, &ca);
    kvtSqlSessionClose(session);
    if (rc) return failed("the unit of work does not end", rc);
    return anyFailed ? kFailure : 0;
}

int check(const std::string& folder) {
    Database db;
    if (int rc = db.open(folder, false)) return openFailed(folder, rc);
    const int catalogRc = db.openCatalog();
    auto report = [](void*, const char* fault) { std::printf("%s\n", fault); };
    const int faults = kvtCatalogCheck(db.dm(), catalogRc ? nullptr : db.catalog(), report, nullptr);
    if (faults == 0) {
        std::printf("kvteng: the database in %s is sound\n", folder.c_str());
        return 0;
    }
    std::fflush(stdout);
    return failed(std::to_string(faults) + " fault" + (faults == 1 ? "" : "s") + " found", catalogRc);
}

// Every index of the table, or the one named (its schema the table's when
// the name has none): its tree, and one entry per row with the row's key.
int checkIndex(Database& db, const std::string& table, const std::string& indexName) {
    FixedTable t(db, table);
    if (!t.tcb()) return failed("no table " + table, t.rc());
    uint16_t indexId = 0;
    if (!indexName.empty()) {
        std::string schema, name;
        if (!splitTableName(indexName, schema, name)) {
            splitTableName(table, schema, name);
            name = kvt::values::identifierName(indexName);
        }
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        if (int rc = kvtCatalogSnapshotTake(db.catalog(), &s)) return failed("the catalog does not read", rc);
        const int rc = kvtCatalogSnapshotFindIndex(s, uint16_t(t.tcb()->poolId), uint16_t(t.tcb()->tableId),
                                                   schema.c_str(), name.c_str(), &indexId);
        kvtCatalogSnapshotRelease(s);
        if (rc) return failed("no index " + indexName + " of " + table, rc);
    }
    auto report = [](void*, const char* fault) { std::printf("%s\n", fault); };
    const int faults = kvtIndexCheckTable(db.agent(), t.tcb(), indexId, report, nullptr);
    if (faults < 0) return failed("the indexes of " + table + " cannot be checked", faults);
    if (faults == 0) {
        std::printf("kvteng: the indexes of %s are sound (%u)\n", table.c_str(), unsigned(t.tcb()->indexCount));
        return 0;
    }
    std::fflush(stdout);
    return failed(std::to_string(faults) + " fault" + (faults == 1 ? "" : "s") + " found");
}

int pools(Database& db) {
    uint32_t count = 0;
    if (int rc = sqlbQryPools(db.globals(), nullptr, 0, &count)) return failed("the pools do not read", rc);
    std::vector<SQLB_POOL_INFO> info(count);
    if (int rc = sqlbQryPools(db.globals(), info.data(), count, &count)) return failed("the pools do not read", rc);
    std::printf("%-4s %-18s %-4s %-8s %-6s %-10s %s\n", "ID", "NAME", "KIND", "PAGESIZE", "EXTENT", "STATE", "QUIESCERS");
    for (const SQLB_POOL_INFO& p : info) {
        SQLB_POOL_STATE state{};
        sqlbGetDatapoolState(db.globals(), &p.poolId, 1, &state);
        std::string quiescers;
        for (uint32_t q = 0; q < state.quiescerCount && q < SQLB_MAX_QUIESCERS; ++q)
            quiescers += (q ? " " : "") + std::to_string(state.quiescers[q].poolId) + "." +
                         std::to_string(state.quiescers[q].tableId);
        char hexState[16];
        std::snprintf(hexState, sizeof hexState, "0x%08X", state.state);
        std::printf("%-4u %-18s %-4s %-8u %-6u %-10s %s\n", unsigned(p.poolId),
                    std::string(p.name, strnlen(p.name, sizeof p.name)).c_str(), p.kind == SQLB_POOL_DMS ? "DMS" : "SMS",
                    p.pageSize, p.extentSize, state.state ? hexState : "normal",
                    quiescers.empty() ? "-" : quiescers.c_str());
    }
    return 0;
}

// The LSN of every page of the object as its file holds it.
std::vector<std::string> pageLsns(Database& db, SQLB_OBJECT_DESC object) {
    std::vector<std::string> lsns;
    uint32_t pages = 0;
    if (sqlbGetObjSize(db.globals(), &object, object.pageSize, &pages) != 0 || pages == 0) return lsns;
    SQLB_PAGE* buffer = nullptr;
    if (kvtStorageAllocPages(pages, object.pageSize, &buffer) != 0) return lsns;
    SQLB_DIRECT_IO_CB read{&object, SQLB_ADDR_OBJECT, pages, 0, 0, SQLB_UNIT_PAGES, buffer, db.globals(), 0, 0};
    sqlbDirectRead(&read);
    for (uint32_t p = 0; p < read.done; ++p)
        lsns.emplace_back(reinterpret_cast<const char*>(buffer) + size_t(p) * object.pageSize + 10, 6);
    kvtStorageFreePages(buffer);
    return lsns;
}

// Updates `n` rows in place, each with the values it has: their pages get
// new LSNs and their pool's tracking bits mark the change. The rows are
// those from the seed's place in row-id order on, wrapping; the data
// object's pages whose LSN moved are listed.
int touch(Database& db, const std::string& table, uint32_t n, uint32_t seed) {
    FixedTable t(db, table);
    if (!t.tcb()) return failed("no table " + table, t.rc());
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(db.agent(), t.tcb(), SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan))
        return failed("the table does not scan", rc);
    std::vector<uint32_t> rids;
    SQLD_ROW row;
    int rc = 0;
    while ((rc = sqldRowFetch(scan, &row)) == 0) rids.push_back(row.rid);
    sqldmclo(scan);
    if (rc != SQLD_NO_MORE_ROWS) return failed("the table's rows do not read", rc);
    if (n > rids.size()) return failed(table + " has " + std::to_string(rids.size()) + " rows, fewer than " + std::to_string(n));
    const std::vector<std::string> before = pageLsns(db, t.tcb()->dataObject);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t rid = rids[(seed + i) % rids.size()];
        if ((rc = sqldRowUpdate(db.agent(), t.tcb(), rid, nullptr, 0))) {
            sqlrr_rollback(db.agent(), nullptr);
            return failed("row " + std::to_string(rid) + " does not update; nothing is changed", rc);
        }
    }
    if ((rc = sqlrr_commit(db.agent(), nullptr))) return failed("the changes are not on disk", rc);
    const std::vector<std::string> after = pageLsns(db, t.tcb()->dataObject);
    std::vector<uint32_t> pages;
    for (uint32_t p = 0; p < after.size(); ++p)
        if (p >= before.size() || after[p] != before[p]) pages.push_back(p);
    std::printf("kvteng: touched %u row%s of %s on page%s", n, n == 1 ? "" : "s", table.c_str(), pages.size() == 1 ? "" : "s");
    for (uint32_t p : pages) std::printf(" %u", p);
    std::printf("\n");
    return 0;
}

// The map file read whole, at most one byte past its bound (a longer file
// is refused by the reader), then installed as the group's map; a refusal
// leaves the map as it was.
int setMap(Database& db, const std::string& group, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed("cannot read " + path);
    std::string text(kvt::part::kMapFileMaxBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    if (in.bad()) return failed("cannot read " + path);
    text.resize(size_t(in.gcount()));
    std::vector<uint16_t> map;
    std::string why;
    if (!kvt::part::readMapFile(text, map, why)) return failed(path + ": " + why + "; the map is not changed");
    sqlca ca{};
    if (const int code = kvtCatalogSetMap(db.catalog(), userName().c_str(), group.c_str(), map.data(),
                                          uint32_t(map.size()), &ca);
        code < 0)
        return failed("the map of " + group + " is not changed: SQL code " + std::to_string(code) + " (" +
                          tokensOf(ca) + ")",
                      code);
    std::printf("kvteng: the map of %s is set\n", group.c_str());
    return 0;
}

int grant(const std::string& folder, const std::string& user, const std::string& authority) {
    if (int rc = kvtGrantWrite(folder.c_str(), user.c_str(), authority.c_str()))
        return failed("the grant is not written", rc);
    std::printf("kvteng: granted %s to %s\n", authority.c_str(), user.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv, argv + argc);
    if (a.size() < 3) return usage();
    const std::string& command = a[1];
    // The database's folder as an absolute path: container paths are taken under it.
    std::error_code ec;
    std::string folder = std::filesystem::absolute(a[2], ec).lexically_normal().string();
    // --node n: one node's part of a database over several nodes, offline.
    if ((command == "check" || command == "dump") && a.size() >= 5 && a[a.size() - 2] == "--node") {
        const std::optional<std::string> there = folderOnNode(folder, a.back());
        if (!there) return failed("--node takes a node number 0 to 999 and a database folder .../NODE<m>/DB<n>");
        folder = *there;
        a.resize(a.size() - 2);
    }
    if (command == "create") return a.size() == 3 ? create(folder) : usage();
    if (!std::filesystem::exists(std::filesystem::path(folder) / "pools.tbl"))
        return failed("no database in " + folder);
    ToolLock lock(folder);
    if (!lock.held()) return failed("the database in " + folder + " is in use by an engine process (or another kvteng)");
    if (command == "check") return a.size() == 3 ? check(folder) : usage();
    if (command == "checksum")
        return a.size() == 3 || (a.size() == 4 && a[3] == "--pages") ? kvt::tools::checksum(folder, a.size() == 4) : usage();
    if (command == "loghead") return a.size() == 3 ? kvt::tools::loghead(folder) : usage();
    if (command == "grant") return a.size() == 5 ? grant(folder, a[3], a[4]) : usage();
    if (command == "recover") {
        if (a.size() != 3) return usage();
        Database db;
        if (int rc = db.open(folder, false)) return openFailed(folder, rc);
        std::printf("kvteng: the database in %s is consistent\n", folder.c_str());
        return 0;
    }
    std::string sqlFile = "-";
    bool keepGoing = false, counters = false;
    bool sqlArgs = command == "sql";
    for (size_t i = 3; sqlArgs && i < a.size(); ++i) {
        if (a[i] == "--continue") keepGoing = true;
        else if (a[i] == "--counters") counters = true;
        else if (a[i] == "-f" && i + 1 < a.size()) sqlFile = a[++i];
        else sqlArgs = false;
    }
    const bool known = sqlArgs || (command == "ddl" && a.size() == 4) || (command == "load-rows" && a.size() == 5) ||
                       (command == "dump" && a.size() == 5 && a[4] == "--canonical-csv") ||
                       (command == "pools" && (a.size() == 3 || (a.size() == 4 && a[3] == "--backup"))) ||
                       (command == "touch" && (a.size() == 5 || (a.size() == 7 && a[5] == "--seed"))) ||
                       (command == "runstats" && a.size() == 4) || (command == "set-map" && a.size() == 5) ||
                       (command == "check-index" && (a.size() == 4 || a.size() == 5));
    if (!known) return usage();
    Database db;
    if (int rc = db.open(folder)) return openFailed(folder, rc);
    if (command == "ddl") return ddl(db, a[3]);
    if (command == "sql") return sql(db, sqlFile, keepGoing, counters);
    if (command == "load-rows") return loadRows(db, a[3], a[4]);
    if (command == "dump") return dump(db, a[3]);
    if (command == "check-index") return checkIndex(db, a[3], a.size() == 5 ? a[4] : "");
    if (command == "runstats") return runstats(db, a[3]);
    if (command == "set-map") return setMap(db, a[3], a[4]);
    if (command == "touch") {
        char* end = nullptr;
        const unsigned long n = std::strtoul(a[4].c_str(), &end, 10);
        const unsigned long seed = a.size() == 7 ? std::strtoul(a[6].c_str(), nullptr, 10) : 0;
        if (*end || a[4].empty() || n > 0xFFFFFFFFul) return usage();
        return touch(db, a[3], uint32_t(n), uint32_t(seed));
    }
    if (command == "pools" && a.size() == 4) return kvt::tools::backupState(db.globals());
    return pools(db);
}
