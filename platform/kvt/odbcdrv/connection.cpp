// Handles, diagnostics and connections of the driver: a connection is one
// channel connection to node 0 of the data source's instance, opened by
// CONNECT with the data source's alias.
#include <odbcinst.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqlomsg.h"
#include "sqlz.h"

namespace kvtodbc {

namespace {

// kNotStarted is reported when the channel to the node cannot be opened, kForced when an open one
// is lost or was ended by the node.
constexpr SQLINTEGER kNotStarted = -1032, kForced = -1224;
constexpr const char* kMessagePrefix = "[JQZ][KVT] ";
constexpr const char* kDefaultProductId = "SQL08015";

// A key of the data source: the user's data-source file named by ODBCINI
// first (by its path, which the installer library reads as it stands now),
// then the files the driver manager searches.
std::string dataSourceValue(const std::string& dsn, const char* key) {
    // An empty buffer is the sign that the key was not found, so a key that is missing and one
    // with an empty value are treated alike.
    char value[1024] = {};
    const char* user = std::getenv("ODBCINI");
    // Only an absolute path is used here. The fallback below works key by key, so one data source
    // can take some values from the user's file and others from odbc.ini.
    if (user && *user == '/') SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, user);
    if (!value[0]) SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, "odbc.ini");
    return value;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Writes the length in two bytes, low byte first, then the text without a terminator. A length of
// 300 becomes 2C 01. The length must fit 16 bits, which is why connectTo checks its texts before
// it gets here.
void putU16Text(std::vector<uint8_t>& body, const char* text, std::size_t length) {
    body.push_back(static_cast<uint8_t>(length & 0xFF));
    body.push_back(static_cast<uint8_t>(length >> 8));
    body.insert(body.end(), text, text + length);
}

// Can be called twice: -1 marks a connection without a channel, so the descriptor is not closed
// again. The forced mark is left alone, since exchange uses it later to say why the channel is
// gone.
void endConnection(Connection* c) {
    if (c->channel >= 0) kvtChannelClose(c->channel);
    c->channel = -1;
}

// The connect of a data source with the user and password (either may be
// empty): 0, or the failure's diagnostic on the handle.
SQLRETURN connectTo(Connection* c, const std::string& dsn, const std::string& user, std::string& password) {
    // The password comes by reference because each way out of this function overwrites it, so the
    // caller's string holds only zero bytes afterwards. A new early return has to do the same.
    c->clear();
    if (c->channel >= 0) {
        // explicit_bzero is used because a plain memset of a string that is not read again may be
        // optimised away.
        explicit_bzero(password.data(), password.size());
        return failWith(c, "08002", "the connection is open already");
    }
    // The installer library keeps what it read of odbc.ini for a while in
    // each process, and drops that whenever its own writer writes: a write
    // of nothing to the null device makes this connect read the data source
    // as it stands (one made or replaced a moment ago included).
    SQLWritePrivateProfileString("KVT", nullptr, nullptr, "/dev/null");
    const std::string alias = dataSourceValue(dsn, "Database");
    std::string instance = dataSourceValue(dsn, "KvtInstance");
    std::string root = dataSourceValue(dsn, "KvtInstRoot");
    // The environment only fills in what the data source leaves out. The instance must be known in
    // the end, while an empty root is passed on as it is.
    if (instance.empty()) instance = environmentValue("KVTINSTANCE");
    if (root.empty()) root = environmentValue("KVT_INSTROOT");
    // An alias has one to eight characters. This is checked before any channel is opened, so a bad
    // data source costs the node nothing.
    if (alias.empty() || alias.size() > 8 || instance.empty()) {
        explicit_bzero(password.data(), password.size());
        return failWith(c, "IM002", "the data source \"" + dsn + "\" names no page-store database of an instance");
    }
    if (user.size() > KVT_CHANNEL_MAX_USER || password.size() > KVT_CHANNEL_MAX_PASSWORD) {
        explicit_bzero(password.data(), password.size());
        return failWith(c, "28000", "the user or password is longer than a log-on takes", -30082);
    }
    int fd = -1;
    if (kvtChannelConnectUnder(root.c_str(), instance.c_str(), 0, &fd) != 0) {
        explicit_bzero(password.data(), password.size());
        sqlca ca;
        sqloinca(&ca);
        sqlegsca(kNotStarted, 0, nullptr, nullptr, &ca);
        sqlofica(&ca);
        addSqlca(c, ca);
        // addSqlca has just appended its diagnostic, so back() is that one. It keeps its text and
        // native code and gets the state ODBC uses for a connection that could not be established.
        c->diagnostics.back().state = "08001";
        return SQL_ERROR;
    }
    std::vector<uint8_t> body;
    // The 6 is three lengths of two bytes. An alias of 6, a user of 4 and a password of 8
    // characters need 24 bytes. Without the reserve the vector could grow while it holds the
    // password and free the old block unwiped.
    body.reserve(6 + alias.size() + user.size() + password.size());  // no copy of the password is left behind
    putU16Text(body, alias.data(), alias.size());
    putU16Text(body, user.data(), user.size());
    putU16Text(body, password.data(), password.size());
    explicit_bzero(password.data(), password.size());
    // exchange refuses a connection whose channel is below zero, so the descriptor has to be in
    // place first. The forced mark of an earlier connection is dropped so that it cannot colour
    // later errors.
    c->channel = fd;
    c->forced = false;
    std::vector<uint8_t> answer;
    const bool exchanged = exchange(c, c, KVT_CHANNEL_CONNECT, body, answer);
    // The body holds the password too, so it is wiped before the outcome is looked at, on success
    // and failure alike.
    explicit_bzero(body.data(), body.size());
    // exchange has already put the diagnostic on the handle. Closing here also covers its refusals
    // that leave the channel open, and does nothing when it is closed already.
    if (!exchanged) {
        endConnection(c);
        return SQL_ERROR;
    }
    sqlca ca;
    if (!kvt::sqlframe::readSqlca(answer.data(), answer.size(), ca)) {
        endConnection(c);
        return failWith(c, "08S01", "the node's answer to the connect is not one");
    }
    if (ca.sqlcode < 0) {
        endConnection(c);
        // The diagnostic keeps the node's text and code, but a state outside class 08 is then
        // replaced by 08004. A refused log-on, -30082, is the exception and keeps its own state.
        addSqlca(c, ca);
        // A refused connect is a connection's failure to ODBC.
        if (c->diagnostics.back().state.compare(0, 2, "08") != 0 && ca.sqlcode != -30082) c->diagnostics.back().state = "08004";
        return SQL_ERROR;
    }
    // These are set only once the node has accepted the connect, so a failed attempt does not
    // change them. The alias is later the answer for the current catalog.
    c->dataSource = dsn;
    c->alias = alias;
    c->user = user;
    c->productId = dataSourceValue(dsn, "KvtProductId");
    if (c->productId.empty()) c->productId = kDefaultProductId;
    return SQL_SUCCESS;
}

// DSN, UID and PWD of a connect string, values in braces kept whole.
bool parseConnectString(const std::string& text, std::string& dsn, std::string& user, std::string& password) {
    // Each round takes one keyword and its value and leaves the position behind the semicolon.
    // "DSN={a;b};UID=u" gives the data source "a;b" and the user "u".
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equal = text.find('=', at);
        // With no further equals sign the rest may only be blanks and semicolons: "DSN=x; " is
        // accepted, "DSN=x;junk" is not.
        if (equal == std::string::npos) return std::all_of(text.begin() + at, text.end(), [](char ch) { return ch == ' ' || ch == ';'; });
        std::string key = text.substr(at, equal - at);
        // Drops what separates this keyword from the value before it. When nothing else is left
        // the key becomes empty and matches none of the names below.
        key.erase(0, key.find_first_not_of(" ;"));
        std::string value;
        at = equal + 1;
        // A brace counts only directly after the equals sign. Anywhere else it is an ordinary
        // character of the value.
        if (at < text.size() && text[at] == '{') {
            ++at;
            for (;;) {
                // The text ended before the closing brace, so the value's end is unknown and the
                // whole string is refused.
                if (at >= text.size()) return false;
                if (text[at] == '}') {
                    // A doubled closing brace stands for one in the value: "{a}}b}" gives "a}b". A
                    // single one ends the value.
                    if (at + 1 < text.size() && text[at + 1] == '}') {
                        value += '}';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at++];
            }
            // After the closing brace only a semicolon or the end may follow, so "{a}b" is refused
            // and not read as part of a value.
            if (at < text.size() && text[at] != ';') return false;
        } else {
            // When no semicolon follows, find answers npos and the minimum turns it into the end
            // of the text. An equals sign inside the value is kept, since the next keyword is
            // looked for only after the semicolon.
            const std::size_t end = std::min(text.find(';', at), text.size());
            value = text.substr(at, end - at);
            at = end;
        }
        if (at < text.size()) ++at;
        // Keywords are compared without regard to case, and those the driver does not use are
        // passed over without an error.
        if (strcasecmp(key.c_str(), "DSN") == 0) dsn = value;
        else if (strcasecmp(key.c_str(), "UID") == 0) user = value;
        else if (strcasecmp(key.c_str(), "PWD") == 0) password = value;
        // The value may have been the password, so it is wiped for every keyword.
        explicit_bzero(value.data(), value.size());
    }
    return true;
}

}  // namespace

// Only closes the descriptor. Telling the node of the end is the work of SQLDisconnect.
Connection::~Connection() { endConnection(this); }

// Appends, so the order of the calls is the order of the record numbers SQLGetDiagRec counts from
// 1. The prefix is added here and callers must not add it themselves.
void addDiagnostic(Handle* h, const std::string& state, SQLINTEGER native, const std::string& message) {
    h->diagnostics.push_back({state, native, kMessagePrefix + message});
}

void addSqlca(Handle* h, const sqlca& ca) {
    // The state is filled in on a copy, so the caller's sqlca stays as the node sent it.
    sqlca completed = ca;
    sqlofica(&completed);
    char text[1024] = {};
    // Width 0 asks for one unbroken line. A number missing from the catalogue gives a negative
    // result, and the text is then replaced by the plain "SQL code" form.
    if (sqlaintp_api(text, sizeof text, 0, "kvtsql.mo", &completed) < 0 || !text[0])
        std::snprintf(text, sizeof text, "SQL code %d", int(ca.sqlcode));
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    // sqlstate is a fixed field without a terminator, so its size has to be given.
    std::string state(completed.sqlstate, sizeof completed.sqlstate);
    // A blank state still needs a valid one for ODBC: HY000, the general error, for a negative
    // code and 01000, the general warning, otherwise.
    if (state.find_first_not_of(' ') == std::string::npos) state = ca.sqlcode < 0 ? "HY000" : "01000";
    addDiagnostic(h, state, ca.sqlcode, message);
}

// Code 100 means no more rows and leaves no diagnostic. Other positive codes are warnings: the
// call succeeds and the text waits on the handle. Only negative codes are errors.
SQLRETURN resultOf(Handle* h, const sqlca& ca) {
    if (ca.sqlcode == 0) return SQL_SUCCESS;
    if (ca.sqlcode == 100) return SQL_NO_DATA;
    addSqlca(h, ca);
    return ca.sqlcode < 0 ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
}

// Always answers SQL_ERROR, so that a caller can record the reason and return in one statement.
SQLRETURN failWith(Handle* h, const char* state, const std::string& message, SQLINTEGER native) {
    addDiagnostic(h, state, native, message);
    return SQL_ERROR;
}

namespace {

// The node's answer, looked for a while without sleeping: most come within it.
int receiveAnswer(Connection* c, uint32_t& kind, uint32_t& length, int32_t wait) {
    // The frame must already have its full size, since its current size is given as the room for
    // the answer. exchange sees to that before it calls.
    return kvtChannelReceiveSoon(c->channel, &kind, c->frame.data(), static_cast<uint32_t>(c->frame.size()), &length,
                                 wait, KVT_CHANNEL_SPIN_MICROSECONDS);
}

}  // namespace

// One request and its answer, under the connection's mutex, so that the frames of two statements
// on the same channel cannot mix. Whenever it answers false a diagnostic is on h, which may be the
// statement and not the connection, so callers need only return the error.
bool exchange(Connection* c, Handle* h, uint32_t kind, const std::vector<uint8_t>& request,
              std::vector<uint8_t>& answer) {
    std::lock_guard<std::mutex> guard(c->channelMutex);
    // The forced mark separates a connection the node ended earlier from one that is simply not
    // open, and the two get different states.
    if (c->channel < 0) {
        failWith(h, c->forced ? "08S01" : "08003", c->forced ? "the connection was forced off" : "the connection is not open",
                 c->forced ? kForced : 0);
        return false;
    }
    // Checked before anything is sent, so the channel is still in step and the connection can go
    // on being used.
    if (request.size() > KVT_CHANNEL_MAX_BODY) {
        failWith(h, "54001", "the request is longer than a frame", -101);
        return false;
    }
    if (kvtChannelSend(c->channel, kind, request.data(), static_cast<uint32_t>(request.size())) != 0) {
        endConnection(c);
        failWith(h, "08S01", "the node cannot be reached", kForced);
        return false;
    }
    // One frame's room, kept by the connection: no allocation or clearing per exchange.
    c->frame.resize(KVT_CHANNEL_MAX_BODY);
    uint32_t got = 0, length = 0;
    // A query time-out interrupts the statement in the node, whose answer then comes.
    const SQLUINTEGER timeout = h->type == SQL_HANDLE_STMT ? static_cast<Statement*>(h)->queryTimeout : 0;
    // The time-out is in seconds and the wait in milliseconds: 30 becomes 30000. Zero means no
    // limit. Requests made for a connection handle have no time-out at all.
    int rc = receiveAnswer(c, got, length, timeout ? int32_t(timeout * 1000) : KVT_CHANNEL_WAIT_FOREVER);
    if (rc == SQLO_TIMED_OUT) {
        // The interrupted request is still answered, so that answer must be read before the mutex
        // is released. Left in the channel, it would be taken for the answer to the next request.
        // This second wait has no limit.
        kvtChannelSend(c->channel, KVT_CHANNEL_INTERRUPT, nullptr, 0);
        rc = receiveAnswer(c, got, length, KVT_CHANNEL_WAIT_FOREVER);
    }
    // An answer of another kind means that requests and answers no longer match, so the channel is
    // given up just as when the node ended it. The mark set here makes later calls report the
    // loss.
    if (rc != 0 || got == KVT_CHANNEL_FORCED || got != kind) {
        endConnection(c);
        c->forced = true;
        failWith(h, "08S01", rc == 0 && got == KVT_CHANNEL_FORCED ? "the connection was forced off"
                                                                 : "the node ended the connection",
                 kForced);
        return false;
    }
    // Only the bytes received are copied. The frame keeps its full size for the next exchange, so
    // its end says nothing about the length of an answer.
    answer.assign(c->frame.begin(), c->frame.begin() + length);
    return true;
}

// Takes no lock, because exchange holds the mutex during its whole wait: locking here would wait
// for the very answer that is to be cut short.
void interrupt(Connection* c) {
    if (c->channel >= 0) kvtChannelSend(c->channel, KVT_CHANNEL_INTERRUPT, nullptr, 0);
}

// The length given back is that of the whole text, even when it is cut, so the caller can tell how
// much room is needed. "MYDB" into a buffer of 3 writes "MY" and a zero, gives 4 as the length and
// leaves warning 01004.
SQLRETURN putText(Handle* h, const std::string& text, SQLPOINTER buffer, SQLLEN size, SQLLEN* length) {
    if (length) *length = static_cast<SQLLEN>(text.size());
    if (!buffer || size <= 0) return text.empty() ? SQL_SUCCESS : (addDiagnostic(h, "01004", 0, "the text was cut"), SQL_SUCCESS_WITH_INFO);
    // The size is at least 1 here, so taking one off for the terminator cannot wrap around.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    static_cast<char*>(buffer)[count] = 0;
    if (count < text.size()) {
        addDiagnostic(h, "01004", 0, "the text was cut to fit its buffer");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

SQLRETURN putText16(Handle* h, const std::string& text, SQLPOINTER buffer, SQLSMALLINT size, SQLSMALLINT* length) {
    SQLLEN whole = 0;
    const SQLRETURN rc = putText(h, text, buffer, size, &whole);
    // A 16-bit length cannot tell more than 32767, so a longer text reports that value and does
    // not turn negative.
    if (length) *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(whole, 32767));
    return rc;
}

// A null text is empty, SQL_NTS means that the text ends at its zero, and any other negative
// length gives an empty string too.
std::string textOf(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    if (length == SQL_NTS) return reinterpret_cast<const char*>(text);
    return std::string(reinterpret_cast<const char*>(text), length < 0 ? 0 : static_cast<std::size_t>(length));
}

}  // namespace kvtodbc

using namespace kvtodbc;

namespace {

template <typename T>
T* handleOf(SQLHANDLE h, SQLSMALLINT type) {
    // allocate stores a pointer to the derived object as a plain handle, and here it is read as a
    // Handle. This holds only while Handle lies at the start of each handle type.
    auto* handle = static_cast<Handle*>(h);
    // A null handle and one of another type both give null, which the entry points turn into
    // SQL_INVALID_HANDLE.
    return handle && handle->type == type ? static_cast<T*>(handle) : nullptr;
}

SQLRETURN allocate(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    // The output is set to the null handle right after this check, so a failure further on leaves
    // no stale handle with the caller.
    if (!output) return SQL_ERROR;
    *output = SQL_NULL_HANDLE;
    switch (type) {
    case SQL_HANDLE_ENV: *output = new Environment(); return SQL_SUCCESS;
    case SQL_HANDLE_DBC: {
        auto* env = handleOf<Environment>(input, SQL_HANDLE_ENV);
        if (!env) return SQL_INVALID_HANDLE;
        *output = new Connection(env);
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        auto* dbc = handleOf<Connection>(input, SQL_HANDLE_DBC);
        if (!dbc) return SQL_INVALID_HANDLE;
        // The input handle is valid here, so the reason can be put on the connection, where the
        // application looks for it after a failed allocation.
        if (dbc->channel < 0) return failWith(dbc, "08003", "the connection is not open");
        auto* s = new Statement(dbc);
        s->queryTimeout = dbc->queryTimeout;  // the connection's time-out is each new statement's
        // The connection keeps its statements so that SQLDisconnect can free them and SQLEndTran
        // can close their cursors.
        dbc->statements.push_back(s);
        *output = s;
        return SQL_SUCCESS;
    }
    default: return SQL_ERROR;
    }
}

// The diagnostics of a handle, for the entry points and SQLError (a call of
// an entry point by its name from inside would reach the driver manager's).
SQLRETURN diagnosticRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state, SQLINTEGER* native,
                           SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length);
SQLRETURN diagnosticField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                          SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length);

}  // namespace

extern "C" {

KVT_EXPORT SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    return allocate(type, input, output);
}

KVT_EXPORT SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    auto* h = static_cast<Handle*>(handle);
    if (!h || h->type != type) return SQL_INVALID_HANDLE;
    if (type == SQL_HANDLE_STMT) {
        freeStatement(static_cast<Statement*>(h));
        return SQL_SUCCESS;
    }
    if (type == SQL_HANDLE_DBC) {
        auto* c = static_cast<Connection*>(h);
        // Deleting an open connection would close the channel without the disconnect request, so
        // the application has to call SQLDisconnect first.
        if (c->channel >= 0) return failWith(c, "HY010", "the connection is open: disconnect first");
        delete c;
        return SQL_SUCCESS;
    }
    // Only three types are ever allocated and two are dealt with above, so the handle is an
    // environment.
    delete static_cast<Environment*>(h);
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    auto* env = handleOf<Environment>(handle, SQL_HANDLE_ENV);
    if (!env) return SQL_INVALID_HANDLE;
    env->clear();
    if (attribute == SQL_ATTR_ODBC_VERSION) {
        // ODBC passes integer attributes in the pointer itself, so the value is converted and
        // never read through.
        env->version = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(value));
        return SQL_SUCCESS;
    }
    // Accepted so that applications can set them, but nothing is stored: SQLGetEnvAttr answers
    // fixed values for these.
    if (attribute == SQL_ATTR_OUTPUT_NTS || attribute == SQL_ATTR_CONNECTION_POOLING || attribute == SQL_ATTR_CP_MATCH)
        return SQL_SUCCESS;
    return failWith(env, "HY092", "the environment attribute is not one the driver knows");
}

KVT_EXPORT SQLRETURN SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER, SQLINTEGER* length) {
    auto* env = handleOf<Environment>(handle, SQL_HANDLE_ENV);
    if (!env) return SQL_INVALID_HANDLE;
    env->clear();
    SQLINTEGER answer = 0;
    if (attribute == SQL_ATTR_ODBC_VERSION) answer = env->version;
    else if (attribute == SQL_ATTR_OUTPUT_NTS) answer = SQL_TRUE;
    else if (attribute != SQL_ATTR_CONNECTION_POOLING && attribute != SQL_ATTR_CP_MATCH)
        return failWith(env, "HY092", "the environment attribute is not one the driver knows");
    if (value) *static_cast<SQLINTEGER*>(value) = answer;
    if (length) *length = sizeof answer;
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLConnect(SQLHDBC handle, SQLCHAR* server, SQLSMALLINT serverLength, SQLCHAR* user,
                                SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength) {
    auto* c = handleOf<Connection>(handle, SQL_HANDLE_DBC);
    if (!c) return SQL_INVALID_HANDLE;
    // A copy of its own, because connectTo overwrites the password it is given and the
    // application's buffer must not change.
    std::string secret = textOf(password, passwordLength);
    return connectTo(c, textOf(server, serverLength), textOf(user, userLength), secret);
}

KVT_EXPORT SQLRETURN SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                      SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
    auto* c = handleOf<Connection>(handle, SQL_HANDLE_DBC);
    if (!c) return SQL_INVALID_HANDLE;
    c->clear();
    if (completion != SQL_DRIVER_NOPROMPT) return failWith(c, "HYC00", "the driver does not prompt: use SQL_DRIVER_NOPROMPT");
    std::string text = textOf(in, inLength);
    std::string dsn, user, password;
    const bool parsed = parseConnectString(text, dsn, user, password);
    // The connect string may contain the password, so this copy is wiped as soon as it is split,
    // before the result is looked at.
    explicit_bzero(text.data(), text.size());
    if (!parsed || dsn.empty()) {
        explicit_bzero(password.data(), password.size());
        return failWith(c, "08001", "the connect string names no data source");
    }
    SQLRETURN rc = connectTo(c, dsn, user, password);
    if (SQL_SUCCEEDED(rc)) {
        // The completed string names the data source and user, never the password.
        std::string completed = "DSN={" + dsn + "};";
        if (!user.empty()) completed += "UID={" + user + "};";
        // A completed string that does not fit only turns the success into one with a warning. The
        // connection stays open.
        if (putText16(c, completed, out, outSize, outLength) == SQL_SUCCESS_WITH_INFO) rc = SQL_SUCCESS_WITH_INFO;
    }
    return rc;
}

KVT_EXPORT SQLRETURN SQLDisconnect(SQLHDBC handle) {
    auto* c = handleOf<Connection>(handle, SQL_HANDLE_DBC);
    if (!c) return SQL_INVALID_HANDLE;
    // The statements are freed before the channel is closed. The loop below needs freeStatement to
    // take each one out of the list, otherwise it would not end.
    c->clear();
    while (!c->statements.empty()) freeStatement(c->statements.back());
    if (c->channel >= 0) {
        // The node rolls back what the connection left open.
        std::vector<uint8_t> answer;
        // The result is ignored and its diagnostics are cleared: when the node is gone already,
        // the connection is closed all the same and the disconnect succeeds.
        exchange(c, c, KVT_CHANNEL_DISCONNECT, {}, answer);
        c->clear();
    }
    endConnection(c);
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    auto* c = handleOf<Connection>(handle, SQL_HANDLE_DBC);
    if (!c) return SQL_INVALID_HANDLE;
    c->clear();
    const auto number = static_cast<SQLUINTEGER>(reinterpret_cast<uintptr_t>(value));
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
        // Only the change from off to on needs the node, and only with an open channel. Before the
        // connect the setting is just remembered.
        if (number == SQL_AUTOCOMMIT_ON && c->autocommit == SQL_AUTOCOMMIT_OFF && c->channel >= 0) {
            // Switching automatic commit on commits the unit that is open.
            std::vector<uint8_t> request, answer;
            kvt::sqlframe::writeEndTran(kvt::sqlframe::kCommit, request);
            // When the exchange fails the setting stays off, so that it does not claim a switch
            // that the node never took part in.
            if (!exchange(c, c, KVT_CHANNEL_ENDTRAN, request, answer)) return SQL_ERROR;
        }
        c->autocommit = number;
        return SQL_SUCCESS;
    case SQL_ATTR_TXN_ISOLATION: c->isolation = number; return SQL_SUCCESS;
    // Copied into a statement when it is allocated, so a change here does not reach the statements
    // that exist already.
    case SQL_ATTR_QUERY_TIMEOUT: c->queryTimeout = number; return SQL_SUCCESS;
    case SQL_ATTR_LOGIN_TIMEOUT:
    case SQL_ATTR_CONNECTION_TIMEOUT:
    case SQL_ATTR_ACCESS_MODE:
    case SQL_ATTR_TRACE:
    case SQL_ATTR_QUIET_MODE:
    case SQL_ATTR_ODBC_CURSORS:
    case SQL_ATTR_PACKET_SIZE:
    case SQL_ATTR_METADATA_ID:
        return SQL_SUCCESS;
    default: return failWith(c, "HY092", "the connection attribute is not one the driver knows");
    }
}

KVT_EXPORT SQLRETURN SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                                       SQLINTEGER* length) {
    auto* c = handleOf<Connection>(handle, SQL_HANDLE_DBC);
    if (!c) return SQL_INVALID_HANDLE;
    c->clear();
    SQLUINTEGER answer = 0;
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT: answer = c->autocommit; break;
    case SQL_ATTR_TXN_ISOLATION: answer = c->isolation; break;
    case SQL_ATTR_QUERY_TIMEOUT: answer = c->queryTimeout; break;
    // Tells only what the driver knows: the channel counts as dead once it was closed, for
    // instance by a failed exchange. The node is not asked.
    case SQL_ATTR_CONNECTION_DEAD: answer = c->channel >= 0 ? SQL_CD_FALSE : SQL_CD_TRUE; break;
    case SQL_ATTR_ACCESS_MODE: answer = SQL_MODE_READ_WRITE; break;
    case SQL_ATTR_LOGIN_TIMEOUT:
    case SQL_ATTR_CONNECTION_TIMEOUT:
    case SQL_ATTR_METADATA_ID:
    case SQL_ATTR_TRACE: answer = 0; break;
    // The one attribute here that is a text, so it returns on its own: its length is that of the
    // alias, not of the number written at the end.
    case SQL_ATTR_CURRENT_CATALOG: {
        SQLLEN whole = 0;
        const SQLRETURN rc = putText(c, c->alias, value, size, &whole);
        if (length) *length = static_cast<SQLINTEGER>(whole);
        return rc;
    }
    default: return failWith(c, "HY092", "the connection attribute is not one the driver knows");
    }
    if (value) *static_cast<SQLUINTEGER*>(value) = answer;
    if (length) *length = sizeof answer;
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    if (type == SQL_HANDLE_ENV) return SQL_SUCCESS;  // the driver manager ends each connection's unit
    auto* c = handleOf<Connection>(handle, SQL_HANDLE_DBC);
    if (!c || type != SQL_HANDLE_DBC) return SQL_INVALID_HANDLE;
    c->clear();
    // Checked before any cursor is closed, so a wrong completion leaves the statements as they
    // were.
    if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) return failWith(c, "HY012", "the completion is not commit or rollback");
    // Commit and rollback both end every cursor of the connection. The rows already fetched are
    // dropped before the request goes out, whatever the node then answers.
    for (Statement* s : c->statements) s->cursorOpen = false, s->rows.clear(), s->haveRow = false;
    std::vector<uint8_t> request, answer;
    kvt::sqlframe::writeEndTran(completion == SQL_COMMIT ? kvt::sqlframe::kCommit : kvt::sqlframe::kRollback, request);
    if (!exchange(c, c, KVT_CHANNEL_ENDTRAN, request, answer)) return SQL_ERROR;
    sqlca ca;
    if (!kvt::sqlframe::readSqlca(answer.data(), answer.size(), ca)) return failWith(c, "08S01", "the node's answer is not one");
    return resultOf(c, ca);
}

KVT_EXPORT SQLRETURN SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                   SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    return diagnosticRecord(type, handle, record, state, native, message, size, length);
}

KVT_EXPORT SQLRETURN SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                     SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    return diagnosticField(type, handle, record, field, value, size, length);
}

KVT_EXPORT SQLRETURN SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* state, SQLINTEGER* native,
                              SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    // The most specific handle given is the one read: the statement, then the connection, then the
    // environment.
    Handle* h = stmt ? static_cast<Handle*>(stmt) : dbc ? static_cast<Handle*>(dbc) : static_cast<Handle*>(env);
    if (!h) return SQL_INVALID_HANDLE;
    if (h->errorRead >= h->diagnostics.size()) return SQL_NO_DATA;
    // errorRead counts the records handed out so far and is raised before use, so the first call
    // reads record 1. The check above ends the series once all are read.
    const SQLRETURN rc =
        diagnosticRecord(h->type, h, SQLSMALLINT(++h->errorRead), state, native, message, size, length);
    return rc == SQL_SUCCESS_WITH_INFO ? SQL_SUCCESS : rc;
}

}  // extern "C"

namespace {

SQLRETURN diagnosticRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state, SQLINTEGER* native,
                           SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    auto* h = static_cast<Handle*>(handle);
    if (!h || h->type != type) return SQL_INVALID_HANDLE;
    // Records count from 1 here, so 0, which SQLGetDiagField takes as the header, is an error.
    if (record < 1 || size < 0) return SQL_ERROR;
    if (std::size_t(record) > h->diagnostics.size()) return SQL_NO_DATA;
    const Diagnostic& d = h->diagnostics[std::size_t(record) - 1];
    // Padding with five blanks before the copy means that six bytes can be read even from a short
    // state. The caller's buffer must hold five characters and the zero.
    if (state) std::memcpy(state, (d.state + "     ").c_str(), 6), state[5] = 0;
    if (native) *native = d.native;
    // The diagnostic's own record is not touched by the cut of its text.
    SQLLEN whole = static_cast<SQLLEN>(d.message.size());
    if (length) *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(whole, 32767));
    // Without a buffer only the length is given, so an application can ask for it first and then
    // make room.
    if (message && size > 0) {
        const std::size_t count = std::min(d.message.size(), std::size_t(size - 1));
        std::memcpy(message, d.message.data(), count);
        message[count] = 0;
        if (count < d.message.size()) return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

SQLRETURN diagnosticField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                          SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    auto* h = static_cast<Handle*>(handle);
    if (!h || h->type != type) return SQL_INVALID_HANDLE;
    // Record 0 is the header, whose fields concern the whole call: the number of records, and the
    // row count for statements only.
    if (record == 0) {
        if (field == SQL_DIAG_NUMBER) {
            if (value) *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(h->diagnostics.size());
            return SQL_SUCCESS;
        }
        if (field == SQL_DIAG_ROW_COUNT && type == SQL_HANDLE_STMT) {
            if (value) *static_cast<SQLLEN*>(value) = static_cast<SQLLEN>(static_cast<Statement*>(h)->rowCount);
            return SQL_SUCCESS;
        }
        if (field == SQL_DIAG_RETURNCODE) return SQL_SUCCESS;
        return SQL_ERROR;
    }
    if (record < 1 || std::size_t(record) > h->diagnostics.size()) return SQL_NO_DATA;
    const Diagnostic& d = h->diagnostics[std::size_t(record) - 1];
    // Takes the "text was cut" diagnostic that putText16 may add. On h itself it would grow the
    // list being read, and could move the records so that d no longer refers to one.
    Handle scratch(type);
    switch (field) {
    case SQL_DIAG_SQLSTATE: return putText16(&scratch, d.state, value, size, length);
    case SQL_DIAG_NATIVE:
        if (value) *static_cast<SQLINTEGER*>(value) = d.native;
        return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT: return putText16(&scratch, d.message, value, size, length);
    // States that begin with IM are defined by ODBC, and the others are answered as those of the
    // SQL standard.
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN: return putText16(&scratch, d.state.compare(0, 2, "IM") == 0 ? "ODBC 3.0" : "ISO 9075", value, size, length);
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: return putText16(&scratch, "", value, size, length);
    default: return SQL_ERROR;
    }
}

}  // namespace

