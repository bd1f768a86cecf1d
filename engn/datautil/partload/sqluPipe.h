// The named-pipe member of the media family (sqluCSerializablePipe): the
// pipes a load reads its input from, created by this side or opened by
// name, one 40-byte descriptor per pipe. Pipes are FIFOs of the instance's
// 0700 run folder only (sqlopipe.h): a medium's name never becomes a path
// elsewhere.
#pragma once

#include <stdint.h>

#include "sqlolatch.h"
#include "sqlopipe.h"
#include "sqluCSerializableMedia.h"

// Pipe flags beside the family's.
#define SQLU_PIPE_CREATED 0x100u
#define SQLU_PIPE_CREATE_FAILED 0x200u

// One pipe: its flags, the layer's handle (in storage of its own) and the
// address of the handle the pipe calls use (the session table's for a
// pipe this side created).
struct sqluPipeDesc {
    uint32_t flags;
    uint32_t reserved;
    union {
        SQLO_NPHANDLE handle;
        uint8_t storage[24];
    };
    SQLO_NPHANDLE* handleAddress;
};
static_assert(sizeof(sqluPipeDesc) == 40, "a pipe descriptor is 40 bytes");

// The latch and counter shared by the readers of the same pipes: while the
// counter is 1 the waits for a pipe are bounded.
struct sqluPipeAccess {
    SQLO_LATCH latch;
    int32_t counter;
};

// The pipe handles of the load's pipe media by medium number.
struct sqluPipeSessions {
    SQLO_NPHANDLE* handles;
    int32_t count;
};

// A wait unit of the open's time-out (an attempt counts 3 units).
#define SQLU_PIPE_WAIT_UNIT_MS 100
#define SQLU_PIPE_ACCESS_TIMEOUT 300
// What a reader of a pipe medium takes at most in one read.
#define SQLU_PIPE_READ_AHEAD (64u * 1024u)

// What a reader asks while its pipe has nothing to read (the writer is
// another process whose course the load follows): 0 waits on,
// SQLU_MEDIA_END_OF_DATA ends the data, another code fails the read.
using sqluPipeWatch = int (*)(void* context);

class sqluCSerializablePipe final : public sqluCSerializableMedia {
public:
    sqluCSerializablePipe() = default;
    ~sqluCSerializablePipe() { (void)iTerm(); }
    sqluCSerializablePipe(const sqluCSerializablePipe&) = delete;
    sqluCSerializablePipe& operator=(const sqluCSerializablePipe&) = delete;

    // One descriptor per entry of `sources`; `sessions` (or null) is the
    // load's session table; `requestValue` the pre-partitioning request's.
    int setUp(const sqluMediaSection* sources, sqluPipeSessions* sessions, uint32_t openMode, int32_t requestValue,
              SQLO_MEM_POOL pool);
    void setAccess(sqluPipeAccess* access) { m_access = access; }
    // The flag that says the load was interrupted (null: the agent's state).
    void setInterruptFlag(const volatile int32_t* flag) { m_interrupt = flag; }
    // Asked between the waits for a pipe to open and for data (null: none).
    void setWatch(sqluPipeWatch watch, void* context) {
        m_watch = watch;
        m_watchContext = context;
    }

    // Writes the whole length.
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override;
    // Reads the whole length: short only at the end of the data
    // (SQLU_MEDIA_END_OF_DATA with the bytes read so far). The pipe is read
    // in pieces of up to 64 KiB kept for the medium's next reads.
    int iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t mode) override;
    int iTerm() override;

    const sqluPipeDesc& descriptor(int32_t index) const { return m_desc[index]; }
    int32_t requestValue() const { return m_requestValue; }

protected:
    uint32_t* flagsAt(int32_t index) const override { return &m_desc[index].flags; }
    // Open for reading, by name or through its session; a pipe that is
    // only created waits for its reader's open.
    bool isOpen(int32_t index) const override {
        return (m_desc[index].flags & (SQLU_MEDIUM_OPEN | SQLU_MEDIUM_READING)) != 0;
    }
    bool openFailed(int32_t index) const override {
        return (m_desc[index].flags & (SQLU_MEDIUM_OPEN_FAILED | SQLU_PIPE_CREATE_FAILED)) != 0;
    }
    void clearOpenFailure(int32_t index) override {
        m_desc[index].flags &= ~(SQLU_MEDIUM_OPEN_FAILED | SQLU_PIPE_CREATE_FAILED | SQLU_MEDIUM_FAILED);
    }
    int openOne(int32_t index, uint32_t openFlags, int32_t timeout) override;
    int closeOne(int32_t index) override;
    void report(const char* text, int32_t number, int32_t line) const override;
    const char* badIndexText() const override { return "Invalide index"; }
    const char* openFailedText() const override { return "Failed to open pipe"; }
    int32_t sectionReceiveMode() const override { return 1; }

private:
    struct ReadAhead {
        uint8_t* bytes;
        uint32_t at, end;
    };
    int readAhead(int32_t index, uint32_t* taken);
    int createOne(int32_t index);
    int openForReading(int32_t index, int32_t timeout);
    bool interrupted() const;
    SQLO_NPHANDLE handleOf(int32_t index) const;

    sqluPipeDesc* m_desc = nullptr;
    ReadAhead* m_ahead = nullptr;  // per medium, made on its first read
    sqluPipeSessions* m_sessions = nullptr;
    sqluPipeAccess* m_access = nullptr;
    const volatile int32_t* m_interrupt = nullptr;
    int32_t m_requestValue = 0;
    sqluPipeWatch m_watch = nullptr;
    void* m_watchContext = nullptr;
};

// The pipe layer's read and write of one pipe, as the pipe media and the
// pipe object use them: the whole length, the interrupt tested before
// every read, the transient answers retried. `interrupt` null: the
// calling agent's state.
int sqluPipeWriteAll(SQLO_NPHANDLE handle, const void* buffer, uint32_t length, uint32_t* written, int32_t* answer);
int sqluPipeReadAll(SQLO_NPHANDLE handle, void* buffer, uint32_t length, uint32_t* got, int32_t wait,
                    const volatile int32_t* interrupt, int32_t* answer);
// One read of what is there (at least a byte), with the same rules; a
// `watch` is asked after every wait that brought nothing.
int sqluPipeReadSome(SQLO_NPHANDLE handle, void* buffer, uint32_t length, uint32_t* got, int32_t wait,
                     const volatile int32_t* interrupt, int32_t* answer, sqluPipeWatch watch = nullptr,
                     void* watchContext = nullptr);

// The load's pipe object: one entry per pipe of a pipe list, the pipes
// created by this side, reads and writes of the current entry's pipe in
// full. The user-exit input names its pipes through it.
class sqluPipe {
public:
    sqluPipe() = default;
    ~sqluPipe() { (void)release(); }
    sqluPipe(const sqluPipe&) = delete;
    sqluPipe& operator=(const sqluPipe&) = delete;

    // The entries of `list` (zeroed, each with its handle address), the
    // pool, an interrupt flag (null: the agent's state): 0 or the pool's code.
    int allocArray(const sqluMediaSection* list, uint32_t value, SQLO_MEM_POOL pool,
                   const volatile int32_t* interrupt, int32_t reserved);
    // Creates the named pipes of every entry (-1, -2) or of one: 0, or
    // -2036 after "Unable to create pipe" (-2 stops at the first failure).
    int create(int32_t index, uint32_t value, int32_t timeout);
    // The whole buffer to / from the current entry's pipe: 0, the end of
    // the data (SQLU_MEDIA_END_OF_DATA, also after a partial read), -3005
    // when interrupted, or the failure's SQL code (the entry flagged 0x40).
    int write(const void* buffer, uint32_t length, uint32_t* written);
    int read(void* buffer, uint32_t length, uint32_t* got, int32_t wait);
    // Closes every created pipe and gives the entries back.
    int release();
    int countEntries(uint32_t required, uint32_t excluded) const;
    // The entry at the current index, or null.
    sqluPipeDesc* currentEntry() const;
    void setCurrent(int32_t index) { m_current = index >= 0 && index < m_count ? index : -1; }
    int32_t lastAnswer() const { return m_lastAnswer; }
    int32_t count() const { return m_count; }
    sqluPipeDesc* entry(int32_t index) const { return index >= 0 && index < m_count ? &m_entries[index] : nullptr; }

private:
    const sqluMediaSection* m_list = nullptr;
    sqluPipeDesc* m_entries = nullptr;
    int32_t m_count = 0;
    int32_t m_current = -1;
    const volatile int32_t* m_interrupt = nullptr;
    int32_t m_lastAnswer = 0;
    SQLO_MEM_POOL m_pool = nullptr;
};

// Marks the entry failed (0x40).
void sqluSetSentFlag(sqluPipe* pipe, sqluPipeDesc* entry);
