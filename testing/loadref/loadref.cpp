// The reference harness: the engines' tables, loads and canonical reads.
#include "loadref.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <variant>

#include "childprocess.h"
#include "kvtnumbers.h"
#include "sqlfront.h"
#include "sqlz.h"

namespace loadref {

namespace {

using ColumnModel = RefColumn;
namespace sf = kvt::sqlfront;

// The limit is for one program. A PostgreSQL read runs several psql programs in turn, and each
// gets the full 180 seconds.
constexpr auto kProgramLimit = std::chrono::seconds(180);

// The status stays -1 for a program that could not be started, was killed at the time limit or was
// ended by a signal. Callers thus need one test, status != 0, for every kind of failure, with the
// reason or the program's own error text in `err`.
struct Run {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so the caller
// cannot tell the two apart from the result.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One program from its argument vector; standard input from `input` (none: empty).
Run runProgram(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
               const std::string& input, const std::string& work, const std::string& name) {
    // The serial number gives each run its own pair of output files, so steps with the same name,
    // or runs in several threads, do not overwrite each other's output in `work`.
    static std::atomic<int> serial{0};
    const std::string stem = work + "/" + name + "." + std::to_string(serial++);
    win::ChildOptions options;
    options.environment = env;
    options.input = input.empty() ? win::ChildStream::null() : win::ChildStream::file(input, O_RDONLY);
    // Both outputs go to files and not to pipes: the loop below only waits and reads nothing, and
    // a child that filled a pipe would block until the time limit.
    options.output = win::ChildStream::file(stem + ".out", O_WRONLY | O_CREAT | O_TRUNC);
    options.error = win::ChildStream::file(stem + ".err", O_WRONLY | O_CREAT | O_TRUNC);
    Run run;
    int error = 0;
    const pid_t pid = win::spawnChild(args, options, error);
    if (pid <= 0) {
        run.err = "cannot start " + args[0] + " (error " + std::to_string(error) + ")";
        return run;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kProgramLimit;
    // With WNOHANG, waitpid gives 0 while the child still runs and its pid once it has ended. The
    // loop polls every 5 ms so that the deadline can be checked in between.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The second, blocking wait collects the killed child; without it the process would
            // stay behind as a zombie.
            waitpid(pid, &status, 0);
            run.err = args[0] + " did not end within its time and was killed";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // WEXITSTATUS has a meaning only after a normal exit. A child ended by a signal is given -1,
    // so it cannot pass for a success.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readAll(stem + ".out");
    run.err = readAll(stem + ".err");
    return run;
}

struct Table {
    std::vector<RefColumn> columns;
};
bool parse(const std::string& schemaText, Table& table, std::string& why) {
    return readColumns(schemaText, table.columns, why);
}

// A quote inside the name is doubled: a"b becomes "a""b". The quoting also keeps the letter case
// in PostgreSQL, which folds unquoted names to lower case, so order keys and generated clauses
// must spell a column just as the schema does.
std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The only escape is the doubled single quote. A delimiter that is itself a single quote comes out
// as four of them in a row.
std::string sqlLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A table name of the harness's own, unique in the process and between processes.
std::string tableName() {
    static std::atomic<int> serial{0};
    return "loadref_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
}

// These are the types whose canonical form is quoted. BLOB is among them because its bytes are
// read back as UTF-8 text; whatever is not listed here is written without quotes.
bool characterType(int32_t t) {
    return t == SQLV_TYPE_CHAR || t == SQLV_TYPE_VARCHAR || t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_CLOB ||
           t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC || t == SQLV_TYPE_LONG_VARGRAPHIC ||
           t == SQLV_TYPE_DBCLOB || t == SQLV_TYPE_BLOB;
}

std::string joined(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? between : "") + parts[i];
    return out;
}

// ------------------------------------------------------------ positional

enum class Engine { Postgres, Sqlite };

bool graphicType(int32_t t) {
    return t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC || t == SQLV_TYPE_LONG_VARGRAPHIC ||
           t == SQLV_TYPE_DBCLOB;
}

// The layout fits the table: one place per column, positions from 1, no
// graphic column.
bool ascLayoutFits(const std::vector<RefColumn>& columns, const std::vector<AscPlace>& places, std::string& why) {
    // Places and columns are paired by index, and the callers later read places[i] for each
    // column, so the counts must be equal.
    if (places.size() != columns.size()) return why = "the layout has a place for each column", false;
    for (size_t i = 0; i < columns.size(); ++i) {
        const AscPlace& p = places[i];
        if (p.start < 1 || p.end < p.start || p.nullIndicator < 0)
            return why = "column " + columns[i].name + ": its positions are not valid", false;
        if (graphicType(columns[i].valueType))
            return why = "column " + columns[i].name + ": graphic data is no text the engines read", false;
    }
    return true;
}

// The value of column `c` cut out of the record text `r` (the engine's SQL).
std::string ascValue(const RefColumn& c, const AscPlace& p, bool stripBlanks, Engine e) {
    // Both ends are inclusive and substr counts from 1: start 5 and end 8 give substr(r, 5, 4).
    const std::string field = "substr(r, " + std::to_string(p.start) + ", " + std::to_string(p.end - p.start + 1) + ")";
    const std::string none = "NULL";
    // This opens a CASE that the branch using it must close with " END". A blank field becomes a
    // null before any cast is tried; PostgreSQL would reject a cast of blanks to a number or a
    // date.
    const std::string blankIsNone = "CASE WHEN trim(" + field + ") = '' THEN " + none + " ELSE ";
    const bool pg = e == Engine::Postgres;
    std::string value;
    switch (c.valueType) {
        case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_BIGINT: case SQLV_TYPE_DECIMAL:
        case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL:
            // PostgreSQL gets an explicit cast. SQLite gets the trimmed text and leaves the
            // conversion to the column's affinity: INTEGER and REAL columns turn it into a number,
            // while a DECIMAL, kept in a TEXT column, stays the digits as read.
            value = blankIsNone + (pg ? "CAST(trim(" + field + ") AS " + postgresType(c) + ")" : "trim(" + field + ")") +
                    " END";
            break;
        case SQLV_TYPE_DATE:
            value = blankIsNone + (pg ? "CAST(" + field + " AS date)" : field) + " END";
            break;
        case SQLV_TYPE_TIME: {
            // Turns 12.30.45 into 12:30:45; a time that already has colons passes through
            // unchanged.
            const std::string text = "replace(" + field + ", '.', ':')";
            value = blankIsNone + (pg ? "CAST(" + text + " AS time(0))" : text) + " END";
            break;
        }
        case SQLV_TYPE_TIMESTAMP: {
            // Cut by position: 2024-01-31-12.30.45.123456 gives 2024-01-31 from 1 to 10, 12:30:45
            // from 12 to 19 and .123456 from 20 on. Position 11 is skipped, so a hyphen, a blank
            // or a T between date and time is accepted alike.
            const std::string text = "substr(" + field + ", 1, 10) || ' ' || replace(substr(" + field +
                                     ", 12, 8), '.', ':') || substr(" + field + ", 20)";
            value = blankIsNone + (pg ? "CAST(" + text + " AS timestamp(6))" : text) + " END";
            break;
        }
        default: {
            const bool varying = c.valueType != SQLV_TYPE_CHAR;
            // A CHAR column keeps its blanks whatever `stripBlanks` says, since its canonical form
            // is padded to the full length anyway.
            std::string text = varying && stripBlanks ? "rtrim(" + field + ", ' ')" : field;
            // The column is bytea, so the text is turned into its UTF-8 bytes here;
            // postgresExpression does the reverse when it reads the column back.
            if (pg && c.valueType == SQLV_TYPE_BLOB) text = "convert_to(" + text + ", 'UTF8')";
            value = text;
            break;
        }
    }
    // The indicator test goes outside the value's own CASE. When it finds Y or y the ELSE part is
    // not evaluated, so a field marked null may hold text that no cast would accept.
    if (p.nullIndicator == 0) return value;
    return "CASE WHEN substr(r, " + std::to_string(p.nullIndicator) + ", 1) IN ('Y', 'y') THEN " + none + " ELSE " +
           value + " END";
}

// ------------------------------------------------------------ PostgreSQL

std::string postgresExpression(const ColumnModel& c) {
    const std::string n = quoteIdentifier(c.name);
    switch (c.valueType) {
        case SQLV_TYPE_DATE: return "coalesce(to_char(" + n + ", 'YYYY-MM-DD'), '')";
        case SQLV_TYPE_TIME: return "coalesce(" + n + "::text, '')";  // time(0): hh:mm:ss
        // US writes the fraction with six digits, so a whole second ends in .000000.
        case SQLV_TYPE_TIMESTAMP: return "coalesce(to_char(" + n + ", 'YYYY-MM-DD HH24:MI:SS.US'), '')";
        default: break;
    }
    if (!characterType(c.valueType)) return "coalesce(" + n + "::text, '')";
    std::string text = n + "::text";
    if (c.valueType == SQLV_TYPE_BLOB) text = "convert_from(" + n + ", 'UTF8')";
    // char(n) gives its text without the padding: the canonical form keeps it.
    if (c.valueType == SQLV_TYPE_CHAR) text = "rpad(" + text + ", " + std::to_string(c.length) + ")";
    // A null gives nothing at all and an empty string gives two quotes, so the two stay distinct
    // in the canonical text. A quote inside a value is doubled, as CSV wants it.
    return "CASE WHEN " + n + " IS NULL THEN '' ELSE '\"' || replace(" + text + ", '\"', '\"\"') || '\"' END";
}

// The password goes through the environment and so does not stand in psql's argument list. An
// unset variable gives an empty password.
std::vector<std::pair<std::string, std::string>> postgresEnvironment() {
    return {{"PGPASSWORD", std::getenv("ZQ_PG_PASSWORD") ? std::getenv("ZQ_PG_PASSWORD") : ""},
            {"PGCONNECT_TIMEOUT", "30"}};
}

// Each call is a session of its own, so a temporary table would be gone by the next step; that is
// why the tables are ordinary ones, dropped by name. -X keeps a user's psqlrc from changing the
// output, -A and -t leave the bare rows, and ON_ERROR_STOP makes an SQL error a nonzero exit.
std::vector<std::string> psql(const std::string& sql) {
    auto env = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : ""); };
    return {"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", env("ZQ_PG_HOST"), "-p", env("ZQ_PG_PORT"),
            "-U", env("ZQ_PG_USER"), "-d", env("ZQ_PG_DATABASE"), "-c", sql};
}

// COPY's text form of one column: backslash escapes.
std::string unescapeCopyText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // The escaped character is consumed together with its backslash. Two backslashes and an n
        // thus give one backslash and an n, not a line feed, which replacing the pairs one kind at
        // a time could get wrong.
        const char e = text[++i];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
    return out;
}

}  // namespace

bool readColumns(const std::string& ddl, std::vector<RefColumn>& columns, std::string& why) {
    const sf::ParseResult parsed = sf::parseStatement(ddl);
    if (!parsed) {
        why = "the schema does not parse near \"" + parsed.error.token + "\"";
        return false;
    }
    const auto* create = std::get_if<sf::CreateTable>(&*parsed.statement);
    // get_if gives a null pointer for any other kind of statement, so the pointer is tested before
    // the columns are looked at.
    if (!create || create->columns.empty()) {
        why = "the schema is no CREATE TABLE with columns";
        return false;
    }
    // Reached only when the text has been accepted: on failure the caller's vector keeps what it
    // held.
    columns.clear();
    for (const sf::ColumnDefinition& d : create->columns)
        columns.push_back({d.name, int32_t(d.type.valueType), int64_t(d.type.length), int32_t(d.type.scale)});
    return true;
}

// Host and port alone decide. The user, the database and the password are passed on as empty
// strings when they are not set.
bool postgresAvailable() { return std::getenv("ZQ_PG_HOST") && std::getenv("ZQ_PG_PORT"); }

// For DECIMAL the length is the precision: length 9 and scale 2 give numeric(9,2). The long, CLOB
// and graphic types have no case of their own and fall to text, which takes no length.
std::string postgresType(const ColumnModel& c) {
    switch (c.valueType) {
        case SQLV_TYPE_SMALLINT: return "smallint";
        case SQLV_TYPE_INTEGER: return "integer";
        case SQLV_TYPE_BIGINT: return "bigint";
        case SQLV_TYPE_DECIMAL: return "numeric(" + std::to_string(c.length) + "," + std::to_string(c.scale) + ")";
        case SQLV_TYPE_DOUBLE: return "float8";
        case SQLV_TYPE_REAL: return "float4";
        case SQLV_TYPE_CHAR: return "char(" + std::to_string(c.length) + ")";
        case SQLV_TYPE_VARCHAR: return "varchar(" + std::to_string(c.length) + ")";
        case SQLV_TYPE_BLOB: return "bytea";
        case SQLV_TYPE_DATE: return "date";
        case SQLV_TYPE_TIME: return "time(0)";
        case SQLV_TYPE_TIMESTAMP: return "timestamp(6)";
        default: return "text";
    }
}

Result postgresCanonical(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                         const std::string& work) {
    return postgresOrdered(schemaText, delPath, dialect, {}, work);
}

namespace {
// The generated columns of a table beside the input's: the table's
// schema text and each generated column's PostgreSQL clause by name.
struct Generated {
    std::string tableSchema;
    std::vector<std::pair<std::string, std::string>> clauses;
};
// Declared ahead of its body because the public functions below call it. The default arguments
// stand here and may not be repeated at the definition.
Result postgresSelect(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                      const std::vector<std::string>& distinctOn, const std::vector<std::string>& orderBy,
                      const std::string& work, const Generated* generated = nullptr, bool insertSelect = false);
}  // namespace

Result postgresInsertSelect(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                            const std::string& work) {
    return postgresSelect(schemaText, delPath, dialect, {}, {}, work, nullptr, true);
}

Result postgresOrdered(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                       const std::vector<std::string>& orderBy, const std::string& work) {
    return postgresSelect(schemaText, delPath, dialect, {}, orderBy, work);
}

Result postgresDistinctOn(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                          const std::vector<std::string>& keys, const std::string& work) {
    // The keys are passed twice because PostgreSQL wants the DISTINCT ON expressions to lead the
    // ORDER BY. postgresSelect adds the line number after them, and that makes the row kept for
    // each key the first one in the file.
    return postgresSelect(schemaText, delPath, dialect, keys, keys, work);
}

Result postgresGenerated(const std::string& inputSchema, const std::string& tableSchema,
                         const std::vector<std::pair<std::string, std::string>>& clauses, const std::string& delPath,
                         const DelDialect& dialect, const std::string& work) {
    // Passed by pointer and used only during the call, so a local is enough.
    const Generated g{tableSchema, clauses};
    return postgresSelect(inputSchema, delPath, dialect, {}, {}, work, &g);
}

namespace {
// All the delimited PostgreSQL reads end here: create the table, COPY the file in, optionally copy
// the rows to a second table, COPY the canonical text out, drop. `ok` is set only after the read
// back has succeeded; until then a failed step leaves its message in `why`.
Result postgresSelect(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                      const std::vector<std::string>& distinctOn, const std::vector<std::string>& orderBy,
                      const std::string& work, const Generated* generated, bool insertSelect) {
    Result r;
    Table table, full;
    if (!parse(schemaText, table, r.why)) return r;
    if (generated && !parse(generated->tableSchema, full, r.why)) return r;
    if (!postgresAvailable()) {
        r.why = "no PostgreSQL server is named (ZQ_PG_HOST)";
        return r;
    }
    const std::string t = tableName();
    // COPY does not name the line column, so the sequence numbers the rows as they arrive.
    // Ordering by it gives the file's order, which a plain SELECT does not promise.
    std::vector<std::string> defs{"line bigserial"}, names, expressions;
    // Only the input's columns are named in COPY and INSERT. The generated ones are left out, so
    // the server fills them itself.
    for (const ColumnModel& c : table.columns) names.push_back(quoteIdentifier(c.name));
    // The table's columns (with the generated ones' clauses) are made and
    // read back; COPY fills the input's.
    for (const ColumnModel& c : generated ? full.columns : table.columns) {
        std::string clause;
        // The clause is matched by exact column name and put after the type; a column without one
        // is made with its type alone.
        for (const auto& [name, text] : generated ? generated->clauses : std::vector<std::pair<std::string, std::string>>{})
            if (name == c.name) clause = " " + text;
        defs.push_back(quoteIdentifier(c.name) + " " + postgresType(c) + clause);
        expressions.push_back(postgresExpression(c));
    }
    const auto env = postgresEnvironment();
    auto step = [&](const std::string& sql, const std::string& input, const std::string& name) {
        Run run = runProgram(psql(sql), env, input, work, name);
        if (run.status != 0) r.why = "psql " + name + ": " + run.err;
        return run;
    };
    // The only return without a drop after this point: the table was not made, so there is nothing
    // to remove.
    if (step("CREATE TABLE " + t + " (" + joined(defs, ", ") + ")", "", "pgcreate").status != 0) return r;
    // With NULL '' an unquoted empty field is a null and a quoted empty one is an empty string:
    // from 1,,"" the second column is null and the third is empty.
    const std::string copyIn = "COPY " + t + " (" + joined(names, ", ") + ") FROM STDIN (FORMAT csv, DELIMITER " +
                               sqlLiteral(std::string(1, dialect.colDel)) + ", QUOTE " +
                               sqlLiteral(std::string(1, dialect.charDel)) + ", NULL '')";
    Run loaded = step(copyIn, delPath, "pgcopyin");
    // INSERT ... SELECT: a second table of the same columns takes the
    // first's rows in line order, and its rows are read back.
    const std::string copy = tableName() + "_copy";
    const std::string source = insertSelect ? copy : t;
    if (loaded.status == 0 && insertSelect) {
        // The second table has a line column of its own, numbered as the rows are inserted. The
        // ORDER BY in the INSERT is what carries the file's order over.
        loaded = step("CREATE TABLE " + copy + " (" + joined(defs, ", ") + ")", "", "pgcreatecopy");
        if (loaded.status == 0)
            loaded = step("INSERT INTO " + copy + " (" + joined(names, ", ") + ") SELECT " + joined(names, ", ") +
                              " FROM " + t + " ORDER BY line",
                          "", "pginsertselect");
    }
    if (loaded.status == 0) {
        std::vector<std::string> order;
        for (const std::string& key : orderBy) order.push_back(key);
        // The line number comes last as the tie-breaker, so rows with equal keys keep one fixed
        // order from run to run.
        order.push_back("line");
        const std::string distinct = distinctOn.empty() ? "" : "DISTINCT ON (" + joined(distinctOn, ", ") + ") ";
        // The columns are joined into one text column on the server, so COPY's own column
        // delimiter never appears in the output and each row is already a canonical line such as
        // 7,"ab".
        const std::string copyOut = "COPY (SELECT " + distinct + joined(expressions, " || ',' || ") + " FROM " + source +
                                    " ORDER BY " + joined(order, ", ") + ") TO STDOUT";
        Run read = step(copyOut, "", "pgcopyout");
        if (read.status == 0) {
            std::istringstream lines(read.out);
            // COPY writes a line feed inside a value as an escape, so every output line is one
            // row. The split must come before the unescaping, or such a value would be cut in two.
            for (std::string line; std::getline(lines, line);) r.canonical += unescapeCopyText(line) + "\n";
            r.ok = true;
        }
    }
    // The drops run through the same `step`, which overwrites `why` when it fails. The load's own
    // reason is saved and put back, so a failed drop changes neither the reason nor the outcome.
    const std::string why = r.why;
    (void)step("DROP TABLE IF EXISTS " + t, "", "pgdrop");
    if (insertSelect) (void)step("DROP TABLE IF EXISTS " + copy, "", "pgdropcopy");
    r.why = why;
    return r;
}
}  // namespace

Result postgresAscCanonical(const std::string& schemaText, const std::string& ascPath,
                            const std::vector<AscPlace>& places, bool stripBlanks, const std::string& work) {
    Result r;
    Table table;
    if (!parse(schemaText, table, r.why) || !ascLayoutFits(table.columns, places, r.why)) return r;
    if (!postgresAvailable()) {
        r.why = "no PostgreSQL server is named (ZQ_PG_HOST)";
        return r;
    }
    // Two tables: the raw one takes each record as a single text, and the typed one is filled from
    // it by the cutting expressions, so the server does all the conversions.
    const std::string t = tableName(), raw = t + "_records";
    std::vector<std::string> defs{"line bigserial"}, names, expressions, values;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnModel& c = table.columns[i];
        defs.push_back(quoteIdentifier(c.name) + " " + postgresType(c));
        names.push_back(quoteIdentifier(c.name));
        expressions.push_back(postgresExpression(c));
        values.push_back(ascValue(c, places[i], stripBlanks, Engine::Postgres));
    }
    const auto env = postgresEnvironment();
    auto step = [&](const std::string& sql, const std::string& input, const std::string& name) {
        Run run = runProgram(psql(sql), env, input, work, name);
        if (run.status != 0) r.why = "psql " + name + ": " + run.err;
        return run;
    };
    // The records as lines of text, each without the carriage return
    // before its line feed (COPY wants one kind of line end): CSV with a
    // delimiter and a quote that no record holds, so nothing in them is
    // taken for either.
    const std::string bytes = readAll(ascPath);
    std::string lines;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lines += bytes[i];
    const std::string records = work + "/" + raw + ".lines";
    // The stream is a temporary that is closed when the condition has been evaluated, so the lines
    // are written out before psql opens the file.
    if (!(std::ofstream(records, std::ios::binary) << lines)) {
        r.why = "cannot write " + records;
        return r;
    }
    // The chain stops at the first step that fails, and the drop below runs in either case. The
    // control character as the NULL marker keeps an empty line an empty record and not a null.
    if (step("CREATE TABLE " + t + " (" + joined(defs, ", ") + "); CREATE TABLE " + raw +
                 " (line bigserial, record text)",
             "", "pgcreate")
            .status == 0 &&
        step("COPY " + raw + " (record) FROM STDIN (FORMAT csv, DELIMITER E'\\x01', QUOTE E'\\x02', NULL E'\\x03')",
             records, "pgcopyin")
                .status == 0 &&
        step("INSERT INTO " + t + " (" + joined(names, ", ") + ") SELECT " + joined(values, ", ") +
                 " FROM (SELECT line, record AS r FROM " + raw + ") AS records ORDER BY line",
             "", "pginsert")
                .status == 0) {
        Run read = step("COPY (SELECT " + joined(expressions, " || ',' || ") + " FROM " + t + " ORDER BY line) TO STDOUT",
                        "", "pgcopyout");
        if (read.status == 0) {
            std::istringstream lines(read.out);
            for (std::string line; std::getline(lines, line);) r.canonical += unescapeCopyText(line) + "\n";
            r.ok = true;
        }
    }
    const std::string why = r.why;
    (void)step("DROP TABLE IF EXISTS " + t + "; DROP TABLE IF EXISTS " + raw, "", "pgdrop");
    r.why = why;
    return r;
}

// ---------------------------------------------------------------- sqlite3

namespace {

// The canonical text of a column. A table that .import filled holds an
// empty text for a null; one filled with real nulls (`realNulls`) tells an
// empty text apart.
std::string sqliteExpression(const ColumnModel& c, bool realNulls = false) {
    const std::string n = quoteIdentifier(c.name);
    // Opens a CASE that each branch finishes with its own ELSE and END. An empty text stays a text
    // even in an INTEGER column, so the comparison with '' works for numbers too.
    const std::string empty = "CASE WHEN " + n + (realNulls ? " IS NULL" : " = ''") + " THEN '' ";
    switch (c.valueType) {
        case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_BIGINT:
            return empty + "ELSE CAST(" + n + " AS TEXT) END";
        case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL:
            // A whole number is written without its fraction, 3.0 as 3, which is how PostgreSQL
            // prints it. 2.5 differs from its integer part 2 and keeps its own text.
            return empty + "WHEN " + n + " = CAST(" + n + " AS INTEGER) THEN CAST(CAST(" + n +
                   " AS INTEGER) AS TEXT) ELSE CAST(" + n + " AS TEXT) END";
        case SQLV_TYPE_DECIMAL:
            // Exact only while the digits fit a double: else the text as read.
            if (c.length > 15) return "ifnull(" + n + ", '')";
            // Gives the scale's digits: with scale 2 the text 7.5 becomes 7.50.
            return empty + "ELSE printf('%." + std::to_string(c.scale) + "f', " + n + ") END";
        // date() gives a null for a text it cannot read. The question mark stands in for it, so
        // the value shows up as a difference and does not turn the whole joined row into a null.
        case SQLV_TYPE_DATE: return empty + "ELSE ifnull(date(" + n + "), '?') END";
        case SQLV_TYPE_TIME: return empty + "ELSE ifnull(time(" + n + "), '?') END";
        case SQLV_TYPE_TIMESTAMP:
            // strftime with %S gives whole seconds, so the fraction is taken from the text itself:
            // the 7 characters from position 20, such as .123456. A text without a fraction adds
            // nothing.
            return empty + "ELSE ifnull(strftime('%Y-%m-%d %H:%M:%S', substr(" + n + ", 1, 19)) || substr(" + n + ", 20, 7), '?') END";
        default: break;
    }
    std::string text = n;
    // Pads on the right with blanks to the column's length, to match the rpad of the PostgreSQL
    // side.
    if (c.valueType == SQLV_TYPE_CHAR) text = "printf('%-" + std::to_string(c.length) + "s', " + n + ")";
    return empty + "ELSE '\"' || replace(" + text + ", '\"', '\"\"') || '\"' END";
}

}  // namespace

std::string sqliteType(const ColumnModel& c) {
    switch (c.valueType) {
        case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_BIGINT: return "INTEGER";
        case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL: return "REAL";
        // No exact decimal: the text as read.
        default: return "TEXT";
    }
}

Result sqliteCanonical(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                       const std::string& work) {
    Result r;
    Table table;
    if (!parse(schemaText, table, r.why)) return r;
    if (dialect.colDel != ',' || dialect.charDel != '"') {
        r.why = "sqlite3 reads CSV with the comma and the double quote only";
        return r;
    }
    // The name stands between single quotes on a dot command's line: a quote in it would end the
    // name, and a line end would end the command.
    if (delPath.find_first_of("'\n\r") != std::string::npos) {
        r.why = "the file's name cannot be quoted for .import";
        return r;
    }
    std::vector<std::string> defs, expressions;
    for (const ColumnModel& c : table.columns) {
        defs.push_back(quoteIdentifier(c.name) + " " + sqliteType(c));
        expressions.push_back(sqliteExpression(c));
    }
    // Everything happens in one process because the :memory: database ends with it, which is also
    // why a fixed table name will do and nothing is dropped. The table is made before .import,
    // which would otherwise take the file's first line for column names.
    const std::vector<std::string> args = {"sqlite3", "-batch", "-bail", "-list", ":memory:",
                                           "-cmd", "CREATE TABLE t (" + joined(defs, ", ") + ")",
                                           "-cmd", ".import --csv '" + delPath + "' t",
                                           "SELECT " + joined(expressions, " || ',' || ") + " FROM t ORDER BY rowid"};
    Run run = runProgram(args, {}, "", work, "sqlite");
    // Any text on the error stream counts as a failure too, since .import can complain about a row
    // and still go on to a zero exit status.
    if (run.status != 0 || !run.err.empty()) {
        r.why = "sqlite3: " + run.err;
        return r;
    }
    r.canonical = run.out;
    r.ok = true;
    return r;
}

Result sqliteAscCanonical(const std::string& schemaText, const std::string& ascPath,
                          const std::vector<AscPlace>& places, bool stripBlanks, const std::string& work) {
    Result r;
    Table table;
    if (!parse(schemaText, table, r.why) || !ascLayoutFits(table.columns, places, r.why)) return r;
    if (ascPath.find_first_of("'\n\r") != std::string::npos) {
        r.why = "the file's name cannot be quoted for .import";
        return r;
    }
    // The INSERT into t names no columns, so `values` must keep the order of `defs`. The program
    // runs its commands in the order given: import in ASCII mode, then back to list mode before
    // the rows are read out.
    std::vector<std::string> defs, expressions, values;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnModel& c = table.columns[i];
        defs.push_back(quoteIdentifier(c.name) + " " + sqliteType(c));
        // These rows come from ascValue, which writes real nulls, so an empty text here is a value
        // and is read back as two quotes.
        expressions.push_back(sqliteExpression(c, true));
        values.push_back(ascValue(c, places[i], stripBlanks, Engine::Sqlite));
    }
    // ASCII mode reads the lines without any quoting; the unit separator
    // (31) never stands in a record.
    const std::vector<std::string> args = {
        "sqlite3", "-batch", "-bail", "-list", ":memory:",
        "-cmd", "CREATE TABLE t (" + joined(defs, ", ") + "); CREATE TABLE records (record TEXT)",
        "-cmd", ".mode ascii",
        "-cmd", ".separator \"\\037\" \"\\n\"",
        "-cmd", ".import '" + ascPath + "' records",
        "-cmd", ".mode list",
        "-cmd", "INSERT INTO t SELECT " + joined(values, ", ") +
                    " FROM (SELECT rowid AS line, rtrim(record, char(13)) AS r FROM records) ORDER BY line",
        "SELECT " + joined(expressions, " || ',' || ") + " FROM t ORDER BY rowid"};
    Run run = runProgram(args, {}, "", work, "sqliteasc");
    if (run.status != 0 || !run.err.empty()) {
        r.why = "sqlite3: " + run.err;
        return r;
    }
    r.canonical = run.out;
    r.ok = true;
    return r;
}

// --------------------------------------------------------------- compare

Comparison compareCanonical(const std::string& expected, const std::string& actual, bool multiset) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        // getline drops the line end, so a text with a final line feed equals one without it. A
        // value that holds a line feed counts as several rows, on both sides alike.
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    std::vector<std::string> a = lines(expected), b = lines(actual);
    if (multiset) {
        // After sorting, equal multisets match position by position, and duplicates count: a, a, b
        // against a, b, b differs at sorted row 2.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
    }
    Comparison c;
    // Runs to the longer side, so a missing or surplus row is reported as "no row" on the side
    // that has ended. Two empty texts are equal.
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string* x = i < a.size() ? &a[i] : nullptr;
        const std::string* y = i < b.size() ? &b[i] : nullptr;
        if (x && y && *x == *y) continue;
        c.firstDifference = (multiset ? "sorted row " : "row ") + std::to_string(i + 1) + ": expected " +
                            (x ? "\"" + *x + "\"" : "no row") + ", got " + (y ? "\"" + *y + "\"" : "no row");
        return c;
    }
    c.equal = true;
    return c;
}

}  // namespace loadref
