#include "peers.h"

#include "objectlifetime.h"

namespace qmdjni {

namespace {
void retire(const void* object) { peers().retire(object); }
void observeLifetimes() { setLifetimeObserver(&retire); }
}  // namespace

jni::HandleTable& peers() {
    static jni::HandleTable& table = *new jni::HandleTable(&observeLifetimes);
    return table;
}

}  // namespace qmdjni
