// The data sockets' traffic: sections over the current socket, whole sends,
// whole receives that look at the interrupt between their slices, and the
// listening side's wait that accepts peers and picks a ready one.
#include <string.h>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqluSocket.h"
#include "sqluSocketTrace.h"
#include "sqluint.h"

namespace {

const char* const kModule = "sqluSocket";
constexpr uint32_t kComponent = 21;
constexpr uint32_t kFnSend = 1465, kFnReceive = 1466, kFnSelect = 1473;
// A receive waits this long (engine time) before it looks at the interrupt.
constexpr int32_t kReceiveSliceMs = 1000;
// The secret's read looks at the clock this often.
constexpr int32_t kSecretSliceMs = 250;

}  // namespace

bool sqluSocket::interrupted() const {
    // The flag is set from another thread.
    if (m_interrupt) return __atomic_load_n(m_interrupt, __ATOMIC_ACQUIRE) == 1;
    return sqluCheckInterrupt(m_agent) != 0;
}

int sqluSocket::transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource* blocks) {
    const sqluSocketDesc* d = currentDesc();
    if (!d || !(d->flags & SQLU_SOCKET_DEFINED) || !(d->flags & SQLU_MEDIUM_OPEN)) {
        report("Invalid socket to perform socket operation", m_current, __LINE__);
        return SQLU_SOCKET_RC_BAD_INDEX;
    }
    const int rc = sqluCSerializableMedia::transfer(flags, list, blocks);
    if (rc != 0) report("Failed to write to or read from socket", rc, __LINE__);
    return rc;
}

int sqluSocket::iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) {
    return sqluSocketTraced(kFnSend, [&]() -> int {
        *written = 0;
        sqluSocketDesc* d = currentDesc();
        if (!d || !(d->flags & SQLU_MEDIUM_OPEN)) return SQLU_SOCKET_RC_BAD_INDEX;
        const auto* at = static_cast<const uint8_t*>(buffer);
        while (*written < length) {
            size_t sent = 0;
            m_lastCode = sqloPdbSendBuffer(d->handle, at + *written, length - *written, &sent);
            if (m_lastCode != 0) {
                markFailed(d);
                (void)sqlt_logerr_zrc(kComponent, kFnSend, 10, m_lastCode, 2, 0);
                return SQLU_SOCKET_RC_COMM;
            }
            *written += uint32_t(sent);
            if (*written < length && sent > 0) {
                const uint32_t counts[2] = {uint32_t(sent), length - *written};
                if (SQLT_WANTS_DATA(SQLU_COMPONENT))  // "Resending unsent bytes"
                    sqltData((uint32_t(SQLU_COMPONENT) << 16) | kFnSend, 20, sizeof counts, counts);
            }
        }
        return 0;
    });
}

sqluSocket::ReadAhead& sqluSocket::aheadOf(int32_t index) {
    if (m_ahead.size() < size_t(m_count)) m_ahead.resize(size_t(m_count));
    return m_ahead[size_t(index)];
}

int sqluSocket::iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t) {
    return sqluSocketTraced(kFnReceive, [&]() -> int {
        *got = 0;
        sqluSocketDesc* d = currentDesc();
        if (!d || !(d->flags & SQLU_MEDIUM_OPEN)) return SQLU_SOCKET_RC_BAD_INDEX;
        auto* at = static_cast<uint8_t*>(buffer);
        bool stopped = false;
        m_lastCode = 0;
        // The bytes read ahead come first; each receive then asks for the
        // rest and as many more as have come, up to the read-ahead's room.
        ReadAhead& ahead = aheadOf(m_current);
        if (ahead.have > 0) {
            *got = ahead.have < length ? ahead.have : length;
            memcpy(at, ahead.bytes + ahead.at, *got);
            ahead.at += *got;
            ahead.have -= *got;
            if (*got == length && interrupted()) stopped = true;
        }
        while (*got < length && !stopped) {
            size_t n = 0;
            m_lastCode = sqloPdbRecvBufferAhead(d->handle, at + *got, length - *got, ahead.bytes, sizeof ahead.bytes,
                                                &n, kReceiveSliceMs);
            m_ready[size_t(m_current)] = 0;  // what the wait saw may be gone
            const uint32_t mine = n < length - *got ? uint32_t(n) : length - *got;
            *got += mine;
            ahead.at = 0;
            ahead.have = uint32_t(n) - mine;
            if (m_lastCode == SQLO_SOCKET_INTERRUPTED || m_lastCode == SQLO_SOCKET_WOULD_BLOCK) m_lastCode = 0;
            if (interrupted()) stopped = true;
            if (m_lastCode != 0) break;
        }
        if (m_lastCode == 0 && !stopped) return 0;
        const bool peerClosed = m_lastCode == SQLO_CONNECTION_CLOSED && !stopped;
        if (const int rc = closeOne(m_current); rc != 0) {
            report("Failed to close socket!", rc, __LINE__);
            markFailed(d);
        }
        if (!peerClosed) {
            markFailed(d);
            if (m_lastCode != 0) (void)sqlt_logerr_zrc(kComponent, kFnReceive, 10, m_lastCode, 2, 0);
        }
        if (stopped) return SQLU_SOCKET_RC_INTERRUPTED;
        // The peer closed: the bytes that came before stay counted.
        return peerClosed ? 0 : SQLU_SOCKET_RC_COMM;
    });
}

// The first bytes of a new peer must be the secret, within one select's
// wait; compared in constant time.
bool sqluSocket::peerBringsSecret(SQLO_SOCKET handle) {
    if (!m_hasSecret) return true;
    uint8_t got[SQLU_SOCKET_SECRET_SIZE];
    size_t have = 0;
    for (int32_t waited = 0; have < sizeof got && waited < SQLU_SOCKET_SELECT_MS; waited += kSecretSliceMs) {
        size_t n = 0;
        const int rc = sqloPdbRecvBuffer(handle, got + have, sizeof got - have, &n, kSecretSliceMs);
        if (rc != 0 && rc != SQLO_SOCKET_WOULD_BLOCK && rc != SQLO_SOCKET_INTERRUPTED) return false;
        have += n;
    }
    if (have < sizeof got) return false;
    uint8_t differ = 0;
    for (size_t i = 0; i < sizeof got; ++i) differ |= uint8_t(got[i] ^ m_secret[i]);
    return differ == 0;
}

int sqluSocket::acceptPeer() {
    if (m_opened >= m_count) {
        report("Too many incoming connection!", m_opened, __LINE__);
        return SQLU_SOCKET_RC_COMM;
    }
    SQLO_SOCKET handle = -1;
    if (const int rc = sqloPdbAcceptSocket(m_listen.handle, &handle, nullptr, nullptr); rc != 0) {
        report("Failed to accept new socket", rc, __LINE__);
        (void)sqlt_logerr_zrc(kComponent, kFnSelect, 20, rc, 2, 0);
        return SQLU_SOCKET_RC_COMM;
    }
    SQLO_NODE_ADDR local{}, peer{};
    if (PdbTcpIpGetSockName(handle, &local) != 0 || PdbTcpIpGetPeerName(handle, &peer) != 0) {
        (void)sqlt_logerr_data("iSelectSocketForIO", &handle, sizeof handle, 2);
        report("Failed to save socket address", SQLU_SOCKET_RC_COMM, __LINE__);
        (void)sqloPdbCloseSocket(handle);
        return SQLU_SOCKET_RC_COMM;
    }
    // Only a sub-agent of the load may deliver data: a connection from a
    // host the node file does not name, or one that does not bring the
    // load's secret first, is closed unread.
    if (!isNodeHost(peer) || !peerBringsSecret(handle)) {
        char text[16] = {};
        (void)PdbTcpIpInetNtoa(&peer, text, sizeof text);
        (void)sqlt_logerr_data("Refused peer not of the instance", text, strlen(text), 2);
        report("Refused peer not of the instance", m_opened, __LINE__);
        (void)sqloPdbCloseSocket(handle);
        return 0;
    }
    return adoptPeer(handle);
}

// A turn goes to an open socket with bytes read ahead or that the wait
// found ready and no receive has read from since.
bool sqluSocket::servable(int32_t index) const {
    return (m_desc[index].flags & SQLU_MEDIUM_OPEN) && (m_ready[size_t(index)] || holdsAhead(index));
}

int32_t sqluSocket::nextInRound() {
    while (m_roundAt < m_round.size()) {
        const int32_t k = m_round[m_roundAt++];
        if (servable(k)) return k;
    }
    return -1;
}

// The ready sockets of a wait and those holding read-ahead bytes, one turn
// each, from the one after the current: every sender is served in turn.
void sqluSocket::startRound(const SQLO_SOCKET_SET& ready) {
    for (int32_t k = 0; k < m_count; ++k) {
        if (!(m_desc[k].flags & SQLU_MEDIUM_OPEN)) continue;
        for (uint32_t i = 0; i < ready.count; ++i)
            if (ready.sockets[i] == m_desc[k].handle) m_ready[size_t(k)] = 1;
    }
    m_round.clear();
    m_roundAt = 0;
    const int32_t first = m_current + 1;
    for (int32_t step = 0; step < m_count; ++step) {
        const int32_t k = (first + step) % m_count;
        if (servable(k)) m_round.push_back(k);
    }
}

// One wait over the watched sockets (none when some hold read-ahead bytes):
// accepts a new peer, then starts a round. 1: no socket to serve yet.
int sqluSocket::waitForInput(bool holding) {
    SQLO_SOCKET_SET ready = m_set;
    int32_t count = 0;
    const int32_t wait = holding ? 0 : SQLU_SOCKET_SELECT_MS;
    const int rc = sqloPdbSelectSocket(m_highest + 1, &ready, nullptr, nullptr, wait, &count);
    if (rc != 0 && rc != SQLO_SOCKET_INTERRUPTED) {
        (void)sqlt_logerr_zrc(kComponent, kFnSelect, 10, rc, 2, 0);
        report("Failed to select from socket", rc, __LINE__);
        return SQLU_SOCKET_RC_COMM;
    }
    if (interrupted()) {
        report("Failed to select from socket", SQLU_SOCKET_RC_INTERRUPTED, __LINE__);
        return SQLU_SOCKET_RC_INTERRUPTED;
    }
    if (rc != 0) count = 0, ready.count = 0;
    bool listenerReady = false, unknown = false;
    for (uint32_t i = 0; i < ready.count; ++i) {
        const SQLO_SOCKET s = ready.sockets[i];
        if ((m_listen.flags & SQLU_MEDIUM_OPEN) && s == m_listen.handle) {
            listenerReady = true;
            continue;
        }
        bool known = false;
        for (int32_t k = 0; k < m_count && !known; ++k)
            known = (m_desc[k].flags & SQLU_MEDIUM_OPEN) && m_desc[k].handle == s;
        unknown = unknown || !known;
    }
    if (listenerReady)
        if (const int accepted = acceptPeer(); accepted != 0) return accepted;
    startRound(ready);
    if (!m_round.empty()) return 0;
    if (unknown) return SQLU_SOCKET_RC_UNEXPECTED;
    return 1;  // nothing came, or only new peers: wait for their data
}

int sqluSocket::iSelectSocketForIO() {
    return sqluSocketTraced(kFnSelect, [&]() -> int {
        for (;;) {
            if (m_roundAt < m_round.size()) {
                if (interrupted()) {
                    report("Failed to select from socket", SQLU_SOCKET_RC_INTERRUPTED, __LINE__);
                    return SQLU_SOCKET_RC_INTERRUPTED;
                }
                if (const int32_t k = nextInRound(); k >= 0) {
                    m_current = k;
                    return 0;
                }
            }
            bool holding = false;
            for (int32_t k = 0; k < m_count && !holding; ++k)
                holding = (m_desc[k].flags & SQLU_MEDIUM_OPEN) && holdsAhead(k);
            if (const int rc = waitForInput(holding); rc <= 0) {
                if (rc < 0) return rc;
                if (const int32_t k = nextInRound(); k >= 0) {
                    m_current = k;
                    return 0;
                }
            }
        }
    });
}
