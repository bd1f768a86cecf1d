// The queue calls' back ends inside the layer. A handle of sqloque.h names
// an entry of one handle table; the entry holds the back end of its queue
// and its kind. The queues of this process are LocalQueue (queues.cpp); a
// back end that reaches another process's queue implements QueueBackend too
// and is found by a name resolver, behind the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kvt {

// The kinds of back end a handle entry may hold (SQLO_QUE_DESC::kind): a
// queue of this process, a queue between processes (xqueues.h), an
// instance's engine queue, which takes fixed requests (sqlowque's third
// argument is the request's length).
enum class QueueKind : uint32_t { Local = 1, CrossProcess = 2, EngineRequests = 3 };

// The longest queue name a caller may give: the queue names in use have at
// most 16 characters, a node's engine queue a few more.
inline constexpr size_t kMaxQueueName = 64;

// A back end's calls run on the caller's thread with the back end found
// through the thread's handle cache: they must not use the queue calls of
// sqloque.h themselves.
class QueueBackend {
public:
    virtual ~QueueBackend() = default;
    virtual QueueKind kind() const = 0;
    virtual const std::string& name() const = 0;
    // A whole message: `bytes` counts the length word and what it counts.
    virtual int write(const void* message, uint32_t bytes, uint32_t priority) = 0;
    // The read of sqlorque2 (area with its capacity word, options, time-out).
    virtual int read(void* area, uint32_t options, int32_t timeout) = 0;
    virtual int count(uint32_t* messages) = 0;
    // The queue is deleted: drop its messages, wake its readers with
    // SQLO_QUEUE_NO_HANDLE, refuse every later call.
    virtual void destroy() = 0;
};

// Finds the back end of a queue that no queue of this process is named
// for (null: none). Set once by the back end that provides it.
using QueueResolver = std::function<std::shared_ptr<QueueBackend>(const std::string& name)>;
void setQueueResolver(QueueResolver resolver);

}  // namespace kvt
