// The data sockets of a partitioned load: set-up of both sides, the bind
// over a port range, the descriptors and the index rules of the socket
// media. The reads, writes and waits are in sqluSocketIO.cpp.
#include "sqluSocket.h"
#include "sqluSocketTrace.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/random.h>

#include "kvtnodes.h"
#include "kvtnumbers.h"
#include "sqlf.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqluNodeArray.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

#include <errno.h>

namespace {

const char* const kModule = "sqluSocket";
constexpr uint32_t kComponent = 21;
// These ids go both to the trace and to the log records. closeListener has none of its own and
// logs under kFnTerm.
constexpr uint32_t kFnInit = 1458, kFnInitListen = 1459, kFnTerm = 1460, kFnClose = 1464, kFnBind = 1472;

void dataItem(const char* label, const void* data, size_t length) { (void)sqlt_logerr_data(label, data, length, 3); }

}  // namespace

// The unsigned arithmetic wraps by definition, and the mask keeps the result in 0 to 32767. Seed 1
// gives 1103527590, which shifted right by 16 is 16838.
uint32_t sqluRand(uint32_t seed) { return ((seed * 1103515245u + 12345u) >> 16) & 0x7FFFu; }

void sqluSocket::report(const char* text, int32_t number, int32_t line) const {
    (void)sqluReportErrToDiag(text, number, 0, line, kModule);
}

// The given code reaches only the log. Callers get SQLU_SOCKET_RC_COMM whatever it was, so they
// can return this call directly.
int sqluSocket::logCode(uint32_t function, uint32_t probe, int32_t code) const {
    (void)sqlt_logerr_zrc(kComponent, function, probe, code, 2, 0);
    return SQLU_SOCKET_RC_COMM;
}

// Any earlier block is forgotten here, not freed, so iTerm has to run before an object is set up
// again. m_count is raised only at the end: after a failed allocation it is 0 and the index checks
// turn down every descriptor.
int sqluSocket::allocDescriptors(int32_t count, SQLO_MEM_POOL pool) {
    m_pool = pool;
    m_count = 0;
    m_desc = nullptr;
    m_ahead.clear();
    m_ready.clear();
    m_round.clear();
    m_roundAt = 0;
    if (count <= 0) return 0;
    void* block = nullptr;
    if (const int rc = sqlogmblk(pool, sizeof(sqluSocketDesc) * size_t(count), SQLO_MEM_CLEAR, &block); rc != 0)
        return rc;
    m_desc = static_cast<sqluSocketDesc*>(block);
    // The cleared block holds handle 0, which is a valid descriptor number; -1 marks a slot
    // without a socket.
    for (int32_t i = 0; i < count; ++i) m_desc[i].handle = -1;
    m_ready.assign(size_t(count), 0);
    m_count = count;
    return 0;
}

// Frees the memory but closes no socket, so open peers must be closed first, as iTerm does. The
// failure paths of init and initListen may call it directly because no peer is open yet at that
// point.
void sqluSocket::freeDescriptors() {
    if (m_desc) (void)sqlofmblkEx(m_desc);
    m_desc = nullptr;
    m_count = 0;
    m_current = -1;
    m_ahead.clear();
    m_ready.clear();
    m_round.clear();
    m_roundAt = 0;
}

int sqluSocket::init(const sqluNodeArray* nodes, uint32_t mode, SQLO_MEM_POOL pool,
                     const volatile int32_t* interrupt) {
    return sqluSocketTraced(kFnInit, [&]() -> int {
        m_host[0] = '\0';
        m_low = m_high = m_boundPort = 0;
        m_listen = {};
        m_listen.handle = -1;
        // Set before the first step that can fail, so that iTerm does its work after a failed
        // set-up too.
        m_initialised = 1;
        m_pool = pool;
        if (sqloPdbCommFncInit() != 0) {
            report("Failed to initialize socket communication", SQLU_SOCKET_RC_COMM, __LINE__);
            return logCode(kFnInit, 10, SQLU_SOCKET_RC_COMM);
        }
        const int32_t count = nodes ? nodes->count() : 0;
        if (const int rc = allocDescriptors(count, pool); rc != 0) {
            report("Failed to allocate socket descs", rc, __LINE__);
            return SQLU_SOCKET_RC_NO_MEMORY;
        }
        int result = 0;
        for (int32_t i = 0; i < count && result == 0; ++i) {
            const int32_t node = nodes->nodeAt(i);
            // A skipped node still uses up its index, so descriptor i stays in step with entry i
            // of the node list. Its flags remain 0, and iOpenMedia passes over it.
            if (node < 0 || !(nodes->membership(node) & 0x2) || nodes->membership(node) == SQLU_NODE_NONE) continue;
            if ((result = defineDescriptor(i, node, nodes->ports[node])) != 0)
                report("Failed to define socket desc", result, __LINE__);
        }
        m_current = -1;
        m_openMode = mode;
        m_interrupt = interrupt;
        m_opened = m_open = 0;
        m_set.count = 0;
        m_highest = -1;
        m_lastCode = 0;
        if (result != 0) freeDescriptors();
        return result;
    });
}

int sqluSocket::initListen(int32_t count, int32_t low, int32_t high, uint32_t mode, SQLO_MEM_POOL pool,
                           const volatile int32_t* interrupt) {
    return sqluSocketTraced(kFnInitListen, [&]() -> int {
        m_pool = pool;
        m_initialised = 1;
        m_listen = {};
        m_listen.handle = -1;
        if (sqloPdbCommFncInit() != 0) {
            report("Failed to initialize socket communication", SQLU_SOCKET_RC_COMM, __LINE__);
            return logCode(kFnInitListen, 10, SQLU_SOCKET_RC_COMM);
        }
        if (const int rc = allocDescriptors(count, pool); rc != 0) {
            report("Failed to allocate socket descs", rc, __LINE__);
            return SQLU_SOCKET_RC_NO_MEMORY;
        }
        m_current = -1;
        const int32_t own = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
        int rc = setHostName(m_host, own);
        if (rc != 0) report("Failed to set host name.", rc, __LINE__);
        m_low = low;
        m_high = high;
        m_openMode = mode;
        m_interrupt = interrupt;
        m_opened = m_open = 0;
        m_set.count = 0;
        m_highest = -1;
        m_lastCode = 0;
        // A secret given through setSecret before this call is kept; otherwise a fresh one is
        // drawn. It is in place before the port is bound, so no peer can connect while there is
        // none.
        if (rc == 0 && !m_hasSecret) rc = drawSecret();
        // bindListen reads m_host, m_low and m_high, which is why they are filled in above. It
        // closes its own handle when it fails, leaving only the descriptors to free.
        if (rc == 0 && (rc = bindListen()) != 0) report("Failed to bind to a port", rc, __LINE__);
        if (rc != 0) freeDescriptors();
        return rc;
    });
}

int sqluSocket::initPeers(int32_t count, uint32_t mode, SQLO_MEM_POOL pool, const volatile int32_t* interrupt) {
    m_initialised = 1;
    m_listen = {};
    m_listen.handle = -1;
    m_host[0] = '\0';
    m_low = m_high = m_boundPort = 0;
    if (const int rc = allocDescriptors(count, pool); rc != 0) {
        report("Failed to allocate socket descs", rc, __LINE__);
        return SQLU_SOCKET_RC_NO_MEMORY;
    }
    m_current = -1;
    m_openMode = mode;
    m_interrupt = interrupt;
    m_opened = m_open = 0;
    m_set.count = 0;
    m_highest = -1;
    m_lastCode = 0;
    return 0;
}

// m_opened serves as the index of the next free slot and does not drop when a peer closes, so
// slots are not reused: with a count of 3, a fourth call is refused even if the first peer has
// gone. A refused handle is not closed here and stays with the caller.
int sqluSocket::adoptPeer(SQLO_SOCKET handle) {
    if (m_opened >= m_count) {
        report("Too many incoming connection!", m_opened, __LINE__);
        return SQLU_SOCKET_RC_COMM;
    }
    sqluSocketDesc& d = m_desc[m_opened];
    d.handle = handle;
    (void)sqloPdbRaiseRecvBuffer(handle, SQLU_SOCKET_RECEIVE_BUFFER);  // a smaller one still works
    (void)PdbTcpIpGetSockName(handle, &d.local);
    (void)PdbTcpIpGetPeerName(handle, &d.peer);
    // initPeers defines no descriptor, so the defined bit is added here together with the open
    // one. With a mode of 0x10 the flags become 0x13.
    d.flags |= SQLU_MEDIUM_OPEN | SQLU_SOCKET_DEFINED | (m_openMode & (SQLU_SOCKET_LISTEN | SQLU_SOCKET_CONNECT));
    ++m_opened;
    ++m_open;
    watch(handle);
    return 0;
}

// Expects SQLU_SOCKET_SECRET_SIZE readable bytes and copies them. Null wipes the stored secret,
// after which openOne sends none. On a connecting side it has to be called before the sockets are
// opened.
void sqluSocket::setSecret(const uint8_t* secret) {
    m_hasSecret = secret != nullptr;
    if (secret) memcpy(m_secret, secret, sizeof m_secret);
    else memset(m_secret, 0, sizeof m_secret);
}

int sqluDrawSocketSecret(uint8_t secret[SQLU_SOCKET_SECRET_SIZE]) {
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it has. A result of 0 counts as a failure, which keeps the loop from spinning.
    // After a failure the buffer may be partly filled and must not be used.
    while (got < SQLU_SOCKET_SECRET_SIZE) {
        const ssize_t n = getrandom(secret + got, SQLU_SOCKET_SECRET_SIZE - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return SQLU_SOCKET_RC_COMM;
        got += size_t(n);
    }
    return 0;
}

int sqluSocket::drawSecret() {
    if (sqluDrawSocketSecret(m_secret) != 0) {
        report("Failed to draw the data sockets' secret", errno, __LINE__);
        return SQLU_SOCKET_RC_COMM;
    }
    m_hasSecret = true;
    return 0;
}

int sqluSocket::defineDescriptor(int32_t index, int32_t node, int32_t port) {
    // The negative media selectors from SQLU_MEDIA_ALL_UNTIL_FAILURE upwards pass this check and
    // then return 0 without defining anything.
    if (index < SQLU_MEDIA_ALL_UNTIL_FAILURE || index >= m_count) {
        report("Socket index out of bound: invalid socket index", index, __LINE__);
        return SQLU_SOCKET_RC_BAD_INDEX;
    }
    if (index < 0) return 0;
    sqluSocketDesc& d = m_desc[index];
    // The first definition wins: a second call for the same index returns 0 and leaves node, host
    // and port as they were.
    if (d.flags & SQLU_SOCKET_DEFINED) return 0;
    if (const int rc = setHostName(d.host, node); rc != 0) {
        report("Failed to set host name.", rc, __LINE__);
        return rc;
    }
    d.node = node;
    d.port = port;
    d.handle = -1;
    d.local = {};
    d.peer = {};
    // Set last, so a descriptor whose host name could not be found stays undefined and is not
    // opened.
    d.flags |= SQLU_SOCKET_DEFINED;
    return 0;
}

int sqluSocket::setHostName(char* buffer, int32_t node) {
    buffer[0] = '\0';
    sqlca ca{};
    char cfg[SQLF_CFG_BLOCK_SIZE];
    memset(cfg, '0', sizeof cfg);
    if (sqlfcsys(cfg, sizeof cfg, &ca) != 0 || ca.sqlcode < 0) {
        sqluReportErrToDiag("Failed to get DBM CFG.", ca.sqlcode, 0, __LINE__, kModule);
        return SQLU_SOCKET_RC_CONFIG;
    }
    SQLF_KVTNODES* list = nullptr;
    const int rc = sqlfReadKvtnodes(nullptr, &list, &ca);
    if (rc != 0 || !list) {
        sqluReportErrToDiag("Failed to read kvtnodes", rc ? rc : ca.sqlcode, 0, __LINE__, kModule);
        return rc ? rc : SQLU_SOCKET_RC_COMM;
    }
    // Stands unless a line matches, so a node that the node file does not list is an error, not an
    // empty name.
    int result = SQLU_SOCKET_RC_COMM;
    for (uint32_t i = 0; i < list->count; ++i) {
        const SQLF_KVTNODE& line = list->nodes[i];
        if (line.node != node) continue;
        const char* name = line.hasNetname && line.netname[0] ? line.netname : line.host;
        strncpy(buffer, name, SQLO_PDB_HOSTNAME_SIZE - 1);
        // strncpy writes no terminator when the name fills the space, so a longer name is cut and
        // ended here.
        buffer[SQLO_PDB_HOSTNAME_SIZE - 1] = '\0';
        result = 0;
        break;
    }
    (void)sqlofmblkEx(list);
    if (result != 0) sqluReportErrToDiag("Failed to read kvtnodes", node, 0, __LINE__, kModule);
    return result;
}

int sqluSocket::bindListen() {
    return sqluSocketTraced(kFnBind, [&]() -> int {
        SQLO_SOCKET handle = -1;
        if (const int rc = sqloPdbCreateSocket(&handle); rc != 0) {
            report("Failed to create socket", rc, __LINE__);
            return logCode(kFnBind, 10, rc);
        }
        uint32_t now = 0;
        if (const int rc = sqlogmt(&now); rc != 0) {
            report("Failed to get current time", rc, __LINE__);
            (void)sqloPdbCloseSocket(handle);
            return SQLU_SOCKET_RC_COMM;
        }
        // n ports of the n + 1 in the range are tried, from a start that depends
        // on the time, so that the sub-agents of one node spread over the range.
        const int32_t n = m_high - m_low;
        int rc = SQLU_SOCKET_RC_COMM;
        bool bound = false;
        // A range needs high above low. With n at 0 or less no port is tried, and the code set
        // above leads to the range report below.
        if (n > 0) {
            // The remainder lies in 0 to n - 1, so the first port is below m_high. For 6000 to
            // 6063, n is 63; a time value of 1 gives 16838 % 63 = 17 and a start at port 6017. The
            // loop then counts up and wraps from m_high to m_low.
            int32_t port = m_low + int32_t(sqluRand(now) % uint32_t(n));
            for (int32_t tried = 0; tried < n && !bound; ++tried, ++port) {
                if (port > m_high) port = m_low;
                SQLO_NODE_ADDR address{};
                if ((rc = sqloPdbInitNodeAddrHndl(m_host, uint32_t(port), &address)) != 0) {
                    report("Failed to get local TCPIP address handle", rc, __LINE__);
                    (void)logCode(kFnBind, 20, rc);
                    break;
                }
                // A port another listener binds at the same moment is taken by
                // whichever listens first: the other goes on with the next port.
                if (sqloPdbBindSocket(handle, &address, 1) != 0) continue;
                if ((rc = sqloPdbListenSocket(handle, 0x7FFFFFFF)) == SQLO_ADDRESS_IN_USE) {
                    (void)sqloPdbCloseSocket(handle);
                    // The old socket is already bound and cannot be bound to another port, so the
                    // next try needs a new one.
                    if ((rc = sqloPdbCreateSocket(&handle)) != 0) break;
                    continue;
                }
                if (rc != 0) {
                    report("Failed to listen to port", port, __LINE__);
                    (void)logCode(kFnBind, 40, rc);
                    break;
                }
                bound = true;
                m_boundPort = port;
            }
        }
        if (!bound) {
            // Tells a range that ran out from errors the loop has already reported. rc is 0 when
            // the last port failed in the bind, because the address set-up before it had
            // succeeded.
            if (rc == 0 || n <= 0 || rc == SQLU_SOCKET_RC_COMM || rc == SQLO_ADDRESS_IN_USE) {
                report("Failed to bind to address range", m_low, __LINE__);
                dataItem("Port range size", &n, sizeof n);
                (void)logCode(kFnBind, 30, SQLU_SOCKET_RC_COMM);
            }
            if (handle >= 0) (void)sqloPdbCloseSocket(handle);
            return SQLU_SOCKET_RC_COMM;
        }
        m_listen.handle = handle;
        m_listen.port = m_boundPort;
        m_listen.flags = SQLU_MEDIUM_OPEN | SQLU_SOCKET_DEFINED;
        memcpy(m_listen.host, m_host, sizeof m_host);
        (void)PdbTcpIpGetSockName(handle, &m_listen.local);
        char text[INET_ADDRSTRLEN] = {};
        dataItem("Host name", m_host, strlen(m_host));
        dataItem("Port", &m_boundPort, sizeof m_boundPort);
        if (PdbTcpIpInetNtoa(&m_listen.local, text, sizeof text) == 0) dataItem("Address", text, strlen(text));
        else dataItem("Address", "Couldn't get ip address", 23);
        // The listener shares the set with the peers, so one wait covers both new connections and
        // data.
        watch(handle);
        return 0;
    });
}

void sqluSocket::watch(SQLO_SOCKET handle) {
    for (uint32_t i = 0; i < m_set.count; ++i)
        if (m_set.sockets[i] == handle) return;
    if (m_set.count >= SQLO_SOCKET_SET_SIZE) return;
    m_set.sockets[m_set.count++] = handle;
    if (handle > m_highest) m_highest = handle;
}

// Closes the gap by moving the later handles down: removing 7 from 5, 7, 9 moves one handle and
// leaves 5, 9. A handle that is not in the set changes nothing. m_highest is not lowered, so it is
// an upper bound, not the exact highest handle.
void sqluSocket::unwatch(SQLO_SOCKET handle) {
    uint32_t i = 0;
    while (i < m_set.count && m_set.sockets[i] != handle) ++i;
    if (i == m_set.count) return;
    memmove(&m_set.sockets[i], &m_set.sockets[i + 1], (m_set.count - i - 1) * sizeof(SQLO_SOCKET));
    --m_set.count;
}

sqluSocketDesc* sqluSocket::currentDesc() const { return descriptor(m_current); }

// The caller checks the index. The open flag, the counters and the watch follow only after the
// connection stands and the whole secret is sent, so a peer that fails halfway is left with handle
// -1 and the failed flag and is never counted. Success makes this descriptor the current one.
int sqluSocket::openOne(int32_t index, uint32_t openFlags, int32_t) {
    sqluSocketDesc& d = m_desc[index];
    if (!(d.flags & SQLU_SOCKET_DEFINED)) return SQLU_SOCKET_RC_COMM;
    if (sqluCreateAndConnectSocket(&d, &d.handle, &d.local, &d.peer) != 0) {
        d.flags |= SQLU_MEDIUM_OPEN_FAILED;
        d.handle = -1;
        report("Failed to create and connect socket", index, __LINE__);
        return SQLU_SOCKET_RC_COMM;
    }
    // The listening side's secret goes first.
    for (size_t sent = 0; m_hasSecret && sent < sizeof m_secret;) {
        size_t n = 0;
        if (sqloPdbSendBuffer(d.handle, m_secret + sent, sizeof m_secret - sent, &n) != 0) {
            (void)sqloPdbCloseSocket(d.handle);
            d.handle = -1;
            d.flags |= SQLU_MEDIUM_OPEN_FAILED;
            report("Failed to create and connect socket", index, __LINE__);
            return SQLU_SOCKET_RC_COMM;
        }
        // A send may take only part of the secret; the next turn goes on behind it.
        sent += n;
    }
    d.flags |= SQLU_MEDIUM_OPEN | (openFlags & (SQLU_SOCKET_LISTEN | SQLU_SOCKET_CONNECT));
    ++m_opened;
    ++m_open;
    watch(d.handle);
    m_current = index;
    return 0;
}

int sqluSocket::iOpenMedia(int32_t index, uint32_t openFlags, int32_t timeout) {
    if (index < SQLU_MEDIA_ALL_UNTIL_FAILURE || index >= m_count) {
        report("Invalid index", index, __LINE__);
        return SQLU_SOCKET_RC_BAD_INDEX;
    }
    // An index of 0 or more opens that descriptor alone; a negative selector covers them all.
    const int32_t first = index >= 0 ? index : 0, last = index >= 0 ? index : m_count - 1;
    int result = 0;
    bool failed = false;
    for (int32_t i = first; i <= last; ++i) {
        const sqluSocketDesc& d = m_desc[i];
        if (!(d.flags & SQLU_SOCKET_DEFINED) || (d.flags & SQLU_MEDIUM_OPEN)) continue;
        // A peer that failed before is left alone unless the caller asks for a retry; the flag is
        // then cleared so that it shows only the new attempt.
        if ((d.flags & SQLU_MEDIUM_OPEN_FAILED) && !(openFlags & SQLU_OPEN_RETRY_FAILED)) continue;
        m_desc[i].flags &= ~SQLU_MEDIUM_OPEN_FAILED;
        if (const int rc = openOne(i, openFlags, timeout); rc != 0) {
            failed = true;
            if (result == 0) result = rc;
            if (index == SQLU_MEDIA_ALL_UNTIL_FAILURE) break;
        }
    }
    // The outcome depends on the selector. With three peers of which one fails, SQLU_MEDIA_ALL
    // still answers 0 because others are open, while SQLU_MEDIA_ALL_UNTIL_FAILURE stops at the
    // failure and returns its code. If no descriptor has ever become current, the answer is an
    // error even when none was tried.
    if (m_current < 0) return result < 0 ? result : SQLU_SOCKET_RC_COMM;
    if (index == SQLU_MEDIA_ALL) return m_open > 0 ? 0 : result;
    if (index == SQLU_MEDIA_ALL_UNTIL_FAILURE) return failed ? result : 0;
    return result;
}

int sqluSocket::closeOne(int32_t index) {
    return sqluSocketTraced(kFnClose, [&]() -> int {
        sqluSocketDesc& d = m_desc[index];
        if (!(d.flags & SQLU_MEDIUM_OPEN)) return 0;
        const int rc = sqloPdbCloseSocket(d.handle);
        // The set is searched by handle, so this must come before the handle is set to -1. A
        // number left behind could later belong to another socket, since the system reuses them.
        unwatch(d.handle);
        // What was read ahead of the socket goes with it.
        if (holdsAhead(index)) m_ahead[size_t(index)].have = 0;
        m_ready[size_t(index)] = 0;
        d.flags &= ~SQLU_MEDIUM_OPEN;
        d.handle = -1;
        --m_open;
        // For a medium already marked as failed in transfer, a close error is no news and 0 is
        // returned. The descriptor counts as closed in either case.
        if (rc != 0 && !(d.flags & SQLU_MEDIUM_FAILED)) {
            report("Failed to close socket", rc, __LINE__);
            (void)logCode(kFnClose, 10, rc);
            return SQLU_SOCKET_RC_COMM;
        }
        return 0;
    });
}

int sqluSocket::iSwitchMedia(int32_t index, int32_t timeout) {
    if (index == SQLU_MEDIA_NOTHING) {
        m_current = 0;
        return 0;
    }
    if (index == SQLU_MEDIA_CURRENT) {
        // All is done only when every expected peer has come and gone. With a count of 3, two
        // opened and both closed still means waiting, because the third may yet connect.
        if (m_open == 0 && m_opened >= m_count) return SQLU_MEDIA_ALL_DONE;
        const int rc = iSelectSocketForIO();
        if (rc != 0) report("Failed to select socket", rc, __LINE__);
        return rc;
    }
    if (index < SQLU_MEDIA_NOTHING) return 0;
    return sqluCSerializableMedia::iSwitchMedia(index, timeout);
}

// The open flag is cleared even if the close fails, so a second call finds nothing to do and
// returns 0.
int sqluSocket::closeListener() {
    if (!(m_listen.flags & SQLU_MEDIUM_OPEN)) return 0;
    const int rc = sqloPdbCloseSocket(m_listen.handle);
    unwatch(m_listen.handle);
    m_listen.flags &= ~SQLU_MEDIUM_OPEN;
    m_listen.handle = -1;
    return rc == 0 ? 0 : logCode(kFnTerm, 10, rc);
}

int sqluSocket::iTerm() {
    return sqluSocketTraced(kFnTerm, [&]() -> int {
        if (!m_initialised) return 0;
        // The peers are closed while their descriptors still exist; freeing first would lose the
        // handles. The first error is kept, so a listener error shows only when the peers closed
        // well. Clearing m_initialised at the end lets the destructor call this again without
        // effect.
        int result = m_desc ? iCloseMedia(SQLU_MEDIA_ALL) : 0;
        freeDescriptors();
        if (const int rc = closeListener(); rc != 0 && result == 0) result = rc;
        m_set.count = 0;
        m_highest = -1;
        m_initialised = 0;
        return result;
    });
}

// The node file's hosts as addresses: a peer from elsewhere is no sub-agent.
bool sqluSocket::isNodeHost(const SQLO_NODE_ADDR& peer) {
    if (!m_nodeHostsRead) {
        // Set before the read, so the node file is read once per object, whatever the outcome. If
        // the read fails the list stays empty and every peer is turned down.
        m_nodeHostsRead = true;
        sqlca ca{};
        SQLF_KVTNODES* list = nullptr;
        if (sqlfReadKvtnodes(nullptr, &list, &ca) == 0 && list) {
            for (uint32_t i = 0; i < list->count; ++i) {
                const SQLF_KVTNODE& line = list->nodes[i];
                // A peer may arrive from either the host or the net name's address, so both are
                // looked up. A name that does not resolve is skipped and the others still count.
                for (const char* name : {line.host, line.hasNetname ? line.netname : ""}) {
                    if (!*name) continue;
                    addrinfo hints{};
                    hints.ai_family = AF_INET;
                    // Without a socket type getaddrinfo would return each address several times,
                    // once per type.
                    hints.ai_socktype = SOCK_STREAM;
                    addrinfo* found = nullptr;
                    if (getaddrinfo(name, nullptr, &hints, &found) != 0) continue;
                    for (addrinfo* a = found; a; a = a->ai_next)
                        m_nodeHosts.push_back(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
                    freeaddrinfo(found);
                }
            }
            (void)sqlofmblkEx(list);
        }
    }
    sockaddr_in in{};
    memcpy(&in, peer.bytes, sizeof in);
    // Both sides are in network byte order, so they compare without conversion; the peer's port
    // plays no part.
    for (uint32_t a : m_nodeHosts)
        if (a == in.sin_addr.s_addr) return true;
    return false;
}
