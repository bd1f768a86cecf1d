// Queues between processes: the back end of the layer's queue calls for a
// queue whose name its creator gives, and for an instance's engine queue.
// Each queue is an AF_UNIX datagram socket bound in a run folder (0700): a
// datagram keeps an element whole and is never mixed with another
// writer's, and elements arrive in the order they were written. Only
// processes of the same user talk through it: the folder lets no one else
// in, and a datagram of another user is dropped.
//
// An element of these queues is what the command line's front end and back
// end exchange: its first word counts the whole element, the word included,
// and a read area's first word gives the area's size. A datagram whose first
// word is not its size is dropped too (an engine queue's writer, whose fixed
// requests start with no length, sends from an address that tells them). The diagnostic log hears of dropped
// datagrams at most once in ten seconds a queue, with their count. An engine queue takes
// fixed requests instead: the writer gives the request's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "queues.h"

namespace kvt {

// The largest element: the command line's control block.
inline constexpr size_t kMaxProcessElement = 117772;

// Creates the queue `name` (up to 64 letters, digits, '_', '-' and '.') in
// the run folder of the process's queues (the instance's, else the user's
// own): SQLO_ALREADY_EXISTS while a process is bound to the name; a socket
// that an owner left behind (nobody answers on it) is replaced. A create
// that cannot get buffers for kMaxProcessElement fails with SQLO_NO_RESOURCES.
int32_t createProcessQueue(const std::string& name, std::shared_ptr<QueueBackend>& queue);

// Opens the queue `name` that another process (or this one) created:
// SQLO_QUEUE_NOT_FOUND when no process is bound to it.
int32_t openProcessQueue(const std::string& name, std::shared_ptr<QueueBackend>& queue);

// Opens the engine queue `name` of the instance `instance`: of the node
// `node` when `nodeFlag` is SQLO_QUE_NODE_PARTITIONED (the queue
// "<name>.<node>"), else the instance's one ("<name>").
int32_t openEngineQueue(const std::string& instance, const std::string& name, uint32_t nodeFlag, uint32_t node,
                        std::shared_ptr<QueueBackend>& queue);

// Whether `queue` is an engine queue that openEngineQueue opened for that
// instance, node flag and node.
bool isEngineQueueOf(const QueueBackend& queue, const std::string& instance, uint32_t nodeFlag, uint32_t node);

}  // namespace kvt
