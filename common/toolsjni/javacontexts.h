// The client-API contexts that openAttachment hands to Java: a Java long
// holds a handle of the library's table (HandleTable.h of platform/jni),
// never the context's value, so that a stale or forged number is refused
// and never passed on.
#pragma once

#include <jni.h>

namespace toolsjni {

// The handle of a context that openAttachment began; 0 when the table is full.
jlong contextHandle(void* ctx);
// The context of a live handle; null for 0, a forged or a stale one.
void* contextOf(jlong handle);
// The handle of an ended context goes stale.
void retireContext(void* ctx);

}  // namespace toolsjni
