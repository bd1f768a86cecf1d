// ZQMessageQ: the receiving end of the message transport. A queue listens on
// a port; its receive thread takes in each arriving message (one connection
// per message, ZQSocket, many read at once) and appends it, unconverted, to
// a list guarded by a mutex and announced by a manual-reset event. Readers
// take messages in the order they completed and unpack them into their
// message objects.
//
// The bytes of the messages a queue holds, queued or still arriving, are
// bounded by $ZQS_QUEUE_BYTES (64 MiB; FrameBudget): while the bound is
// reached the receive thread accepts and reads nothing new, so that senders
// wait in the system's backlog, and goes on as readers take messages. One
// message always fits while the queue holds nothing.
//
// A queue can also watch other processes (clients): a poll thread per client
// sends it a ping text at an interval; when a ping cannot be delivered the
// client is marked dead and a poll-failure notice is put on this queue, so
// that the owner's next read returns 9124.
//
// Texts with a fixed meaning, by their first characters: "PING SEND TO " (a
// ping: dropped on arrival), "PING ERROR " (a poll-failure notice) and
// "STOP RECEIVING". Notices and the stop of the receive thread come from
// inside the process only: a peer's frame that begins with either of those
// two texts is dropped, so no peer can stop a queue or declare a client dead.
//
// Use: construct, Create, read and poll, halt every poll, Destroy, delete.
// Failures of the queue's own are codes 9102-9125 in the server domain;
// those of the socket, the threads, the mutex and the event pass unchanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "ZQBaseMessage.h"
#include "ZQMessageBuffer.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class FrameBudget;
class ZQSocket;
class ZQabsEventSemaphore;
class ZQabsMutexSemaphore;
class ZQabsThread;

// One watched client of a queue.
struct ZQPollClient {
    int bInUse = 0;           // a poll owns the record
    ZQSTRING szClientName;    // the client's queue name
    ZQSTRING szHostName;      // its host name or dotted address
    unsigned int nClientPort = 0;
    unsigned int nInterval = 0;  // seconds between the end of a ping and the next
    std::atomic<int> bHalt{0};   // the owner asked the poll to stop
    std::atomic<int> bDead{0};   // a ping failed
};

class ZQMessageQ {
public:
    static constexpr unsigned int kMaxPollClients = 10;
    // Purge's position for every message.
    static constexpr unsigned int kAllMessages = 0xFFFFFFFFu;

    ZQMessageQ();
    virtual ~ZQMessageQ();
    ZQMessageQ(const ZQMessageQ&) = delete;
    ZQMessageQ& operator=(const ZQMessageQ&) = delete;

    // Listens on nQueuePort (0: a port of the range, else any) with the
    // backlog nInstanceCount and starts the receive thread. 9103 when the
    // constructor failed, 9102 when created before.
    ZQRC Create(unsigned int nQueuePort, unsigned int nInstanceCount);
    // Stops the receive thread, closes the socket and, when purge is not 0,
    // discards the queued messages. Call it from a thread other than the
    // receive thread; the queue is not created again afterwards.
    ZQRC Destroy(int purge);
    // Removes the message at index (0 the oldest), or all for kAllMessages;
    // 9118 when there is no such message. Callers outside the queue hold no
    // lock: Purge takes the queue's lock itself.
    ZQRC Purge(unsigned int index);

    // Takes the oldest message into message, waiting up to timeout
    // milliseconds (0: not at all; 0xFFFFFFFF: without limit). 9117 when the
    // time ran out, 9124 for a poll-failure notice (token 1 its text), or
    // the message's own unpacking result; never success without a message.
    // Whatever the unpacking throws is caught (the trace level rises to 3):
    // a thrown failure record is the result, anything else 9120 with its
    // text as comment. The message that threw is removed, the lock given
    // back, and the messages behind it stay queued.
    ZQRC Receive(ZQBaseMessage& message, unsigned int timeout);
    // The type of the oldest message, which stays queued; waits as Receive.
    ZQRC ReceiveType(EMSGTYPE& type, unsigned int timeout);
    // Unpacks the message at position without removing it; count is the
    // number queued. 9110 when position is not below count.
    ZQRC Peek(ZQBaseMessage& message, unsigned int position, unsigned int& count);

    // Starts watching the client queue name at host and port, pinging it
    // every interval seconds. 9112 when the queue is not created, 9121 when
    // ten polls are in use.
    ZQRC PollClient(const ZQSTRING& name, const ZQSTRING& host, unsigned int port, unsigned int interval);
    // One ping, without a record or a thread: the result of the send.
    ZQRC PingClient(const ZQSTRING& name, const ZQSTRING& host, unsigned int port);
    // Asks the first poll of that name not yet asked to stop to stop (9122
    // when there is none) and pauses ($ZQS_POLL_HALT_PAUSE ms, a second),
    // in which the poll thread releases its record.
    ZQRC HaltPollClient(const ZQSTRING& name);
    // Asks every poll to stop; 9125 when there is none.
    ZQRC HaltAllPollClients();
    // Hands out the name of the dead client with the lowest record and frees
    // the record; left is the number of dead clients still to hand out.
    // 9125 when no client is dead.
    ZQRC GetDeadClientName(ZQSTRING& name, unsigned int& left);
    unsigned int GetDeadClientCount();
    // Puts a dead-client notice on this queue from inside the process (a
    // watched child ended): the owner's next read returns 9124 with the
    // text as token 1. No peer can put one there.
    void PostDeadClientNotice(const std::u16string& text);

    // The port the queue listens on; 0 until it is created.
    unsigned int GetPort() const { return nPort; }
    // The dotted IPv4 address of the sender of the message that Receive took
    // last, whether it unpacked or not (a peer's refused message tells who
    // sent it); empty when not known. Read it on the thread that calls Receive.
    const std::string& LastSender() const { return lastSender; }

private:
    class ListLock;

protected:
    ZQRC ReceiveThread();
    ZQRC PollClientThread(unsigned int index);
    // Both take the oldest message; their callers hold the queue's lock.
    // Given that lock, RetrieveMessageFromQ gives it back once the message
    // is off the list and unpacks it without the lock, so that the receive
    // thread can queue the next messages meanwhile.
    ZQRC RetrieveMessageFromQ(ZQBaseMessage& message, ListLock* lock = nullptr);
    ZQRC RetrieveMessageTypeFromQ(EMSGTYPE& type);
    // Fills a failure of the queue: code, server domain, four tokens, method,
    // executable name and host name.
    static void FormatZQRC(ZQRC& rc, const ZQSTRING& method, unsigned int code, const ZQSTRING& token1 = {},
                           const ZQSTRING& token2 = {}, const ZQSTRING& token3 = {},
                           const ZQSTRING& token4 = {});

    friend std::uint32_t StartReceiveThread(void* queue);
    friend std::uint32_t StartPollClientThread(void* argument);

private:
    struct PollArgument {
        ZQMessageQ* queue;
        unsigned int index;
    };

    void append(std::unique_ptr<ZQMessageBuffer> message);
    void removeAt(std::size_t index);
    void clearList();
    // Frees a message that left the list and gives its bytes back.
    void release(std::unique_ptr<ZQMessageBuffer> message);
    ZQRC awaitMessage(ListLock& lock, unsigned int timeout, const char* method, bool reportLate);
    static ZQRC lostToException(const char* method, const char* what);
    ZQRC takeNotice(std::size_t index, const char* method);
    ZQRC stopReceiving();
    void stopPolling();
    void releasePollRecord(unsigned int index);
    ZQRC sendText(const std::u16string& text, const ZQSTRING& host, unsigned int port);
    std::u16string pingText(const ZQSTRING& name, const ZQSTRING& host, unsigned int port);

    std::atomic<unsigned int> nPollClients{0};
    ZQRC rcLastReceive;
    int bCreated = 0;
    // Made before the socket and the list, so that it outlives both.
    std::unique_ptr<FrameBudget> frameBudget;
    std::unique_ptr<ZQabsThread> pReceiveThread;
    std::unique_ptr<ZQabsEventSemaphore> pMessageEvent;
    std::unique_ptr<ZQSocket> pServerSocket;
    std::unique_ptr<ZQabsMutexSemaphore> pQueueMutex;
    std::deque<std::unique_ptr<ZQMessageBuffer>> messageList;
    unsigned int nPort = 0;
    std::string lastSender;
    int nCtorState = 0;
    ZQPollClient pollClients[kMaxPollClients];
    std::unique_ptr<ZQabsThread> pPollThreads[kMaxPollClients];
    PollArgument pollArguments[kMaxPollClients];

    // Guards the poll records' bInUse and texts and nPollClients changes.
    std::mutex pollMutex;
    // The receive thread is asked to stop.
    std::atomic<bool> stopRequested{false};
};

std::uint32_t StartReceiveThread(void* queue);
std::uint32_t StartPollClientThread(void* argument);
