// The connection records of the JDBC natives and the numbers that stand for
// them in Java. A Java long cannot be trusted with an address (Java code can
// set it to anything, and a 64-bit address is not what the driver's 32-bit
// handle was), so the connection handle and the communication-manager slot
// of pCmnMgr_ are handles of the library's HandleTable (platform/jni), each
// kind under a tag of its own: a stale, forged or other-kind handle finds
// no record.
#pragma once

#include <jni.h>

#include "sqleuc.h"

namespace jdbcnative {

// A zeroed connection record (2800 bytes of the engine's allocator), or null.
SQLEUC_CONNECTION* newConnectionRecord();
// Frees the record and its blocks' copies (zeroed first); its handles go stale.
void freeConnectionRecord(SQLEUC_CONNECTION* record);

// A zeroed block of the engine's allocator (null when none can be had), and its release.
void* newBlock(size_t size);
void freeBlock(void* block);
// A copy of `text` in a block of its length and one byte; null when none can be had.
char* copyText(const char* text);
// Frees a copy, zeroed first (a user or a password copy holds a secret).
void freeText(char*& copy);

// The handle of a record, and the record of a live handle (null otherwise).
jlong connectionHandle(SQLEUC_CONNECTION* record);
SQLEUC_CONNECTION* connectionOf(jlong handle);
// The handle of a reply state's communication-manager slot (pCmnMgr_),
// retired with its record.
jlong cmnMgrHandle(SQLEUC_CONNECTION* record, SQLEUC_CMNMGR** slot);
SQLEUC_CMNMGR** cmnMgrSlotOf(jlong handle);
// The live handles of the library (tests: none are left after a disconnect).
size_t liveHandles();

}  // namespace jdbcnative
