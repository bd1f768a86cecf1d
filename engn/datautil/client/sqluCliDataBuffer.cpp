// The CLI load's data buffer: one segment per fill, its flag word taken
// off the front and turned into the buffer's tag.
#include "sqluCliDataBuffer.h"

#include <cstring>

#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqlulcli";
constexpr uint32_t kFlagWord = 4;
constexpr uint32_t kEndsOnRow = 0x1;

int report(const char* what, int32_t rc, int line) {
    sqluReportErrToDiag(what, rc, 0, line, kModule);
    return rc;
}

}  // namespace

int sqluCliDataBuffer::term() {
    const int rc = sqlusCRawUserDataBuffer::term();
    if (rc != 0) report("FormattedDataBuffer::term", rc, __LINE__);
    return rc;
}

int sqluCliDataBuffer::iFill(sqluCMediaListIO* media, uint32_t* got) {
    *got = 0;
    m_recordLength = 0;
    sqlusDataBuffer& b = buffer();
    if (!b.memory) return report("CLI data buffer not set up", SQLUS_RC_NO_MEMORY, __LINE__);
    // A segment never continues in the next fill: nothing is kept.
    b.reset();
    const int rc = b.fill(media, got, -1);
    if (rc != 0 && rc != SQLU_MEDIA_END_OF_DATA) return report("Error found in iFill", rc, __LINE__);
    int32_t* tag = b.tag;
    if (*got == 0) {
        tag[SQLUS_TAG_FLAGS] = SQLUS_TAG_COMPLETE_RECORD;
        return rc;
    }
    if (*got < kFlagWord) return report("CLI segment shorter than its flag word", SQLU_SQLCODE_REMOTE_BROKEN, __LINE__);
    uint32_t flags = 0;
    std::memcpy(&flags, b.memory + b.start, sizeof flags);
    b.start += kFlagWord;
    m_recordLength = *got - kFlagWord;
    const bool ended = (flags & kEndsOnRow) != 0;
    tag[SQLUS_TAG_FLAGS] = ended ? SQLUS_TAG_COMPLETE_RECORD : SQLUS_TAG_NO_RECORD_END;
    tag[SQLUS_TAG_DATA_BYTES] = tag[SQLUS_TAG_RECORD_BYTES] = int32_t(m_recordLength);
    tag[SQLUS_TAG_LAST_COMPLETE] = ended && m_recordLength ? int32_t(m_recordLength) - 1 : 0;
    tag[SQLUS_TAG_TRAILER] = 0;
    return rc;
}
