// The index rules and the section channel of the media family.
#include "sqluCSerializableMedia.h"

#include <string.h>

#include "kvtnumbers.h"
#include "sqluMediaSection.h"

// Answers an empty string rather than null for an index out of range or a list without sources.
// Otherwise the pointer leads into the source section's own entry, so it lasts no longer than that
// section.
const char* sqluCSerializableMedia::nameOf(int32_t index) const {
    if (!m_sources || index < 0 || index >= m_count || !m_sources->entries) return "";
    return reinterpret_cast<const char*>(m_sources->entry(index) + SQLU_MEDIA_NAME_OFFSET);
}

// The list keeps the pointer to the sources, not a copy, so they must outlive it. Null or empty
// sources still make a valid list, with no descriptors.
int sqluCSerializableMedia::setUpList(const sqluMediaSection* sources, uint32_t openMode, SQLO_MEM_POOL pool,
                                      size_t descriptorSize, void** descriptors) {
    *descriptors = nullptr;
    m_pool = pool;
    m_sources = sources;
    m_count = sources && sources->count > 0 ? sources->count : 0;
    m_openMode = openMode;
    m_current = -1;
    m_lastCode = 0;
    m_initialised = 1;
    if (m_count == 0) return 0;
    if (const int rc = sqlogmblk(pool, descriptorSize * size_t(m_count), SQLO_MEM_CLEAR, descriptors); rc != 0) {
        *descriptors = nullptr;
        m_initialised = 0;
        return rc;
    }
    return 0;
}

// The media must be closed first, as iTerm does, because their handles go with the descriptors.
// With a count of 0, later index checks refuse every index.
void sqluCSerializableMedia::endList(void* descriptors) {
    if (descriptors) (void)sqlofmblkEx(descriptors);
    m_count = 0;
    m_current = -1;
    m_initialised = 0;
}

int sqluCSerializableMedia::transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource* blocks) {
    if (flags & (SQLU_CHANNEL_BEGIN | SQLU_CHANNEL_END)) return 0;
    const uint64_t size = sqlusSumLengths(list);
    if (size == 0) return 0;
    // The media calls take a 32-bit length: a section of 4 GiB and 8 bytes would otherwise travel
    // as 8 bytes.
    if (size > UINT32_MAX) return SQLU_MEDIA_RC_BAD_INDEX;
    void* block = nullptr;
    if (const int rc = blocks->get(size_t(size), &block); rc != 0 || !block) {
        report("Failed to get/reuse a block of memory", int32_t(size), __LINE__);
        return rc ? rc : SQLO_NO_MEMORY;
    }
    memset(block, 0, size_t(size));
    int rc = 0;
    uint32_t moved = 0;
    if (flags & SQLU_CHANNEL_SEND) {
        rc = sqlusCopyOut(list, size, block);
        if (rc == 0) rc = iSendBuffer(block, uint32_t(size), &moved);
    } else {
        rc = iReceiveBuffer(block, uint32_t(size), &moved, sectionReceiveMode());
        // A section cut short is no section: its members would be zeros.
        if ((rc == 0 || rc == SQLU_MEDIA_END_OF_DATA) && moved < size) rc = SQLU_MEDIA_RC_OPEN_FAILED;
        if (rc == 0) rc = sqlusCopyIn(list, size, block);
    }
    // The block goes back whether the transfer worked or not, and a failure here never hides an
    // earlier code.
    if (const int put = blocks->put(block); put != 0) {
        report("Failed to free memory block", put, __LINE__);
        if (rc == 0) rc = put;
    }
    return rc;
}

int sqluCSerializableMedia::iOpenMedia(int32_t index, uint32_t openFlags, int32_t timeout) {
    if (index < SQLU_MEDIA_ALL_UNTIL_FAILURE || index >= m_count) {
        report(badIndexText(), index, __LINE__);
        return SQLU_MEDIA_RC_BAD_INDEX;
    }
    const int32_t first = index >= 0 ? index : 0, last = index >= 0 ? index : m_count - 1;
    int result = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (isOpen(i)) continue;
        if (openFailed(i) || (*flagsAt(i) & SQLU_MEDIUM_FAILED)) {
            if (!(openFlags & SQLU_OPEN_RETRY_FAILED)) continue;
            clearOpenFailure(i);
        }
        const int rc = openOne(i, openFlags, timeout);
        if (rc != 0 && result == 0) result = rc;
        // An interrupt ends even an open of all media at once; those opened so far stay open.
        if (rc == SQLU_MEDIA_RC_INTERRUPTED) return rc;
        if (rc != 0 && index == SQLU_MEDIA_ALL_UNTIL_FAILURE) break;
    }
    // Reached without a failure code when the list is empty or its media were skipped for earlier
    // failures.
    if (m_current < 0 && result >= 0) return SQLU_MEDIA_RC_NONE_OPEN;
    // One current medium is enough for -1. If the second of three fails with -2036, the third is
    // still tried and the answer is 0; with -2 the loop stops at the second and -2036 comes back,
    // the first staying open.
    if (index == SQLU_MEDIA_ALL && m_current >= 0) return 0;
    return result;
}

int sqluCSerializableMedia::iCloseMedia(int32_t index) {
    int32_t first = 0, last = m_count - 1;
    if (index >= 0 && index < m_count) {
        first = last = index;
    } else if (index == SQLU_MEDIA_CURRENT && m_current >= 0) {
        // Without a current medium, -3 keeps the whole range and closes every medium, as -1 does.
        first = last = m_current;
    } else if (index != SQLU_MEDIA_ALL && index != SQLU_MEDIA_CURRENT) {
        report(badIndexText(), index, __LINE__);
        return SQLU_MEDIA_RC_BAD_INDEX;
    }
    int result = 0;
    for (int32_t i = first; i <= last; ++i) {
        // Read before the close: a medium that had already failed does not add its close error to
        // the answer. The loop goes on after errors, and m_current stays as it was.
        const bool failed = (*flagsAt(i) & SQLU_MEDIUM_FAILED) != 0;
        const int rc = closeOne(i);
        if (rc != 0 && !failed && result == 0) result = rc;
    }
    return result;
}

// -1 and -2: the medium after the current one, opened when it is not.
int sqluCSerializableMedia::switchNext(int32_t index, int32_t timeout) {
    // With no current medium (-1) this gives 0, the first. With three media and 2 current it gives
    // 3: -2 then answers no more, -1 goes back to 0.
    int32_t next = m_current + 1;
    if (next >= m_count) {
        if (index == SQLU_MEDIA_NEXT || m_count == 0) return SQLU_MEDIA_NO_MORE;
        next = 0;
    }
    if (!isOpen(next)) {
        if (const int rc = openOne(next, m_openMode, timeout); rc != 0) {
            report(openFailedText(), next, __LINE__);
            return rc;
        }
    }
    m_current = next;
    return 0;
}

// -3: the current medium while it serves, else the next one that does;
// when none is left every medium is done.
int sqluCSerializableMedia::switchReady() {
    for (int32_t step = 0; step < m_count; ++step) {
        // With three media and 1 current the order is 1, 2, 0. Media that are not open are passed
        // over, not opened.
        const int32_t i = ((m_current < 0 ? 0 : m_current) + step) % m_count;
        if (usable(i)) {
            m_current = i;
            return 0;
        }
    }
    return SQLU_MEDIA_ALL_DONE;
}

int sqluCSerializableMedia::iSwitchMedia(int32_t index, int32_t timeout) {
    if (index == SQLU_MEDIA_NEXT_WRAP || index == SQLU_MEDIA_NEXT) return switchNext(index, timeout);
    if (index == SQLU_MEDIA_CURRENT) return switchReady();
    if (index == SQLU_MEDIA_NOTHING) return 0;
    if (index < 0 || index >= m_count) {
        report(badIndexText(), index, __LINE__);
        return SQLU_MEDIA_RC_BAD_INDEX;
    }
    // The code can be dropped because the check below judges the outcome, which also covers a
    // medium that is open but has failed.
    if (!isOpen(index)) (void)openOne(index, m_openMode, timeout);
    if (!usable(index)) {
        report("Media not ready", index, __LINE__);
        return SQLU_MEDIA_RC_NOT_READY;
    }
    m_current = index;
    return 0;
}

int sqluCSerializableMedia::iCountMedia(uint32_t required, uint32_t excluded) {
    int n = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        const uint32_t flags = *flagsAt(i);
        // Required 0x11 and excluded 0x40 count flags 0x11 but not 0x51 or 0x01; zero for both
        // counts every medium.
        if ((flags & required) == required && !(flags & excluded)) ++n;
    }
    return n;
}
