// The EDU registry inside the layer: what the queue reads and the wait/post
// waits tell it, so that a dump of an EDU names what it waits on; and the
// signal that interrupts an EDU's blocked system call.
#pragma once

#include <cstdint>
#include <string>

namespace kvt {

// Marks the calling thread, when it is an EDU, as waiting on `kind` and
// `name` (for example "queue" "KVTQ000000000003") for the life of the
// scope. Costs a thread-local test on a thread without static data.
class EduWaitScope {
public:
    EduWaitScope(const char* kind, const std::string& name);
    ~EduWaitScope();
    EduWaitScope(const EduWaitScope&) = delete;
    EduWaitScope& operator=(const EduWaitScope&) = delete;

private:
    bool marked_ = false;
};

// Sends `signal` to the thread of the EDU `eduId` while its body runs;
// false when no such EDU runs.
bool signalEdu(uint32_t eduId, int signal);

// Lets the interrupt through on the calling thread (a new EDU does not
// inherit its creator's hold).
void letInterruptThrough();

}  // namespace kvt
