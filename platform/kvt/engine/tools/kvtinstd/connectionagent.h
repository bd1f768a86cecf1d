// The agent of one database connection of a node: a job on an agent of the
// pool, made a database agent once, that lives until the connection ends.
// While it waits for work it reads the peer's frames itself, runs UTILITY
// (the route-in through the hook table) and the SQL frames (its SqlSession)
// on its own thread and sends each answer at once: a request costs no
// hand-off between threads. Every other frame, and the end of the peer's
// channel, goes back to the serving thread (HandBack), and the agent waits
// until the serving thread resumes or stops it.
//
// A request that still runs when the serving thread looks a second time
// (watchLongRequest, every few milliseconds) gets the peer's socket armed
// in the serving thread's epoll set (one-shot), so that an INTERRUPT, a
// hang-up or a stray frame is seen there; a quick request costs no epoll
// change on its road. The serving thread reads the socket only while the
// request still runs (readWhileRunning, under the agent's mutex), so no
// frame of the next request is ever taken from the agent. A request that is forced or whose
// peer went away ends with the closing path: the answer and FORCED when it
// was forced, then the end handed back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sqleagent.h"
#include "sqlsession.h"

namespace kvtinstd {

class ConnectionAgent {
public:
    // The kind a hand-back has when the peer's channel ended (closed, or a
    // frame that does not hold what it announces): the peer is closed.
    static constexpr uint32_t kChannelEnded = 0;
    // Runs on the agent: a frame (or kChannelEnded) for the serving thread.
    using HandBack = std::function<void(uint32_t kind, std::vector<unsigned char> body)>;

    ConnectionAgent(int fd, int epoll, sqle_dbcb* db, sqle_appcb* application, std::string authid, int32_t pid,
                    HandBack handBack);
    ~ConnectionAgent();
    ConnectionAgent(const ConnectionAgent&) = delete;
    ConnectionAgent& operator=(const ConnectionAgent&) = delete;

    // Starts the job with the connection's first request, which it runs once
    // its database agent is made: 0, or the SQL code of the failure (no job
    // then; the request is not answered). The serving thread no longer
    // watches the socket from here on.
    int32_t start(uint32_t kind, const unsigned char* body, uint32_t length);

    // ---- the serving thread's calls
    // True while a request runs.
    bool running() const;
    enum class Read { NotRunning, Interrupted, Frame, Ended };
    // The socket was readable while a request ran: reads one frame while it
    // still runs. An INTERRUPT interrupts the request here; any other frame
    // (Frame) is for the serving thread to answer; Ended: the peer is gone.
    Read readWhileRunning(unsigned char* body, uint32_t size, uint32_t& kind, uint32_t& length);
    // When no request runs, stops the job and waits for its end (its SQL
    // session and database agent are gone then): true. When one runs, marks
    // it to end on the closing path (forced: its answer and FORCED are sent
    // first) and forces its agent off: false, and the end comes as a
    // hand-back of kChannelEnded. One step under the mutex, so that no
    // request starts between the look and the stop.
    bool stopOrEnd(bool forced);
    // After a frame handed back: the agent reads the peer's frames again.
    void resume();
    // The serving thread's regular look: a request that ran at the last look
    // and runs still gets its socket watched (armed for one frame).
    void watchLongRequest();

private:
    static void job(void* self);
    void run();
    // The next frame into m_frame, false once stopped.
    bool nextFrame();
    bool waitForResume();
    void runRequest(uint32_t kind);
    std::vector<unsigned char> utility(const unsigned char* body, uint32_t length, bool& lies);
    void handBack(uint32_t kind, std::vector<unsigned char> body);
    void watch(bool on);
    void sendAnswer(uint32_t kind, const std::vector<unsigned char>& answer);
    // The running request's frame to the peer and the peer's answer of the
    // same kind (the application's clientExchange): the serving thread
    // leaves the socket alone meanwhile, and an INTERRUPT that comes first
    // interrupts the request while the answer is still awaited.
    static int clientExchange(void* self, uint32_t kind, const void* body, uint32_t length, void* reply,
                              uint32_t room, uint32_t* got);
    int exchange(uint32_t kind, const void* body, uint32_t length, void* reply, uint32_t room, uint32_t* got);
    int awaitAnswer(uint32_t kind, void* reply, uint32_t room, uint32_t* got);

    const int m_fd, m_epoll;
    sqle_dbcb* const m_db;
    sqle_appcb* const m_application;
    const std::string m_authid;
    const int32_t m_pid;
    const HandBack m_handBack;
    int m_wake = -1;  // an eventfd: a stop wakes the agent's read

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false, m_ended = true, m_stopping = false;    // under m_mutex
    bool m_running = false, m_closing = false, m_forced = false;   // under m_mutex
    bool m_handedBack = false;                                     // under m_mutex
    uint64_t m_requestNumber = 0;  // under m_mutex: counts the requests run
    bool m_watched = false;        // under m_mutex: the socket is armed for this request
    bool m_exchanging = false;     // under m_mutex: the request awaits its peer's answer (the agent reads)
    // The serving thread's own: the request seen running at its last look.
    bool m_seenRunning = false;
    uint64_t m_seenNumber = 0;
    std::atomic<bool> m_stopRequested{false};  // m_stopping, for the agent's look without the mutex
    int32_t m_startCode = 0;

    // The agent's own.
    sqle_agent_privatecb* m_agent = nullptr;
    std::unique_ptr<SqlSession> m_sql;  // from the first SQL frame on
    std::vector<unsigned char> m_frame;  // the frame being served
    uint32_t m_kind = 0, m_length = 0;
    bool m_haveFrame = false;
    bool m_answered = false;  // the last frame was a request answered
    bool m_interruptPending = false;  // an INTERRUPT that came while a utility conversation waited
};

}  // namespace kvtinstd
