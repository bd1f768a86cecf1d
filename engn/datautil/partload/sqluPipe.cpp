// The named-pipe member of the media family, and the pipe layer's whole
// read and write that it shares with the load's pipe object.
#include "sqluPipe.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqluMediaSection.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

const char* const kModule = "sqluPipe";

// A read waits this long for data before it looks at the interrupt again.
constexpr int32_t kReadSliceMs = 1000;

// An answer with no SQL code of its own becomes -902, so that a failure never reaches the caller
// as 0.
int32_t sqlcodeOf(int32_t answer) {
    int32_t sqlcode = 0;
    sqlzGetZRCInfo(answer, nullptr, nullptr, &sqlcode, nullptr);
    return sqlcode ? sqlcode : -902;
}

bool agentInterrupted(const volatile int32_t* flag) {
    // A flag that was given decides alone; the thread's agent is asked only without one. A thread
    // with no agent counts as not interrupted.
    if (flag) return *flag != 0;
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    return agent && sqleqint2(agent) != 0;
}

void pause(int32_t ms) {
    // Splits the time into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns. When a
    // signal cuts the sleep short, nanosleep leaves the rest in t and the loop sleeps on.
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

}  // namespace

int sqluPipeWriteAll(SQLO_NPHANDLE handle, const void* buffer, uint32_t length, uint32_t* written, int32_t* answer) {
    *written = 0;
    *answer = 0;
    const auto* at = static_cast<const uint8_t*>(buffer);
    // A write may take only part of the bytes: of 10 with 4 taken, the next starts at byte 4 with
    // 6 to go. The count is added before the answer is tested, so *written is right after a
    // failure as well. Length 0 succeeds without touching the pipe.
    while (*written < length) {
        size_t count = 0;
        *answer = sqloWriteNamedPipe(handle, at + *written, length - *written, &count);
        *written += uint32_t(count);
        if (*answer != 0) return sqlcodeOf(*answer);
        // Success with no byte taken would repeat forever, so it is treated as an ended pipe.
        if (count == 0) {
            *answer = SQLO_PIPE_ENDED;
            return sqlcodeOf(*answer);
        }
    }
    return 0;
}

int sqluPipeReadSome(SQLO_NPHANDLE handle, void* buffer, uint32_t length, uint32_t* got, int32_t wait,
                     const volatile int32_t* interrupt, int32_t* answer, sqluPipeWatch watch, void* watchContext) {
    *got = 0;
    *answer = 0;
    while (length > 0) {
        // Tested before each read, also after a wait that brought nothing, so an interrupt is
        // noticed after at most about one `wait`.
        if (agentInterrupted(interrupt)) return SQLU_MEDIA_RC_INTERRUPTED;
        size_t count = 0;
        *answer = sqloReadNamedPipe(handle, buffer, length, &count, wait);
        if (*answer == 0) {
            *got = uint32_t(count);
            return 0;
        }
        // Both answers mean nothing to read yet. Without a watch, or when it returns 0, the loop
        // goes round through the interrupt test; another value ends the read with that value and a
        // cleared answer.
        if (*answer == SQLO_PIPE_BUSY || *answer == SQLO_PIPE_NO_DATA) {
            if (const int decided = watch ? watch(watchContext) : 0) {
                *answer = 0;
                return decided;
            }
            continue;
        }
        // The two ways a pipe can end become one code. The answer is cleared because the end of
        // the data is no failure to report.
        if (*answer == SQLO_END_OF_FILE || *answer == SQLO_PIPE_ENDED) {
            *answer = 0;
            return SQLU_MEDIA_END_OF_DATA;
        }
        return sqlcodeOf(*answer);
    }
    return 0;
}

int sqluPipeReadAll(SQLO_NPHANDLE handle, void* buffer, uint32_t length, uint32_t* got, int32_t wait,
                    const volatile int32_t* interrupt, int32_t* answer) {
    *got = 0;
    auto* at = static_cast<uint8_t*>(buffer);
    // Collects pieces until the length is full: 100 bytes may come as 60 and 40. If the pipe ends
    // after 60, the caller gets SQLU_MEDIA_END_OF_DATA with *got at 60. No watch is passed, so
    // waiting stops only on data, end, interrupt or failure.
    while (*got < length) {
        uint32_t n = 0;
        // A failure midway is no success, however many bytes came first.
        if (const int rc = sqluPipeReadSome(handle, at + *got, length - *got, &n, wait, interrupt, answer)) return rc;
        *got += n;
    }
    return 0;
}

void sqluCSerializablePipe::report(const char* text, int32_t number, int32_t line) const {
    (void)sqluReportErrToDiag(text, number, 0, line, kModule);
}

int sqluCSerializablePipe::setUp(const sqluMediaSection* sources, sqluPipeSessions* sessions, uint32_t openMode,
                                 int32_t requestValue, SQLO_MEM_POOL pool) {
    void* array = nullptr;
    if (const int rc = setUpList(sources, openMode, pool, sizeof(sqluPipeDesc), &array); rc != 0) {
        report("Failed to allocate array of pipe desc", m_count, __LINE__);
        return rc;
    }
    m_desc = static_cast<sqluPipeDesc*>(array);
    // Each descriptor starts with its own handle; createOne and openForReading may point it at the
    // session table instead.
    for (int32_t i = 0; i < m_count; ++i) m_desc[i].handleAddress = &m_desc[i].handle;
    m_sessions = sessions;
    m_requestValue = requestValue;
    // setUp drops the shared access, so setAccess must be called after it.
    m_access = nullptr;
    return 0;
}

bool sqluCSerializablePipe::interrupted() const { return agentInterrupted(m_interrupt); }

SQLO_NPHANDLE sqluCSerializablePipe::handleOf(int32_t index) const {
    const sqluPipeDesc& d = m_desc[index];
    // The handle is read through its address, so a pipe in the session table is seen as the table
    // has it now, null once closed.
    return d.handleAddress ? *d.handleAddress : nullptr;
}

// Create mode: the side that owns the pipes makes them; the handle goes
// into the session table at the medium's number.
int sqluCSerializablePipe::createOne(int32_t index) {
    sqluPipeDesc& d = m_desc[index];
    // A pipe already made is left alone, and so is one that failed: it is not tried again until
    // clearOpenFailure removes the flag.
    if (d.flags & (SQLU_PIPE_CREATED | SQLU_PIPE_CREATE_FAILED)) return 0;
    SQLO_NPHANDLE handle = nullptr;
    if (const int rc = sqloCreateNamedPipe(nameOf(index), 0, &handle); rc != 0) {
        m_lastCode = rc;
        d.flags |= SQLU_PIPE_CREATE_FAILED;
        char text[320];
        snprintf(text, sizeof text, "Unable to create pipe %s", nameOf(index));
        report(text, 99, __LINE__);
        return SQLU_MEDIA_RC_NONE_OPEN;
    }
    d.handle = handle;
    d.handleAddress = &d.handle;
    // The table gets the handle and the descriptor is pointed at the table's slot, so closing
    // through the address clears the slot too. Without a slot the pipe still works through its own
    // handle.
    if (m_sessions && m_sessions->handles && index < m_sessions->count) {
        m_sessions->handles[index] = handle;
        d.handleAddress = &m_sessions->handles[index];
    } else {
        report("Invalide session number!", index, __LINE__);
    }
    // Created does not yet count as open: isOpen stays false until openForReading has connected a
    // writer and set SQLU_MEDIUM_READING.
    d.flags |= SQLU_PIPE_CREATED;
    m_current = index;
    return 0;
}

// Read mode: the session's pipe waits for its writer, another is opened by
// name; a pipe not there yet is tried again until the time-out.
int sqluCSerializablePipe::openForReading(int32_t index, int32_t timeout) {
    sqluPipeDesc& d = m_desc[index];
    SQLO_NPHANDLE* session = nullptr;
    // A pipe this object created comes first, then a handle another owner left in the table at
    // this index; if neither exists, the pipe is opened by name.
    if (d.flags & SQLU_PIPE_CREATED) session = d.handleAddress;
    else if (m_sessions && m_sessions->handles && index < m_sessions->count && m_sessions->handles[index])
        session = &m_sessions->handles[index];
    // Times are in units of 100 ms and an attempt counts 3. With a time-out of 10, waited goes 3,
    // 6, 9 and then 12, so the fourth failed attempt ends the wait; -1 waits without limit.
    int32_t waited = 0, limit = timeout, leftover = 0;
    for (;;) {
        // An unlimited wait becomes a bounded one as soon as the shared counter is 1: 300 units,
        // about 30 seconds counted from now. The new limit keeps this block from running again and
        // restarting the time.
        if (m_access && limit == -1) {
            sqloxltcEx(&m_access->latch);
            if (m_access->counter == 1) {
                waited = 0;
                limit = SQLU_PIPE_ACCESS_TIMEOUT;
            }
            sqloxultEx(&m_access->latch);
        }
        waited += 3;
        int rc = 0;
        // The connect is given the 300 ms as its own wait; the open by name is not, which is why
        // only that case pauses below.
        if (session) rc = sqloConnectIfNotConnected(*session, 3 * SQLU_PIPE_WAIT_UNIT_MS);
        else rc = sqloOpenNamedPipe(nameOf(index), SQLO_PIPE_READ_ACCESS, &d.handle);
        m_lastCode = rc;
        if (rc == 0) {
            // A session's pipe does not get SQLU_MEDIUM_OPEN. closeOne closes by that flag, and
            // setting it here would make it close a handle that is not in the descriptor.
            if (session) {
                d.handleAddress = session;
            } else {
                d.handleAddress = &d.handle;
                d.flags |= SQLU_MEDIUM_OPEN;
            }
            d.flags |= SQLU_MEDIUM_READING;
            m_current = index;
            return 0;
        }
        // A FIFO that nobody has made yet is as "not yet available" as one
        // without its writer.
        if (rc == SQLO_PIPE_NO_DATA || (!session && rc == SQLO_NOT_FOUND)) {
            if (limit == -1 || waited < limit) {
                // The interrupt goes before the watch. An end of data from the watch becomes
                // SQLU_MEDIA_NO_MORE, since no pipe was opened that could have ended.
                if (interrupted()) return SQLU_MEDIA_RC_INTERRUPTED;
                if (const int decided = m_watch ? m_watch(m_watchContext) : 0)
                    return decided == SQLU_MEDIA_END_OF_DATA ? SQLU_MEDIA_NO_MORE : decided;
                if (!session) pause(3 * SQLU_PIPE_WAIT_UNIT_MS);
                continue;
            }
            // When the time is up and the counter is 1, the answer is that no more media come, not
            // that the open failed. The counter is read under the latch because the readers share
            // it.
            if (m_access) {
                sqloxltcEx(&m_access->latch);
                const bool last = m_access->counter == 1;
                sqloxultEx(&m_access->latch);
                if (last) return SQLU_MEDIA_NO_MORE;
            }
            leftover = rc;
            break;
        }
        d.flags |= SQLU_MEDIUM_OPEN_FAILED;
        report("Failed to open named pipe", index, __LINE__);
        // A busy pipe ends as SQLU_MEDIA_RC_OPEN_FAILED, any other failure as
        // SQLU_MEDIA_RC_NONE_OPEN; both leave the medium flagged. A time-out also gives the
        // former, but without the flag.
        if (rc != SQLO_PIPE_BUSY) return SQLU_MEDIA_RC_NONE_OPEN;
        leftover = rc;
        break;
    }
    return leftover ? SQLU_MEDIA_RC_OPEN_FAILED : 0;
}

int sqluCSerializablePipe::openOne(int32_t index, uint32_t openFlags, int32_t timeout) {
    // Create is tested first, so it wins when the flags also ask for reading.
    if (openFlags & SQLU_OPEN_CREATE_PIPE) return createOne(index);
    if (openFlags & SQLU_OPEN_READ) return openForReading(index, timeout);
    if (openFlags & SQLU_OPEN_WRITE) report("Unexpected Named pipe WRITE mode", index, __LINE__);
    return 0;
}

int sqluCSerializablePipe::closeOne(int32_t index) {
    sqluPipeDesc& d = m_desc[index];
    if (m_ahead) m_ahead[index].at = m_ahead[index].end = 0;  // what was read ahead goes with the pipe
    int result = 0;
    // A medium that failed has been reported already, so a failing close adds no message; its code
    // is still returned.
    const bool quiet = (d.flags & SQLU_MEDIUM_FAILED) != 0;
    // Must come before the test for SQLU_MEDIUM_OPEN: a created pipe is closed through its handle
    // address, which also empties the session's slot so that no one finds a closed handle there.
    if (d.flags & SQLU_PIPE_CREATED) {
        const int rc = sqloCloseNamedPipe(*d.handleAddress);
        *d.handleAddress = nullptr;
        d.handle = nullptr;
        d.flags &= ~(SQLU_PIPE_CREATED | SQLU_MEDIUM_READING);
        if (rc != 0 && !quiet) report("Unable to delete pipe", rc, __LINE__);
        if (rc != 0) result = rc;
    } else if (d.flags & SQLU_MEDIUM_OPEN) {
        const int rc = sqloCloseNamedPipe(d.handle);
        d.handle = nullptr;
        d.flags &= ~(SQLU_MEDIUM_OPEN | SQLU_MEDIUM_READING);
        if (rc != 0 && !quiet) report("Failed to close named pipe", rc, __LINE__);
        if (rc != 0) result = rc;
    } else {
        d.flags &= ~SQLU_MEDIUM_READING;  // a session's pipe stays its owner's
    }
    return result;
}

int sqluCSerializablePipe::iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) {
    *written = 0;
    if (m_current < 0 || !handleOf(m_current)) return SQLU_MEDIA_RC_NOT_READY;
    int32_t answer = 0;
    const int rc = sqluPipeWriteAll(handleOf(m_current), buffer, length, written, &answer);
    // Kept on success too, where it is 0, so the last code belongs to this write.
    m_lastCode = answer;
    if (rc != 0) {
        m_desc[m_current].flags |= SQLU_MEDIUM_FAILED;
        report("Failed to write to pipe", answer, __LINE__);
    }
    return rc;
}

// The bytes read ahead of a reader of the medium, so that a tag and the
// block behind it come in one read of the pipe.
int sqluCSerializablePipe::readAhead(int32_t index, uint32_t* taken) {
    *taken = 0;
    // The array is made on the first read of any medium, and cleared, so each entry starts without
    // a buffer and with at equal to end.
    if (!m_ahead) {
        void* block = nullptr;
        if (const int rc = sqlogmblk(m_pool, sizeof(ReadAhead) * size_t(m_count), SQLO_MEM_CLEAR, &block)) return rc;
        m_ahead = static_cast<ReadAhead*>(block);
    }
    ReadAhead& r = m_ahead[index];
    // The 64 KiB buffer is made when its medium is first read and kept until iTerm; media that are
    // never read cost none.
    if (!r.bytes) {
        void* block = nullptr;
        if (const int rc = sqlogmblk(m_pool, SQLU_PIPE_READ_AHEAD, 0, &block)) return rc;
        r.bytes = static_cast<uint8_t*>(block);
    }
    int32_t answer = 0;
    // Waits in slices of a second, so that interrupt and watch are looked at about once a second
    // while the writer is silent.
    const int rc = sqluPipeReadSome(handleOf(index), r.bytes, SQLU_PIPE_READ_AHEAD, taken, kReadSliceMs, m_interrupt,
                                    &answer, m_watch, m_watchContext);
    m_lastCode = answer;
    // Overwrites whatever the buffer held, so this may be called only when all of it was taken, as
    // iReceiveBuffer does. After a failure or the end, *taken is 0 and the buffer counts as empty.
    r.at = 0;
    r.end = *taken;
    return rc;
}

int sqluCSerializablePipe::iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t) {
    *got = 0;
    if (m_current < 0 || !usable(m_current)) return SQLU_MEDIA_RC_NOT_READY;
    auto* to = static_cast<uint8_t*>(buffer);
    int rc = 0;
    // Serves from the buffer and refills it when empty. If one read brings 1004 bytes, a call for
    // a 4-byte tag leaves at on 4, and the next for 1000 bytes is met without touching the pipe.
    while (*got < length) {
        // Looked up anew in each round, because the array does not exist before the first
        // readAhead.
        ReadAhead* r = m_ahead ? &m_ahead[m_current] : nullptr;
        if (r && r->at < r->end) {
            const uint32_t n = length - *got < r->end - r->at ? length - *got : r->end - r->at;
            memcpy(to + *got, r->bytes + r->at, n);
            r->at += n;
            *got += n;
            continue;
        }
        uint32_t taken = 0;
        if ((rc = readAhead(m_current, &taken)) != 0) break;
    }
    // End of data and interrupt are normal outcomes and leave the medium unflagged. Bytes copied
    // before any of these codes are still counted in *got.
    if (rc != 0 && rc != SQLU_MEDIA_END_OF_DATA && rc != SQLU_MEDIA_RC_INTERRUPTED) {
        m_desc[m_current].flags |= SQLU_MEDIUM_FAILED;
        report("Failed to read from pipe", m_lastCode, __LINE__);
    }
    return rc;
}

int sqluCSerializablePipe::iTerm() {
    if (!m_initialised) {
        if (m_desc) report("Failed to initialize object", 0, __LINE__);
        return 0;
    }
    // Closing comes first, since closeOne uses the descriptors and resets the read-ahead entries.
    // The buffers go before the array that holds their addresses. The result is that of the close.
    const int rc = iCloseMedia(SQLU_MEDIA_ALL);
    for (int32_t i = 0; m_ahead && i < m_count; ++i)
        if (m_ahead[i].bytes) (void)sqlofmblkEx(m_ahead[i].bytes);
    if (m_ahead) (void)sqlofmblkEx(m_ahead);
    m_ahead = nullptr;
    endList(m_desc);
    m_desc = nullptr;
    return rc;
}

// ------------------------------------------------------------ pipe object

int sqluPipe::allocArray(const sqluMediaSection* list, uint32_t, SQLO_MEM_POOL pool,
                         const volatile int32_t* interrupt, int32_t) {
    (void)release();
    // The list is kept by address, not copied, so it must stay alive and unchanged until create
    // has read the names.
    m_list = list;
    m_pool = pool;
    m_interrupt = interrupt;
    m_count = list && list->count > 0 ? list->count : 0;
    m_current = -1;
    // An empty list is a success without entries: create for all then runs from 0 to -1, which is
    // no round at all.
    if (m_count == 0) return 0;
    void* block = nullptr;
    if (const int rc = sqlogmblk(pool, sizeof(sqluPipeDesc) * size_t(m_count), SQLO_MEM_CLEAR, &block)) {
        // With the count back at 0, release and create do not walk entries that were never
        // allocated.
        m_count = 0;
        return rc;
    }
    m_entries = static_cast<sqluPipeDesc*>(block);
    for (int32_t i = 0; i < m_count; ++i) m_entries[i].handleAddress = &m_entries[i].handle;
    return 0;
}

int sqluPipe::create(int32_t index, uint32_t, int32_t) {
    // For 3 entries, index 1 gives the range 1 to 1, and -1 or -2 gives 0 to 2.
    const int32_t first = index >= 0 ? index : 0, last = index >= 0 ? index : m_count - 1;
    if (index >= m_count || index < -2) return SQLU_MEDIA_RC_BAD_INDEX;
    int result = 0;
    for (int32_t i = first; i <= last; ++i) {
        sqluPipeDesc& e = m_entries[i];
        // A repeated call takes up only entries neither created nor failed so far.
        if (e.flags & (SQLU_PIPE_CREATED | SQLU_PIPE_CREATE_FAILED)) continue;
        const char* name = reinterpret_cast<const char*>(m_list->entry(i) + SQLU_MEDIA_NAME_OFFSET);
        if (const int rc = sqloCreateNamedPipe(name, 0, &e.handle); rc != 0) {
            m_lastAnswer = rc;
            e.flags |= SQLU_PIPE_CREATE_FAILED;
            char text[320];
            snprintf(text, sizeof text, "Unable to create pipe %s", name);
            (void)sqluReportErrToDiag(text, 99, 0, __LINE__, kModule);
            result = SQLU_MEDIA_RC_NONE_OPEN;
            // Only -2 stops here. With -1 the other pipes are still tried, and the failure is
            // returned at the end even if they succeed.
            if (index == SQLU_MEDIA_ALL_UNTIL_FAILURE) break;
            continue;
        }
        e.flags |= SQLU_PIPE_CREATED;
        // The first pipe created becomes the current one, so write and read work without a call of
        // setCurrent.
        if (m_current < 0) m_current = i;
    }
    return result;
}

sqluPipeDesc* sqluPipe::currentEntry() const { return m_current >= 0 ? &m_entries[m_current] : nullptr; }

int sqluPipe::write(const void* buffer, uint32_t length, uint32_t* written) {
    *written = 0;
    sqluPipeDesc* e = currentEntry();
    if (!e) return SQLU_MEDIA_RC_NOT_READY;
    if (length == 0) return 0;
    // Sends all or fails. After a failure *written tells how much went out, and the entry is
    // flagged for countEntries to find.
    const int rc = sqluPipeWriteAll(*e->handleAddress, buffer, length, written, &m_lastAnswer);
    if (rc != 0) {
        e->flags |= SQLU_MEDIUM_FAILED;
        (void)sqluReportErrToDiag("Failed to write to pipe", m_lastAnswer, intptr_t(*written), __LINE__, kModule);
    }
    return rc;
}

int sqluPipe::read(void* buffer, uint32_t length, uint32_t* got, int32_t wait) {
    *got = 0;
    sqluPipeDesc* e = currentEntry();
    if (!e) return SQLU_MEDIA_RC_NOT_READY;
    if (length == 0) return 0;
    // Takes only the bytes asked for, with nothing read ahead as the pipe media do, so what
    // follows stays in the pipe.
    const int rc = sqluPipeReadAll(*e->handleAddress, buffer, length, got, wait, m_interrupt, &m_lastAnswer);
    if (rc != 0 && rc != SQLU_MEDIA_END_OF_DATA && rc != SQLU_MEDIA_RC_INTERRUPTED) {
        e->flags |= SQLU_MEDIUM_FAILED;
        (void)sqluReportErrToDiag("Failed to read from pipe", m_lastAnswer, 0, __LINE__, kModule);
    }
    return rc;
}

int sqluPipe::release() {
    int first = 0;
    // Goes on after a failing close, so every created pipe is tried, and returns the first
    // failure. Count and entries are reset below, so a second call, such as the destructor's, does
    // nothing.
    for (int32_t i = 0; i < m_count; ++i) {
        sqluPipeDesc& e = m_entries[i];
        if (!(e.flags & SQLU_PIPE_CREATED)) continue;
        if (const int rc = sqloCloseNamedPipe(e.handle); rc != 0 && first == 0) first = rc;
        e.handle = nullptr;
        e.flags &= ~SQLU_PIPE_CREATED;
    }
    if (m_entries) (void)sqlofmblkEx(m_entries);
    m_entries = nullptr;
    m_count = 0;
    m_current = -1;
    return first;
}

int sqluPipe::countEntries(uint32_t required, uint32_t excluded) const {
    int n = 0;
    // All required bits must be set and no excluded one: with 0x100 and 0x200, flags 0x100 count
    // and 0x300 do not. A required value of 0 excludes nothing by itself.
    for (int32_t i = 0; i < m_count; ++i)
        if ((m_entries[i].flags & required) == required && !(m_entries[i].flags & excluded)) ++n;
    return n;
}

void sqluSetSentFlag(sqluPipe*, sqluPipeDesc* entry) {
    // A null entry is ignored, so the result of currentEntry can be passed untested.
    if (entry) entry->flags |= SQLU_MEDIUM_FAILED;
}
