// The control file object of the manager: the shadowed file, the manager's
// job lists applied as one crash-safe update each, and the byte stream in
// which the load's parameter sections are saved behind the fixed part.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ctljoblist.h"
#include "sqlulShadowFile.h"

// The stream transfer's flags.
#define SQLUL_STREAM_WRITE 0x1u
#define SQLUL_STREAM_READ 0x2u
#define SQLUL_STREAM_WHERE 0x10u
#define SQLUL_STREAM_END 0x20u

// What the stream answers for a block too small for the buffers.
#define SQLUL_STREAM_BLOCK_TOO_SMALL ((int32_t)0x820f0002)

// One buffer of a section's buffer list.
struct sqlulStreamBuffer {
    void* data;
    uint32_t length;
};
struct sqlulStreamBufferList {
    sqlulStreamBuffer* buffers;
    uint32_t count;
};

// Where the stream takes its scratch block from (the load's block cache):
// a block of at least `size` bytes that the source keeps; nonzero on failure.
class sqlulBlockSource {
public:
    virtual int get(size_t size, void** block) = 0;

protected:
    ~sqlulBlockSource() = default;
};

// The byte stream the parameter sections are written to and read from.
class sqlulSectionStream {
public:
    // Slot 0: the transfer of one buffer list (flags SQLUL_STREAM_*).
    virtual int transfer(uint32_t flags, const sqlulStreamBufferList* list, sqlulBlockSource* blocks) = 0;
    // Slot 1: a constant 1.
    virtual int one() const { return 1; }
    // Slot 2: the stream's first error.
    virtual int32_t firstError() const = 0;

protected:
    ~sqlulSectionStream() = default;
};

class sqlulCtlFile final : public sqlulSectionStream {
public:
    int init(SQLO_MEM_POOL pool, const char* prefix, const char* minName, sqlulCtlLayout* layout);
    int term();
    // A new file for the table with its first commit (".CT2", LSN 1).
    int create(uint32_t poolId, uint32_t objectId, char action);
    int open(int mode, const uint32_t* poolId, const uint32_t* objectId);
    int close();
    int remove();  // the Part's `delete`
    // Every job of the list, taken off as it is applied, in one update.
    int executeJobList(CtlJobList* jobs);
    int readJob(sqlulCtlJob* job);

    int transfer(uint32_t flags, const sqlulStreamBufferList* list, sqlulBlockSource* blocks) override;
    int32_t firstError() const override { return m_firstError; }

    sqlulShadowFile& shadow() { return m_shadow; }
    uint64_t position() const { return m_position; }

private:
    int singleUpdate(sqlulCtlJob* job);
    void setFirstError(int32_t code) {
        if (m_firstError == 0) m_firstError = code;
    }

    SQLO_MEM_POOL m_pool = nullptr;
    int m_initialised = 0;
    int32_t m_firstError = 0;
    uint64_t m_position = 0;
    sqlulShadowFile m_shadow;
    sqlulCtlLayout* m_layout = nullptr;
};
