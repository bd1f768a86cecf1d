// The attachment to an instance of the calling thread's current context
// (contexts.h; the process's default context on a thread without one): the
// connection to the channel of the instance's node (0, or the context's
// attach node setting) that an ATTACH opened, until a detach, a new attach,
// the node's end or the context's end. Requests on the attachment and on
// other nodes' channels are sent and answered here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instlayout.h"
#include "outcome.h"

namespace kvt::app {

// Sends one frame and waits (bounded) for the node's sqlca of that kind: the
// node's answer; a node that closes, or that forces the attachment off,
// answers as it did; no answer at all is a communication error.
// With `extra` the answer may carry bytes after its sqlca, which go there.
Outcome exchange(int connection, uint32_t kind, const std::vector<unsigned char>& body, const std::string& instance,
                 std::vector<unsigned char>* extra = nullptr);

// The current context's attached instance's name; empty when there is none.
std::string attachedInstance();

// Sends FORCE {count, numbers} to every node of the attached instance (on
// node 0 through the attachment, so that it is spared), else of the current
// one, on this host.
Outcome forceAttachments(int32_t count, const uint32_t* attachments);
// Sends FORCE of every attachment to every node of the instance on this
// host, each through a connection of its own.
Outcome forceAllOf(const inst::InstanceLayout& layout);

}  // namespace kvt::app
