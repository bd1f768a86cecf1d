// The process's one set of fault hooks (libkvtsys.so), by which tests make
// the layer fail on purpose: the Nth allocation, the Nth file write (short,
// an I/O error or a full disk), the Nth sync, the Nth write or read of a
// queue, the Nth library load (out of memory or of room), the Nth call of
// the CLI (libkvtcli.so); and the kill points, which end
// the process at the Nth pass of a named point. The set comes from the
// environment when the library loads (KVT_FAULT, KVT_KILLPOINT) and from the
// calls below; kvtFaultReset clears it. Each hook fires once, on the Nth
// matching call counted since it was set; the CLI hook as many times as it
// is told, from that call on.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// How a write hook fails.
#define KVT_FAULT_WRITE_SHORT 1  // the write transfers half of what was asked, at least one byte less
#define KVT_FAULT_WRITE_EIO 2    // the write fails with EIO
#define KVT_FAULT_WRITE_ENOSPC 3 // the write fails with ENOSPC

// The queue calls a queue hook fails.
#define KVT_FAULT_QUEUE_WRITE 1  // sqlowque
#define KVT_FAULT_QUEUE_READ 2   // sqlorque2

// How a load hook fails a library load: as the loader does when it cannot
// map the library for want of memory, or has no room left for another
// library's static thread-local storage.
#define KVT_FAULT_LOAD_NO_MEMORY 1
#define KVT_FAULT_LOAD_NO_ROOM 2

// The SQLSTATE and native code of a failed CLI call whose hook names none.
#define KVT_FAULT_CLI_STATE "HY000"
#define KVT_FAULT_CLI_NATIVE (-901)

// The fault a region hook raises when its text names none: an access violation.
#define KVT_FAULT_REGION_CODE 0xC0000005u

// The exit status of a process that a kill point ends.
#define KVT_KILLPOINT_STATUS 86

// Sets hooks from a text: hooks separated by ',', each "alloc:N",
// "alloc:N:min=BYTES" (only allocations of at least BYTES count),
// "alloc:N:code=CODE" (the failed allocation answers CODE, a number such as
// 0x870F0035, instead of SQLO_NO_MEMORY; both options may be given),
// "write:N", "write:N:short", "write:N:eio", "write:N:enospc" (short is the
// default), "fsync:N", "move:N" (the Nth sqlomove), "newsize:N" (the Nth sqlonewsize
// answers SQLO_DEVICE_FULL and changes nothing, as a file that cannot grow),
// "spawn:N" (the Nth sqloSpawnEDU fails as the thread start would: nothing
// is registered and the EDU id stays 0), "qcreate:N" (the Nth sqloique
// answers SQLO_NO_MEMORY and makes nothing), "qwrite:N" or "qread:N" (the Nth write or read of
// any queue), each of these two optionally with ":CODE" (the answer, a
// number such as 0x870F0035; SQLO_CALL_FAILED when none is given),
// "load:N", "load:N:memory" or "load:N:room" (the Nth library load; memory
// is the default), "open:N[:ERROR]" (the Nth file open fails with the errno
// named: enoent, enotdir, eacces, eperm, eio (the default), enospc, erofs,
// ebusy or etxtbsy), or "cli:N[:CALL[:SQLSTATE[:NATIVE]]]" (the Nth call of
// the CLI named CALL, of any call when it is empty or missing; as
// kvtFaultFailCli with one time), or "cli:N:CALL:SQLSTATE:NATIVE:info" (that
// call runs and then answers SQL_SUCCESS_WITH_INFO with that one warning
// record), or "cli:N:CALL:SQLSTATE:NATIVE:TOKENS" (the failure's record
// carries those sqlca tokens, separated by '|', at most 70 bytes), or
// "cli:N:CALL:SQLSTATE:NATIVE:nodata" (it runs and then answers
// SQL_NO_DATA), or "cli:N:CALL:status=K@R" (a fetch: it runs, and then row
// R of its row array reports the row status K; status 5 (an error in the
// row) comes with one diagnostic record, SQLSTATE 22003, and the call
// answers SQL_SUCCESS_WITH_INFO), or "region:N[:CODE]" (the Nth entry of a protected region
// raises a processor fault with CODE, a number such as 0xC0000094;
// KVT_FAULT_REGION_CODE when none is given), or "tape:N:RESULT" (the Nth
// tape call, sqloInitTape or sqloSetTapePosition, answers RESULT). Answers 0, or -1 (and sets nothing) for a text it
// cannot read. KVT_FAULT holds the same text.
int kvtFaultSet(const char* spec);

// Fails the Nth allocation from `pool` (null: from any pool) of at least
// `minSize` bytes.
void kvtFaultFailAllocation(unsigned n, const void* pool, size_t minSize);
// Makes the Nth file write fail as `how` (KVT_FAULT_WRITE_*).
void kvtFaultFailWrite(unsigned n, int how);
// Fails the Nth sync.
void kvtFaultFailSync(unsigned n);
// Fails the Nth file open with the errno `error`.
void kvtFaultFailOpen(unsigned n, int error);
// Fails the Nth sqlomove: it answers SQLO_ACCESS_DENIED and moves nothing.
void kvtFaultFailMove(unsigned n);
// Fails the Nth sqlonewsize with SQLO_DEVICE_FULL: the file keeps its size.
void kvtFaultFailNewSize(unsigned n);
// Fails the Nth sqloSpawnEDU with SQLO_NO_RESOURCES, as a refused thread start.
void kvtFaultFailSpawn(unsigned n);
// Fails the Nth sqloique with SQLO_NO_MEMORY.
void kvtFaultFailQueueCreate(unsigned n);
// Fails the Nth write or read (KVT_FAULT_QUEUE_*) of the queue named `name`
// (null: of any queue) with `code` (0: SQLO_CALL_FAILED); the call does
// nothing else. One hook per operation.
void kvtFaultFailQueue(const char* name, int operation, unsigned n, int code);
// Makes the Nth library load fail as `how` (KVT_FAULT_LOAD_*).
void kvtFaultFailLoad(unsigned n, int how);
// Fails `times` calls of the CLI from the Nth call named `call` ("SQLPrepare";
// null: any call) on: each answers SQL_ERROR with one diagnostic record of
// `sqlstate` (5 characters; null: KVT_FAULT_CLI_STATE) and native code
// `native`, and does nothing else. A times of 0 clears the hook.
void kvtFaultFailCli(const char* call, unsigned n, const char* sqlstate, int native, unsigned times);
// One diagnostic record of a CLI hook.
struct kvt_fault_cli_record {
    char sqlstate[6];  // 5 characters, terminated
    int native;
    int row_status;    // a status hook's row status and row (0-based)
    unsigned row;
    char tokens[71];   // the record's sqlca tokens, each ended by '|' or the end; empty: none
};
#define KVT_FAULT_CLI_MAX_CHAIN 8
// As kvtFaultFailCli, each failure with the chain of `count` records (at
// most KVT_FAULT_CLI_MAX_CHAIN; warnings first, the error last).
void kvtFaultFailCliChain(const char* call, unsigned n, const struct kvt_fault_cli_record* records, unsigned count,
                          unsigned times);
// Raises a processor fault with `code` (0: KVT_FAULT_REGION_CODE) at the Nth
// entry of a protected region (a library's region that turns a fault into a
// result).
void kvtFaultFailRegion(unsigned n, unsigned code);
// Clears every hook and kill point and the counts.
void kvtFaultReset(void);

// The checks the layer makes, each counting one call: 0, or the code that
// this allocation must answer (SQLO_NO_MEMORY unless the hook names one);
// 0 or the KVT_FAULT_WRITE_* of this write; non-zero when this sync must
// fail.
int kvtFaultAllocation(const void* pool, size_t size);
int kvtFaultWrite(void);
int kvtFaultSync(void);
// 0, or the errno that this file open must fail with.
int kvtFaultOpen(void);
int kvtFaultMove(void);
int kvtFaultNewSize(void);
// Non-zero when this EDU spawn, or this queue creation, must fail.
int kvtFaultSpawn(void);
int kvtFaultQueueCreate(void);
// 0, or the code that this write or read of queue `name` must answer.
int kvtFaultQueue(const char* name, int operation);
// 0, or the KVT_FAULT_LOAD_* of this library load.
int kvtFaultLoad(void);
// Counts one tape call: 1 with *result the answer this call must give, else 0.
int kvtFaultTape(int* result);
// Counts one entry of a protected region: 0, or the fault code that this
// entry must raise.
unsigned kvtFaultRegion(void);
// Counts one call of the CLI: KVT_FAULT_CLI_FAIL when it must fail (it
// does nothing else), KVT_FAULT_CLI_INFO or KVT_FAULT_CLI_NODATA when it
// must run and then answer SQL_SUCCESS_WITH_INFO or SQL_NO_DATA, else 0; the records into `records`
// (KVT_FAULT_CLI_MAX_CHAIN), their count into *count.
#define KVT_FAULT_CLI_FAIL 1
#define KVT_FAULT_CLI_INFO 2
#define KVT_FAULT_CLI_NODATA 3
#define KVT_FAULT_CLI_STATUS 4
int kvtFaultCliRecords(const char* call, struct kvt_fault_cli_record* records, unsigned* count);
// The same with the last record only: its SQLSTATE (terminated) in
// sqlstate[6] and its native code in *native.
int kvtFaultCli(const char* call, char* sqlstate, int* native);
// Non-zero while a CLI hook is set: the CLI tests it (KVT_FAULT_CLI_ARMED)
// before it calls kvtFaultCli, so that a call costs one load without a hook.
extern int g_kvtFaultCliArmed;
#define KVT_FAULT_CLI_ARMED() (__atomic_load_n(&g_kvtFaultCliArmed, __ATOMIC_ACQUIRE) != 0)
// How many allocations the layer has made since the last reset (failed or
// not): a test learns from it how many there are to fail.
unsigned long kvtFaultAllocationCount(void);

// Ends the process at the Nth pass of kill point `name` (0: clears it).
// KVT_KILLPOINT=name:n sets the same.
void kvtKillPointSet(const char* name, unsigned n);
// Appends "name count" to the file at `path` at every pass of every kill
// point from now on (null: stops); KVT_KILLPOINT_TRACE=<file> sets the same.
void kvtKillPointTrace(const char* path);
// A pass of kill point `name`: ends the process with _exit
// (KVT_KILLPOINT_STATUS) when this is the pass that was named.
void kvtKillPoint(const char* name);

#ifdef __cplusplus
}  // extern "C"
#endif

// A named point in the code at which a test may end the process.
#define KVT_KILLPOINT(name) kvtKillPoint(name)
