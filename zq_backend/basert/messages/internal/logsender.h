// The process's log sender: one thread that sends the log entries handed to
// it (ZQLogMessage::Post) one after the other, in the order handed, and the
// turns of the entries sent directly (ZQLogMessage::Send) among them.
//
// An entry handed is unsent until its send has returned. A direct send
// begins only when nothing is unsent, and while one runs the thread starts
// no send: an entry handed before a direct send leaves before it, one
// handed while it runs leaves after it. Direct sends of different threads
// still run side by side.
//
// While the runtime trace level is 3 or more, the send writes trace lines:
// an entry handed then is sent on the caller's thread (in its turn), so
// that its lines stand among the caller's in the order of the calls.
//
// The first entry handed is sent on the caller's thread, and the thread
// starts after it: what a send makes on first use then exists before the
// end is registered with exit, which destroys such objects only after it. When the program ends
// (exitWithCode, exit) the sender stops taking entries and waits until those
// handed have gone, at most the connect time-out and a second; what is still
// waiting then is written to the fallback file. A child made by fork sends
// everything directly: the thread and its entries are its parent's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "ZQLogMessage.h"

class LogSender {
public:
    // The one sender of the process, made on first use and never destroyed
    // (its thread may still be sending while the program ends).
    static LogSender& instance();

    void post(const ZQLogMessage& entry);
    // Waits until nothing handed so far is unsent.
    void flush();
    // The program's end: see above. Does nothing on the sender's own thread.
    void stop();

    // The turn of one direct send, from construction to destruction.
    class DirectSend {
    public:
        DirectSend();
        ~DirectSend();
        DirectSend(const DirectSend&) = delete;
        DirectSend& operator=(const DirectSend&) = delete;

    private:
        bool counted_ = false;
    };

private:
    LogSender() = default;
    void run();
    void beginDirect();
    void endDirect();

    std::mutex mutex_;
    std::condition_variable work_;  // the thread: an entry to send, or the end
    std::condition_variable idle_;  // nothing unsent
    std::deque<std::unique_ptr<ZQLogMessage>> waiting_;
    std::size_t unsent_ = 0;  // waiting, and the one being sent
    int directs_ = 0;         // direct sends under way
    bool started_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
