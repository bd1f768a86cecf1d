// What the members of the media family (named pipes, files) share: a list
// of media by index with their flags and a current one, the index rules of
// open, close, switch and count, and the section channel that moves a
// section over the current medium as the plain concatenation of its
// entries. A member says how one medium opens, closes, reads and writes.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqluCMediaListIO.h"
#include "sqluSectionChannel.h"

class sqluMediaSection;

// Media flags (the pipe member adds its own beside these).
#define SQLU_MEDIUM_OPEN 0x1u
#define SQLU_MEDIUM_OPEN_FAILED 0x4u
#define SQLU_MEDIUM_READING 0x10u
#define SQLU_MEDIUM_WRITING 0x20u
#define SQLU_MEDIUM_FAILED 0x40u

// Open flags.
#define SQLU_OPEN_RETRY_FAILED 0x8u
#define SQLU_OPEN_READ 0x10u
#define SQLU_OPEN_WRITE 0x20u
#define SQLU_OPEN_CREATE_PIPE 0x80u

// Answers of the list.
#define SQLU_MEDIA_RC_BAD_INDEX (-3012)
#define SQLU_MEDIA_RC_NONE_OPEN (-2036)
#define SQLU_MEDIA_RC_NOT_READY (-3)
#define SQLU_MEDIA_RC_OPEN_FAILED (-6555)
#define SQLU_MEDIA_RC_INTERRUPTED (-3005)
#define SQLU_MEDIA_NAME_OFFSET 4  // a source entry's name starts at byte 4

class sqluCSerializableMedia : public sqluSectionChannel, public sqluCMediaListIO {
public:
    // Sections: nothing at the begin and the end; otherwise the entries'
    // bytes in one block on the current medium.
    int transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource* blocks) override;
    int32_t stateWord() override { return 1; }
    int32_t lastError() const override { return m_lastCode; }

    int iOpenMedia(int32_t index, uint32_t openFlags, int32_t timeout) override;
    int iCloseMedia(int32_t index) override;
    int iSwitchMedia(int32_t index, int32_t timeout) override;
    int iCountMedia(uint32_t required, uint32_t excluded) override;

    int32_t count() const { return m_count; }
    int32_t current() const { return m_current; }
    uint32_t flagsOf(int32_t index) const { return index >= 0 && index < m_count ? *flagsAt(index) : 0; }
    const char* nameOf(int32_t index) const;

protected:
    ~sqluCSerializableMedia() = default;
    // The set-up common to the members: 0, or -3011 when no descriptor
    // array of `count` entries of `descriptorSize` bytes can be had.
    int setUpList(const sqluMediaSection* sources, uint32_t openMode, SQLO_MEM_POOL pool, size_t descriptorSize,
                  void** descriptors);
    void endList(void* descriptors);

    virtual uint32_t* flagsAt(int32_t index) const = 0;
    // Whether the medium is open in any way (the pipe member counts a
    // created pipe too), and whether an open of it failed.
    virtual bool isOpen(int32_t index) const { return (*flagsAt(index) & SQLU_MEDIUM_OPEN) != 0; }
    virtual bool openFailed(int32_t index) const { return (*flagsAt(index) & SQLU_MEDIUM_OPEN_FAILED) != 0; }
    virtual void clearOpenFailure(int32_t index) { *flagsAt(index) &= ~(SQLU_MEDIUM_OPEN_FAILED | SQLU_MEDIUM_FAILED); }
    // One medium: 0 (it is current then) or a code.
    virtual int openOne(int32_t index, uint32_t openFlags, int32_t timeout) = 0;
    virtual int closeOne(int32_t index) = 0;
    virtual void report(const char* text, int32_t number, int32_t line) const = 0;
    virtual const char* badIndexText() const = 0;
    virtual const char* openFailedText() const = 0;
    virtual int32_t sectionReceiveMode() const = 0;

    bool usable(int32_t index) const { return isOpen(index) && !(*flagsAt(index) & SQLU_MEDIUM_FAILED); }

    SQLO_MEM_POOL m_pool = nullptr;
    int32_t m_initialised = 0;
    const sqluMediaSection* m_sources = nullptr;
    int32_t m_count = 0;
    int32_t m_current = -1;
    uint32_t m_openMode = 0;
    int32_t m_lastCode = 0;

private:
    int switchNext(int32_t index, int32_t timeout);
    int switchReady();
};
