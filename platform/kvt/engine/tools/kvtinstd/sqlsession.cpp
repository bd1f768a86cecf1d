/*
 * Answers the SQL frames of one connection: a frame's body is read into a request, run on the
 * engine's session and written back as answer bytes. PREPARE puts a statement into a map under the
 * driver's id, EXECUTE binds and makes the first step, FETCH sends rows and steps on, and the
 * cursor's end resets the statement and commits if that was put off. The statement's step ties
 * these together: 0 means a row is waiting, 100 the end, a negative value a failure. Catalog
 * requests become ordinary statements over constant rows, fetched the same way. open() must
 * succeed before any frame is answered.
 */
#include "sqlsession.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvtchannel.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqlframes.h"
#include "sqlo.h"
#include "sqlz.h"

namespace kvtinstd {

namespace sf = kvt::sqlframe;

namespace {

constexpr int32_t kSqlNoStatement = -514;
constexpr int32_t kSqlParameterCount = -313;
constexpr int32_t kSqlCursorNotOpen = -501;
constexpr int32_t kSqlLocatorNotValid = -423;
constexpr int32_t kSqlTooLong = -101;
// The longest statement text, its pieces (TEXT) and the PREPARE that ends it together.
constexpr std::size_t kStatementLimit = 2097152;
constexpr int32_t kSqlSystemError = -901;
// What a value sent in pieces may grow to: the longest LOB a column holds.
constexpr std::size_t kPutDataLimit = std::size_t(2) << 30;
// An answer's room: a frame less the header of a fetch answer.
constexpr std::size_t kAnswerRoom = KVT_CHANNEL_MAX_BODY - KVT_SQLCA_SIZE - 16;
constexpr uint32_t kPrefetchRows = 64;
// The rows' room in an EXECUTE answer: a frame less both headers.
constexpr std::size_t kPrefetchRoom = KVT_CHANNEL_MAX_BODY - 2 * KVT_SQLCA_SIZE - 64;

// The two arrays run in parallel, and the text pointers point into tokens, which is held by value
// and so outlives the call that uses them.
sqlca sqlcaOf(int32_t code, std::vector<std::string> tokens = {}) {
    sqlca ca;
    sqloinca(&ca);
    std::vector<uint16_t> lengths;
    std::vector<const char*> texts;
    for (const std::string& t : tokens) {
        lengths.push_back(static_cast<uint16_t>(t.size()));
        texts.push_back(t.c_str());
    }
    sqlegsca(code, static_cast<uint16_t>(tokens.size()), lengths.data(), texts.data(), &ca);
    sqlofica(&ca);
    return ca;
}

// The SQL code of a reason code (an SQL code passes as it is).
int32_t sqlcodeOf(int code) {
    // Both kinds of code share one int and are told apart by size: -313 passes unchanged, while a
    // number outside six digits is translated. A reason code that gives no negative SQL code
    // becomes the generic one, not 0 or a warning.
    if (code >= -999999 && code <= 999999) return code;
    sqlca ca{};
    sqlzRcToSqlca(code, &ca);
    return ca.sqlcode < 0 ? ca.sqlcode : SQLZ_GENERIC_SQLCODE;
}

std::vector<unsigned char> sqlcaAnswer(const sqlca& ca) {
    std::vector<unsigned char> out;
    sf::writeSqlca(ca, out);
    return out;
}

bool isText(uint16_t type) {
    return type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_CLOB ||
           type == SQLV_TYPE_LONG_VARCHAR;
}

// Copies sizeof(T) bytes whatever the string holds, so the caller must have checked the size. The
// copy also avoids reading a number from an unaligned address.
template <typename T>
T nativeOf(const std::string& bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Binds one parameter (from 1) as its type asks.
int bindParameter(KVT_SQL_STMT* st, int at, uint16_t type, const std::string& bytes, sqlca& ca) {
    // A fixed-size type whose bytes have another length leaves the switch and gets -313: an
    // INTEGER sent with 3 bytes is never read as a number.
    switch (type) {
    case SQLV_TYPE_SMALLINT:
        if (bytes.size() != 2) break;
        return kvtSqlBindInt64(st, at, nativeOf<int16_t>(bytes));
    case SQLV_TYPE_INTEGER:
        if (bytes.size() != 4) break;
        return kvtSqlBindInt64(st, at, nativeOf<int32_t>(bytes));
    case SQLV_TYPE_BIGINT:
        if (bytes.size() != 8) break;
        return kvtSqlBindInt64(st, at, nativeOf<int64_t>(bytes));
    case SQLV_TYPE_DOUBLE:
        if (bytes.size() != 8) break;
        return kvtSqlBindDouble(st, at, nativeOf<double>(bytes));
    case SQLV_TYPE_REAL:
        if (bytes.size() != 4) break;
        return kvtSqlBindDouble(st, at, nativeOf<float>(bytes));
    default:
        if (isText(type)) return kvtSqlBindText(st, at, bytes.data(), static_cast<uint32_t>(bytes.size()));
        // The value's length is passed as a signed 16-bit number, so 32767 bytes is the most that
        // fits.
        if (bytes.size() > 32767) break;
        // The value takes a pointer to writable data, hence the copy; it lives only until the call
        // returns.
        std::string held = bytes;
        sqlz_value value{type, static_cast<int16_t>(held.size()), 0, 0, held.data()};
        return kvtSqlBindValue(st, at, &value, &ca);
    }
    return kSqlParameterCount;
}

// The engine's value of a result column as its cell: its bytes whole, in
// the column's described type (an expression, described as VARCHAR, may
// give SQLite's integer or double: its text then).
int cellOf(KVT_SQL_STMT* st, int column, uint16_t described, sf::Cell& cell, std::string& whole, uint16_t& type) {
    // A null leaves whole empty and only marks the cell. The caller passes the same whole for each
    // row, so it is cleared before anything is stored.
    sqlz_value value{};
    if (int rc = kvtSqlColumnValue(st, column, &value)) return rc;
    type = value.type;
    whole.clear();
    if (value.flags & SQLZ_VALUE_NULL) {
        cell.state = sf::kNull;
        return 0;
    }
    cell.state = sf::kValue;
    // Only an integer or double in a column described as something else is turned into text: 42 in
    // a VARCHAR column is sent as the two characters "42", since the driver reads the cell by the
    // described type.
    if (described != value.type && (value.type == SQLV_TYPE_BIGINT || value.type == SQLV_TYPE_DOUBLE)) {
        char text[64];
        if (value.type == SQLV_TYPE_BIGINT) {
            int64_t v = 0;
            std::memcpy(&v, value.data, sizeof v);
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
        } else {
            double v = 0;
            std::memcpy(&v, value.data, sizeof v);
            // Seventeen significant digits are enough to get the same double back; 0.1 becomes
            // 0.10000000000000001.
            std::snprintf(text, sizeof text, "%.17g", v);
        }
        whole = text;
        type = SQLV_TYPE_VARCHAR;
        return 0;
    }
    // The length is asked for separately as 64 bits, so a long LOB is copied whole.
    uint64_t length = 0;
    kvtSqlColumnLength(st, column, &length);
    whole.assign(static_cast<const char*>(value.data), length);
    return 0;
}

}  // namespace

SqlSession::SqlSession(sqle_dbcb* db, sqle_agent_privatecb* agent, std::string authid)
    : m_db(db), m_agent(agent), m_authid(std::move(authid)) {}

// Statements belong to the session, so they are finalized before it is closed. The session is null
// when open() failed.
SqlSession::~SqlSession() {
    for (auto& [id, s] : m_statements) kvtSqlFinalize(s.handle);
    m_statements.clear();
    if (m_session) kvtSqlSessionClose(m_session);
}

int32_t SqlSession::open() {
    if (const int rc = kvtSqlSessionOpen(m_db->catalog, m_agent, m_authid.c_str(), &m_session)) {
        // Keeps the destructor from closing a session that was not opened.
        m_session = nullptr;
        return sqlcodeOf(rc);
    }
    kvtSqlSessionWatchInterrupts(m_session);  // INTERRUPT and FORCE end a running statement
    return 0;
}

// An unknown kind gives an empty answer, and so does each handler when its body cannot be read. An
// SQL failure is different: it gives a full answer with its code in the sqlca.
std::vector<unsigned char> SqlSession::answer(uint32_t kind, const unsigned char* data, std::size_t length) {
    const Body body{data, length};
    switch (kind) {
    case KVT_CHANNEL_PREPARE: return prepare(body);
    case KVT_CHANNEL_TEXT: return textPiece(body);
    case KVT_CHANNEL_EXECUTE: return execute(body);
    case KVT_CHANNEL_FETCH: return fetch(body);
    case KVT_CHANNEL_GETDATA: return getData(body);
    case KVT_CHANNEL_PUTDATA: return putData(body);
    case KVT_CHANNEL_CLOSE: return close(body);
    case KVT_CHANNEL_ENDTRAN: return endTran(body);
    case KVT_CHANNEL_CATALOG: return catalog(body);
    default: return {};
    }
}

// The pointer refers to the map's own entry and must not be used after drop() of the same id.
SqlSession::Statement* SqlSession::find(uint32_t id) {
    const auto it = m_statements.find(id);
    return it == m_statements.end() ? nullptr : &it->second;
}

// An id that is not there is ignored, so callers need not check first. The handle is finalized
// before the entry that holds it goes.
void SqlSession::drop(uint32_t id) {
    if (Statement* s = find(id)) {
        kvtSqlFinalize(s->handle);
        m_statements.erase(id);
    }
}

// The cursor's end: a unit that ends with the cursor is committed. The long
// values of the rows sent last stay (copies) until the next frame of the
// statement.
void SqlSession::endCursor(Statement& s) {
    // After a failed step there is no reset here; the next EXECUTE does one. Step 100 makes a
    // later fetch answer +100 instead of reading the handle.
    if (s.step == 0 || s.step == 100) kvtSqlReset(s.handle);
    s.step = 100;
    if (s.autocommit) {
        // Cleared before the commit, so a CLOSE that follows the fetch of the last row does not
        // commit a second time.
        s.autocommit = false;
        sqlca ca{};
        kvtSqlCommit(m_session, &ca);
    }
}

// Replaces whatever the id held. The old statement goes first, so after a failed prepare the id
// names nothing and an EXECUTE gets -514.
std::vector<unsigned char> SqlSession::prepared(uint32_t id, const std::string& text) {
    drop(id);
    sf::PrepareAnswer out;
    KVT_SQL_STMT* handle = nullptr;
    sqloinca(&out.ca);
    if (kvtSqlPrepare(m_session, text.data(), static_cast<uint32_t>(text.size()), &handle, &out.ca) != 0) {
        sqlofica(&out.ca);
        std::vector<unsigned char> bytes;
        sf::write(out, bytes);
        return bytes;
    }
    Statement& s = m_statements[id];
    s.handle = handle;
    const int parameters = kvtSqlParameterCount(handle);
    // Each parameter is described as a nullable VARCHAR of length 0, however the statement uses
    // it; the type that counts comes with the value in EXECUTE.
    for (int i = 0; i < parameters; ++i) out.parameters.push_back({SQLV_TYPE_VARCHAR, 0, 0, 1, ""});
    const int columns = kvtSqlColumnCount(handle);
    for (int c = 0; c < columns; ++c) {
        KVT_SQL_COLUMN column{};
        kvtSqlDescribeColumn(handle, c, &column);
        s.columns.push_back(column);
        // A negative length becomes 0, as the cast to unsigned would turn it into a huge one.
        out.columns.push_back({column.type, static_cast<uint32_t>(std::max<int64_t>(column.length, 0)), column.scale,
                               column.nullable, column.name});
    }
    out.ca = sqlcaOf(0);
    std::vector<unsigned char> bytes;
    sf::write(out, bytes);
    // A description that does not fit a frame is refused with the statement.
    if (bytes.size() > KVT_CHANNEL_MAX_BODY) {
        // The reference s is dead from here on.
        drop(id);
        out = {};
        out.ca = sqlcaOf(kSqlTooLong);
        sf::write(out, bytes);
    }
    return bytes;
}

// Text sent ahead by TEXT frames goes in front of the frame's own: pieces "A" and "B" and a
// PREPARE with "C" prepare "ABC". Without pieces the frame's text is the whole statement.
std::vector<unsigned char> SqlSession::prepare(Body body) {
    sf::PrepareRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    const auto pending = m_pendingText.find(request.statement);
    if (pending == m_pendingText.end()) return prepared(request.statement, request.text);
    // The pieces are taken out before the outcome is known; left behind, they would be put in
    // front of the next PREPARE under this id.
    std::string text = std::move(pending->second);
    m_pendingText.erase(pending);
    if (text.size() + request.text.size() > kStatementLimit) {
        // The statement held under the id until now goes too, as it does when a prepare fails.
        drop(request.statement);
        sf::PrepareAnswer out;
        out.ca = sqlcaOf(kSqlTooLong);
        std::vector<unsigned char> bytes;
        sf::write(out, bytes);
        return bytes;
    }
    return prepared(request.statement, text + request.text);
}

// A piece of a long statement's text: the frame has PREPARE's layout.
std::vector<unsigned char> SqlSession::textPiece(Body body) {
    sf::PrepareRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    // The first piece creates the entry. Pieces are kept by statement id, apart from m_statements,
    // because the statement need not exist yet.
    std::string& text = m_pendingText[request.statement];
    if (text.size() + request.text.size() > kStatementLimit) {
        // Past the limit all pieces collected so far are thrown away, and a later piece starts
        // again from nothing.
        m_pendingText.erase(request.statement);
        return sqlcaAnswer(sqlcaOf(kSqlTooLong));
    }
    text += request.text;
    return sqlcaAnswer(sqlcaOf(0));
}

// Ends the statement's former run, binds the parameters, makes the first step and settles the
// commit, in that order. The first step does the whole work of a statement without columns; for a
// query it stops at the first row, which fetchRows reads before it steps on.
std::vector<unsigned char> SqlSession::execute(Body body) {
    sf::ExecuteRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    sf::ExecuteAnswer out;
    std::vector<unsigned char> bytes;
    Statement* s = find(request.statement);
    if (!s) {
        out.ca = sqlcaOf(kSqlNoStatement, {std::to_string(request.statement), "KVTODBC"});
        sf::write(out, bytes);
        return bytes;
    }
    // Long values of the former run cannot be read with GETDATA any more.
    s->locators.clear();
    kvtSqlReset(s->handle);
    s->step = 100;
    s->autocommit = false;
    sqloinca(&out.ca);
    // The count must match exactly; otherwise nothing is bound and the statement does not run.
    int rc = static_cast<int>(request.parameters.size()) == kvtSqlParameterCount(s->handle) ? 0 : kSqlParameterCount;
    for (std::size_t i = 0; rc == 0 && i < request.parameters.size(); ++i) {
        const sf::Parameter& p = request.parameters[i];
        const int at = static_cast<int>(i + 1);
        if (p.state == sf::kNull) rc = kvtSqlBindNull(s->handle, at);
        else if (p.state == sf::kPutData) rc = bindParameter(s->handle, at, p.type, s->putData[uint16_t(at)], out.ca);
        else rc = bindParameter(s->handle, at, p.type, p.bytes, out.ca);
    }
    // Also emptied after a failed bind, so another EXECUTE needs its pieces sent again.
    s->putData.clear();
    if (rc) {
        out.ca = sqlcaOf(sqlcodeOf(rc));
    } else {
        rc = kvtSqlStep(s->handle, &out.ca);
        if (rc < 0) {
            s->step = 100;
        } else {
            s->step = rc;
            out.ca = sqlcaOf(0);
            out.columns = static_cast<uint16_t>(s->columns.size());
            // A query answers -1, as its rows are not counted yet.
            out.rows = s->columns.empty() ? kvtSqlChangedRows(s->handle) : -1;
        }
    }
    const bool autocommit = (request.flags & sf::kAutocommit) != 0;
    // A statement without a result, or one that failed, ends its unit at once. A query's unit must
    // stay open while its rows are read, so endCursor commits it. A failed commit replaces the
    // answer only when the statement itself succeeded.
    if (autocommit && (rc < 0 || s->columns.empty())) {
        sqlca commit{};
        if (kvtSqlCommit(m_session, &commit) < 0 && rc >= 0) out.ca = commit;
    } else if (autocommit) {
        s->autocommit = true;
    }
    sqlofica(&out.ca);
    // A query's first rows come with its answer: one exchange less.
    if (rc >= 0 && !s->columns.empty() && (request.flags & sf::kPrefetch)) {
        // This must come after the autocommit flag is set: when all rows of a short query fit
        // here, fetchRows reaches the end, commits and sets end, and the driver needs neither
        // FETCH nor CLOSE.
        out.hasFirst = 1;
        fetchRows(*s, kPrefetchRows, kPrefetchRoom, out.first);
    }
    sf::write(out, bytes);
    return bytes;
}

std::vector<unsigned char> SqlSession::fetch(Body body) {
    sf::FetchRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    sf::FetchAnswer out;
    std::vector<unsigned char> bytes;
    Statement* s = find(request.statement);
    // A statement without columns has no cursor and gets -501; an unknown id gets -514.
    if (!s || s->columns.empty()) {
        out.ca = s ? sqlcaOf(kSqlCursorNotOpen, {std::to_string(request.statement)})
                   : sqlcaOf(kSqlNoStatement, {std::to_string(request.statement), "KVTODBC"});
        sf::write(out, bytes);
        return bytes;
    }
    // GETDATA reaches only the long values of the rows sent last, which bounds the memory their
    // copies take.
    s->locators.clear();
    fetchRows(*s, request.rows, kAnswerRoom, out);
    sf::write(out, bytes);
    return bytes;
}

// Adds rows until enough are there, the next does not fit the budget, or the step is no longer 0.
// Between calls the engine stands on the first row not yet sent: a row is read first, and the step
// follows only once it is in the answer.
void SqlSession::fetchRows(Statement& statement, uint32_t wanted, std::size_t budget, sf::FetchAnswer& out) {
    Statement* s = &statement;
    out.columns = static_cast<uint16_t>(s->columns.size());
    out.ca = sqlcaOf(0);
    std::size_t used = 0;
    // Set aside before values get any room: 10 columns keep back 170 bytes.
    const std::size_t reserve = out.columns * 17;  // a cell's header and its long value's tail
    std::vector<std::string> wholes(out.columns);
    // A request for 0 rows still gets one, so a driver that asks goes forward.
    while (out.rows.size() < std::max<uint32_t>(wanted, 1) && s->step == 0) {
        std::vector<sf::Cell> row(out.columns);
        std::vector<uint16_t> types(out.columns);
        int rc = 0;
        for (int c = 0; c < out.columns && rc == 0; ++c) rc = cellOf(s->handle, c, s->columns[c].type, row[c], wholes[c], types[c]);
        if (rc) {
            // Rows already gathered are sent without an error. The failure waits in the statement
            // for the fetch that finds no row before it.
            s->step = -1;
            s->failure = sqlcaOf(sqlcodeOf(rc));
            break;
        }
        // Each value takes what the frame's rest allows; a long or large
        // value sends its first piece and waits for GETDATA.
        const bool first = out.rows.empty();
        std::size_t room = budget > used + reserve ? budget - used - reserve : 0;
        bool fits = true;
        for (int c = 0; c < out.columns && fits; ++c) {
            sf::Cell& cell = row[c];
            if (cell.state == sf::kNull) continue;
            const std::string& whole = wholes[c];
            // An empty value passes here in any case, so the size less 1 below never wraps around.
            if (whole.size() <= sf::kLongPiece && whole.size() <= room) {
                cell.bytes = whole;
                room -= whole.size();
                continue;
            }
            // Less than the whole, so a value marked long has bytes left for GETDATA. With 100
            // bytes, room for 60 and kLongPiece above both, natural is 99 and the piece 60: a
            // later row waits for the next frame, while a first row goes out with 60 bytes and a
            // total of 100.
            const std::size_t natural = std::min<std::size_t>(whole.size() - 1, sf::kLongPiece);
            const std::size_t piece = std::min(natural, room);
            // Only the first row may be cut shorter than natural; if it had to wait as well, a row
            // too large for a frame would never be sent.
            if (!first && piece < natural) {
                fits = false;
                break;
            }
            cell.state = sf::kLong;
            cell.bytes = whole.substr(0, piece);
            cell.total = whole.size();
            room -= piece;
        }
        if (!fits) break;  // the row waits for the next fetch, in a frame of its own
        // Locators are given only once the row is sure to go out, so a row put off uses up no
        // numbers and leaves no copies. The full value moves into the statement, and the cell
        // keeps its first piece.
        for (int c = 0; c < out.columns; ++c)
            if (row[c].state == sf::kLong) {
                row[c].locator = m_nextLocator++;
                s->locators[row[c].locator] = std::move(wholes[c]);
            }
        used += sf::rowBytes(row);
        out.rows.push_back(std::move(row));
        sqlca ca{};
        // Stepping now shows whether this was the last row, so the end can go out with it.
        const int step = kvtSqlStep(s->handle, &ca);
        s->step = step;
        if (step < 0) s->failure = ca;
    }
    if (out.rows.empty() && s->step < 0) {
        out.ca = s->failure;
        // The failure is reported once. Step 100 then lets the block below reset the handle and
        // mark the end, and a further fetch gets +100.
        s->step = 100;
    } else if (out.rows.empty()) {
        out.ca = sqlcaOf(100);
    }
    // The end reached: the cursor closes now, and the driver needs no CLOSE.
    if (s->step == 100) {
        endCursor(*s);
        out.end = 1;
    }
}

std::vector<unsigned char> SqlSession::getData(Body body) {
    sf::GetDataRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    sf::GetDataAnswer out;
    Statement* s = find(request.statement);
    // The empty iterator stands in when there is no statement; the test below checks s first and
    // so never compares it.
    const auto it = s ? s->locators.find(request.locator) : decltype(s->locators.end()){};
    if (!s || it == s->locators.end()) {
        out.ca = sqlcaOf(kSqlLocatorNotValid, {std::to_string(request.locator)});
    } else {
        const std::string& whole = it->second;
        // An offset past the end is pulled back to it: of 1000 bytes, offset 900 and length 500
        // give the last 100 if a frame holds them, and offset 1000 gives none with code 0. The
        // copy stays, so a piece can be read again.
        const uint64_t from = std::min<uint64_t>(request.offset, whole.size());
        const std::size_t count = std::min<uint64_t>({uint64_t(request.length), whole.size() - from, uint64_t(kAnswerRoom)});
        out.bytes = whole.substr(static_cast<std::size_t>(from), count);
        out.ca = sqlcaOf(0);
    }
    std::vector<unsigned char> bytes;
    sf::write(out, bytes);
    return bytes;
}

// Pieces for one parameter are joined in the order they come and wait for the EXECUTE that marks
// the parameter kPutData. The statement must be prepared before.
std::vector<unsigned char> SqlSession::putData(Body body) {
    sf::PutDataRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    Statement* s = find(request.statement);
    if (!s) return sqlcaAnswer(sqlcaOf(kSqlNoStatement, {std::to_string(request.statement), "KVTODBC"}));
    std::string& value = s->putData[request.parameter];
    if (value.size() + request.bytes.size() > kPutDataLimit) {
        // Only this parameter's pieces go; those of the others stay until the next EXECUTE.
        s->putData.erase(request.parameter);
        return sqlcaAnswer(sqlcaOf(kSqlTooLong));
    }
    value += request.bytes;
    return sqlcaAnswer(sqlcaOf(0));
}

std::vector<unsigned char> SqlSession::close(Body body) {
    sf::CloseRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    // An unknown id is answered 0 like a known one, so closing twice does no harm. In the other
    // modes the statement stays prepared and can be executed again.
    if (Statement* s = find(request.statement)) {
        endCursor(*s);
        if (request.mode == sf::kCloseStatement) drop(request.statement);
    }
    return sqlcaAnswer(sqlcaOf(0));
}

std::vector<unsigned char> SqlSession::endTran(Body body) {
    uint16_t action = 0;
    if (!sf::readEndTran(body.first, body.second, action)) return {};
    // The unit's end closes its cursors.
    for (auto& [id, s] : m_statements) {
        // Cleared first, or endCursor would commit the unit here, before a rollback could undo it.
        s.autocommit = false;
        endCursor(s);
    }
    sqlca ca;
    sqloinca(&ca);
    // Any action but kCommit rolls back.
    const int rc = action == sf::kCommit ? kvtSqlCommit(m_session, &ca) : kvtSqlRollback(m_session, &ca);
    if (rc == 0) ca = sqlcaOf(0);
    sqlofica(&ca);
    return sqlcaAnswer(ca);
}

namespace {

// Doubles each quote, so O'Neil becomes 'O''Neil' and a name cannot end the literal early.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

const char* typeNameOf(uint16_t type) {
    // The cases come from the lines of valuetypes.def; its two other kinds of line are defined as
    // nothing, so they add none.
    switch (type) {
#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning) \
    case code: return text;
#define KVT_TYPENAME(...)
#define KVT_NUMBER(...)
#include "valuetypes.def"
#undef KVT_NUMBER
#undef KVT_TYPENAME
#undef KVT_VALUETYPE
    default: return "";
    }
}

// The rows of a catalog result as a query of constant rows: its labels, and
// per row its values as literals. The patterns filter it as bound values.
struct CatalogRows {
    std::vector<std::string> labels;
    std::vector<std::vector<std::string>> rows;
    std::string filter;  // WHERE ... with ? for each pattern
    std::string order;
};

// SQL text, put into the query without quotes; it is not the cell state sf::kNull.
constexpr const char* kNull = "NULL";

// The columns of an index key "+A-B" with their directions.
std::vector<std::pair<char, std::string>> keyColumnsOf(const std::string& names) {
    // "+A-B" gives ('+', "A") and ('-', "B"): the search for the next sign starts one past the
    // current one, so each turn moves on. Text before the first sign is skipped.
    std::vector<std::pair<char, std::string>> keys;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t next = names.find_first_of("+-", at + 1);
        const std::size_t end = next == std::string::npos ? names.size() : next;
        if (names[at] == '+' || names[at] == '-') keys.emplace_back(names[at], names.substr(at + 1, end - at - 1));
        at = end;
    }
    return keys;
}

// ODBC's COLUMN_SIZE and BUFFER_LENGTH of a column: digits and bytes of the
// fixed types, the declared length of the others.
std::pair<int64_t, int64_t> sizesOf(const KVT_CATALOG_COLUMN_INFO& column) {
    switch (column.type) {
    case SQLV_TYPE_SMALLINT: return {5, 2};
    case SQLV_TYPE_INTEGER: return {10, 4};
    case SQLV_TYPE_BIGINT: return {19, 8};
    case SQLV_TYPE_REAL: return {7, 4};
    case SQLV_TYPE_DOUBLE: return {15, 8};
    // The buffer length adds the sign and the decimal point to the digits: 10 digits take 12
    // bytes.
    case SQLV_TYPE_DECIMAL: return {column.length, column.length + 2};
    case SQLV_TYPE_DATE: return {10, 6};
    case SQLV_TYPE_TIME: return {8, 6};
    case SQLV_TYPE_TIMESTAMP: return {26, 16};
    default: return {column.length, column.length};
    }
}

// A column's row of SQLColumns after its table's names, as ODBC orders it.
std::vector<std::string> columnRow(const KVT_CATALOG_COLUMN_INFO& column, int position) {
    const int16_t odbc = sf::odbcTypeOf(column.type);
    const bool numeric = column.type == SQLV_TYPE_SMALLINT || column.type == SQLV_TYPE_INTEGER ||
                         column.type == SQLV_TYPE_BIGINT || column.type == SQLV_TYPE_DECIMAL ||
                         column.type == SQLV_TYPE_DOUBLE || column.type == SQLV_TYPE_REAL;
    const bool datetime = odbc == SQL_TYPE_DATE || odbc == SQL_TYPE_TIME || odbc == SQL_TYPE_TIMESTAMP;
    const auto [size, bytes] = sizesOf(column);
    const std::string length = std::to_string(column.length);
    // Fifteen values, which with the three table names match the 18 labels of kCatalogColumns; a
    // change here needs the same change there. ODBC's datetime subcode is the type less 90, so
    // SQL_TYPE_DATE (91) gives 1 and SQL_TYPE_TIMESTAMP (93) gives 3.
    return {literal(column.name),
            std::to_string(odbc),
            literal(typeNameOf(column.type)),
            std::to_string(size),
            std::to_string(bytes),
            numeric || datetime ? std::to_string(column.scale) : kNull,
            numeric ? "10" : kNull,
            std::to_string(column.nullable),
            kNull,
            kNull,
            datetime ? std::to_string(SQL_DATETIME) : std::to_string(odbc),
            datetime ? std::to_string(odbc - SQL_DATETIME * 10) : kNull,
            numeric || datetime ? kNull : length,
            std::to_string(position),
            column.nullable ? "'YES'" : "'NO'"};
}

// SQLite names the columns of VALUES column1, column2 and so on; the inner SELECT gives them their
// labels, and the outer one lets the filter use those labels. The order is given as column
// positions.
std::string queryOf(const CatalogRows& r) {
    std::string values;
    for (const auto& row : r.rows) {
        values += values.empty() ? "(" : ", (";
        for (std::size_t i = 0; i < row.size(); ++i) values += (i ? ", " : "") + row[i];
        values += ")";
    }
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < r.labels.size(); ++i)
        select += (i ? ", " : "") + std::string("column") + std::to_string(i + 1) + " AS " + r.labels[i];
    if (values.empty()) {
        // No row: one of nulls that the filter never passes.
        values = "(";
        for (std::size_t i = 0; i < r.labels.size(); ++i) values += i ? ", NULL" : "NULL";
        values += ")";
        return select + " FROM (VALUES " + values + ") WHERE 0 = 1";
    }
    return "SELECT * FROM (" + select + " FROM (VALUES " + values + ")) WHERE " + r.filter + " ORDER BY " + r.order;
}

}  // namespace

// Builds every row of the requested kind from a catalog snapshot, prepares them as a query under
// the driver's statement id, binds the patterns and makes the first step. The driver sends no
// EXECUTE: it gets the answer of a PREPARE and goes on with FETCH.
std::vector<unsigned char> SqlSession::catalog(Body body) {
    sf::CatalogRequest request;
    if (!sf::read(body.first, body.second, request)) return {};
    KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
    if (kvtCatalogSnapshotOfAgent(m_db->catalog, m_agent, &snapshot) != 0) {
        sf::PrepareAnswer out;
        out.ca = sqlcaOf(kSqlSystemError, {"CATALOG"});
        std::vector<unsigned char> bytes;
        sf::write(out, bytes);
        return bytes;
    }
    CatalogRows r;
    int patterns = 2;
    switch (request.kind) {
    case sf::kCatalogTables:
        r.labels = {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"};
        r.filter = "TABLE_SCHEM LIKE ? AND TABLE_NAME LIKE ?";
        r.order = "2, 3";
        break;
    case sf::kCatalogColumns:
        r.labels = {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                    "COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS", "NUM_PREC_RADIX", "NULLABLE", "REMARKS",
                    "COLUMN_DEF", "SQL_DATA_TYPE", "SQL_DATETIME_SUB", "CHAR_OCTET_LENGTH", "ORDINAL_POSITION",
                    "IS_NULLABLE"};
        r.filter = "TABLE_SCHEM LIKE ? AND TABLE_NAME LIKE ? AND COLUMN_NAME LIKE ?";
        r.order = "2, 3, 17";
        patterns = 3;
        break;
    case sf::kCatalogStatistics:
        r.labels = {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "NON_UNIQUE", "INDEX_QUALIFIER", "INDEX_NAME", "TYPE",
                    "ORDINAL_POSITION", "COLUMN_NAME", "ASC_OR_DESC", "CARDINALITY", "PAGES", "FILTER_CONDITION"};
        r.filter = "TABLE_SCHEM LIKE ? AND TABLE_NAME LIKE ?";
        r.order = "4, 7, 5, 6, 8";
        break;
    // Takes the primary keys and any kind not named above.
    default:
        r.labels = {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"};
        r.filter = "TABLE_SCHEM LIKE ? AND TABLE_NAME LIKE ?";
        r.order = "2, 3, 5";
        break;
    }
    KVT_CATALOG_TABLE_INFO table{};
    for (uint32_t t = 0; kvtCatalogSnapshotTableAt(snapshot, t, &table) == 0; ++t) {
        const std::vector<std::string> names = {kNull, literal(table.schema), literal(table.name)};
        // Puts the table's three names in front of the values, as each kind's labels begin with
        // them.
        auto row = [&](std::vector<std::string> rest) {
            std::vector<std::string> all = names;
            all.insert(all.end(), rest.begin(), rest.end());
            r.rows.push_back(std::move(all));
        };
        if (request.kind == sf::kCatalogTables) row({"'TABLE'", kNull});
        for (uint16_t c = 0; request.kind == sf::kCatalogColumns && c < table.columns; ++c) {
            KVT_CATALOG_COLUMN_INFO column{};
            // A column that cannot be read is left out, and the others keep their positions, as
            // the number comes from the index.
            if (kvtCatalogSnapshotColumnAt(snapshot, t, c, &column) == 0) row(columnRow(column, c + 1));
        }
        // The comparison lets in both statistics and primary keys; the latter then keep only
        // indexes of rule 'P'.
        for (uint16_t i = 0; request.kind >= sf::kCatalogStatistics && i < table.indexes; ++i) {
            KVT_CATALOG_INDEX_INFO index{};
            if (kvtCatalogSnapshotIndexAt(snapshot, t, i, &index) != 0) continue;
            if (request.kind == sf::kCatalogPrimaryKeys && index.uniqueRule != 'P') continue;
            // One row per key column, in the key's order.
            const std::vector<std::pair<char, std::string>> keys = keyColumnsOf(index.columnNames);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const std::string place = std::to_string(k + 1), column = literal(keys[k].second);
                // Rule 'D' gives NON_UNIQUE 1 and the other rules 0. An index on two columns gives
                // two rows, with places 1 and 2.
                if (request.kind == sf::kCatalogStatistics)
                    row({index.uniqueRule == 'D' ? "1" : "0", literal(index.schema), literal(index.name),
                         std::to_string(SQL_INDEX_OTHER), place, column, keys[k].first == '-' ? "'D'" : "'A'", kNull,
                         kNull, kNull});
                else
                    row({column, place, literal(index.name)});
            }
        }
    }
    // The rows hold copies of all they need, so the snapshot can go before the query is prepared.
    kvtCatalogSnapshotRelease(snapshot);
    std::vector<unsigned char> answer = prepared(request.statement, queryOf(r));
    Statement* s = find(request.statement);
    // The prepare failed or its description was too large; the answer already carries the code.
    if (!s) return answer;
    sqlca ca{};
    int rc = 0;
    for (int i = 0; i < kvtSqlParameterCount(s->handle) && i < patterns && rc == 0; ++i) {
        // The pattern at 0 is passed over: the first ? is the schema, so i = 0 takes pattern 1. An
        // empty pattern becomes "%" and matches every name.
        const std::string& pattern = request.patterns[i + 1];
        const std::string text = pattern.empty() ? "%" : pattern;
        rc = kvtSqlBindText(s->handle, i + 1, text.data(), static_cast<uint32_t>(text.size()));
    }
    // Leaves the statement as EXECUTE would, on its first row or at 100, so that FETCH can start
    // reading.
    s->step = rc ? rc : kvtSqlStep(s->handle, &ca);
    if (s->step < 0) {
        const sqlca failure = rc ? sqlcaOf(sqlcodeOf(rc)) : ca;
        // The driver must not keep a statement it was told has failed, so it goes and the
        // description is replaced by the failure.
        drop(request.statement);
        sf::PrepareAnswer out;
        out.ca = failure;
        sf::write(out, answer);
    }
    return answer;
}

}  // namespace kvtinstd
