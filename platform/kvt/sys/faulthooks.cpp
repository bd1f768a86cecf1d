// The fault hooks: one set per process, under one mutex. Allocations are
// the exception that is checked in hot loops: each thread counts its own
// (no lock, no shared cache line) and the hook's mutex is taken only while
// an allocation hook is set.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "fastthreadlocal.h"
#include "kvtexport.h"
#include "faulthooks.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "killpoints.h"

namespace {

// The hook fails one allocation, the nth that matches both filters. `seen` counts the matching
// calls and keeps growing past n, so the hook stays set after it has fired but does not answer
// again until it is set anew. Setters fill the fields by position, so their order matters.
struct AllocationHook {
    unsigned n = 0;  // 0: not set
    // Null matches allocations from any pool.
    const void* pool = nullptr;
    size_t minSize = 0;
    unsigned seen = 0;
    int code = SQLO_NO_MEMORY;  // what the failed allocation answers
};

// Filled by position as {n, how, seen}. Setting a hook again puts `seen` back to 0, so the count
// starts from that moment. Kinds with only one way to fail leave `how` at 0.
struct CountHook {
    unsigned n = 0;
    int how = 0;
    unsigned seen = 0;
};

struct QueueHook {
    unsigned n = 0;
    std::string name;  // empty: any queue
    int code = 0;
    unsigned seen = 0;
};

// This hook can fail a run of calls, where the others fail a single one: it answers from the nth
// matching call until `times` is used up. With n = 3 and times = 2, matching calls 3 and 4 get the
// answer and call 5 goes through. Setters fill the first six fields by position and leave the rest
// at their defaults, which also clears an earlier chain, row status or tokens.
struct CliHook {
    unsigned n = 0;
    std::string call;  // empty: any call
    std::string sqlstate = KVT_FAULT_CLI_STATE;
    int native = KVT_FAULT_CLI_NATIVE;
    // Zero means the hook is off; armHooks and kvtFaultCliRecords test this field and not `n`.
    unsigned times = 0;  // failures still to answer from the Nth call on
    unsigned seen = 0;
    // The call runs and then answers success with information (the record
    // above is its warning) or no data, instead of failing.
    int how = KVT_FAULT_CLI_FAIL;
    // The records before the one above, in order (warnings of a chain).
    std::vector<kvt_fault_cli_record> before = {};
    int rowStatus = 0;  // a status hook's row status and row
    unsigned row = 0;
    std::string tokens = {};  // the failure's sqlca tokens, '|' between them
};

// Serves both as the process's one set and as the scratch set kvtFaultSet parses into. The mutex
// makes it impossible to assign as a whole, so a new kind of hook needs its own line in
// kvtFaultSet and in kvtFaultReset.
struct Hooks {
    std::mutex mutex;
    AllocationHook allocation;
    CountHook write;
    CountHook sync;
    QueueHook queueWrite;
    QueueHook queueRead;
    CountHook load;
    CountHook open;  // `how`: the errno the open fails with
    CountHook move;
    CountHook newSize;  // the Nth sqlonewsize
    CountHook spawn;        // the Nth sqloSpawnEDU
    CountHook queueCreate;  // the Nth sqloique
    CliHook cli;
    CountHook region;  // `how`: the fault code
    CountHook tape;    // `how`: the tape call's answer
    std::vector<struct AllocationTally*> tallies;  // those of running threads
    unsigned long retired = 0;                     // what ended threads counted
    // The total at the last reset, which kvtFaultAllocationCount subtracts. The tallies themselves
    // are not zeroed, because only its own thread may write a tally.
    unsigned long countedAtReset = 0;
};

// Copies of "is this hook set" that can be read without the mutex. Only armHooks writes them, so a
// setter of one of these hooks must call it before it releases the mutex.
std::atomic<bool> queueHooksSet{false};
std::atomic<bool> allocationHookSet{false};
std::atomic<bool> openHookSet{false};

}  // namespace

// C linkage from its declaration in kvtfault.h.
KVT_EXPORT int g_kvtFaultCliArmed = 0;

namespace {

// Call with the mutex of `h` held, after changing the allocation, queue, open or CLI hook. The
// first three flags follow `n`, so they stay set after the hook has fired, until it is cleared.
// The CLI flag follows `times` and drops with the last failure.
void armHooks(const Hooks& h) {
    allocationHookSet.store(h.allocation.n != 0, std::memory_order_release);
    queueHooksSet.store(h.queueWrite.n != 0 || h.queueRead.n != 0, std::memory_order_release);
    openHookSet.store(h.open.n != 0, std::memory_order_release);
    // The flag is a plain int with C linkage, so the builtin makes the store atomic.
    __atomic_store_n(&g_kvtFaultCliArmed, h.cli.times != 0, __ATOMIC_RELEASE);
}

Hooks& hooks() {
    static Hooks* h = new Hooks;  // never destroyed: hooks run until the last exit handler
    return *h;
}

struct AllocationTally;
// The calling thread's tally once it has one, read on every allocation
// (fastthreadlocal.h): a plain pointer, so that the common case checks no
// guard of the tally's construction.
struct TallyOfThread {
    // Null until the thread's first counted allocation, and set back to null when its tally is
    // destroyed.
    AllocationTally* tally;
};

AllocationTally*& tallyOfCaller() { return kvt::FastThreadLocal<TallyOfThread>::get().tally; }

// One thread's count of allocations: written by its thread alone, summed
// under the hooks' mutex.
struct AllocationTally {
    // Atomic because allocationsCounted reads it from other threads while the owner counts.
    // Relaxed order is enough, since no other data is published through it.
    std::atomic<unsigned long> n{0};
    // Takes the hooks' mutex, which is not recursive, so a thread's first call of tally() must not
    // happen while it holds that mutex.
    AllocationTally() {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        h.tallies.push_back(this);
    }
    // The count moves to `retired` and the pointer leaves `tallies` under one lock, so a sum taken
    // by another thread finds this thread's allocations exactly once, and finds no pointer to a
    // dead tally.
    ~AllocationTally() {
        tallyOfCaller() = nullptr;
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        h.retired += n.load(std::memory_order_relaxed);
        std::erase(h.tallies, this);
    }
    // A separate load and store lose nothing because the owning thread is the only writer, and
    // they avoid the cost of an atomic read-modify-write.
    void count() { n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
};

// The first call in a thread constructs `mine`, which registers itself, and notes its address.
// Later calls return through the noted pointer and skip the check for construction that a
// thread_local with a constructor needs.
AllocationTally& tally() {
    AllocationTally*& known = tallyOfCaller();
    if (AllocationTally* t = known) return *t;
    thread_local AllocationTally mine;
    return *(known = &mine);
}

// Every allocation counted so far; the hooks' mutex is held.
unsigned long allocationsCounted(const Hooks& h) {
    unsigned long all = h.retired;
    for (const AllocationTally* t : h.tallies) all += t->n.load(std::memory_order_relaxed);
    return all;
}

// Counts one call against a hook; true on the call it names.
bool fires(unsigned n, unsigned& seen) { return n != 0 && ++seen == n; }

// Plain decimal digits only. The limit of nine digits keeps the value at or below 999999999, so it
// can neither overflow here nor when it is later turned into an int or negated.
std::optional<unsigned> number(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// Gives at least one part, even for empty text, and keeps empty parts: "cli:3::40001" becomes
// "cli", "3", "" and "40001". The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

// A code of a hook text: decimal, or hexadecimal after "0x".
std::optional<int> code(std::string_view text) {
    // Ten characters are just enough for "0xFFFFFFFF" or a ten-digit decimal. The sum is kept in
    // 64 bits, so even 9999999999 reaches the range check below without wrapping.
    if (text.empty() || text.size() > 10) return std::nullopt;
    const bool hex = text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X";
    if (hex) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                   : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    }
    // Zero is refused because hook functions that answer a code use 0 for "no failure here".
    if (value == 0 || value > 0xFFFFFFFFu) return std::nullopt;
    // Codes above 0x7FFFFFFF come out negative: "0xFFFFFFFE" gives -2. That is how a text states a
    // negative code, since a minus sign is refused.
    return static_cast<int>(static_cast<uint32_t>(value));
}

// Zero stands for an unknown word, which parseHook turns into an unreadable hook.
int loadKind(std::string_view how) {
    if (how == "memory") return KVT_FAULT_LOAD_NO_MEMORY;
    if (how == "room") return KVT_FAULT_LOAD_NO_ROOM;
    return 0;
}

// A signed decimal native code.
std::optional<int> nativeCode(std::string_view text) {
    // A lone "-" leaves an empty magnitude, which number() refuses.
    const bool negative = !text.empty() && text.front() == '-';
    std::optional<unsigned> magnitude = number(negative ? text.substr(1) : text);
    if (!magnitude) return std::nullopt;
    return negative ? -static_cast<int>(*magnitude) : static_cast<int>(*magnitude);
}

// Five digits or capital letters; "hy000" is refused. Only hook texts are checked this way, not
// the states given to kvtFaultFailCli.
bool isSqlState(std::string_view text) {
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
           });
}

// "status=K@R" of a status hook.
bool parseRowStatus(std::string_view text, CliHook& hook) {
    const size_t at = text.find('@');
    if (text.substr(0, 7) != "status=" || at == std::string_view::npos) return false;
    // For "status=5@2" the '@' is at position 8, so one character from position 7 gives status 5,
    // and the rest gives row 2. `hook` is changed only after both have been read and the status is
    // known to fit in 16 bits.
    std::optional<unsigned> status = number(text.substr(7, at - 7));
    std::optional<unsigned> row = number(text.substr(at + 1));
    if (!status || !row || *status > 0xFFFF) return false;
    hook.rowStatus = static_cast<int>(*status);
    hook.row = *row;
    hook.how = KVT_FAULT_CLI_STATUS;
    hook.sqlstate = "22003";
    return true;
}

// "cli:N[:CALL[:SQLSTATE[:NATIVE[:info|nodata|TOKENS]]]]" or
// "cli:N:CALL:status=K@R" split at ':'.
bool parseCliHook(const std::vector<std::string_view>& parts, unsigned n, Hooks& into) {
    // Tested before the general form, which would take "status=..." for an SQLSTATE and refuse it.
    if (parts.size() == 4 && parts[3].substr(0, 7) == "status=") {
        CliHook hook{n, std::string(parts[2]), KVT_FAULT_CLI_STATE, KVT_FAULT_CLI_NATIVE, 1, 0};
        if (!parseRowStatus(parts[3], hook)) return false;
        into.cli = hook;
        return true;
    }
    // The tokens can hold neither ':' nor ',': a colon would make a seventh part, and kvtFaultSet
    // has already cut the text at commas.
    if (parts.size() > 6 || (parts.size() == 6 && parts[5].size() > 70)) return false;
    // A text arms a single failure (`times` is 1). An empty call matches any call, so
    // "cli:3::40001:-911" fails the third CLI call with state 40001 and native code -911. The
    // later parts have no such blank form: an empty SQLSTATE or native code makes the hook
    // unreadable.
    CliHook hook{n, parts.size() > 2 ? std::string(parts[2]) : "", KVT_FAULT_CLI_STATE, KVT_FAULT_CLI_NATIVE, 1, 0};
    if (parts.size() > 3) {
        if (!isSqlState(parts[3])) return false;
        hook.sqlstate = parts[3];
    }
    if (parts.size() > 4) {
        std::optional<int> native = nativeCode(parts[4]);
        if (!native) return false;
        hook.native = *native;
    }
    // Only these two exact words change how the call ends. Any other sixth part is taken as the
    // tokens of an ordinary failure.
    if (parts.size() == 6 && (parts[5] == "info" || parts[5] == "nodata"))
        hook.how = parts[5] == "info" ? KVT_FAULT_CLI_INFO : KVT_FAULT_CLI_NODATA;
    else if (parts.size() == 6)
        hook.tokens = parts[5];
    into.cli = hook;
    return true;
}

// "alloc:N[:min=BYTES][:code=CODE]" split at ':'.
bool parseAllocationHook(const std::vector<std::string_view>& parts, unsigned n, Hooks& into) {
    // Room for both options, in either order; when one is given twice, the later wins.
    // "alloc:5:min=4096" fails the fifth allocation of at least 4096 bytes.
    if (parts.size() > 4) return false;
    // A text cannot name a pool, so the pool stays null; kvtFaultFailAllocation can set one.
    AllocationHook hook{n, nullptr, 0, 0, SQLO_NO_MEMORY};
    for (size_t i = 2; i < parts.size(); ++i) {
        if (parts[i].substr(0, 4) == "min=") {
            std::optional<unsigned> min = number(parts[i].substr(4));
            if (!min) return false;
            hook.minSize = *min;
        } else if (parts[i].substr(0, 5) == "code=") {
            std::optional<int> answer = code(parts[i].substr(5));
            if (!answer) return false;
            hook.code = *answer;
        } else {
            return false;
        }
    }
    into.allocation = hook;
    return true;
}

// Zero stands for an unknown word, as in loadKind.
int writeKind(std::string_view how) {
    if (how == "short") return KVT_FAULT_WRITE_SHORT;
    if (how == "eio") return KVT_FAULT_WRITE_EIO;
    if (how == "enospc") return KVT_FAULT_WRITE_ENOSPC;
    return 0;
}

// The errors an open hook can answer, by their names.
int openError(std::string_view how) {
    static constexpr std::pair<std::string_view, int> kErrors[] = {
        {"enoent", ENOENT}, {"enotdir", ENOTDIR}, {"eacces", EACCES}, {"eperm", EPERM},   {"eio", EIO},
        {"enospc", ENOSPC}, {"erofs", EROFS},     {"ebusy", EBUSY},   {"etxtbsy", ETXTBSY}};
    for (const auto& [name, error] : kErrors)
        if (how == name) return error;
    return 0;
}

// One hook of a KVT_FAULT text, applied to `into`; false when it cannot be read.
bool parseHook(std::string_view hook, Hooks& into) {
    std::vector<std::string_view> parts = split(hook, ':');
    std::optional<unsigned> n = parts.size() >= 2 ? number(parts[1]) : std::nullopt;
    // A count of 0 is refused because n = 0 means "not set", and kvtFaultSet would pass over the
    // hook without a word.
    if (!n || *n == 0) return false;
    if (parts[0] == "cli") return parseCliHook(parts, *n, into);
    if (parts[0] == "alloc") return parseAllocationHook(parts, *n, into);
    // The two kinds above have longer forms and check their own length; the rest take at most one
    // option after the count.
    if (parts.size() > 3) return false;
    if (parts[0] == "write") {
        int how = parts.size() == 3 ? writeKind(parts[2]) : KVT_FAULT_WRITE_SHORT;
        if (how == 0) return false;
        into.write = {*n, how, 0};
        return true;
    }
    if (parts[0] == "qwrite" || parts[0] == "qread") {
        // The name stays empty, so a queue hook from a text counts operations on all queues
        // together. kvtFaultFailQueue can limit it to one.
        std::optional<int> answer = parts.size() == 3 ? code(parts[2]) : std::optional<int>(SQLO_CALL_FAILED);
        if (!answer) return false;
        (parts[0] == "qwrite" ? into.queueWrite : into.queueRead) = {*n, "", *answer, 0};
        return true;
    }
    if (parts[0] == "load") {
        int how = parts.size() == 3 ? loadKind(parts[2]) : KVT_FAULT_LOAD_NO_MEMORY;
        if (how == 0) return false;
        into.load = {*n, how, 0};
        return true;
    }
    if (parts[0] == "open") {
        int error = parts.size() == 3 ? openError(parts[2]) : EIO;
        if (error == 0) return false;
        into.open = {*n, error, 0};
        return true;
    }
    if (parts[0] == "region") {
        std::optional<int> fault = parts.size() == 3 ? code(parts[2]) : std::optional<int>(KVT_FAULT_REGION_CODE);
        if (!fault) return false;
        into.region = {*n, *fault, 0};
        return true;
    }
    // The result has to be given, as there is no default; "tape:1" falls through to the false at
    // the end.
    if (parts[0] == "tape" && parts.size() == 3) {
        std::optional<int> result = code(parts[2]);
        if (!result) return false;
        into.tape = {*n, *result, 0};
        return true;
    }
    if (parts[0] == "fsync" && parts.size() == 2) {
        into.sync = {*n, 0, 0};
        return true;
    }
    if (parts[0] == "move" && parts.size() == 2) {
        into.move = {*n, 0, 0};
        return true;
    }
    if (parts[0] == "newsize" && parts.size() == 2) {
        into.newSize = {*n, 0, 0};
        return true;
    }
    if (parts[0] == "spawn" && parts.size() == 2) {
        into.spawn = {*n, 0, 0};
        return true;
    }
    if (parts[0] == "qcreate" && parts.size() == 2) {
        into.queueCreate = {*n, 0, 0};
        return true;
    }
    return false;
}

}  // namespace

namespace kvt {

// Lets a caller skip kvtFaultQueue, which takes the mutex on each call, while no queue hook is
// set.
bool queueHooksArmed() { return queueHooksSet.load(std::memory_order_acquire); }

}  // namespace kvt

// All or nothing: the text is parsed into a local set first, so one unreadable hook gives -1 and
// leaves the hooks in force as they were. An empty text is unreadable too. Kinds the text does not
// name keep their hook and count, and when a kind appears twice the last one counts:
// "write:1,write:3:eio" fails only the third write.
extern "C" KVT_EXPORT int kvtFaultSet(const char* spec) {
    if (!spec) return -1;
    Hooks parsed;
    for (std::string_view hook : split(spec, ','))
        if (!parseHook(hook, parsed)) return -1;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // A nonzero n tells that the text named this kind, which holds because parseHook refuses 0.
    if (parsed.allocation.n) h.allocation = parsed.allocation;
    if (parsed.write.n) h.write = parsed.write;
    if (parsed.sync.n) h.sync = parsed.sync;
    if (parsed.queueWrite.n) h.queueWrite = parsed.queueWrite;
    if (parsed.queueRead.n) h.queueRead = parsed.queueRead;
    if (parsed.load.n) h.load = parsed.load;
    if (parsed.open.n) h.open = parsed.open;
    if (parsed.move.n) h.move = parsed.move;
    if (parsed.newSize.n) h.newSize = parsed.newSize;
    if (parsed.spawn.n) h.spawn = parsed.spawn;
    if (parsed.queueCreate.n) h.queueCreate = parsed.queueCreate;
    if (parsed.cli.n) h.cli = parsed.cli;
    if (parsed.region.n) h.region = parsed.region;
    if (parsed.tape.n) h.tape = parsed.tape;
    armHooks(h);
    return 0;
}

// An n of 0 clears the hook, and armHooks then lets allocations pass without the mutex again.
extern "C" KVT_EXPORT void kvtFaultFailAllocation(unsigned n, const void* pool, size_t minSize) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.allocation = {n, pool, minSize, 0, SQLO_NO_MEMORY};
    armHooks(h);
}

// No armHooks here: kvtFaultWrite has no flag and looks at the hook under the mutex each time.
// `how` must not be 0, the answer for a write that goes ahead.
extern "C" KVT_EXPORT void kvtFaultFailWrite(unsigned n, int how) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.write = {n, how, 0};
}

extern "C" KVT_EXPORT void kvtFaultFailSync(unsigned n) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.sync = {n, 0, 0};
}

extern "C" KVT_EXPORT void kvtFaultFailQueue(const char* name, int operation, unsigned n, int code) {
    // An unknown operation is ignored and leaves both queue hooks as they are.
    if (operation != KVT_FAULT_QUEUE_WRITE && operation != KVT_FAULT_QUEUE_READ) return;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    (operation == KVT_FAULT_QUEUE_WRITE ? h.queueWrite : h.queueRead) = {n, name ? name : "",
                                                                          code ? code : SQLO_CALL_FAILED, 0};
    armHooks(h);
}

extern "C" KVT_EXPORT void kvtFaultFailCli(const char* call, unsigned n, const char* sqlstate, int native,
                                           unsigned times) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // At most five characters of the state are read, so it needs no terminator if it has five. An
    // n of 0 forces `times` to 0, which disarms the hook. The last 0 is `seen`; fields after it
    // return to their defaults.
    h.cli = {n, call ? call : "", sqlstate ? std::string(sqlstate, strnlen(sqlstate, 5)) : KVT_FAULT_CLI_STATE,
             native, n ? times : 0, 0};
    armHooks(h);
}

extern "C" KVT_EXPORT void kvtFaultFailMove(unsigned n) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.move = {n, 0, 0};
}

extern "C" KVT_EXPORT int kvtFaultMove(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.move.n, h.move.seen);
}

extern "C" KVT_EXPORT void kvtFaultFailNewSize(unsigned n) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.newSize = {n, 0, 0};
}

extern "C" KVT_EXPORT int kvtFaultNewSize(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // One-shot like the other counted hooks: with n = 2 the answers are 0, 1, 0, 0 and so on.
    return fires(h.newSize.n, h.newSize.seen);
}

extern "C" KVT_EXPORT void kvtFaultFailSpawn(unsigned n) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.spawn = {n, 0, 0};
}

extern "C" KVT_EXPORT int kvtFaultSpawn(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // The count is shared by all threads, so when several spawn at once, the order in which they
    // take the mutex decides which one fails.
    return fires(h.spawn.n, h.spawn.seen);
}

extern "C" KVT_EXPORT void kvtFaultFailQueueCreate(unsigned n) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.queueCreate = {n, 0, 0};
}

extern "C" KVT_EXPORT int kvtFaultQueueCreate(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // Calls made while the hook is unset are not counted: set with n = 2 after ten creations, it
    // fails the twelfth.
    return fires(h.queueCreate.n, h.queueCreate.seen);
}

extern "C" KVT_EXPORT void kvtFaultFailLoad(unsigned n, int how) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.load = {n, how, 0};
}

extern "C" KVT_EXPORT void kvtFaultReset(void) {
    {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        h.allocation = {};
        h.write = {};
        h.sync = {};
        h.queueWrite = {};
        h.queueRead = {};
        h.load = {};
        h.open = {};
        h.move = {};
        h.newSize = {};
        h.spawn = {};
        h.queueCreate = {};
        h.cli = {};
        h.region = {};
        h.tape = {};
        // Taken under the same lock that clears the hooks. If 500 allocations were counted by now
        // and 520 later, kvtFaultAllocationCount answers 20.
        h.countedAtReset = allocationsCounted(h);
        armHooks(h);
    }
    // Runs after the block has released the hooks' mutex, so the two resets are not one atomic
    // step.
    kvt::resetKillPoints();
}

extern "C" KVT_EXPORT int kvtFaultAllocation(const void* pool, size_t size) {
    // Counted before the flag is tested, so that kvtFaultAllocationCount works without a hook. It
    // must also stay ahead of the lock below, because a thread's first tally takes the same mutex.
    tally().count();
    if (!allocationHookSet.load(std::memory_order_acquire)) return 0;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    AllocationHook& a = h.allocation;
    // n is tested again because the hook may have been cleared between the flag and the lock.
    // Allocations that do not match leave `seen` alone: with n = 2 and minSize = 4096, sizes 100,
    // 8192, 50 and 4096 fail on the fourth, the second match.
    if (a.n == 0 || (a.pool && a.pool != pool) || size < a.minSize) return 0;
    return fires(a.n, a.seen) ? a.code : 0;
}

extern "C" KVT_EXPORT int kvtFaultWrite(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.write.n, h.write.seen) ? h.write.how : 0;
}

extern "C" KVT_EXPORT void kvtFaultFailOpen(unsigned n, int error) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.open = {n, error, 0};
    armHooks(h);
}

extern "C" KVT_EXPORT int kvtFaultOpen(void) {
    // Opens skip the mutex while no hook is set, and are then not counted either.
    if (!openHookSet.load(std::memory_order_acquire)) return 0;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.open.n, h.open.seen) ? h.open.how : 0;
}

extern "C" KVT_EXPORT int kvtFaultSync(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.sync.n, h.sync.seen);
}

extern "C" KVT_EXPORT int kvtFaultQueue(const char* name, int operation) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // Anything other than the write operation is treated as a read here, whereas kvtFaultFailQueue
    // ignores unknown operations.
    QueueHook& q = operation == KVT_FAULT_QUEUE_WRITE ? h.queueWrite : h.queueRead;
    // A hook with a name does not match a call without one, and calls that do not match are not
    // counted.
    if (q.n == 0 || (!q.name.empty() && (!name || q.name != name))) return 0;
    return fires(q.n, q.seen) ? q.code : 0;
}

extern "C" KVT_EXPORT int kvtFaultLoad(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.load.n, h.load.seen) ? h.load.how : 0;
}

extern "C" KVT_EXPORT void kvtFaultFailRegion(unsigned n, unsigned code) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // Stored as an int and cast back in kvtFaultRegion, which keeps all 32 bits. A code of 0
    // becomes the default, since 0 is the answer when no fault is due.
    h.region = {n, static_cast<int>(code ? code : KVT_FAULT_REGION_CODE), 0};
}

extern "C" KVT_EXPORT unsigned kvtFaultRegion(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.region.n, h.region.seen) ? static_cast<unsigned>(h.region.how) : 0;
}

extern "C" KVT_EXPORT void kvtFaultFailCliChain(const char* call, unsigned n, const struct kvt_fault_cli_record* records,
                                                unsigned count, unsigned times) {
    // A chain that is empty or too long leaves the present hook in place. The upper limit keeps
    // the records within the array that kvtFaultCli sets aside.
    if (!records || count == 0 || count > KVT_FAULT_CLI_MAX_CHAIN) return;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    const kvt_fault_cli_record& last = records[count - 1];
    h.cli = {n, call ? call : "", std::string(last.sqlstate, strnlen(last.sqlstate, 5)), last.native, n ? times : 0, 0};
    // Records ahead of the last are copied, so the caller's array is free once this returns; a
    // chain of one leaves `before` empty.
    h.cli.before.assign(records, records + count - 1);
    armHooks(h);
}

// Answers 0 with a count of 0 when the call should go ahead, otherwise how it should end.
// `records` needs room for the whole chain, up to KVT_FAULT_CLI_MAX_CHAIN entries; the hook's own
// record comes last.
extern "C" KVT_EXPORT int kvtFaultCliRecords(const char* call, struct kvt_fault_cli_record* records, unsigned* count) {
    *count = 0;
    if (!KVT_FAULT_CLI_ARMED()) return 0;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    CliHook& c = h.cli;
    // `times` is tested again because another thread may have used up the last failure before this
    // one got the mutex.
    if (c.times == 0 || (!c.call.empty() && (!call || c.call != call))) return 0;
    // Compares with "less than", unlike fires(), so that calls after the nth go on failing while
    // `times` lasts.
    if (++c.seen < c.n) return 0;
    const int how = c.how;
    for (const kvt_fault_cli_record& r : c.before) records[(*count)++] = r;
    kvt_fault_cli_record& last = records[(*count)++];
    // The caller's record may hold old bytes, so it is cleared before a state that can be shorter
    // than five characters is copied in.
    std::memset(last.sqlstate, 0, sizeof last.sqlstate);
    std::memcpy(last.sqlstate, c.sqlstate.c_str(), std::min<size_t>(c.sqlstate.size(), 5));
    last.native = c.native;
    last.row_status = c.rowStatus;
    last.row = c.row;
    std::memset(last.tokens, 0, sizeof last.tokens);
    // One byte is held back, so the tokens end in a zero even when they are cut.
    std::memcpy(last.tokens, c.tokens.c_str(), std::min(c.tokens.size(), sizeof last.tokens - 1));
    // After the last failure the armed flag drops, and the hook stays off until it is set again.
    if (--c.times == 0) armHooks(h);
    return how;
}

// Gives only the last record of a chain, yet uses up one of the hook's failures just as
// kvtFaultCliRecords does. The outputs are left alone when the answer is 0.
extern "C" KVT_EXPORT int kvtFaultCli(const char* call, char* sqlstate, int* native) {
    kvt_fault_cli_record records[KVT_FAULT_CLI_MAX_CHAIN];
    unsigned count = 0;
    const int how = kvtFaultCliRecords(call, records, &count);
    if (how == 0) return 0;
    // `sqlstate` must have room for the record's whole array. A nonzero answer means at least one
    // record was written, so count - 1 is a valid index.
    std::memcpy(sqlstate, records[count - 1].sqlstate, sizeof records[count - 1].sqlstate);
    *native = records[count - 1].native;
    return how;
}

extern "C" KVT_EXPORT unsigned long kvtFaultAllocationCount(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // Other threads go on counting without the mutex, so the figure is exact only while they do
    // not allocate.
    return allocationsCounted(h) - h.countedAtReset;
}

namespace {

// KVT_FAULT is read once, when the library loads.
[[maybe_unused]] const bool environmentRead = [] {
    // Safe to run during static initialisation: hooks() builds its set on first use, and the flags
    // are constant-initialised, so no later initialiser can wipe what is armed here.
    if (const char* spec = std::getenv("KVT_FAULT"); spec && kvtFaultSet(spec) != 0) {
        static const char message[] = "KVT_FAULT: the hooks cannot be read; none are set\n";
        (void)!write(2, message, sizeof message - 1);
    }
    return true;
}();

}  // namespace

extern "C" KVT_EXPORT int kvtFaultTape(int* result) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    // The return value tells whether the hook fired and the tape answer travels in `*result`,
    // which is not touched on the other calls.
    if (!fires(h.tape.n, h.tape.seen)) return 0;
    *result = h.tape.how;
    return 1;
}
