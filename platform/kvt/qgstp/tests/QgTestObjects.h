// In-process framework objects for the tests that need a server or a
// connection without a wrapper library: every wrapper slot answers 0.
#pragma once

#include <atomic>
#include <cstring>
#include <string>

#include "sqlqgclasses.h"

namespace qgtest {

// Supplies a server, a user and a connection that work inside the test process, with hooks that
// mostly just report success. A test calls define() to give TestServer its type and version; the
// server then builds TestUser and TestConnection objects through its create hooks. Connections
// record their creation, deletion, connects, disconnects and commits in static counters, and the
// server remembers the last user a connection was made for, so tests can see what the framework
// did.
class TestConnection : public Remote_Connection {
public:
    TestConnection(FencedServer* server, FencedRemote_User* user, int* rc) : Remote_Connection(server, user, 1, rc) {
        // Runs after the base constructor, so a connection counts as made whatever code the base
        // left in rc.
        ++made;
    }
    ~TestConnection() override { ++deleted; }
    // The comma operator counts the call and then yields 0 as the result.
    int connect() override { return ++connects, 0; }
    int disconnect() override { return ++disconnects, 0; }
    int xa_open(int, long) override { return 0; }
    int xa_close(int, long) override { return 0; }
    int xa_start(SQLQG_XID*, int, long) override { return 0; }
    int xa_end(SQLQG_XID*, int, long) override { return 0; }
    int xa_prepare(SQLQG_XID*, int, long) override { return 0; }
    int xa_commit(SQLQG_XID*, int, long) override { return 0; }
    int xa_rollback(SQLQG_XID*, int, long) override { return 0; }
    int xa_forget(SQLQG_XID*, int, long) override { return 0; }
    int xa_recover(SQLQG_XID*, long, int, long) override { return 0; }
    int report_xa_error(int, const char*, int) override { return 0; }
    int create_remote_query(Runtime_Operation*, Remote_Query**) override { return 0; }
    int create_remote_passthru(Runtime_Operation*, Remote_Passthru**) override { return 0; }
    int create_remote_iud(Runtime_Operation*, Remote_IUD**) override { return 0; }
    int create_remote_svpt(Runtime_Operation*, Remote_SVPT**) override { return 0; }
    int create_remote_lock(Runtime_Operation*, Remote_Lock**) override { return 0; }
    int commit() override { return ++commits, 0; }
    int rollback() override { return 0; }

    // Shared by every TestConnection and not reset here, so a test should compare against values
    // it read beforehand. Being atomic, the counts stay exact when connections are used from
    // several threads.
    static inline std::atomic<int> made{0}, deleted{0}, connects{0}, disconnects{0}, commits{0};
};

class TestUser : public FencedRelational_User {
public:
    TestUser(const char* name, FencedRelational_Server* server, int* rc) : FencedRelational_User(name, server, rc) {}
    int initialize_my_user(User_Info*) override { return 0; }
};

class TestServer : public FencedRelational_Server {
public:
    TestServer(const char* name, int* rc) : FencedRelational_Server(name, nullptr, rc) {}
    int Drda_Server_Init(Server_Info*) override { return 0; }
    // The same rc goes to the allocation and to the constructor, so the caller reads either
    // outcome from one place.
    FencedRemote_User* create_remote_user(const char* name, int* rc) override { return new (rc) TestUser(name, this, rc); }
    FencedRelational_Nickname* create_nickname(const char*, const char*, int*) override { return nullptr; }
    int create_my_connection(FencedRemote_User* user, Remote_Connection** out) override {
        int rc = 0;
        *out = new (&rc) TestConnection(this, user, &rc);
        lastUser = user;
        return rc;
    }
    // A plain pointer that this class never deletes; it says nothing about whether the user still
    // exists.
    FencedRemote_User* lastUser = nullptr;

    // Gives the server its type and version as the engine does.
    int define(const char* type, const char* version) {
        int rc = 0;
        Server_Info info(&rc);
        info.copy_set_valid_and_terminate(type, static_cast<int>(std::strlen(type)), info.server_type);
        info.copy_set_valid_and_terminate(version, static_cast<int>(std::strlen(version)), info.server_version);
        // The info record is a local and ends with this call, so the server must not keep a
        // pointer to it.
        return initialize_server(&info);
    }
};

}  // namespace qgtest
