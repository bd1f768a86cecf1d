/*
 * Drives a wrapper library the way an engine would, from one thread, and turns each call's outcome
 * into a Step. The order is loadWrapper, createServer, perhaps createUserMapping, then statements,
 * transactions and nicknames, and finish at the end. Statements get their connection through
 * sqlqgConnect, which keeps it for the thread until the unit of work ends, and exchange values
 * with the wrapper through the buffers of a Records object. Servers, nicknames and the records the
 * wrapper fills are kept in the harness until finish deletes them and counts what is left over.
 */
#include "Harness.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlv.h"
#include "sqloedu.h"

namespace kvt::qg {

namespace {

constexpr int kSystemError = -901;

int allocationFailure(const char* what) { return sqlqgError("qgharness", -1822, 1, -1, what); }

// The run-time records of one statement: its values with their buffers, the
// two lists and the description, alive as long as the operation.
class Records {
public:
    // The query record points into this object: to the text of m_sql, to the two lists and through
    // them to the slots. A Records must therefore not be copied or moved while in use, and must
    // outlive the operation built on query(). An empty value list is passed as a null pointer, not
    // as a list of zero columns.
    Records(const std::string& sql, const std::vector<Value>& inputs, const std::vector<Value>& outputs)
        : m_sql(sql) {
        fill(m_inputs, m_inputColumns, m_inputList, inputs);
        fill(m_outputs, m_outputColumns, m_outputList, outputs);
        m_query.statement = m_sql.c_str();
        m_query.input = inputs.empty() ? nullptr : &m_inputList;
        m_query.output = outputs.empty() ? nullptr : &m_outputList;
    }
    sqlri_rquery* query() { return &m_query; }
    // Copies the output buffers as they stand. The wrapper writes each row to the same buffers, so
    // this has to be called after a fetch and before the next one.
    std::vector<Value> row() const {
        std::vector<Value> values;
        for (size_t i = 0; i < m_outputs.size(); ++i) values.push_back(read(m_outputs[i]));
        return values;
    }

private:
    struct Slot {
        sqlri_rcol column{};
        std::vector<char> buffer;
    };
    static void fill(std::vector<Slot>& slots, std::vector<sqlri_rcol*>& pointers, sqlri_rcollist& list,
                     const std::vector<Value>& values) {
        // Sized once, before any address is taken: growing the vector later would move the slots
        // and leave the column pointers dangling.
        slots.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            Slot& slot = slots[i];
            std::memcpy(slot.column.eye, SQLRI_RCOL_EYE, 4);
            slot.column.value.type = v.kind;
            slot.column.value.flags = v.null ? 1 : 0;
            switch (v.kind) {
            case 0: {
                const int16_t n = static_cast<int16_t>(v.integer);
                slot.buffer.assign(reinterpret_cast<const char*>(&n), reinterpret_cast<const char*>(&n) + 2);
                break;
            }
            case 4: {
                const float f = static_cast<float>(v.real);
                slot.buffer.assign(reinterpret_cast<const char*>(&f), reinterpret_cast<const char*>(&f) + 4);
                break;
            }
            case 1: {
                const int32_t n = static_cast<int32_t>(v.integer);
                slot.buffer.assign(reinterpret_cast<const char*>(&n), reinterpret_cast<const char*>(&n) + 4);
                break;
            }
            case 5:
                slot.buffer.assign(reinterpret_cast<const char*>(&v.integer), reinterpret_cast<const char*>(&v.integer) + 8);
                break;
            case 3:
                slot.buffer.assign(reinterpret_cast<const char*>(&v.real), reinterpret_cast<const char*>(&v.real) + 8);
                break;
            default: {
                // Makes room for the longer of the present text and the declared length, plus a
                // terminating zero. The text "abc" with length 10 gets 11 zeroed bytes, value
                // length 3 and column length 10; an output column of length 20 has no text yet and
                // gets 21 bytes, value length 0 and column length 20.
                const size_t room = std::max<size_t>(v.text.size(), static_cast<size_t>(v.length)) + 1;
                slot.buffer.assign(room, '\0');
                std::memcpy(slot.buffer.data(), v.text.data(), v.text.size());
                slot.column.value.length = static_cast<int16_t>(v.text.size());
                slot.column.column_length = static_cast<int32_t>(room - 1);
            }
            }
            // For the kinds stored in binary form the length is the size of the buffer, such as 8
            // for kind 5. Kind 2 went through the default branch and has its text's length so far.
            if (v.kind <= 5 && v.kind != 2) slot.column.value.length = static_cast<int16_t>(slot.buffer.size());
            // A caller's own length word replaces the computed one; a negative word means that
            // none was given. It changes only the length field, not the size of the buffer.
            if (v.lengthWord >= 0) slot.column.value.length = v.lengthWord;
            slot.column.buffer_length = static_cast<int32_t>(slot.buffer.size());
            slot.column.value.data = slot.buffer.data();
            slot.column.value.codepage = v.codepage;
            slot.column.literal = v.literal;
            slot.column.target_kind = v.targetKind;
            slot.column.maximum_length = v.maximumLength;
            slot.column.bit_data = v.bitData;
        }
        for (Slot& slot : slots) pointers.push_back(&slot.column);
        std::memcpy(list.eye, SQLRI_RCOLLIST_EYE, 4);
        list.count = static_cast<int32_t>(slots.size());
        // Taken after the last push_back, since an earlier address could be lost when the vector
        // grows.
        list.columns = pointers.data();
    }
    // Turns one output buffer back into a Value, by the kind that is in the column record now. The
    // numbers are copied out with memcpy because a char buffer promises no alignment for them.
    static Value read(const Slot& slot) {
        Value v;
        v.kind = slot.column.value.type;
        v.null = (slot.column.value.flags & 1) != 0;
        // For a null the buffer is not looked at, as it may still hold the previous row's bytes.
        if (v.null) return v;
        const char* data = slot.buffer.data();
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        char text[SQLV_TIMESTAMP_TEXT_SIZE + 8] = {};
        switch (v.kind) {
        case 0: { int16_t n; std::memcpy(&n, data, 2); v.integer = n; break; }
        case 1: { int32_t n; std::memcpy(&n, data, 4); v.integer = n; break; }
        case 5: std::memcpy(&v.integer, data, 8); break;
        case 3: std::memcpy(&v.real, data, 8); break;
        case 4: { float f; std::memcpy(&f, data, 4); v.real = f; break; }
        case 2: {
            // For kind 2 the length field is two numbers in one word, the low byte and the high
            // byte: 0x0205 is handed on as 5 and 2. If the conversion fails, the text stays empty,
            // as it does for the date, time and timestamp kinds below.
            const int16_t word = slot.column.value.length;
            char digits[40] = {};
            if (sqlrxDecToCharWithDelimiter(bytes, digits, word & 0xFF, (word >> 8) & 0xFF, '.') == 0) v.text = digits;
            break;
        }
        // Kind 256 is read at the full column length, padding included, whereas the default branch
        // takes only the value length that was set for this row.
        case 256: v.text.assign(data, static_cast<size_t>(slot.column.column_length)); break;
        case 261: if (sqlvdate2char(bytes, SQLV_FORM_SQL, text) == 0) v.text = text; break;
        case 262: if (sqlvtime2char(bytes, SQLV_FORM_SQL, text) == 0) v.text = text; break;
        case 263: if (sqlvstmp2char(bytes, SQLV_FORM_SQL, text) == 0) v.text = text; break;
        default: v.text.assign(data, static_cast<size_t>(slot.column.value.length));
        }
        return v;
    }
    std::string m_sql;
    std::vector<Slot> m_inputs, m_outputs;
    std::vector<sqlri_rcol*> m_inputColumns, m_outputColumns;
    sqlri_rcollist m_inputList{}, m_outputList{};
    sqlri_rquery m_query{};
};

// Names and values go with their lengths, so neither depends on a terminating zero.
void addOptions(Catalog_Info& info, const Options& options) {
    for (const auto& [name, value] : options)
        info.add_option(name.data(), static_cast<int>(name.size()), value.data(), static_cast<int>(value.size()), 0, "");
}

// A null gives the same empty text as an empty string; a caller who must tell them apart has to
// look at the null field. Real numbers are written with up to 15 significant digits and no
// trailing zeros, so 2.50 becomes 2.5.
std::string valueText(const Value& v) {
    if (v.null) return "";
    switch (v.kind) {
    case 0: case 1: case 5: return std::to_string(v.integer);
    case 3: case 4: {
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", v.real);
        return text;
    }
    default: return v.text;
    }
}

}  // namespace

// The length comes from sqlerrml, as the token field of an SQLCA need not end in a zero; a
// negative length counts as none. Separators become bars, so the tokens T1 and C2 read T1|C2.
std::string Step::tokens() const {
    std::string text(error.sqlerrmc, static_cast<size_t>(error.sqlerrml > 0 ? error.sqlerrml : 0));
    for (char& c : text)
        if (c == SQLCA_TOKEN_SEPARATOR) c = '|';
    return text;
}

Value integerValue(int64_t v) { return Value{1, false, v, 0, {}, 0}; }
// Kind 257 takes the default branch of Records::fill, with the text's own size as the declared
// length.
Value textValue(const std::string& v) { return Value{257, false, 0, 0, v, static_cast<int32_t>(v.size())}; }
Value nullValue(uint16_t kind) { return Value{kind, true, 0, 0, {}, 0}; }
// Describes an output column: it carries no value, and its length decides how much room the buffer
// of a text kind gets.
Value column(uint16_t kind, int32_t length) { return Value{kind, false, 0, 0, {}, length}; }

// One line per row with bars between the values: a row of 1, null and x gives "1||x" and a
// newline.
std::string rowsText(const std::vector<std::vector<Value>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + valueText(row[i]);
        text += "\n";
    }
    return text;
}

Harness::Harness(std::string folder) : m_folder(std::move(folder)), m_agent(std::this_thread::get_id()) {
    if (m_folder.empty()) {
        const char* install = std::getenv("KVT_INSTALL_PATH");
        m_folder = std::string(install ? install : "") + "/lib";
    }
    // The agent's objects come from a pool of their own, so that the end
    // can tell whether any block of theirs is left.
    if (sqlo_get_static_data() == nullptr) {
        // Only a thread without static data is adopted, and m_adopted remembers it, so that finish
        // releases the thread only if the harness adopted it.
        uint32_t id = 0;
        m_adopted = kvtEduAdoptThread("qgharness", &id) == 0;
    }
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    if (data && sqlogmpol2(nullptr, 0, SQLO_POOL_NO_LIMIT, 0, 0, 0, &m_pool) == 0) {
        // The previous default pool is kept for finish to put back. If the pool cannot be made,
        // the default stays as it was.
        m_previousPool = data->defaultPool;
        data->defaultPool = m_pool;
    }
    // Objects that exist already are not the harness's own; finish subtracts this number from its
    // count.
    m_liveAtStart = Sqlqg_Base_Class::live_objects();
    sqlqgErrorreset();
}

// Runs the cleanup if the caller did not. As finish asserts the agent's thread, a harness that is
// not finished has to be destroyed on the thread that made it.
Harness::~Harness() {
    if (!m_finished) finish();
}

// The argument is evaluated before the body, so an error raised while computing rc is already
// recorded when it is fetched here. The reset keeps it from showing up in the next Step.
Step Harness::stepResult(int rc) const {
    Step step;
    step.rc = rc;
    sqlqgGetError(&step.error);
    sqlqgErrorreset();
    return step;
}

// The registry keeps connections by thread id, so a call from elsewhere would get a different
// connection, and one that finish does not end.
void Harness::assertAgent() const {
    if (std::this_thread::get_id() != m_agent)
        throw std::logic_error("a harness and its connections belong to the thread that made them");
}

// Null for a name that createServer did not record; callers turn that into an error.
FencedRelational_Server* Harness::server(const std::string& name) const {
    for (const auto& [n, s] : m_servers)
        if (n == name) return s;
    return nullptr;
}

// Works once per harness: loads the module, looks up its hook by name, and lets the hook make the
// wrapper, which is then initialized with the options.
Step Harness::loadWrapper(const std::string& library, const Options& options) {
    assertAgent();
    if (m_wrapper) return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "wrapper loaded already"));
    std::strncpy(m_module.name, library.c_str(), sizeof m_module.name - 1);
    if (int rc = sqloLoadModule(&m_module, m_folder.c_str(), 0); rc != 0)
        return stepResult(sqlqgError("qgharness", kSystemError, 2, -1, "cannot load wrapper", -1, library.c_str()));
    void* hook = nullptr;
    if (sqloResolveAddress(0, &m_module, "FencedWrapper_Hook", &hook) != 0)
        return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "no FencedWrapper_Hook"));
    // The address is called as a function without arguments that returns the wrapper. The harness
    // owns the result and deletes it in finish, before the module is unloaded.
    m_wrapper = reinterpret_cast<FencedRelational_Wrapper* (*)()>(hook)();
    // If the hook has already recorded an error, that one is kept; only otherwise is a general one
    // raised.
    if (m_wrapper == nullptr) return stepResult(sqlqgErrortest() ? -901 : sqlqgError("qgharness", -901, 1, -1, "no wrapper"));
    int rc = 0;
    Wrapper_Info info(&rc);
    addOptions(info, options);
    return stepResult(m_wrapper->initialize_wrapper(&info));
}

Step Harness::createServer(const std::string& name, const std::string& type, const std::string& version,
                           const Options& options, const std::optional<std::pair<std::string, std::string>>& logon) {
    assertAgent();
    if (m_wrapper == nullptr) return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "no wrapper"));
    int rc = 0;
    FencedRelational_Server* made = m_wrapper->create_server(name.c_str(), &rc);
    // Recorded before rc is checked, so finish deletes the server even if its creation or
    // initialization reported an error.
    if (made) m_servers.emplace_back(name, made);
    if (rc != 0 || made == nullptr) return stepResult(rc != 0 ? rc : sqlqgError("qgharness", -901, 1, -1, "no server"));
    Server_Info info(&rc);
    info.copy_set_valid_and_terminate(type.data(), static_cast<int>(type.size()), info.server_type);
    info.copy_set_valid_and_terminate(version.data(), static_cast<int>(version.size()), info.server_version);
    if (logon) {
        info.copy_set_valid_and_terminate(logon->first.data(), static_cast<int>(logon->first.size()), info.remote_authid);
        info.copy_set_valid_and_terminate(logon->second.data(), static_cast<int>(logon->second.size()),
                                          info.remote_password);
    }
    addOptions(info, options);
    return stepResult(made->initialize_server(&info));
}

// Until addUserMapping accepts the user, it belongs to this function, and each failing path
// deletes it. Afterwards the registry owns it. sqlqgConnect finds it only on a thread whose
// authorization id, set by setAuthorizationId, equals authid.
Step Harness::createUserMapping(const std::string& serverName, const std::string& authid, const Options& options) {
    assertAgent();
    FencedRelational_Server* target = server(serverName);
    if (target == nullptr) return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "no such server"));
    int rc = 0;
    auto* user = static_cast<FencedRelational_User*>(target->create_remote_user(authid.c_str(), &rc));
    if (rc != 0 || user == nullptr) {
        delete user;
        return stepResult(rc != 0 ? rc : sqlqgError("qgharness", -901, 1, -1, "no user"));
    }
    User_Info info(&rc);
    addOptions(info, options);
    if (rc = user->initialize_user(&info); rc != 0) {
        delete user;
        return stepResult(rc);
    }
    // False also when the registry does not know the server's name, not only for a second mapping
    // of the same id.
    if (!addUserMapping(serverName, authid, user)) {
        delete user;
        return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "user mapping exists"));
    }
    return stepResult(0);
}

// Gives the thread's connection, made on first use. The registry owns it, so callers must not
// delete it. Null goes with a nonzero rc, and callers pass that on through stepResult.
Remote_Connection* Harness::agentConnection(const std::string& server, int* rc) {
    assertAgent();
    Remote_Connection* connection = nullptr;
    *rc = sqlqgConnect(server.c_str(), &connection);
    return *rc == 0 ? connection : nullptr;
}

Step Harness::connect(const std::string& server) {
    int rc = 0;
    agentConnection(server, &rc);
    return stepResult(rc);
}

Step Harness::query(const std::string& server, const std::string& sql, const std::vector<Value>& inputs,
                    const std::vector<Value>& outputs, std::vector<std::vector<Value>>* rows, int* ended) {
    int rc = 0;
    Remote_Connection* connection = agentConnection(server, &rc);
    if (connection == nullptr) return stepResult(rc);
    // Declared before the operation and destroyed after it, since the operation works on its
    // buffers.
    Records records(sql, inputs, outputs);
    auto* op = new (&rc) Runtime_Operation(&rc, records.query());
    if (op == nullptr) return stepResult(allocationFailure("no runtime operation"));
    Remote_Query* query = nullptr;
    rc = connection->create_remote_query(op, &query);
    // Each row is copied out before the next fetch overwrites it. The loop ends with any nonzero
    // result, which for a complete result is SQLQG_END_OF_DATA: with two rows the fetches return
    // 0, 0 and the end.
    while (rc == 0 && query) {
        rc = query->fetch_row();
        if (rc == 0 && rows) rows->push_back(records.row());
    }
    // The caller gets the raw code here, before the normal end of data is turned into 0 for the
    // Step.
    if (ended) *ended = rc;
    if (rc == SQLQG_END_OF_DATA) rc = 0;
    // A query that exists is closed even after a failed fetch, and the earlier error wins over one
    // from closing. It is deleted before the operation it was made from.
    if (query) {
        const int closed = query->close_query(2);
        if (rc == 0) rc = closed;
        delete query;
    }
    delete op;
    return stepResult(rc);
}

// For statements that change rows, such as an INSERT. There are no output columns, so the query's
// output list is null, and update_row stores its count through the caller's pointer.
Step Harness::change(const std::string& server, const std::string& sql, const std::vector<Value>& inputs,
                     int32_t* rows) {
    int rc = 0;
    Remote_Connection* connection = agentConnection(server, &rc);
    if (connection == nullptr) return stepResult(rc);
    Records records(sql, inputs, {});
    auto* op = new (&rc) Runtime_Operation(&rc, records.query());
    if (op == nullptr) return stepResult(allocationFailure("no runtime operation"));
    Remote_IUD* iud = nullptr;
    rc = connection->create_remote_iud(op, &iud);
    if (rc == 0 && iud) rc = iud->update_row(rows);
    delete iud;
    delete op;
    return stepResult(rc);
}

// Prepares the statement first and then lets its description decide: with at least one described
// column it is opened, fetched and closed, otherwise it is executed once. The wrapper reports
// through info.described whether it has filled the list.
Step Harness::passthru(const std::string& server, const std::string& sql, const std::vector<Value>& inputs,
                       const std::vector<Value>& outputs, std::vector<std::string>* described,
                       std::vector<std::vector<Value>>* rows) {
    int rc = 0;
    Remote_Connection* connection = agentConnection(server, &rc);
    if (connection == nullptr) return stepResult(rc);
    Records records(sql, inputs, outputs);
    sqlri_rpassthru info{};
    info.input = inputs.empty() ? 0 : 1;
    records.query()->passthru = &info;
    auto* op = new (&rc) Runtime_Operation(&rc, records.query());
    auto* list = new (&rc) Runtime_Data_Desc_List(&rc);
    Remote_Passthru* pt = nullptr;
    // Both records are needed; if either is missing, no wrapper call is made, pt stays null and
    // the steps below are skipped down to the deletes, which accept null.
    rc = op && list ? connection->create_remote_passthru(op, &pt) : allocationFailure("no pass-through records");
    if (rc == 0 && pt) rc = pt->prepare_remote_passthru(list);
    // A statement that the preparation did not describe (one without a
    // result) is described as the engine asks for it.
    if (rc == 0 && pt && info.described != 1) rc = pt->describe_passthru(list);
    for (int i = 0; rc == 0 && described && i < list->get_number_of_values(); ++i) {
        const Runtime_Data_Desc* d = list->get_ith_value(i);
        // Each column becomes its name, a colon and its kind, such as ID:1. The name is cut by its
        // length field.
        described->push_back(std::string(d->name, static_cast<size_t>(d->name_length)) + ":" + std::to_string(d->kind));
    }
    if (rc == 0 && pt && list->get_number_of_values() > 0) {
        rc = pt->open_passthru();
        while (rc == 0) {
            rc = pt->fetch_passthru();
            if (rc == 0 && rows) rows->push_back(records.row());
        }
        if (rc == SQLQG_END_OF_DATA) rc = 0;
        // Closes even if opening or fetching failed, and the first error is the one reported.
        const int closed = pt->close_passthru();
        if (rc == 0) rc = closed;
    } else if (rc == 0 && pt) {
        rc = pt->execute_passthru();
    }
    // Also holds for a statement without a result: its empty description must have been marked as
    // given, or the Step fails although the statement ran.
    if (rc == 0 && info.described != 1) rc = sqlqgError("qgharness", kSystemError, 1, -1, "result not described");
    delete pt;
    delete list;
    delete op;
    return stepResult(rc);
}

// Takes the lock in two steps, and execute_lock is called only if prepare_lock returned 0. The
// statement has neither inputs nor outputs.
Step Harness::lock(const std::string& server, const std::string& sql) {
    int rc = 0;
    Remote_Connection* connection = agentConnection(server, &rc);
    if (connection == nullptr) return stepResult(rc);
    Records records(sql, {}, {});
    auto* op = new (&rc) Runtime_Operation(&rc, records.query());
    if (op == nullptr) return stepResult(allocationFailure("no runtime operation"));
    Remote_Lock* lock = nullptr;
    rc = connection->create_remote_lock(op, &lock);
    if (rc == 0 && lock) rc = lock->prepare_lock();
    if (rc == 0 && lock) rc = lock->execute_lock();
    delete lock;
    delete op;
    return stepResult(rc);
}

Step Harness::savepoint(const std::string& server, const std::string& name, Savepoint what) {
    int rc = 0;
    Remote_Connection* connection = agentConnection(server, &rc);
    if (connection == nullptr) return stepResult(rc);
    // A savepoint has no statement or values, so a bare query record is enough. It points to the
    // caller's name, which stays valid until the operation is deleted below.
    sqlri_rquery description{};
    description.savepoint = name.c_str();
    auto* op = new (&rc) Runtime_Operation(&rc, &description);
    if (op == nullptr) return stepResult(allocationFailure("no runtime operation"));
    Remote_SVPT* svpt = nullptr;
    rc = connection->create_remote_svpt(op, &svpt);
    if (rc == 0 && svpt) {
        rc = what == Savepoint::Set       ? svpt->set_savepoint()
             : what == Savepoint::Release ? svpt->release_savepoint()
                                          : svpt->rollback_to_savepoint();
    }
    delete svpt;
    delete op;
    return stepResult(rc);
}

// Goes to the server object itself and not through agentConnection, so it opens no connection, and
// it leaves the thread's connection in the registry.
Step Harness::commit(const std::string& name) {
    assertAgent();
    FencedRelational_Server* target = server(name);
    return stepResult(target ? target->commit() : sqlqgError("qgharness", kSystemError, 1, -1, "no such server"));
}

Step Harness::rollback(const std::string& name) {
    assertAgent();
    FencedRelational_Server* target = server(name);
    return stepResult(target ? target->rollback() : sqlqgError("qgharness", kSystemError, 1, -1, "no such server"));
}

// Takes one transaction branch through the XA calls from open to close, on the thread's
// connection.
Step Harness::xaRoundTrip(const std::string& server) {
    int rc = 0;
    Remote_Connection* c = agentConnection(server, &rc);
    if (c == nullptr) return stepResult(rc);
    SQLQG_XID xid{};
    xid.formatID = 0x4B5654;
    // The data holds both parts one after the other: the first 4 bytes, qgtx, are the global
    // transaction id and the next 4, br01, the branch qualifier.
    xid.gtrid_length = 4;
    xid.bqual_length = 4;
    std::memcpy(xid.data, "qgtxbr01", 8);
    // The elements of a braced list are evaluated from left to right, which is what makes this a
    // valid sequence of calls. An array filled from function arguments would not have that
    // guarantee.
    const int steps[] = {c->xa_open(1, 0), c->xa_start(&xid, 1, 0), c->xa_end(&xid, 1, 0),
                         c->xa_prepare(&xid, 1, 0), c->xa_commit(&xid, 1, 0), c->xa_close(1, 0)};
    for (int step : steps)
        if (step != 0 && step != 3 /* read-only */) return stepResult(step);
    return stepResult(0);
}

// Ends the thread's connections on all servers, not on one. The next statement connects again.
Step Harness::endUnitOfWork() {
    assertAgent();
    return stepResult(kvt::qg::endUnitOfWork());
}

// The record in *delta is the one the wrapper made. The harness owns it until finish, so the
// caller may read it but must not delete it. If no nickname can be made, *delta is not touched.
Step Harness::registerNickname(const std::string& serverName, const std::string& schema, const std::string& table,
                               Nickname_Info** delta) {
    assertAgent();
    FencedRelational_Server* target = server(serverName);
    if (target == nullptr) return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "no such server"));
    int rc = 0;
    // An empty schema is passed as null, so the wrapper can tell a missing schema from a named
    // one.
    FencedRelational_Nickname* nickname =
        target->create_nickname(schema.empty() ? nullptr : schema.c_str(), table.c_str(), &rc);
    if (nickname) m_nicknames.push_back(nickname);
    if (rc != 0 || nickname == nullptr) return stepResult(rc != 0 ? rc : sqlqgError("qgharness", -901, 1, -1, "no nickname"));
    Nickname_Info request(&rc);
    Nickname_Info* filled = nullptr;
    rc = nickname->register_nickname(&request, &filled);
    if (filled) m_deltas.push_back(filled);
    if (delta) *delta = filled;
    return stepResult(rc);
}

// Builds the request column by column and has the wrapper create the table from it.
Step Harness::createRemoteTable(const std::string& serverName, const std::string& table,
                                const std::vector<std::tuple<std::string, std::string, int32_t>>& columns) {
    assertAgent();
    FencedRelational_Server* target = server(serverName);
    if (target == nullptr) return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "no such server"));
    int rc = 0;
    FencedRelational_Nickname* nickname = target->create_nickname(nullptr, table.c_str(), &rc);
    if (nickname) m_nicknames.push_back(nickname);
    if (rc != 0 || nickname == nullptr) return stepResult(rc != 0 ? rc : sqlqgError("qgharness", -901, 1, -1, "no nickname"));
    Nickname_Info request(&rc);
    for (const auto& [name, type, length] : columns) {
        auto* c = new (&rc) Column_Info(&rc);
        if (c == nullptr) return stepResult(allocationFailure("no column"));
        c->copy_set_valid_and_terminate(name.data(), static_cast<int>(name.size()), c->column_name);
        c->copy_set_valid_and_terminate(type.data(), static_cast<int>(type.size()), c->type_name);
        // A length of 0 or less leaves the field unset instead of storing it.
        if (length > 0) c->length.set(length);
        // From here on the column belongs to the request, which deletes its whole list when this
        // function returns.
        request.insert_column(c);
    }
    Nickname_Info* delta = nullptr;
    rc = nickname->create_remote_table(&request, &delta);
    if (delta) m_deltas.push_back(delta);
    return stepResult(rc);
}

// The request carries no columns; the nickname, made from the table's name, says what to drop.
Step Harness::dropRemoteTable(const std::string& serverName, const std::string& table) {
    assertAgent();
    FencedRelational_Server* target = server(serverName);
    if (target == nullptr) return stepResult(sqlqgError("qgharness", kSystemError, 1, -1, "no such server"));
    int rc = 0;
    FencedRelational_Nickname* nickname = target->create_nickname(nullptr, table.c_str(), &rc);
    if (nickname) m_nicknames.push_back(nickname);
    if (rc != 0 || nickname == nullptr) return stepResult(rc != 0 ? rc : sqlqgError("qgharness", -901, 1, -1, "no nickname"));
    Nickname_Info request(&rc);
    Nickname_Info* delta = nullptr;
    rc = nickname->drop_remote_table(&request, &delta);
    if (delta) m_deltas.push_back(delta);
    return stepResult(rc);
}

// Takes everything down in the reverse order of its making and then reports what was not freed.
// The Step carries only a return code, as the error record is reset along the way; the description
// of any leftovers goes to *leak, which is empty if there are none.
Step Harness::finish(std::string* leak) {
    assertAgent();
    // Set before the work begins, so that the destructor does not start it a second time.
    m_finished = true;
    // Connections end first, while the server and wrapper objects they came from still exist.
    int rc = kvt::qg::endUnitOfWork();
    sqlqgErrorreset();
    // What the wrapper gave, newest first.
    for (auto it = m_deltas.rbegin(); it != m_deltas.rend(); ++it) delete *it;
    for (auto it = m_nicknames.rbegin(); it != m_nicknames.rend(); ++it) delete *it;
    for (auto it = m_servers.rbegin(); it != m_servers.rend(); ++it) delete it->second;
    delete m_wrapper;
    m_deltas.clear();
    m_nicknames.clear();
    m_servers.clear();
    m_wrapper = nullptr;
    // Only after the deletes above, because the destructors of the wrapper's objects are code
    // inside this module.
    if (m_module.handle) sqloUnloadModule(&m_module);
    std::string left;
    // With 3 objects at the start and 5 now, the text is "2 framework objects left"; bytes left in
    // the pool are added after a semicolon.
    const long live = Sqlqg_Base_Class::live_objects() - m_liveAtStart;
    if (live != 0) left = std::to_string(live) + " framework objects left";
    if (m_pool) {
        uint64_t size = 0, used = 0;
        sqloGetPoolInfo(m_pool, &size, &used);
        if (used != 0) left += (left.empty() ? "" : "; ") + std::to_string(used) + " bytes left in the agent's pool";
        // The thread gets its former default pool back before this one is freed, so nothing
        // allocates from a pool that is gone.
        if (SQLO_STATIC_DATA* data = sqlo_get_static_data()) data->defaultPool = m_previousPool;
        if (used == 0) sqlofpol(m_pool);  // a block still in use must not be freed under its owner
        m_pool = nullptr;
    }
    // Comes after the last use of the thread's static data above.
    if (m_adopted) kvtEduReleaseThread();
    m_adopted = false;
    if (leak) *leak = left;
    // A leak fails a run that otherwise went well; an error from ending the unit of work keeps its
    // own code.
    if (rc == 0 && !left.empty()) rc = kSystemError;
    Step step;
    step.rc = rc;
    return step;
}

}  // namespace kvt::qg
