// The configuration of one database: the session's list of its parameters
// (loaded by 209, or through a connection by 232; copied out by 206 and
// 227), the lists read for the caller (203, and through a connection 205,
// 226 and 230), one parameter changed (204, and through a connection 228),
// and the information of a parameter (207). The connections are test
// objects of the class library, connected and disconnected through the
// entry itself (codes 155 and 156), each with a status of its own.
#include <string>

#include "cfgaconfig.h"
#include "cfgaops.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"
#include "cfgica.h"

namespace cfga {

namespace {

constexpr const char* kCopyTag = "cfggDbm";
constexpr const char* kInfoTag = "cfggDbmI";
constexpr int32_t kLoadCode = 209;
constexpr int32_t kConnectCode = 155;
constexpr int32_t kDisconnectCode = 156;

// A connection made through the entry for the life of the object: the
// test object holds the request's alias, user and password, and its node
// number when `withNode`. `failure()` is the connect's result when it
// failed, else 0; `disconnect` ends a connection made and answers the
// disconnect's result.
class Connection {
public:
    Connection(const cfgDBConnectInfo& info, bool withNode) {
        m_test.setdbAlias(info.dbName.text());
        m_test.setuserID(info.userID.text());
        m_test.setuserPW(info.userPW.text());
        if (withNode) m_test.nodeNumber = info.nodeNumber;
        m_rc = cfgica(kConnectCode, &m_test, nullptr, nullptr);
        m_connected = m_test.connection != 0;
    }
    ~Connection() { (void)disconnect(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int failure() const { return m_rc < 0 ? m_rc : 0; }
    int disconnect() {
        if (!m_connected) return 0;
        m_connected = false;
        cfgBindRequest request{};
        request.test = &m_test;
        return cfgica(kDisconnectCode, &request, nullptr, nullptr);
    }

private:
    cfgCLItest m_test;
    int m_rc = 0;
    bool m_connected = false;
};

// A request for the administration server with copies of the caller's
// alias, user and password (and node number), and no list.
void copyConnection(cfgDbcListRequest& to, const cfgDBConnectInfo& from) {
    to.connection.setDbName(from.dbName.text());
    to.connection.setUserID(from.userID.text());
    to.connection.setUserPW(from.userPW.text());
    to.connection.nodeNumber = from.nodeNumber;
}

// A forwarded list request: its result, with the server's list in `list`
// when it answered 0 (any other is released).
int forwardForList(cfgSession& session, int32_t code, const cfgDBConnectInfo& info, cfgList<cfgDBCCFG>*& list,
                   sqlca& ca) {
    cfgDbcListRequest request;
    copyConnection(request, info);
    const int rc = forwardRequest(session, code, &request, ca);
    if (rc == 0) {
        list = request.result;
    } else {
        cfgList<cfgDBCCFG>::release(request.result);
        list = nullptr;
    }
    return rc;
}

// The session's list becomes `list` (a new empty one when there is none),
// the parameters of the database `alias`.
void storeDatabaseList(cfgSession& session, cfgList<cfgDBCCFG>* list, const char* alias) {
    replaceSlot(session.dbConfigList, list ? list : cfgList<cfgDBCCFG>::create());
    cfgSetText(session.dbConfigAlias, sizeof session.dbConfigAlias, alias);
}

// The session's list in step with a parameter written to the database
// `alias`: only a list of that database that holds the parameter changes.
void keepDatabaseListInStep(cfgSession& session, const cfgDBCCFG& parameter, const char* alias) {
    if (session.dbConfigList && sameName(session.dbConfigAlias, alias))
        (void)updateCached(*session.dbConfigList, parameter);
}

}  // namespace

int loadDbConfig(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceLoadDbc);
    const cfgDBConnectInfo& info = static_cast<cfgDbcListRequest*>(data)->connection;
    replaceSlot<cfgDBCCFG>(session.dbConfigList, nullptr);
    cfgList<cfgDBCCFG>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgReadDbcDirectory(CFG_READ_VALUES, info.dbName.text(), &list, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardForList(session, kLoadCode, info, list, ca);
    }
    storeDatabaseList(session, list, info.dbName.text());
    return trace.result(rc);
}

int loadDbConfigConnected(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceLoadDbc);
    const cfgDBConnectInfo& info = static_cast<cfgDbcListRequest*>(data)->connection;
    cfgList<cfgDBCCFG>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        Connection connection(info, true);
        rc = connection.failure();
        if (rc == 0) {
            rc = cfgReadDbcDirectory(CFG_READ_VALUES, info.dbName.text(), &list, &ca);
            (void)connection.disconnect();
        }
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardForList(session, session.currentCode, info, list, ca);
    }
    // Also after a failed connect the slot holds a list, empty.
    storeDatabaseList(session, list, info.dbName.text());
    return trace.result(rc);
}

int copyDbConfig(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCopyDbc);
    auto& request = *static_cast<cfgDbcListRequest*>(data);
    return trace.result(copyOutEmptyList(session.dbConfigList, &request.result, kCopyTag, ca));
}

int readDbDefaults(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadDbcList);
    auto& request = *static_cast<cfgDbcListRequest*>(data);
    cfgList<cfgDBCCFG>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL)
        rc = cfgReadDbcDirectory(CFG_READ_DEFAULTS, request.connection.dbName.text(), &list, &ca);
    else if (session.connectMode == CFGICA_MODE_REMOTE)
        rc = forwardForList(session, session.currentCode, request.connection, list, ca);
    if (rc == 0) request.result = list;
    else cfgList<cfgDBCCFG>::release(list);
    return trace.result(rc);
}

int readDbConnected(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadDbcList);
    auto& request = *static_cast<cfgDbcListRequest*>(data);
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL: {
        Connection connection(request.connection, false);
        if (const int rc = connection.failure()) return trace.result(rc);
        cfgList<cfgDBCCFG>* list = nullptr;
        const int read = cfgReadDbcDirectory(CFG_READ_ATTACHED, request.connection.dbName.text(), &list, &ca);
        const int rc = connection.disconnect();
        // A failed read is the answer, the disconnect made all the same.
        if (read != 0 || rc != 0) {
            cfgList<cfgDBCCFG>::release(list);
            return trace.result(read != 0 ? read : rc);
        }
        request.result = list;
        return trace.result(0);
    }
    case CFGICA_MODE_REMOTE: {
        cfgList<cfgDBCCFG>* list = nullptr;
        const int rc = forwardForList(session, session.currentCode, request.connection, list, ca);
        if (rc == 0) request.result = list;
        return trace.result(rc);
    }
    default: request.result = nullptr; return trace.result(0);
    }
}

int readDbConnectedAtNode(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadDbcList);
    auto& request = *static_cast<cfgDbcListRequest*>(data);
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL: {
        Connection connection(request.connection, true);
        if (const int rc = connection.failure()) return trace.result(rc);
        const int rc = readForCaller<cfgDBCCFG>(&request.result, [&](cfgList<cfgDBCCFG>** list) {
            return cfgReadDbcDirectory(CFG_READ_ATTACHED, request.connection.dbName.text(), list, &ca);
        });
        (void)connection.disconnect();
        return trace.result(rc);
    }
    case CFGICA_MODE_REMOTE: return trace.result(forwardRequest(session, session.currentCode, data, ca));
    default: return trace.result(0);
    }
}

int changeDbParameter(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceChangeDbc);
    auto& change = *static_cast<cfgDbcParmChange*>(data);
    const char* alias = change.connection.dbName.text();
    const int rc = byMode(session, session.currentCode, data, ca,
                          [&] { return cfgWriteDbcParm(&change.parameter, alias, &ca); });
    if (rc != 0) return trace.result(rc);
    keepDatabaseListInStep(session, change.parameter, alias);
    return trace.result(0);
}

int changeDbParameterConnected(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceChangeDbc);
    auto& change = *static_cast<cfgDbcParmChange*>(data);
    const char* alias = change.connection.dbName.text();
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        Connection connection(change.connection, true);
        if ((rc = connection.failure()) != 0) return trace.result(rc);
        if ((rc = cfgWriteDbcParm(&change.parameter, alias, &ca)) != 0) return trace.result(rc);
        rc = connection.disconnect();
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        if ((rc = forwardRequest(session, session.currentCode, data, ca)) != 0) return trace.result(rc);
    }
    // The write was made: the list follows it, whatever the disconnect said.
    keepDatabaseListInStep(session, change.parameter, alias);
    return trace.result(rc);
}

int dbParameterInfo(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceDbcInfo);
    auto& request = *static_cast<cfgDbcInfoRequest*>(data);
    if (request.info.readDBInfo(request.parameter.getToken()) != 0)
        return trace.result(report(ca, CFGICA_RC_INTERNAL, kInfoTag));
    return trace.result(0);
}

}  // namespace cfga
