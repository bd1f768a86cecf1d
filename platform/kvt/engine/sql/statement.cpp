// A statement of a session (statement.h).
#include "statement.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kvtcatalog.h"
#include "canonicalcsv.h"
#include "decimalsum.h"
#include "sqlfront.h"
#include "sqllobs.h"
#include "sqlo.h"
#include "sqlp.h"
#include "sqlt.h"
#include "statementclass.h"

namespace kvt::sql {

namespace {

// Given to each sqlt_logerr_str call here; the number that follows them (1, 2 or 3) tells the
// entries apart.
constexpr uint32_t kComponent = 0x14, kFunction = 60;

// Two kinds of code share one int32_t: SQL codes such as 100 or -803, and the engine's reason
// codes, which lie far below -65535.
bool isReason(int32_t code) { return code < -65535; }

// The engine's description of a column of a catalog table.
KVT_SQL_COLUMN describedColumn(const std::string& label, const kvt::catalog::ColumnInfo& c, ColumnType& type) {
    KVT_SQL_COLUMN out{};
    // out starts zeroed and the last byte is not written, so a label that is cut still ends in a
    // null.
    std::strncpy(out.name, label.c_str(), sizeof out.name - 1);
    out.type = c.type;
    out.length = c.length;
    out.scale = c.scale;
    out.nullable = c.nullable;
    // This mark sends the column through toEngine in value(); without it the value is typed by
    // what SQLite holds.
    out.tableColumn = 1;
    type.type = c.type;
    type.nullable = c.nullable;
    // Turns the catalog's length into the word ColumnType reads: DECIMAL(9,2) becomes 2 * 256 + 9
    // = 521, a graphic length in characters is doubled to bytes, and a LOB keeps its declared
    // length in lobMaxLength while the word holds the descriptor's size.
    if (c.type == SQLV_TYPE_DECIMAL) type.lengthWord = int16_t((c.scale << 8) | (c.length & 0xFF));
    else if (c.type == SQLV_TYPE_GRAPHIC || c.type == SQLV_TYPE_VARGRAPHIC) type.lengthWord = int16_t(2 * c.length);
    else if (c.type == SQLV_TYPE_BLOB || c.type == SQLV_TYPE_CLOB || c.type == SQLV_TYPE_DBCLOB)
        type.lobMaxLength = uint32_t(c.length), type.lengthWord = SQLD_LOB_DESCRIPTOR_SIZE;
    else type.lengthWord = int16_t(c.length);
    return out;
}

// Whether the '-' at `at` of the text is a sign: nothing, an operator, a
// comma, a parenthesis or a keyword that takes an expression before it.
bool unaryAt(const std::string& text, size_t at) {
    // Looks back over blanks to what stands before the minus. In A = -5 the equals sign makes it a
    // sign; in A - 5 the word A is no keyword, so it is a subtraction. A closing parenthesis or a
    // digit also means subtraction.
    size_t i = at;
    while (i > 0 && std::isspace(static_cast<unsigned char>(text[i - 1]))) --i;
    if (i == 0) return true;
    const char p = text[i - 1];
    if (std::strchr("(,=<>+-*/|%", p)) return true;
    size_t b = i;
    while (b > 0 && std::isalpha(static_cast<unsigned char>(text[b - 1]))) --b;
    std::string word = text.substr(b, i - b);
    for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const keywords[] = {"SELECT", "WHERE", "AND", "OR", "NOT", "BETWEEN", "WHEN", "THEN", "ELSE",
                                           "VALUES", "SET", "IN", "IS", "LIKE", "HAVING", "ON", "BY", "DISTINCT", "ALL"};
    for (const char* k : keywords)
        if (word == k) return true;
    return false;
}

// A marked DECIMAL result (decimalsum.h) as its exact text: the double's
// text at the scale. Text, as every expression column is described.
int decimalResult(double x, int scale, EngineValue& held, sqlz_value& out) {
    char text[64];
    // Rounding to the scale removes the double's noise: a sum held as 0.30000000000000004 with
    // scale 2 gives 0.30. A number too long for the buffer is refused, not cut.
    const int n = std::snprintf(text, sizeof text, "%.*f", scale, x);
    if (n <= 0 || size_t(n) >= sizeof text) return SQLR_NOT_A_NUMBER;
    held.bytes.assign(text, size_t(n));
    held.fullLength = held.bytes.size();
    // The pointer is taken after the assignment above, which may move the bytes.
    out = {SQLV_TYPE_VARCHAR, int16_t(n), 0, kCharCodePage, held.bytes.data()};
    return 0;
}

}  // namespace

namespace {

int fill(sqlca* ca, int32_t code, const std::vector<std::string>& tokens);

}  // namespace

// Turns a code into the SQL code the caller returns and fills the area on the way. The area may be
// null; the code is returned all the same.
int answer(sqlca* ca, int32_t code, const std::vector<std::string>& tokens) {
    if (code == 0 && tokens.empty()) {
        // Every success answers the same area (a row fetched answers one
        // each): made once.
        static const sqlca success = [] {
            sqlca s;
            fill(&s, 0, {});
            return s;
        }();
        if (ca) *ca = success;
        return 0;
    }
    return fill(ca, code, tokens);
}

namespace {

int fill(sqlca* ca, int32_t code, const std::vector<std::string>& tokens) {
    int32_t sqlcode = code, severity = 0, reason = 0;
    // A reason code is translated into its SQL code; an SQL code passes through as it is.
    if (isReason(code)) sqlzGetZRCInfo(code, &severity, &reason, &sqlcode, nullptr);
    if (!ca) return sqlcode;
    std::memset(ca, 0, sizeof *ca);
    std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
    ca->sqlcabc = sizeof *ca;
    // One of two routines fills the area: sqlzRcToSqlca for a reason code without tokens, sqlegsca
    // in the other cases. The SQL code is written again after either of them, and the reason code
    // is kept in sqlerrd[0].
    if (isReason(code) && tokens.empty()) sqlzRcToSqlca(code, ca);
    std::vector<uint16_t> lengths;
    std::vector<const char*> texts;
    for (const std::string& t : tokens) {
        lengths.push_back(uint16_t(t.size()));
        // Pointers into the caller's strings, valid because tokens outlives the call to sqlegsca.
        texts.push_back(t.c_str());
    }
    if (!tokens.empty() || !isReason(code)) sqlegsca(sqlcode, int(tokens.size()), lengths.data(), texts.data(), ca);
    ca->sqlcode = sqlcode;
    if (isReason(code)) ca->sqlerrd[0] = code;
    sqlofica(ca);
    return sqlcode;
}

}  // namespace

// The rows of bridgecodes.def are tried in order and the first match wins, so a row with a message
// text must stand before a general row for the same code.
int32_t bridgeCodeOf(int sqliteRc, const char* message) {
    struct Row {
        int rc;
        const char* text;
        int32_t code;
    };
    static const Row rows[] = {
#define KVT_BRIDGE_CODE(rc, text, code, meaning) {rc, text, code},
#include "bridgecodes.def"
#undef KVT_BRIDGE_CODE
    };
    const std::string m = message ? message : "";
    for (const Row& r : rows) {
        // A row with an extended code matches that code alone; a row with a primary code matches
        // its whole family. SQLITE_CONSTRAINT_UNIQUE is 2067, whose low byte is 19, so a row for
        // SQLITE_CONSTRAINT (19) takes it too.
        const bool extended = r.rc > 0xFF;
        if ((extended ? sqliteRc : (sqliteRc & 0xFF)) != r.rc) continue;
        // A row with an empty text accepts whatever the message says.
        if (!*r.text || m.find(r.text) != std::string::npos) return r.code;
    }
    return sqliteRc == SQLITE_CONSTRAINT || (sqliteRc & 0xFF) == SQLITE_CONSTRAINT ? -803 : -901;
}

// Puts numerals of more than 15 significant digits in quotes, so that their digits reach the
// decimal conversion and compares as text instead of being rounded to a double. The scan steps
// over strings, quoted names, comments and identifiers as wholes, and so leaves digits inside them
// alone.
std::string exactNumerals(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    // Bytes from 0x80 up count as letters, which keeps UTF-8 names in one piece.
    auto identChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80); };
    while (i < n) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            while (j < n && !(text[j] == close && !(close != ']' && j + 1 < n && text[j + 1] == close))) j += (close != ']' && text[j] == close) ? 2 : 1;
            // The loop has stepped over doubled quotes, as in 'it''s'; a bracketed name has no
            // such doubling. An unclosed quote runs to the end of the text, and SQLite reports it.
            j = std::min(j + 1, n);
            out.append(text, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const size_t j = std::min(text.find('\n', i), n);
            out.append(text, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t e = text.find("*/", i + 2);
            const size_t j = e == std::string::npos ? n : e + 2;
            out.append(text, i, j - i);
            i = j;
        } else if (identChar(c) && !std::isdigit(static_cast<unsigned char>(c))) {
            // Digits within a name belong to it: A1234567890123456 is copied whole.
            size_t j = i;
            while (j < n && identChar(text[j])) ++j;
            out.append(text, i, j - i);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            size_t j = i, digits = 0;
            bool leading = true;
            while (j < n && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) {
                // Leading zeros do not count, before or after the point: 0.00012 has two digits.
                // Zeros after the first other digit do count.
                if (text[j] != '.' && !(leading && text[j] == '0')) ++digits, leading = false;
                ++j;
            }
            // For 0x1F the scan stops after the 0; that is copied here and x1F follows as an
            // identifier in the next round. A numeral with an exponent is left alone in the same
            // way, being a double in any case.
            const bool hex = j == i + 1 && c == '0' && j < n && (text[j] == 'x' || text[j] == 'X');
            const bool exponent = j < n && (text[j] == 'e' || text[j] == 'E');
            const bool glued = j < n && identChar(text[j]);
            if (digits > 15 && !hex && !exponent && !glued) {
                // A unary minus in front goes into the constant with its digits.
                std::string sign;
                // = -1234567890123456 becomes = '-1234567890123456'. With the minus left outside,
                // SQLite would negate the text arithmetically and turn it into a number after all.
                // In A -1234567890123456 the minus stays an operator.
                if (!out.empty() && out.back() == '-' && unaryAt(out, out.size() - 1)) {
                    out.pop_back();
                    sign = "-";
                }
                out += "'" + sign + text.substr(i, j - i) + "'";
            } else {
                out.append(text, i, j - i);
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

Statement::~Statement() {
    // A change still open here belongs to a statement that was left before its end, so it is taken
    // back. reset() ends such a change instead.
    if (changes_.open()) changes_.rollBack();
    if (stmt_) sqlite3_finalize(stmt_);
}

// Sorts the statement by its class. Definitions, commits and rollbacks are only noted in kind_ and
// run in step(); what remains is compiled by SQLite and described. An error found here leaves no
// statement to step.
int Statement::prepare(const std::string& text, sqlca* ca) {
    using kvt::sqlfront::StatementClass;
    text_ = text;
    const kvt::sqlfront::ClassifiedStatement cls = kvt::sqlfront::classifyStatement(text, kvt::sqlfront::StoreKind::SQLite);
    // SQLite would compile only the first of several statements, so the text is refused, with the
    // first 16 bytes of the second as the token.
    if (cls.stacked) return answer(ca, -104, {text.substr(cls.stackedAt, 16)});
    switch (cls.kind) {
    case StatementClass::Empty:
        return answer(ca, -104, {""});
    case StatementClass::Other:
        return answer(ca, -104, {cls.firstWord});
    case StatementClass::Definition:
        kind_ = Kind::Definition;
        return answer(ca, 0);
    case StatementClass::EndUnitOfWork: {
        const kvt::sqlfront::ParseResult r = kvt::sqlfront::parseStatement(text);
        const auto* end = r.statement ? std::get_if<kvt::sqlfront::EndUnitOfWork>(&*r.statement) : nullptr;
        // Text that parses as something else gets -104; text that does not parse gets the parser's
        // own code.
        if (!end) return answer(ca, r.statement ? -104 : r.error.sqlCode, {r.error.token});
        kind_ = end->commit ? Kind::Commit : Kind::Rollback;
        return answer(ca, 0);
    }
    case StatementClass::Passthrough:
        break;
    }
    if (cls.firstWord == "CALL") return answer(ca, -270, {"CALL", "page store"});
    // Comes before the compile, since that is where SQLite resolves table and column names.
    if (int rc = session_.refreshSchemas(ca)) return answer(ca, rc, {"the tables of the catalog"});
    const std::string exact = exactNumerals(text);
    const int rc = sqlite3_prepare_v3(session_.db(), exact.c_str(), int(exact.size()), 0, &stmt_, nullptr);
    if (rc != SQLITE_OK) return fail(rc, ca);
    // SQLite answers OK with no statement for text that holds only blanks or comments.
    if (!stmt_) return answer(ca, -104, {""});
    // Decides whether step() opens a change and counts rows, and keeps readDirect() away from
    // statements that write.
    writes_ = !sqlite3_stmt_readonly(stmt_);
    describe();
    return answer(ca, 0);
}

void Statement::describe() {
    const int n = sqlite3_column_count(stmt_);
    columns_.assign(size_t(n), KVT_SQL_COLUMN{});
    types_.assign(size_t(n), ColumnType{});
    values_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const char* label = sqlite3_column_name(stmt_, i);
        const kvt::catalog::TableInfo* t = session_.tableOf(sqlite3_column_database_name(stmt_, i), sqlite3_column_table_name(stmt_, i));
        // The column's own name, not its label: SELECT A AS B has the label B and the origin A. An
        // expression has no origin and is described below.
        const char* origin = sqlite3_column_origin_name(stmt_, i);
        const kvt::catalog::ColumnInfo* col = nullptr;
        if (t && origin)
            for (const auto& c : t->columns)
                if (sqlite3_stricmp(c.name.c_str(), origin) == 0) col = &c;
        if (col) {
            columns_[size_t(i)] = describedColumn(label ? label : "", *col, types_[size_t(i)]);
            continue;
        }
        // An expression: described as SQLite's value will be given.
        KVT_SQL_COLUMN& d = columns_[size_t(i)];
        std::strncpy(d.name, label ? label : "", sizeof d.name - 1);
        // The type of an expression is known only row by row, so this is the widest description;
        // value() may still give a BIGINT or a DOUBLE, and its descriptor tells which.
        d.type = SQLV_TYPE_VARCHAR;
        d.length = 32672;
        d.nullable = 1;
    }
}

int Statement::fail(int sqliteRc, sqlca* ca) {
    sqle_agent_privatecb* agent = session_.agent();
    // Copied first, because the reset and the rollbacks below may replace SQLite's message.
    const std::string message = sqlite3_errmsg(session_.db());
    std::optional<EngineError> e = session_.takeError();
    if (stmt_) sqlite3_reset(stmt_);
    // The statement is reset before its change is taken back. A true answer from rollBack means
    // that the whole unit of work is gone, and the session is marked so.
    if (changes_.open() && changes_.rollBack()) {
        // A change that failed half way without a savepoint: the unit went.
        session_.rolledBack = true;
        sqlt_logerr_str(kComponent, kFunction, 3,
                        "The unit of work was rolled back: a failed statement had left a change half made.", nullptr, 0,
                        3);
    }
    // An error left by the engine is more exact than SQLite's code, so it comes first, its reason
    // before its SQL code. Without one, the SQLite code and message are mapped by bridgeCodeOf and
    // the message becomes the token.
    int32_t code = e ? (e->reason ? e->reason : e->sqlCode) : bridgeCodeOf(sqliteRc, message.c_str());
    std::vector<std::string> tokens = e ? e->tokens : std::vector<std::string>{};
    if (!e) tokens.push_back(message);
    sqlt_logerr_str(kComponent, kFunction, 1, ("A statement over the page store failed: " + message).c_str(),
                    text_.data(), std::min<size_t>(text_.size(), 4096), 4);
    if (code == SQLP_LOCK_TIMEOUT || code == SQLP_DEADLOCK) {
        // The engine ends the unit of a lock time-out or deadlock: never
        // silently, the mark is set and the entry written.
        sqlrr_rollback(agent, nullptr);
        session_.rolledBack = true;
        sqlt_logerr_str(kComponent, kFunction, 2, "The unit of work was rolled back after a lock time-out or deadlock.",
                        nullptr, 0, 3);
    }
    done_ = false;
    return answer(ca, code, tokens);
}

// Answers 0 for a row, 100 at the end and an error code otherwise. Once the end is reached,
// further calls answer 100 without running anything, until reset().
int Statement::step(sqlca* ca) {
    sqle_agent_privatecb* agent = session_.agent();
    if (done_) return answer(ca, 100);
    switch (kind_) {
    case Kind::Definition: {
        const int code = kvtCatalogExecuteInUnit(session_.handle(), agent, session_.authid().c_str(), text_.c_str(), ca);
        if (ca) sqlofica(ca);
        // Only a negative code is a failure; a warning leaves the definition done, with the area
        // as the catalog filled it.
        if (code < 0) return code;
        done_ = true;
        return 100;
    }
    case Kind::Commit:
    case Kind::Rollback: {
        const int rc = kind_ == Kind::Commit ? sqlrr_commit(agent, nullptr) : sqlrr_rollback(agent, nullptr);
        // done_ stays false after a failure, so the next step tries again.
        if (rc) return answer(ca, rc);
        done_ = true;
        return answer(ca, 100);
    }
    case Kind::Sqlite:
        break;
    }
    // One change spans the whole statement: it opens before the first step and stays open over the
    // steps that follow, up to the end, a failure or a reset.
    if (writes_ && !changes_.open()) changes_.begin();
    session_.holdTransaction();
    int rc;
    {
        // Lives for this one sqlite3_step; the block ends before the result is looked at, so
        // fail() runs with it already gone.
        const Session::Stepping stepping(session_, changes_.open() ? &changes_ : nullptr);
        // The table's cursor opens in the first step (and again after a reset).
        session_.directClaim = readsDirect_ && !direct_.row ? &direct_ : nullptr;
        rc = sqlite3_step(stmt_);
        // Withdrawn right after the step, so that a cursor opened later in the session cannot take
        // this statement's claim.
        session_.directClaim = nullptr;
    }
    if (rc == SQLITE_ROW) return answer(ca, 0);
    if (rc != SQLITE_DONE) return fail(rc, ca);
    // sqlite3_changes64 keeps the count of the last writing statement, so a query must not ask for
    // it.
    changed_ = writes_ ? sqlite3_changes64(session_.db()) : 0;
    if (changes_.open()) changes_.end();
    done_ = true;
    answer(ca, 100);
    // Set after answer(), which overwrites the whole area.
    if (ca) ca->sqlerrd[2] = int32_t(changed_);
    return 100;
}

int Statement::reset() {
    if (changes_.open()) changes_.end();
    done_ = false;
    changed_ = 0;
    if (stmt_) sqlite3_reset(stmt_);
    return 0;
}

// Gives one column of the current row by one of three ways: from the cursor's own row, converted
// to the table column's type, or as SQLite typed it. The bytes are held per column, so a second
// call for the same column replaces the first result.
int Statement::value(int column, sqlz_value& out) {
    if (!stmt_ || column < 0 || column >= columnCount()) return SQLO_CALL_FAILED;
    EngineValue& held = values_[size_t(column)];
    if (readsDirect_ && direct_.row && direct_.tableColumn[size_t(column)] >= 0) {
        // SQLite holds a null in the value's place: the cursor's row has it.
        // (A cursor that did not take the read gave SQLite its values.)
        const size_t k = size_t(direct_.tableColumn[size_t(column)]);
        // The row may hold fewer values than the position asks for; that is an error, not a null.
        if (k >= direct_.row->size()) return SQLO_CALL_FAILED;
        storedToEngine((*direct_.row)[k], types_[size_t(column)], held);
        out = held.value;
        return 0;
    }
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    // A LOB skips the conversion and is taken whole in the switch below, together with the
    // expressions.
    if (columns_[size_t(column)].tableColumn && !isLob(types_[size_t(column)].type)) {
        if (int rc = toEngine(v, types_[size_t(column)], held)) return rc;
        // Points the descriptor at the bytes as they lie in the held value.
        held.value.data = held.bytes.data();
        held.fullLength = (held.value.flags & SQLZ_VALUE_NULL) ? 0 : uint64_t(std::max<int16_t>(held.value.length, 0));
        out = held.value;
        return 0;
    }
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        held.bytes.assign(8, '\0');
        held.fullLength = 0;
        out = {SQLV_TYPE_VARCHAR, 0, SQLZ_VALUE_NULL, 0, held.bytes.data()};
        return 0;
    case SQLITE_INTEGER: {
        const int64_t x = sqlite3_value_int64(v);
        held.bytes.assign(reinterpret_cast<const char*>(&x), 8);
        held.fullLength = 8;
        out = {SQLV_TYPE_BIGINT, 8, 0, 0, held.bytes.data()};
        return 0;
    }
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(v);
        // A double marked as a DECIMAL is given as text at its scale, while a plain one stays a
        // DOUBLE.
        if (const int scale = decimalScaleOf(v); scale >= 0) return decimalResult(x, scale, held, out);
        held.bytes.assign(reinterpret_cast<const char*>(&x), 8);
        held.fullLength = 8;
        out = {SQLV_TYPE_DOUBLE, 8, 0, 0, held.bytes.data()};
        return 0;
    }
    default: {
        const bool blob = sqlite3_value_type(v) == SQLITE_BLOB;
        const char* p = blob ? static_cast<const char*>(sqlite3_value_blob(v)) : reinterpret_cast<const char*>(sqlite3_value_text(v));
        held.bytes.assign(p ? p : "", size_t(sqlite3_value_bytes(v)));
        held.fullLength = held.bytes.size();
        const uint16_t type = columns_[size_t(column)].tableColumn ? types_[size_t(column)].type : uint16_t(SQLV_TYPE_VARCHAR);
        // The descriptor's length stops at 32767 while fullLength keeps the whole: for 100000
        // bytes, valueLength() tells the real size.
        out = {type, int16_t(std::min<size_t>(held.bytes.size(), 32767)), 0, uint16_t(blob ? 0 : kCharCodePage),
               held.bytes.data()};
        return 0;
    }
    }
}

// Asks SQLite's own program for the query whether its columns can be taken straight from the
// table's row, and answers how many can. Call it after prepare(). The early returns leave
// readsDirect_ false, and step() and value() test that before they use direct_, so a half-filled
// direct_ does no harm.
int Statement::readDirect() {
    readsDirect_ = false;
    direct_ = DirectRead{};
    if (kind_ != Kind::Sqlite || writes_ || !stmt_ || columnCount() == 0) return 0;
    // The program of the query: one virtual table opened, and in its loop
    // only that table's columns read into the result row's registers, one
    // each. Anything else (a condition, an expression, an order, a join, a
    // second table) reads through SQLite.
    const char* sql = sqlite3_sql(stmt_);
    if (!sql) return 0;
    const std::string explain = std::string("EXPLAIN ") + sql;
    sqlite3_stmt* program = nullptr;
    // An EXPLAIN that does not compile is no error; the query is read through SQLite.
    if (sqlite3_prepare_v2(session_.db(), explain.c_str(), int(explain.size()), &program, nullptr) != SQLITE_OK) {
        sqlite3_finalize(program);
        return 0;
    }
    int cursor = -1, opens = 0, results = 0, first = 0, count = 0;
    std::vector<std::pair<int, int>> reads;  // register, table column
    std::vector<std::pair<int, int>> others; // registers set otherwise, from .. to
    bool plain = true;
    while (plain && sqlite3_step(program) == SQLITE_ROW) {
        const char* op = reinterpret_cast<const char*>(sqlite3_column_text(program, 1));
        const std::string opcode = op ? op : "";
        // EXPLAIN gives the address in column 0, the opcode in 1 and its operands P1, P2 and P3 in
        // 2 to 4.
        const int p1 = sqlite3_column_int(program, 2), p2 = sqlite3_column_int(program, 3),
                  p3 = sqlite3_column_int(program, 4);
        if (opcode == "VOpen") {
            ++opens;
            cursor = p1;
        } else if (opcode == "VColumn") {
            // VColumn reads column P2 of cursor P1 into register P3.
            plain = p1 == cursor;
            reads.emplace_back(p3, p2);
        } else if (opcode == "ResultRow") {
            ++results;
            first = p1;
            count = p2;
        } else if (opcode == "Integer" || opcode == "String8") {
            others.emplace_back(p2, p2);
        } else if (opcode == "Null") {
            // Null clears registers P2 to P3, or P2 alone when P3 is smaller.
            others.emplace_back(p2, std::max(p2, p3));
        } else {
            // These opcodes put no value into a result register. An opcode not named here ends the
            // scan, so an unfamiliar program is read through SQLite.
            plain = opcode == "Init" || opcode == "Goto" || opcode == "Transaction" || opcode == "VFilter" ||
                    opcode == "VNext" || opcode == "Halt";
        }
    }
    sqlite3_finalize(program);
    if (!plain || opens != 1 || results != 1 || count != columnCount()) return 0;
    const kvt::catalog::TableInfo* table = nullptr;
    for (int i = 0; i < count; ++i) {
        const kvt::catalog::TableInfo* t = session_.tableOf(sqlite3_column_database_name(stmt_, i),
                                                            sqlite3_column_table_name(stmt_, i));
        // A result column without a catalog table, or from a second one, rules out the direct
        // read.
        if (!t || (table && t != table)) return 0;
        table = t;
    }
    direct_.poolId = table->poolId;
    direct_.tableId = table->tableId;
    direct_.tableColumn.assign(size_t(count), -1);
    direct_.given.assign(table->columns.size(), false);
    int given = 0;
    for (int i = 0; i < count; ++i) {
        // Result column i lies in register first + i. For SELECT C, A over a table A, B, C with
        // first = 1, register 1 is read from column 2 and register 2 from column 0.
        const int r = first + i;
        int column = -1, writers = 0;
        for (const auto& [reg, k] : reads)
            if (reg == r) column = k, ++writers;
        for (const auto& [from, to] : others)
            if (r >= from && r <= to) ++writers;
        // A register must have exactly one writer, and that a column read; with two, its value
        // would depend on the path taken through the program.
        if (writers != 1 || column < 0 || size_t(column) >= table->columns.size()) return 0;
        const ColumnType& type = types_[size_t(i)];
        // A LOB, or a column whose types differ, stays at -1 and comes from SQLite, while the
        // others can still be read directly.
        if (!columns_[size_t(i)].tableColumn || isLob(type.type) || type.type != table->columns[size_t(column)].type)
            continue;
        direct_.tableColumn[size_t(i)] = column;
        direct_.given[size_t(column)] = true;
        ++given;
    }
    // A table column read into two result columns is given to both.
    readsDirect_ = given > 0;
    return given;
}

// The length found by the last value() call for the column; 0 before the first call, for a null
// and for a column out of range.
uint64_t Statement::valueLength(int column) const {
    return column >= 0 && size_t(column) < values_.size() ? values_[size_t(column)].fullLength : 0;
}

}  // namespace kvt::sql

namespace kvt::sql {

namespace {

std::string quotedField(const std::string& text) {
    std::string out = "\"";
    // A quote inside is doubled, so a"b becomes "a""b".
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

int Statement::canonical(int column, std::string& out) {
    sqlz_value v{};
    if (int rc = value(column, v)) return rc;
    out.clear();
    // A null is written as nothing at all, whereas an empty text from an expression is written as
    // two quotes, which keeps them apart.
    if (v.flags & SQLZ_VALUE_NULL) return 0;
    const KVT_SQL_COLUMN& d = columns_[size_t(column)];
    // Used only for LOBs and expressions, whose bytes value() has copied here. A directly read
    // column leaves its bytes in the row and is written through v.
    const std::string& bytes = values_[size_t(column)].bytes;
    if (d.tableColumn && isLob(d.type)) {
        // SQLite holds the whole value, graphic data already in UTF-8.
        const SQLD_COLUMN c{uint16_t(d.type == SQLV_TYPE_BLOB ? SQLV_TYPE_BLOB : SQLV_TYPE_CLOB), 0, 0, 0};
        return kvt::tools::writeCanonicalLongField(c, bytes, out) ? 0 : SQLD_BAD_DATA_PAGE;
    }
    if (!d.tableColumn && v.type == SQLV_TYPE_VARCHAR) {
        // An exact DECIMAL sum is a number, written as one.
        out = decimalScaleOf(sqlite3_column_value(stmt_, column)) >= 0 ? bytes : quotedField(bytes);
        return 0;
    }
    // An expression has no column type, so the type and length of the value itself stand in for
    // it.
    const ColumnType& t = d.tableColumn ? types_[size_t(column)] : ColumnType{v.type, v.length};
    const SQLD_COLUMN c{t.type, t.lengthWord, uint16_t(d.nullable ? SQLD_COLUMN_NULLABLE : 0), 0};
    return kvt::tools::writeCanonicalField(c, v, out) ? 0 : SQLD_BAD_DATA_PAGE;
}

}  // namespace kvt::sql
