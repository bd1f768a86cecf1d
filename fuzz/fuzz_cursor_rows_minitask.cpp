// fuzz_cursor_rows' second half: byte streams into the mini task's serve
// loop (see fuzz_cursor_rows_minitask.h).
#include "fuzz_cursor_rows_minitask.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "cursorrowscheck.h"
#include "sqlr.h"
#include "sqluSocket.h"

namespace {

// What a reply of the loop may be: success or one of its refusals.
bool knownAnswer(int rc) {
    return rc == 0 || rc == SQLUS_MINITASK_RC_SHORT || rc == SQLUS_MINITASK_RC_REFUSED || rc == int(SQLR_LOCATOR_NOT_VALID);
}

}  // namespace

// A handle that cannot be created is left out, so the result can be shorter than `count`, and
// callers must go by its size. The values differ in their fourth byte, which repeats after ten:
// number 12 holds "lob2" and four zero bytes.
std::vector<uint32_t> makeTestHandles(void* relational, uint32_t count) {
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < count; ++i) {
        char bytes[8] = {'l', 'o', 'b', char('0' + i % 10)};
        sqlz_value v{};
        v.type = 404;  // a BLOB
        v.length = sizeof bytes;
        v.data = bytes;
        uint32_t h = 0;
        if (sqlrh_create_handle(relational, &v, &h, 404) == 0) handles.push_back(h);
    }
    return handles;
}

// Each peer is a socketpair with one end adopted by the receiving socket and the other fed by its
// own thread. The threads are needed because the serve loop runs on the calling thread: a stream
// larger than the socket's buffer would block its writer before anything was read.
MiniTaskServeRun serveMiniTaskStreams(const std::vector<std::string>& peers, const sqlusMiniTaskCursor& cursor,
                                      const char* queueName) {
    MiniTaskServeRun run;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) {
        run.failure = "no pool";
        return run;
    }
    sqlusMiniTaskServer server;
    sqluSocket socket;
    std::vector<std::thread> writers;
    int rc = socket.initPeers(int32_t(peers.size()), SQLU_SOCKET_LISTEN, pool, nullptr);
    if (rc == 0) rc = server.init(pool, cursor, queueName);
    for (size_t i = 0; rc == 0 && i < peers.size(); ++i) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            run.failure = "no socketpair";
            break;
        }
        (void)socket.adoptPeer(pair[0]);
        // The descriptor is copied because `pair` ends with this turn of the loop. The bytes are
        // borrowed from `peers`, which is valid because the threads are joined before this
        // function returns.
        writers.emplace_back([fd = pair[1], &bytes = peers[i]] {
            for (size_t at = 0; at < bytes.size();) {
                // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // closed reading end into an error instead of a SIGPIPE that would end the
                // process.
                const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += size_t(n);
            }
            // Closing is what shows the reading side that this peer's stream has ended.
            close(fd);
        });
    }
    if (rc != 0 && run.failure.empty()) run.failure = "the server could not be set up";
    if (run.failure.empty()) {
        run.result = server.serve(&socket);
        run.freed = server.freeHandles.freed;
        run.messages = server.messages;
        run.stopped = server.stop;
        if (!knownAnswer(run.result)) run.failure = "an answer that is no refusal: " + std::to_string(run.result);
    }
    (void)socket.iTerm();  // a writer still sending stops
    // Done on each path from here, also when the setup stopped halfway, since destroying a thread
    // that is still joinable ends the process.
    for (std::thread& t : writers) t.join();
    (void)server.term();
    (void)sqlofpol(pool);
    return run;
}

MiniTaskServeRun checkMiniTaskInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return {};
    const uint32_t count = data[0] % 64;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    // The remainder runs from 0 to the full size, so either peer may get nothing. With 50 bytes
    // and a split byte of 60, 60 % 51 = 9 gives the first peer 9 bytes and the second 41.
    const size_t split = data[1] ? data[1] % (bytes.size() + 1) : bytes.size();
    std::vector<std::string> peers{bytes.substr(0, split)};
    if (data[1]) peers.push_back(bytes.substr(split));
    // Two blocks of test handles: the cursor's, and another whose handles
    // carry the same numbers and must all survive. Fresh keys (never
    // dereferenced) number each run's handles from 1, as the corpus does.
    static uintptr_t runs = 0;
    // Counting before use keeps the first key from being null. Run 1 uses 0x20 and 0x30, run 2
    // uses 0x40 and 0x50, so no two blocks share a key.
    ++runs;
    void* const cursorKey = reinterpret_cast<void*>(runs << 5);
    void* const otherKey = reinterpret_cast<void*>((runs << 5) | 0x10);
    const std::vector<uint32_t> held = makeTestHandles(cursorKey, count);
    const std::vector<uint32_t> other = makeTestHandles(otherKey, 64);
    sqlusMiniTaskCursor cursor;
    cursor.relational = cursorKey;
    MiniTaskServeRun run = serveMiniTaskStreams(peers, cursor);
    const uint32_t left = kvtLocatorsHeld(cursorKey);
    // The freed count is compared with the size first, because otherwise the subtraction could
    // wrap. With 10 handles held and 3 freed, exactly 7 must be left.
    if (run.failure.empty() && (run.freed > held.size() || left != held.size() - run.freed))
        run.failure = "the handles freed are not the cursor's";
    if (run.failure.empty() && kvtLocatorsHeld(otherKey) != other.size())
        run.failure = "a handle of another block was freed";
    // The serve loop may have freed some of these already, so the answers are ignored; the aim is
    // to leave nothing behind for later runs.
    for (uint32_t h : held) (void)sqlrh_free_handle(cursorKey, h, 0, nullptr, 0);
    for (uint32_t h : other) (void)sqlrh_free_handle(otherKey, h, 0, nullptr, 0);
    return run;
}

// The serve run is put into the shared result: `rows` carries the number of handles freed, and
// `refused` is 1 for any nonzero answer.
CursorRowsCheck checkMiniTaskServeInput(const std::uint8_t* data, std::size_t size) {
    CursorRowsCheck check;
    if (size < 1) return check;
    const MiniTaskServeRun run = checkMiniTaskInput(data + 1, size - 1);
    check.rows = int(run.freed);
    check.refused = run.result != 0 ? 1 : 0;
    check.failure = run.failure;
    return check;
}
