// Test support: a program that plays the federated engine. It loads a
// wrapper library by name, drives it in the engine's calling order (hook,
// wrapper initialization, servers with their definitions, user mappings,
// the agent's connections, operations, nicknames and remote tables) and, at
// the end, deletes every object it received, in reverse order, checking
// that the framework's live-object count returns to where it started and
// that the objects' memory pool holds no block. Each step answers the
// wrapper's code and the error the wrapper recorded (sqlqgError).
//
// The harness is used by one thread, the agent; a connection belongs to the
// thread that made it, and a step on another thread fails the test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sqlca.h"
#include "sqlomem.h"
#include "sqlomod.h"
#include "sqlqgengine.h"
#include "sqlqgstp.h"

namespace kvt::qg {

using Options = std::vector<std::pair<std::string, std::string>>;

// A step's outcome: the wrapper's code and the error it recorded.
struct Step {
    int rc = 0;
    sqlca error{};
    bool ok() const { return rc == 0; }
    // The recorded tokens, separated by '|'.
    std::string tokens() const;
};

// A value sent to or received from the remote server: kind 0 (SMALLINT),
// 1 (INTEGER), 5 (BIGINT) from `integer`, 3 (DOUBLE), 4 (REAL) from `real`,
// any other kind from the bytes of `text` (VARCHAR, CHAR, packed DECIMAL,
// DATE, TIME, TIMESTAMP as the engine holds them). The fields after
// `length` are the run-time column information the wrapper reads.
struct Value {
    uint16_t kind = 1;
    bool null = false;
    int64_t integer = 0;
    double real = 0;
    std::string text;
    int32_t length = 0;        // the room of a received value (its column's length)
    uint8_t literal = 0;       // 1: send as a literal
    uint16_t targetKind = 0;
    int16_t maximumLength = 0;
    uint8_t bitData = 0;
    uint16_t codepage = 1208;
    int16_t lengthWord = -1;   // when 0 or more, the value's length word (DECIMAL: precision, scale)
};
Value integerValue(int64_t v);
Value textValue(const std::string& v);
Value nullValue(uint16_t kind);
// An output column of `kind` (a VARCHAR of `length` bytes).
Value column(uint16_t kind, int32_t length = 0);

// Received rows as text: values joined by '|', a null value empty, one
// line a row (as sqlite3 and psql -At print them); dates, times and
// timestamps in their SQL forms, decimals as their digits.
std::string rowsText(const std::vector<std::vector<Value>>& rows);

class Harness {
public:
    // Loads wrappers from `folder` ($KVT_INSTALL_PATH/lib when empty).
    explicit Harness(std::string folder = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The hook, then initialize_wrapper with the wrapper options.
    Step loadWrapper(const std::string& library, const Options& options = {});
    // create_server, then initialize_server (which runs the wrapper's own
    // initialization) with the definition; the remote log-on is optional.
    Step createServer(const std::string& name, const std::string& type, const std::string& version,
                      const Options& options, const std::optional<std::pair<std::string, std::string>>& logon = {});
    // create_remote_user and initialize_user with the options, then the
    // mapping of the engine's `authid` (the agent's, setAuthorizationId).
    Step createUserMapping(const std::string& server, const std::string& authid, const Options& options);
    Step connect(const std::string& server);

    // A query: `sql` with ":H<n> " markers for `inputs`; the rows the fetch
    // loop returns until the end of data (which is not a failure; the code
    // that ended the loop goes to *ended).
    Step query(const std::string& server, const std::string& sql, const std::vector<Value>& inputs,
               const std::vector<Value>& outputs, std::vector<std::vector<Value>>* rows, int* ended = nullptr);
    // An insert, update or delete; its row count (0 with the end-of-data code
    // when no row changed).
    Step change(const std::string& server, const std::string& sql, const std::vector<Value>& inputs, int32_t* rows);
    // A pass-through statement: prepared, described (into *described:
    // "name:kind" per column), then fetched into `outputs` when it has a
    // result, else executed.
    Step passthru(const std::string& server, const std::string& sql, const std::vector<Value>& inputs,
                  const std::vector<Value>& outputs, std::vector<std::string>* described,
                  std::vector<std::vector<Value>>* rows);
    // A lock operation running `sql`.
    Step lock(const std::string& server, const std::string& sql);
    enum class Savepoint { Set, Release, RollbackTo };
    Step savepoint(const std::string& server, const std::string& name, Savepoint what);
    Step commit(const std::string& server);
    Step rollback(const std::string& server);
    // The XA branch of the agent's connection: open, start, end, prepare, commit, close.
    Step xaRoundTrip(const std::string& server);
    Step endUnitOfWork();

    // create_nickname and register_nickname: the delta the wrapper filled.
    Step registerNickname(const std::string& server, const std::string& schema, const std::string& table,
                          Nickname_Info** delta);
    // create_remote_table of `columns` (name, local type, length or 0), and drop_remote_table.
    Step createRemoteTable(const std::string& server, const std::string& table,
                           const std::vector<std::tuple<std::string, std::string, int32_t>>& columns);
    Step dropRemoteTable(const std::string& server, const std::string& table);

    // Deletes what the wrapper gave, in reverse order; fails (rc -901, a
    // text in `leak`) when live objects or pool blocks remain.
    Step finish(std::string* leak = nullptr);

    FencedRelational_Wrapper* wrapper() const { return m_wrapper; }
    FencedRelational_Server* server(const std::string& name) const;

private:
    Step stepResult(int rc) const;
    void assertAgent() const;
    Remote_Connection* agentConnection(const std::string& server, int* rc);

    std::string m_folder;
    std::thread::id m_agent;
    SQLO_MODULE m_module{};
    SQLO_MEM_POOL m_pool = nullptr;
    SQLO_MEM_POOL m_previousPool = nullptr;
    bool m_adopted = false;
    long m_liveAtStart = 0;
    bool m_finished = false;
    FencedRelational_Wrapper* m_wrapper = nullptr;
    std::vector<std::pair<std::string, FencedRelational_Server*>> m_servers;
    std::vector<Nickname*> m_nicknames;
    std::vector<Nickname_Info*> m_deltas;
};

}  // namespace kvt::qg
