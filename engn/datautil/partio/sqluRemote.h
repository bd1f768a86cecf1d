// The media list of input that lies on the client: each medium is the next
// file the client-data reader delivers, read through its queue.
#pragma once

#include <stdint.h>

#include "sqluCMediaListIO.h"
#include "sqlomem.h"

class sqluMediaSection;
struct SQLU_REMLD_CB;

class sqluCRemoteMediaListIO final : public sqluCMediaListIO {
public:
    sqluCRemoteMediaListIO() = default;
    ~sqluCRemoteMediaListIO() { (void)iTerm(); }
    sqluCRemoteMediaListIO(const sqluCRemoteMediaListIO&) = delete;
    sqluCRemoteMediaListIO& operator=(const sqluCRemoteMediaListIO&) = delete;

    // Opens the client-data queue: 0 or its code (the list is then not
    // usable).
    int setUp(const sqluMediaSection* sources, SQLU_REMLD_CB* reader, SQLO_MEM_POOL pool);

    // The next file of the client.
    int iOpenMedia(int32_t index, uint32_t openFlags, int32_t timeout) override;
    int iCloseMedia(int32_t) override { return 0; }
    // Writing to the client is not a medium's work: the diagnostic, 0.
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override;
    // The client's bytes; the end of a file is SQLU_MEDIA_END_OF_DATA.
    int iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t mode) override;
    // The next medium (both arguments ignored): -2 after the last.
    int iSwitchMedia(int32_t index, int32_t timeout) override;
    int iTerm() override;
    // The client's files are not counted here: -1.
    int iCountMedia(uint32_t, uint32_t) override { return -1; }

    int32_t current() const { return m_index; }

private:
    SQLO_MEM_POOL m_pool = nullptr;
    int32_t m_initialised = 0;
    const sqluMediaSection* m_sources = nullptr;
    SQLU_REMLD_CB* m_reader = nullptr;
    int32_t m_index = -1;
};
