// The DRDA peer of the client layer: a stand-in server that answers the
// layer's DSS chains with objects of this system's own (dssframe.h) and
// runs the statements it receives on a store database through the CLI. It
// behaves as a careful server: a chain's lengths are bounded before
// anything is kept (at most 1 MiB a chain), a request it does not know or
// cannot read is answered with an error reply, never a close without
// reply; log-on goes through the instance's log-on (PAM) and statements
// run only on the database that the access named, once the log-on passed.
#pragma once

#include <sql.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dssframe.h"
#include "sqlcc.h"

namespace drdapeer {

class PeerSession {
public:
    // `localToken`: the one-time token of an in-process connection, which
    // may log on as the process's own account (no user); empty for a
    // connection from the network, which must name a user.
    // The log-on check of a user: 0 when the password is accepted (the
    // instance's log-on, PAM, by default; fuzzers give one of their own).
    using LogonCheck = int (*)(const std::string& user, const std::string& password);
    explicit PeerSession(std::string localToken = {}, LogonCheck logon = nullptr);
    ~PeerSession();
    PeerSession(const PeerSession&) = delete;
    PeerSession& operator=(const PeerSession&) = delete;

    // The reply chain to one request chain's bytes; `close` is set when the
    // connection should end after the reply (a malformed chain).
    std::string answer(std::string_view chain, bool& close);
    // From another thread: the client went away (its cancel closes the
    // connection) while a request runs: the running statement is cancelled.
    void cancel();

private:
    void handle(const kvt::drda::DdmObject& request, std::vector<kvt::drda::DdmObject>& reply);
    void securityCheck(std::string_view data, std::vector<kvt::drda::DdmObject>& reply);
    void access(std::string_view data, std::vector<kvt::drda::DdmObject>& reply);
    void statement(std::string_view data, bool query, std::vector<kvt::drda::DdmObject>& reply);
    void endUnit(bool commit, std::vector<kvt::drda::DdmObject>& reply);
    void disconnect();

    const std::string m_localToken;
    const LogonCheck m_logon;
    bool m_tokenSeen = false;
    bool m_loggedOn = false;
    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
    bool m_connected = false;
    std::mutex m_running;               // guards m_statement
    SQLHSTMT m_statement = nullptr;     // the statement that runs, for cancel()
};

// Serves one connection of the TCP/IP driver (adopted from `request`) until
// it ends: each request chain, read whole by the driver's receive mode 144
// and bounded, gets its reply.
void serveConnection(sqlcc_init_struct& request, const std::string& localToken);

}  // namespace drdapeer
