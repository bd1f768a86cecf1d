#include "utilitychannel.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "attachment.h"
#include "clientfiles.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "pagestores.h"
#include "sqle.h"

namespace kvt::app {

namespace {

// The connections whose request runs now, for an interrupt from any thread
// or a signal handler, without a lock.
constexpr size_t kRunningSlots = 64;
// Slot values are the socket + 1, so that the zero-filled array is free.
std::array<std::atomic<int>, kRunningSlots> g_running{};
std::array<std::atomic<int>, kRunningSlots>& runningSlots() { return g_running; }

class Running {
public:
    explicit Running(int fd) {
        if (fd < 0) return;
        for (auto& slot : runningSlots()) {
            int free = 0;
            if (slot.compare_exchange_strong(free, fd + 1)) {
                m_slot = &slot;
                return;
            }
        }
    }
    ~Running() {
        if (m_slot) m_slot->store(0);
    }

private:
    std::atomic<int>* m_slot = nullptr;
};

Outcome commError(const std::string& instance) { return Outcome(SQLE_RC_COMM_ERROR, {"LOCAL", instance}); }

// The node's sqlca as the caller gets it: well formed whatever came.
Outcome wellFormed(sqlca& answer) {
    copySqlcaOut(sqlca(answer), &answer);
    return Outcome::of(answer);
}

}  // namespace

UtilityConnection::~UtilityConnection() { close(); }

Outcome UtilityConnection::open(const inst::InstanceLayout& current, const std::string& alias, const char* user,
                                const char* password) {
    close();
    std::vector<unsigned char> body;
    if (Outcome bad = logonBody(alias, user, password, body); bad.failed()) return bad;
    m_instance = current.name();
    if (kvtChannelConnect(m_instance.c_str(), 0, &m_fd) != 0) {
        explicit_bzero(body.data(), body.size());
        m_fd = -1;
        return Outcome(SQLE_RC_NOT_STARTED);
    }
    Outcome outcome = exchange(m_fd, KVT_CHANNEL_CONNECT, body, m_instance);
    explicit_bzero(body.data(), body.size());
    if (outcome.failed()) {
        kvtChannelClose(m_fd);
        m_fd = -1;
    }
    return outcome;
}

Outcome UtilityConnection::run(RequestBlock& request) {
    if (m_fd < 0) return commError(m_instance);
    std::vector<unsigned char> frame;
    if (request.toFrame(frame) != 0) return Outcome(SQLE_RC_PARAMETER_NOT_VALID, {"request"});
    std::vector<unsigned char> answer(KVT_CHANNEL_MAX_BODY);
    uint32_t kind = 0, length = 0;
    int rc;
    {
        Running running(m_held ? -1 : m_fd);
        rc = kvtChannelSend(m_fd, KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size()));
        explicit_bzero(frame.data(), frame.size());
        if (rc == 0) rc = receiveAnswer(kind, answer, length);
    }
    if (rc != 0 || (kind != KVT_CHANNEL_UTILITY && kind != KVT_CHANNEL_FORCED)) {
        close();
        return commError(m_instance);
    }
    if (request.readAnswer(answer.data(), length) == 0) {
        // A forced-off connection's answer is followed by FORCED: it is the
        // last on this connection.
        if (kind == KVT_CHANNEL_FORCED) close();
        return wellFormed(request.ca());
    }
    // A request refused before its route-in ran (FORCED included) gets a
    // bare sqlca: an error, never a success without the outputs.
    sqlca bare{};
    if (length == KVT_SQLCA_SIZE) kvtSqlcaFromBytes(answer.data(), &bare);
    if (length != KVT_SQLCA_SIZE || bare.sqlcode >= 0) {
        close();
        return commError(m_instance);
    }
    if (kind == KVT_CHANNEL_FORCED) close();
    request.ca() = bare;
    return wellFormed(request.ca());
}

int UtilityConnection::receiveAnswer(uint32_t& kind, std::vector<unsigned char>& answer, uint32_t& length) {
    for (;;) {
        int rc = kvtChannelReceive(m_fd, &kind, answer.data(), uint32_t(answer.size()), &length,
                                   KVT_CHANNEL_WAIT_FOREVER);
        if (rc != 0 || !load::ClientFiles::isFileFrame(kind)) return rc;
        // The node asks for a piece of the client's files inside the request.
        const std::vector<uint8_t> reply =
            m_files ? m_files(kind, answer.data(), length) : load::ClientFiles::refusal(kind);
        if ((rc = kvtChannelSend(m_fd, kind, reply.data(), uint32_t(reply.size()))) != 0) return rc;
    }
}

void UtilityConnection::hold(bool on) {
    delete static_cast<Running*>(m_held);
    m_held = on && m_fd >= 0 ? new Running(m_fd) : nullptr;
}

void UtilityConnection::close() {
    hold(false);
    if (m_fd < 0) return;
    (void)exchange(m_fd, KVT_CHANNEL_DISCONNECT, {}, m_instance);
    kvtChannelClose(m_fd);
    m_fd = -1;
}

int interruptRunningUtilities() {
    int sent = 0;
    for (auto& slot : runningSlots()) {
        const int fd = slot.load() - 1;
        if (fd >= 0 && kvtChannelSend(fd, KVT_CHANNEL_INTERRUPT, nullptr, 0) == 0) ++sent;
    }
    return sent;
}

}  // namespace kvt::app
