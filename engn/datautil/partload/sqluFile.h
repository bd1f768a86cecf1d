// The file member of the media family: the files a load reads its input
// from, or writes sections and data to, one descriptor per file.
#pragma once

#include <stdint.h>

#include "sqlofile.h"
#include "sqluCSerializableMedia.h"

struct sqluFileDesc {
    uint32_t flags;       // SQLU_MEDIUM_*
    SQLO_FHANDLE handle;  // -1 while closed
};
static_assert(sizeof(sqluFileDesc) == 8, "a file descriptor is 8 bytes");

class sqluCSerializableFile final : public sqluCSerializableMedia {
public:
    sqluCSerializableFile() = default;
    ~sqluCSerializableFile() { (void)iTerm(); }
    sqluCSerializableFile(const sqluCSerializableFile&) = delete;
    sqluCSerializableFile& operator=(const sqluCSerializableFile&) = delete;

    // One descriptor per entry of `sources`; `openMode` SQLU_OPEN_READ or
    // SQLU_OPEN_WRITE is what a switch opens with. 0 or the pool's code.
    int setUp(const sqluMediaSection* sources, uint32_t openMode, SQLO_MEM_POOL pool);

    // One write or one read per call; the end of the file is answered as
    // SQLU_MEDIA_END_OF_DATA without a message.
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override;
    int iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t mode) override;
    int iTerm() override;
    // Every file open for writing made durable (its data and size on
    // disk): 0 or the first failing sync's code, after all were tried.
    int syncOpen();

protected:
    uint32_t* flagsAt(int32_t index) const override { return &m_desc[index].flags; }
    int openOne(int32_t index, uint32_t openFlags, int32_t timeout) override;
    int closeOne(int32_t index) override;
    void report(const char* text, int32_t number, int32_t line) const override;
    const char* badIndexText() const override { return "Invalid index"; }
    const char* openFailedText() const override { return "Failed to open file"; }
    int32_t sectionReceiveMode() const override { return -1; }

private:
    int awaitWriter(int32_t index, SQLO_FHANDLE handle, int32_t timeout);

    sqluFileDesc* m_desc = nullptr;
};
