// The operating-system services objects (libkvtsys.so): a file with its
// lock, a message queue between processes (a System V message queue found
// through a resource file), a loaded library, and the process's one-time
// set-up and processor counts. Every call answers 0 or a reason code of
// tables/reasoncodes.def; every parameter record starts with
// OSS_VERSION_STAMP (tables/ossoptions.def), and one with another stamp is
// refused with OSS_VERSION_NOT_VALID.
#pragma once

#include <stdint.h>

#include "sqlomod.h"

#ifdef __cplusplus
#include <atomic>
extern "C" {
#endif

// Deletes a file.
int ossFileDelete(const char* path);

// The resource id of a queue: the key made from an existing file and a key
// id (ftok).
typedef struct OSSIPCQueResID {
    uint32_t version;
    int32_t key;
} OSSIPCQueResID;

// Fills `id` (its version stamped by the caller) for `path` and `keyId`.
int ossIPCGetQueResID(const char* path, uint32_t keyId, OSSIPCQueResID* id);

// One processor counter: its value, and a status word that is 0 when the
// value could be had.
typedef struct OSSSysInfoSint {
    int64_t value;
    uint32_t status;
} OSSSysInfoSint;

// The processor counters, in this order: processors configured, processors
// online, processors this process may run on, clock ticks a second, and
// hardware threads a core (so online / threads a core = cores).
typedef struct OSSCPUInfo {
    OSSSysInfoSint configured;
    OSSSysInfoSint online;
    OSSSysInfoSint available;
    OSSSysInfoSint ticksPerSecond;
    OSSSysInfoSint threadsPerCore;
} OSSCPUInfo;

// Fills the counters: 0, or OSS_INFO_PARTIAL when a counter's status word
// says that it could not be had.
int ossGetCPUInfo(OSSCPUInfo* info);
// For tests: ossGetCPUInfo answers `result` with the counters of `info`
// from now on (null: the system's counters again).
void kvtOssSetCPUInfo(const OSSCPUInfo* info, int result);

// The process's one-time set-up of the services (the layer's application
// data, the sockets); every call after the first answers 0 at once.
int ossOneTimeOnly(void);

#ifdef __cplusplus
}  // extern "C"

// How OSSHFile::open opens a file.
struct OSSFileOpenParam {
    uint32_t version;     // OSS_VERSION_STAMP
    const char* path;     // '\\' is a separator
    uint32_t mode;        // OSS_FILE_MODE_*
    uint32_t option;      // OSS_FILE_OPEN_*
    uint32_t reserved;    // 0
    uint32_t permission;  // the permission bits of a file created (0x180: 0600)
};

// A file and its lock. The object closes the file when it goes.
class OSSHFile {
public:
    OSSHFile();
    ~OSSHFile();
    OSSHFile(const OSSHFile&) = delete;
    OSSHFile& operator=(const OSSHFile&) = delete;

    // Opens the file; an object that holds an open file refuses.
    int open(const OSSFileOpenParam* param);
    int close();
    // Takes the file's lock (OSS_LOCK_EXCLUSIVE, OSS_LOCK_IMMEDIATE): the
    // lock of sqloflock, held until unlock or close.
    int lock(uint32_t kind, uint32_t wait);
    int unlock();
    // The user id that owns the open file (for a file in a folder that
    // others may write: another user's file is refused by its caller).
    int ownerId(uint32_t* uid) const;

private:
    int m_fd;
};

// How OSSHIPCQueue::create makes a queue.
struct OSSIPCQueueCreateParam {
    uint32_t version;          // OSS_VERSION_STAMP
    OSSIPCQueResID resID;      // from ossIPCGetQueResID
    uint32_t queueSize;        // the bytes the queue may hold (0: the system's default)
    uint32_t options;          // passes through
};

// A message queue between processes of one user: created 0600, messages
// kept whole, first in first out.
class OSSHIPCQueue {
public:
    OSSHIPCQueue();
    // Forgets the queue; only destroy removes it.
    ~OSSHIPCQueue() = default;
    OSSHIPCQueue(const OSSHIPCQueue&) = delete;
    OSSHIPCQueue& operator=(const OSSHIPCQueue&) = delete;

    // Creates the queue of the resource id. It never joins a queue that
    // exists under the key: one of this user (left by an owner that
    // crashed; the caller holds the lock file that marks the owner) is
    // removed and made again, another user's is refused.
    int create(const OSSIPCQueueCreateParam* param);
    // Opens the queue that another process created (the owner's peer).
    int open(const OSSIPCQueResID* id);
    // Removes the queue; a get waiting on it returns SQLO_QUEUE_NO_HANDLE.
    int destroy();
    // Puts one message of `size` bytes; SQLO_QUEUE_FULL when the queue has
    // no room now.
    int put(const void* message, uint32_t size);
    // Gets the oldest message into `area` of `size` bytes (`received`, may
    // be null, its length), waiting as `wait` says (OSS_WAIT_FOREVER,
    // OSS_NO_WAIT, or milliseconds). A message longer than the area stays
    // in the queue: SQLO_AREA_TOO_SMALL.
    int get(void* area, uint32_t size, uint32_t* received, int32_t wait);

private:
    std::atomic<int> m_id;
};

// A library loaded through the layer's loaded libraries (sqlomod.h).
class OSSHLibrary {
public:
    OSSHLibrary();
    ~OSSHLibrary();  // unloads
    OSSHLibrary(const OSSHLibrary&) = delete;
    OSSHLibrary& operator=(const OSSHLibrary&) = delete;

    // Loads the library `name` as sqloLoadModule finds it ("x.dll" is
    // libx.so); the flags word is 0. Answers 0 or the loader's code; an
    // object that holds a library refuses (SQLO_CALL_FAILED), and a name
    // longer than the module record's is refused, never cut.
    int load(const char* name, uint32_t flags);
    // Unloads it: 0, or SQLO_CALL_FAILED when none is loaded.
    int unload();

private:
    SQLO_MODULE m_module;
};

#endif
