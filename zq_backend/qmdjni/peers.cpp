#include "peers.h"

#include <new>

#include "objectlifetime.h"

namespace qmdjni {

namespace {
void retire(const void* object) { peers().retire(object); }
void observeLifetimes() { setLifetimeObserver(&retire); }
}  // namespace

// Made in static storage, not on the heap: the first native of the process
// makes it outside its exception barrier, where a failed allocation would
// throw into the virtual machine (the table allocates nothing until its
// first put, which runs inside the barrier).
jni::HandleTable& peers() {
    alignas(jni::HandleTable) static unsigned char storage[sizeof(jni::HandleTable)];
    static jni::HandleTable& table = *new (storage) jni::HandleTable(&observeLifetimes);
    return table;
}

}  // namespace qmdjni
