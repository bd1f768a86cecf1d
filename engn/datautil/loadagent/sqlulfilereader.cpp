// The load's reader of input files on the server (media 'S' and 'L' of a
// delimited or positional input): the media-reader EDU of a load that the
// media controller does not serve. It answers the agent's initiate with
// PARMSOK, its continue with the media type, fills the empty data buffers
// that come back on its queue with whole records of the file, in turn to
// the formatters' input queues, reports the end of each file (98) and ends
// at the agent's end of load. A record never spans two buffers: the rest
// of a cut record opens the next buffer. A load whose input comes from
// the client reads the same way from its client-data reader: each file
// begins with its flags, its data comes segment by segment. A load from
// a cursor has no file: the agent fetches the rows into the buffers
// itself, and the reader only answers the agent's control messages and
// reports the end of its input (98) once the fetch side says all rows
// were fetched. A CLI load's rows come as the segments of its transfer
// buffers: each buffer holds one segment whole (its flag word, then
// transfer rows), and the segments of a row split across them go to one
// formatter in order. One node's part of a partitioned load reads the
// record blocks its senders send to a listening data socket, whose port
// it tells the agent (the port message) before it answers the initiate.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "kvtnumbers.h"
#include "sqluSocket.h"
#include "sqlu_header.h"
#include "sqlusBufferFormat.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulfilereader.C";
constexpr int32_t kEndOfFile = 98;
constexpr int32_t kSqlBadDevice = -2036;
constexpr int32_t kSqlReadFailed = -2025;
constexpr uint32_t kCliSegment = 32768;  // a CLI segment's most bytes (its flag word and rows)
constexpr uint32_t kCliEndsOnRow = 0x1;
constexpr uint32_t kSocketSlot = 32768;  // a sender's block: at most this many bytes of records
constexpr uint32_t kPortMessage = sqluKind::SQLU_PORT_MSG;

bool opened(int rc) { return rc == 0 || rc == SQLO_QUEUE_OPEN; }

struct Reader {
    const SQLU_MR_PARMS* p;
    SQLO_QUE_DESC own{}, buffers{}, agent{};
    std::deque<SQLO_QUE_DESC> formatters;
    std::deque<SQLU_TBUF*> empty;
    std::string carry;  // a cut record's start, for the next buffer
    int fd = -1;
    SQLU_REMLD_CB* remote = nullptr;  // the client's stream, or null
    bool remoteReady = false;         // its queues are open
    bool remoteFile = false;          // a client file is being read
    bool reading = false, ended = false, fileDone = false;
    bool noFile = false;              // a cursor's input: nothing to open or read
    bool cliSegments = false;         // a CLI load: one segment per buffer
    bool insideRow = false;           // the segment just read ends inside a row
    int failed = 0;  // the client-data reader's failure on the current file
    // File-access mode (agent-fed): the agent reads the client's files
    // itself and queues their bytes here; each buffer is held until the
    // next one shows where its last record ends, whose rest moves to the
    // front of the next.
    bool agentFed = false;
    SQLU_TBUF* held = nullptr;  // agent-fed: the last buffer of the file, not yet cut
    std::string device;         // agent-fed: the current file's name, for a failure's warning
    int16_t sequence = 0;
    uint32_t next = 0;
    // The incoming data socket and its senders' blocks.
    const SQLU_SOCKET_INPUT* socketInput = nullptr;
    sqluSocket* socket = nullptr;
    FormattedDataBuffer* blocks = nullptr;
    bool socketOpen = false;
    bool headerPending = false;  // the file's first bytes may be its partition file header
    bool watchBoth = true;       // the two queues are waited on together

    void send(SQLO_QUE_DESC* q, void* m, uint32_t priority) { (void)sqlowque(q, m, priority); }
    void control(uint32_t kind) {
        SQLU_DEVICE_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, kind, kvtEduCurrentId());
        m.deviceType = kind == sqluKind::SQLU_MEDIA_TYPE_MSG ? 'S' : '?';
        m.sequence = -1;
        send(&agent, &m, SQLU_MSG_PRIORITY_CONTROL);
    }
    void warning(int32_t code, const char* name) {
        SQLU_WARNING_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_WARNING_MSG, kvtEduCurrentId());
        m.warningClass = code == kEndOfFile ? code : 99;
        sqloinca(&m.ca);
        m.ca.sqlcode = code;
        if (name) {
            const uint16_t length = uint16_t(strnlen(name, 64));
            sqlegsca(code, 1, &length, &name, &m.ca);
        }
        send(&agent, &m, SQLU_MSG_PRIORITY_CONTROL);
    }
    void initiate(SQLU_MSG_AREA& a) {
        char name[SQLU_INIT_MEDIA_NAME_SIZE + 1] = {};
        std::memcpy(name, a.init.names, SQLU_INIT_MEDIA_NAME_SIZE);
        if (a.init.dbPathCopy) (void)sqlofmblkEx(a.init.dbPathCopy);  // the receiver frees the path copy
        if (agentFed) {
            // A client's file names are the client's: the agent opens them there.
            device = name;
            if (a.head.kind != sqluKind::SQLU_NEW_DEVICE_MSG) control(sqluKind::SQLU_PARMSOK_MSG);
            return;
        }
        if (fd >= 0) ::close(fd);
        carry.clear();
        fileDone = false;
        headerPending = p->skipHeader != 0;
        if (noFile) {
            if (a.head.kind != sqluKind::SQLU_NEW_DEVICE_MSG) control(sqluKind::SQLU_PARMSOK_MSG);
            return;
        }
        if (socketInput) {
            if (!openSocket()) {
                warning(kSqlBadDevice, "socket");
                return;
            }
            if (a.head.kind == sqluKind::SQLU_NEW_DEVICE_MSG) reading = true;
            else control(sqluKind::SQLU_PARMSOK_MSG);
            return;
        }
        if (remote) {
            const int rc = remoteReady ? sqlulRemNextFile(remote) : SQLO_REMOTE_FAILED;
            remoteFile = rc == 0;
            if (!remoteFile) {
                sqluReportErrToDiag("client file not given", rc, 0, __LINE__, kModule);
                warning(rc == SQLO_NOT_FOUND ? kSqlBadDevice : kSqlReadFailed, name);
                return;
            }
        } else {
            fd = ::open(name, O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0 && !remoteFile) {
            sqluReportErrToDiag("input file open failed", errno, 0, __LINE__, kModule);
            warning(kSqlBadDevice, name);
            return;
        }
        if (a.head.kind == sqluKind::SQLU_NEW_DEVICE_MSG) reading = true;
        else control(sqluKind::SQLU_PARMSOK_MSG);
    }
    // The listening socket for the senders; its port goes to the agent.
    bool openSocket() {
        if (socketOpen) return true;
        socket = new (std::nothrow) sqluSocket;
        blocks = new (std::nothrow) FormattedDataBuffer;
        if (!socket || !blocks) return false;
        static const uint8_t kNone[sizeof socketInput->secret] = {};
        if (std::memcmp(socketInput->secret, kNone, sizeof kNone) != 0) socket->setSecret(socketInput->secret);
        const int32_t senders = socketInput->senders > 0 ? socketInput->senders : 1;
        // This thread is no agent: the socket's waits look at the load's
        // interrupt word, so that a sender that never comes (its node
        // failed) does not keep the reader, and with it the load, waiting.
        int rc = socket->initListen(senders, socketInput->lowPort, socketInput->highPort, SQLU_SOCKET_LISTEN, nullptr,
                                    p->interrupted);
        if (rc == 0) rc = blocks->alloc(uint32_t(senders), kSocketSlot, nullptr);
        if (rc != 0) {
            sqluReportErrToDiag("data socket set-up failed", rc, 0, __LINE__, kModule);
            return false;
        }
        socketOpen = true;
        struct {
            SQLU_MSG_HEAD head;
            int32_t port;
        } m{};
        sqlulMsgHeader(&m.head, sizeof m, kPortMessage, kvtEduCurrentId());
        m.port = socket->boundPort();
        send(&agent, &m, SQLU_MSG_PRIORITY_CONTROL);
        return true;
    }
    void closeSocket() {
        if (socket) (void)socket->iTerm();
        if (blocks) (void)blocks->cleanup();
        delete socket;
        delete blocks;
        socket = nullptr;
        blocks = nullptr;
        socketOpen = false;
    }
    // The records of the senders' next blocks into the buffer; false at
    // the end of every sender's stream or on a failure (`failed`).
    bool fillFromSocket(SQLU_TBUF* b) {
        uint8_t* data = b->ptrBuffer ? b->ptrBuffer : sqlulTbufPlainData(b);
        // A block's records and a sender's carried partial record.
        if (size_t(b->bufferSize) < 2 * kSocketSlot + SQLUS_TAG_SIZE) {
            failed = SQLU_SOCKET_RC_NO_MEMORY;
            fileDone = true;
            return false;
        }
        while (!fileDone) {
            uint32_t recordBytes = 0;
            int rc = blocks->read(socket, &recordBytes);
            if (rc == SQLU_MEDIA_ALL_DONE) break;
            if (rc != 0) {
                sqluReportErrToDiag("data socket read failed", rc, 0, __LINE__, kModule);
                failed = rc;
                break;
            }
            const int32_t* tag = blocks->lastTag();
            blocks->setCurrentSlot(uint32_t(tag[SQLUS_TAG_SENDER]));
            uint32_t copied = 0;
            rc = (tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD) && !(tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_END_MARK)
                     ? blocks->sendCompleteToArea(data, &copied)
                     : blocks->flushToArea(data, false, &copied);
            if (rc != 0) {
                failed = rc;
                break;
            }
            if (copied == 0) continue;
            b->usedSize = int32_t(copied);
            return true;
        }
        fileDone = true;
        return false;
    }
    // A CLI load's next segment into the buffer, whole; false at the end.
    bool fillSegment(SQLU_TBUF* b) {
        uint8_t* data = b->ptrBuffer ? b->ptrBuffer : sqlulTbufPlainData(b);
        const uint32_t room = uint32_t(std::max(b->bufferSize, 0));
        if (fileDone) return false;
        if (room < kCliSegment) {
            sqluReportErrToDiag("buffer smaller than a CLI segment", SQLU_SQLCODE_REMOTE_BROKEN, room, __LINE__, kModule);
            failed = SQLU_SQLCODE_REMOTE_BROKEN;
            fileDone = true;
            return false;
        }
        uint32_t got = 0;
        while (got == 0 && !fileDone) {
            const int rc = sqlulRemGetData(remote, kCliSegment, data, &got);
            if (rc == 0) continue;
            fileDone = true;
            if (rc != SQLO_END_OF_FILE) {
                sqluReportErrToDiag("client data read failed", rc, 0, __LINE__, kModule);
                failed = rc;
                return false;
            }
        }
        if (got == 0) return false;
        if (remote->segmentLeft > 0) {
            // Longer than a segment can be: the stream is not the CLI side's.
            sqluReportErrToDiag("CLI segment too long", SQLU_SQLCODE_REMOTE_BROKEN, got, __LINE__, kModule);
            failed = SQLU_SQLCODE_REMOTE_BROKEN;
            fileDone = true;
            return false;
        }
        uint32_t flags = 0;
        if (got >= sizeof flags) std::memcpy(&flags, data, sizeof flags);
        // A segment without bit 0 ends inside a row: the next goes on with it.
        b->usedSize = int32_t(got);
        insideRow = got >= sizeof flags && !(flags & kCliEndsOnRow);
        return true;
    }
    // One buffer of whole records; false at the end of the file.
    bool fill(SQLU_TBUF* b) {
        if (cliSegments) return fillSegment(b);
        if (socketOpen) return fillFromSocket(b);
        uint8_t* data = b->ptrBuffer ? b->ptrBuffer : sqlulTbufPlainData(b);
        const size_t room = size_t(b->bufferSize);
        size_t used = std::min(carry.size(), room);
        std::memcpy(data, carry.data(), used);
        carry.erase(0, used);
        while (used < room && !fileDone && remoteFile) {
            uint32_t got = 0;
            const int rc = sqlulRemGetData(remote, uint32_t(room - used), data + used, &got);
            used += std::min<size_t>(got, room - used);
            if (rc == 0) continue;
            fileDone = true;
            if (rc != SQLO_END_OF_FILE) {
                sqluReportErrToDiag("client data read failed", rc, 0, __LINE__, kModule);
                failed = rc;
            }
        }
        while (used < room && !fileDone && !remoteFile) {
            const ssize_t got = ::read(fd, data + used, room - used);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fileDone = true;
                break;
            }
            used += size_t(got);
        }
        if (headerPending) {
            // The header, checked before the load, is no data.
            headerPending = false;
            const uint8_t* from = data;
            uint32_t left = uint32_t(used);
            const uint32_t skipped = sqlu_header_skip_bytes(&from, &left);
            if (skipped) {
                std::memmove(data, data + skipped, used - skipped);
                used -= skipped;
            }
        }
        if (!fileDone || !carry.empty()) {
            // Cut after the last record end; the rest starts the next buffer.
            size_t end = used;
            while (end > 0 && data[end - 1] != '\n') --end;
            if (end > 0 && end < used) {
                carry.insert(0, reinterpret_cast<const char*>(data + end), used - end);
                used = end;
            }
        }
        b->usedSize = int32_t(used);
        return used > 0;
    }
    void toFormatter(SQLU_TBUF* b) {
        b->sequence = SQLU_TBUF_SEQ_PLAIN;
        b->recordSeqId = sequence++;
        b->bmIndex = -1;
        SQLU_TBUF_ADDR_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, kvtEduCurrentId());
        m.buffer = b;
        send(&formatters[next % formatters.size()], &m, SQLU_MSG_PRIORITY_BUFFER);
        // A row split across segments is read by one formatter; an IXF
        // file goes to formatter 0 alone (its records run across buffers).
        if (!(cliSegments && insideRow) && p->fileType != '3') ++next;
    }
    void pump() {
        while (reading && !empty.empty()) {
            SQLU_TBUF* b = empty.front();
            insideRow = false;
            if (!fill(b)) {
                reading = false;
                if (fd >= 0) ::close(fd);
                fd = -1;
                remoteFile = false;
                warning(failed ? kSqlReadFailed : kEndOfFile, nullptr);
                failed = 0;
                return;
            }
            empty.pop_front();
            toFormatter(b);
        }
    }
    // Agent-fed: a buffer of the client file's bytes. The held one goes on
    // cut after its last record end; the cut rest opens this one (it fits:
    // the agent fills at most 32768 bytes, the rest is at most as long).
    void agentBuffer(SQLU_TBUF* b) {
        if (held) {
            uint8_t* h = held->ptrBuffer ? held->ptrBuffer : sqlulTbufPlainData(held);
            const size_t used = size_t(std::max(held->usedSize, 0));
            size_t end = used;
            while (end > 0 && h[end - 1] != '\n') --end;
            const size_t tail = used - end, count = size_t(std::max(b->usedSize, 0));
            if (end > 0 && tail > 0 && tail + count <= size_t(b->bufferSize)) {
                uint8_t* data = b->ptrBuffer ? b->ptrBuffer : sqlulTbufPlainData(b);
                std::memmove(data + tail, data, count);
                std::memcpy(data, h + end, tail);
                b->usedSize = int32_t(tail + count);
                held->usedSize = int32_t(end);
            }
            toFormatter(held);
        }
        held = b;
        // The next buffer shows where this one's last record ends: ask for it.
        SQLU_CTL_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_DATA_REQUEST_MSG, kvtEduCurrentId());
        send(&agent, &m, SQLU_MSG_PRIORITY_CONTROL);
    }
    // Agent-fed, what the agent queues behind the file's data: its buffers,
    // its continue (a client file was opened: its buffers follow) and its
    // warnings. False for any other message.
    bool agentMessage(const SQLU_MSG_AREA& a) {
        switch (a.head.kind) {
            case sqluKind::SQLU_BUFADDR_MSG:
                if (a.bufaddr.buffer) agentBuffer(a.bufaddr.buffer);
                return true;
            case sqluKind::SQLU_CONTINUE_MSG: return true;
            case sqluKind::SQLU_WARNING_MSG: agentWarning(a.end.code); return true;
            default: return false;
        }
    }
    // Agent-fed: the agent's word on the current file (its end, or a file
    // the client could not open or read) after the file's data.
    void agentWarning(int32_t code) {
        if (held) toFormatter(held);
        held = nullptr;
        if (code == kEndOfFile) warning(kEndOfFile, nullptr);
        else warning(code, device.c_str());
    }
    bool openQueues(const char* ownName) {
        if (!opened(sqloOpenQue(0, &own, ownName, SQLO_QUE_OPEN_READ))) return false;
        // The empty data buffers come on the reader's queue of the load.
        if (!opened(sqloOpenQue(0, &buffers, p->mrQName, SQLO_QUE_OPEN_READ))) return false;
        if (!opened(sqloOpenQue(0, &agent, p->agentQName, SQLO_QUE_OPEN_WRITE))) return false;
        const int32_t n = p->numFormatters > 0 ? p->numFormatters : 1;
        for (int32_t i = 0; i < n; ++i) {
            const char* name = n == 1 || !p->frmQNames ? p->frmQName : p->frmQNames + size_t(i) * 17;
            SQLO_QUE_DESC q{};
            if (!opened(sqloOpenQue(0, &q, name, SQLO_QUE_OPEN_WRITE))) return false;
            formatters.push_back(q);
        }
        return true;
    }
    // The next message of the two queues, waited for without limit.
    int readEither(SQLU_MSG_AREA& a, bool* fromBuffers) {
        SQLO_QUE_DESC* both[2] = {&own, &buffers};
        uint32_t which = 0;
        const int rc = sqlorqueAny(both, 2, &a, SQLU_MSG_READ_OPTION, -1, &which);
        *fromBuffers = which == 1;
        return rc;
    }
    int lookAtBoth(SQLU_MSG_AREA& a, bool* fromBuffers) {
        a.capacity = SQLU_MSG_AREA_SIZE;
        int rc = sqlorque2(&own, &a, SQLU_MSG_READ_OPTION, 0);
        *fromBuffers = false;
        if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) {
            a.capacity = SQLU_MSG_AREA_SIZE;
            rc = sqlorque2(&buffers, &a, SQLU_MSG_READ_OPTION, 0);
            *fromBuffers = true;
        }
        if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) ::usleep(200);
        return rc;
    }
    void run(const char* ownName) {
        if (!openQueues(ownName)) {
            sqluReportErrToDiag("file reader queues", 0, 0, __LINE__, kModule);
            return;
        }
        // A client's file names are the client's: never opened here.
        remote = static_cast<SQLU_REMLD_CB*>(p->remoteLoad);
        socketInput = p->socketInput;
        noFile = p->fileType == '5' && !socketInput;
        cliSegments = remote && p->fileType == '6';
        remoteReady = remote && sqlulRemOpenQueue(remote) == 0;
        if (remote && !remoteReady) sqluReportErrToDiag("client data queues", 0, 0, __LINE__, kModule);
        agentFed = !remote && p->agentReads && p->fileType != '5' && p->fileType != '6';
        while (!ended) {
            SQLU_MSG_AREA a;
            a.capacity = SQLU_MSG_AREA_SIZE;
            // Control first, then the buffers; while both are empty the
            // reader sleeps until a message comes into either.
            bool fromBuffers = false;
            int rc = watchBoth ? readEither(a, &fromBuffers) : SQLO_CALL_FAILED;
            if (rc == SQLO_CALL_FAILED) {
                // Queues that cannot be waited on together: a short pause
                // between looks at the two.
                watchBoth = false;
                rc = lookAtBoth(a, &fromBuffers);
            }
            if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) continue;
            if (rc != 0) break;
            if (agentFed && fromBuffers && agentMessage(a)) continue;
            switch (a.head.kind) {
                case sqluKind::SQLU_INITIATE_MSG:
                case sqluKind::SQLU_NEW_DEVICE_MSG: initiate(a); break;
                case sqluKind::SQLU_CONTINUE_MSG:
                    control(sqluKind::SQLU_MEDIA_TYPE_MSG);
                    reading = fd >= 0 || remoteFile || socketOpen;
                    break;
                case sqluKind::SQLU_BUFADDR_MSG:
                    if (a.bufaddr.buffer) empty.push_back(a.bufaddr.buffer);
                    break;
                case sqluKind::SQLU_WARNING_MSG:
                    // The fetch side's end of the rows: this input is done.
                    if (noFile && a.warning.warningClass == kEndOfFile) warning(kEndOfFile, nullptr);
                    break;
                case sqluKind::SQLU_TERMINATE_MSG:
                case sqluKind::SQLU_END_OF_LOAD_MSG: {
                    SQLU_EDU_END_MSG m{};
                    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_LOAD_MSG, kvtEduCurrentId());
                    send(&agent, &m, SQLU_MSG_PRIORITY_CONTROL);
                    ended = true;
                    break;
                }
                default: break;
            }
            pump();
        }
        if (fd >= 0) ::close(fd);
        closeSocket();
        if (remote) (void)sqlulRemCloseQueue(remote);
        for (SQLO_QUE_DESC& q : formatters) (void)sqlocque(&q);
        (void)sqlocque(&agent);
        (void)sqlocque(&buffers);
        (void)sqlocque(&own);
    }
};

}  // namespace

extern "C" void sqlulFileReaderMain(void* block, uint32_t size) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const SQLU_EDU_PARMS* parms = static_cast<const SQLU_EDU_PARMS*>(block);
    Reader r{static_cast<const SQLU_MR_PARMS*>(parms->context)};
    r.run(parms->queueName);
}
