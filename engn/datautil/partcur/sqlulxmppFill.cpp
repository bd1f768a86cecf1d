// The coordinator's cursor reader: the cursor's transfer rows fetched into
// one data buffer at a time, its tag telling the receivers whether the
// buffer ends with a whole row.
#include "sqluint.h"
#include "sqlulxmpp.h"

int sqlulxldmppInit(sqlulxldmppCursorReader* reader, SQLU_CROSS_CB* cb, uint32_t size, int32_t sender,
                    SQLO_MEM_POOL pool) {
    reader->cross = cb;
    if (int rc = reader->alloc(1, size, pool)) return rc;
    reader->setSenderId(sender);
    return 0;
}

int sqlulxldmppFill(sqlulxldmppCursorReader* reader, uint32_t* length) {
    *length = 0;
    SQLU_CROSS_CB* cb = reader->cross;
    sqlusDataBuffer* buffer = reader->slot(0);
    buffer->reset();
    if (!cb) return SQLU_XMPP_RC_END_OF_DATA;
    int32_t used = 0, complete = 1;
    const int rc = sqlulxldFillBuffer(cb, buffer->memory + buffer->start, int32_t(buffer->size), &used, &complete);
    if (rc != 0) return rc;
    buffer->end = buffer->start + uint32_t(used);
    buffer->fillCount += 1;
    buffer->tag[SQLUS_TAG_FLAGS] = complete ? SQLUS_TAG_COMPLETE_RECORD : SQLUS_TAG_NO_RECORD_END;
    buffer->tag[SQLUS_TAG_DATA_BYTES] = used;
    buffer->tag[SQLUS_TAG_RECORD_BYTES] = used;
    buffer->tag[SQLUS_TAG_LAST_COMPLETE] = complete && used > 0 ? used - 1 : 0;
    *length = uint32_t(used);
    return used == 0 && cb->endOfData ? SQLU_XMPP_RC_END_OF_DATA : 0;
}

int sqlulxldmppTerm(sqlulxldmppCursorReader* reader) {
    reader->cross = nullptr;
    return reader->cleanup();
}
