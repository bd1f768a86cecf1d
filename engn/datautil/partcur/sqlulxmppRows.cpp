// The partitioning side's reader of transfer rows: rows cut out of the
// formatted data blocks of the coordinator, gathered whole in the scratch
// row when they span blocks, their leading key entries pointed at by the
// key slots, long rows handed on in pieces.
#include <new>
#include <string.h>

#include "sqluCrossSection.h"
#include "sqluint.h"
#include "sqlulxld.h"
#include "sqlulxldrow.h"
#include "sqlulxldtypes.h"
#include "sqlulxmpp.h"
#include "sqlk.h"
#include "sqluTableInfo.h"
#include "sqlusKeyForms.h"
#include "sqlusPartCache.h"
#include "sqlz.h"

using namespace sqlulxrow;

namespace {

// Cuts length-prefixed rows out of a stream of blocks and hands each on with its key slots
// pointing at the key values. nextRecord uses a row where it lies if the block holds all of it,
// and otherwise has take and gather build it in the scratch row. feedKeys then fills the key
// slots, with canonicalKey replacing values by their hash form when the reader has a key area. A
// long row goes out over further continueRecord calls, which must all come before the next
// nextRecord. The free functions build, drive and end such a reader.
const char* const kModule = "sqlulxldmpp";

int report(const char* text, int32_t code, int32_t line, intptr_t value = 0) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

}  // namespace

// Nulls and locators are recognised before the fixed length is looked at, because a null in a
// fixed-length column has no value bytes. A variable value of 5 bytes takes the flags word, the
// length word and 5. *size is set only on success.
int sqlulxldmppEntrySize(const uint8_t* at, const uint8_t* end, int32_t fixedLength, uint32_t* size) {
    if (end - at < SQLU_XCOL_FLAGS) return SQLU_XMPP_RC_BAD_ROW;
    const uint16_t flags = get16(at);
    // Counted in 64 bits: a length word of 0xFFFFFFFF plus the words before it would wrap in 32
    // bits and pass the bounds test below.
    uint64_t n = SQLU_XCOL_FLAGS;
    if (flags == SQLU_XCOL_NULL) {
    } else if (flags == SQLU_XCOL_LOCATOR || flags == SQLU_XCOL_LOBFILE) {
        n += SQLU_XLOC_RECORD;
    } else if (flags != 0) {
        return SQLU_XMPP_RC_BAD_ROW;
    } else if (fixedLength > 0) {
        n += uint64_t(fixedLength);
    } else {
        if (end - at < SQLU_XCOL_FLAGS + SQLU_XCOL_LENGTH) return SQLU_XMPP_RC_BAD_ROW;
        n += SQLU_XCOL_LENGTH + uint64_t(get32(at + SQLU_XCOL_FLAGS));
    }
    if (n > uint64_t(end - at)) return SQLU_XMPP_RC_BAD_ROW;
    *size = uint32_t(n);
    return 0;
}

// Up to n bytes of the current block, the next blocks of the same sender
// read as needed; *ended when the data end first.
int sqlulxldmppRowReader::take(sqluCMediaListIO* media, uint8_t* into, uint32_t n, bool* ended) {
    *ended = false;
    // For 10 bytes with 4 left in the block, 4 are copied, the next block is read and 6 follow.
    while (n > 0) {
        if (part_.left == 0) {
            const int rc = nextBlock(media, false);
            // The end is no error here; the caller knows whether a header or a row was cut and
            // reports it.
            if (rc == SQLUS_RR_END_OF_DATA) {
                *ended = true;
                return 0;
            }
            if (rc != 0) return rc;
            // A row goes on only in its own sender's next block.
            if (sender_ >= 0 && lastTag()[SQLUS_TAG_SENDER] != sender_)
                return report("Transfer row cut by another sender", SQLU_XMPP_RC_BAD_ROW, __LINE__);
            // Back to the top, since the new block's count has to be tested before any copy.
            continue;
        }
        const uint32_t k = n < part_.left ? n : part_.left;
        memcpy(into, part_.position, k);
        into += k;
        n -= k;
        part_.position += k;
        part_.left -= k;
    }
    return 0;
}

// The row's bytes after its header: in place when the block holds them,
// else into the scratch row behind the header already there.
int sqlulxldmppRowReader::gather(sqluCMediaListIO* media, const uint8_t** row, uint32_t length) {
    bool ended = false;
    // The scratch row is maxRowLength long and nextRecord has already checked the length against
    // that, so the copy fits.
    if (int rc = take(media, scratch + SQLU_XROW_HEADER, length - SQLU_XROW_HEADER, &ended)) return rc;
    if (ended) return report("Transfer row cut short", SQLU_XMPP_RC_BAD_ROW, __LINE__, intptr_t(length));
    *row = scratch;
    return 0;
}

// Slots and row columns pair up in order. With positions 1, 0 and 2, slots 0 and 2 take columns 0
// and 1, and slot 1 uses up no column. The addresses point into the row, or into the key area, and
// hold only until the next row is read.
int sqlulxldmppRowReader::feedKeys(const uint8_t* row, uint32_t length, sqlusPartCacheEntry* keys) {
    const uint8_t* at = row + SQLU_XROW_HEADER;
    const uint8_t* end = row + length;
    int32_t column = 0;
    for (uint32_t k = 0; keys && k < part_.keyCount; ++k) {
        sqlusPartCacheEntry& key = keys[k];
        if (key.position <= 0) continue;  // the partitioning agent fills it
        if (column >= shape.columns) return report("Key slot past the row's columns", SQLU_XMPP_RC_BAD_ROW, __LINE__);
        const int32_t fixed = shape.fixedLengths ? shape.fixedLengths[column] : 0;
        uint32_t size = 0;
        if (int rc = sqlulxldmppEntrySize(at, end, fixed, &size))
            return report("Key entry past the row", rc, __LINE__, column);
        const uint16_t flags = get16(at);
        // Slots are reused from row to row, so a flag from the previous row has to go first.
        key.workingFlags &= ~SQLUS_PCF_LOB_HANDLE;
        // A null key has a null address; an empty value keeps an address with length 0.
        if (flags == SQLU_XCOL_NULL) {
            key.fieldAddress = nullptr;
            key.fieldLength = 0;
        } else if (flags == SQLU_XCOL_LOCATOR || flags == SQLU_XCOL_LOBFILE) {
            // The key gets the four bytes behind the flags word, and the flag keeps them away from
            // canonicalKey.
            key.fieldAddress = at + SQLU_XCOL_FLAGS;
            key.fieldLength = 4;
            key.workingFlags |= SQLUS_PCF_LOB_HANDLE;
        } else if (fixed > 0) {
            key.fieldAddress = at + SQLU_XCOL_FLAGS;
            key.fieldLength = fixed;
        } else {
            key.fieldAddress = at + SQLU_XCOL_FLAGS + SQLU_XCOL_LENGTH;
            key.fieldLength = int32_t(size - SQLU_XCOL_FLAGS - SQLU_XCOL_LENGTH);
        }
        // canonicalKey sets this flag only when it succeeds, so it must not survive from an
        // earlier row.
        key.workingFlags &= ~SQLUS_PCF_DEFAULT_RAW;
        // Only sqlulxldmppAllocForKeys sets keyArea; other readers leave the slots pointing at the
        // row's own bytes.
        if (keyArea && key.fieldAddress && !(key.workingFlags & SQLUS_PCF_LOB_HANDLE))
            if (int rc = canonicalKey(&key, k, key.fieldAddress, uint32_t(key.fieldLength), fixed)) return rc;
        at += size;
        ++column;
    }
    return 0;
}

// The hash's canonical bytes of the slot's value, which a load from a file
// would reach from the value's text: a value the hash refuses is a key
// field that does not convert, as for any input.
int sqlulxldmppRowReader::canonicalKey(sqlusPartCacheEntry* key, uint32_t slot, const uint8_t* data, uint32_t length,
                                       int32_t fixed) {
    const bool decimal = sqlusTypeClass(key->sqlType) == SQLUS_CLASS_DECIMAL;
    // A decimal packs its length in the low byte and its scale in the high byte: length 10 and
    // scale 2 give 0x020A.
    const uint16_t word = decimal ? uint16_t((key->length & 0xFF) | ((key->scale & 0xFF) << 8))
                                  : uint16_t(fixed > 0 ? fixed : key->length);
    uint16_t canonicalType = 0, canonicalLength = 0;
    // For a type without a canonical form the slot keeps the row's bytes, unflagged, and this is
    // no error.
    if (sqlkbcan(uint16_t(key->sqlType), word, &canonicalType, &canonicalLength) != 0) return 0;
    sqlz_value value{uint16_t(key->sqlType), int16_t(decimal ? word : uint16_t(length)), 0, 0,
                     const_cast<uint8_t*>(data)};
    const SQLK_KEY_COLUMN column{&value, canonicalType, canonicalLength};
    // Each slot has its own SQLUS_KEY_MAX_FIELD bytes, so the slots of one row do not overwrite
    // each other. The slot number must be below the key count the area was allocated for.
    uint8_t* out = keyArea + size_t(slot) * SQLUS_KEY_MAX_FIELD;
    uint32_t n = 0;
    if (length > SQLUS_KEY_MAX_FIELD || sqlkbptn(agent, 1, &column, out, 1, nullptr, &n) != 0 ||
        n > SQLUS_KEY_MAX_FIELD) {
        // The address stays set, so the field reads as empty and not as null.
        key->fieldLength = 0;  // an empty field: the key conversion refuses it
        return 0;
    }
    key->fieldAddress = out;
    key->fieldLength = int32_t(n);
    key->workingFlags |= SQLUS_PCF_DEFAULT_RAW;
    return 0;
}

// Returns 0 for a row handed over whole, SQLU_XMPP_RC_MORE_PIECES when continueRecord has more,
// and SQLU_XMPP_RC_REJECTED with the header alone. Other codes come from nextBlock or report a bad
// row.
int sqlulxldmppRowReader::nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record,
                                     uint32_t* length, sqlusConversionInfo*, int32_t) {
    *record = nullptr;
    *length = 0;
    // Cleared first, so that after the end of data or a rejected row continueRecord has nothing to
    // give.
    row_ = nullptr;
    rowLength_ = handed_ = 0;
    sender_ = -1;
    // Between two rows the end of data is normal and is passed on; inside a row it is reported as
    // a bad row.
    if (part_.left == 0) {
        const int rc = nextBlock(media, false);
        if (rc != 0) return rc;
    }
    // Remembered before any gathering, because take compares the following blocks with it.
    sender_ = lastTag()[SQLUS_TAG_SENDER];
    // The header in place, or gathered when it spans two blocks.
    const uint8_t* head = part_.position;
    const bool inPlace = part_.left >= SQLU_XROW_HEADER;
    if (!inPlace) {
        bool ended = false;
        if (int rc = take(media, scratch, SQLU_XROW_HEADER, &ended)) return rc;
        if (ended) return report("Transfer row header cut short", SQLU_XMPP_RC_BAD_ROW, __LINE__);
        head = scratch;
    }
    const uint16_t status = get16(head);
    if (status & SQLU_XROW_REJECTED) {
        // A gathered header was already consumed by take; only one read in place still has to be
        // stepped over.
        if (inPlace) {
            part_.position += SQLU_XROW_HEADER;
            part_.left -= SQLU_XROW_HEADER;
        }
        *record = head;
        *length = SQLU_XROW_HEADER;
        return SQLU_XMPP_RC_REJECTED;
    }
    if (!(status & SQLU_XROW_FORMATTED)) return report("Invalid row status", SQLU_XMPP_RC_BAD_ROW, __LINE__, status);
    const uint32_t L = get32(head + 2);
    // Below the header size the subtraction in gather would wrap; above maxRowLength the row would
    // overrun the scratch row.
    if (L < SQLU_XROW_HEADER || L > shape.maxRowLength)
        return report("Transfer row length outside the row", SQLU_XMPP_RC_BAD_ROW, __LINE__, intptr_t(L));
    if (inPlace && part_.left >= L) {
        row_ = part_.position;
        part_.position += L;
        part_.left -= L;
    } else {
        // gather expects the header in the scratch row and the block positioned behind it. A
        // header that spanned blocks is already in that state.
        if (inPlace) {
            memcpy(scratch, head, SQLU_XROW_HEADER);
            part_.position += SQLU_XROW_HEADER;
            part_.left -= SQLU_XROW_HEADER;
        }
        if (int rc = gather(media, &row_, L)) return rc;
    }
    rowLength_ = L;
    // The keys are filled from the whole row before its first piece goes out, so a key may lie
    // beyond that piece.
    if (int rc = feedKeys(row_, L, keys)) return rc;
    *record = row_;
    // With a piece size of 100, a row of 250 gives 100 here with more to come, then 100 and 50
    // from continueRecord, the last with return code 0.
    handed_ = L > SQLU_XMPP_PIECE ? SQLU_XMPP_PIECE : L;
    *length = handed_;
    return handed_ < L ? SQLU_XMPP_RC_MORE_PIECES : 0;
}

// Reads no further block, since the row is already whole in memory. Once it is used up, the call
// gives a null piece, length 0 and code 0.
int sqlulxldmppRowReader::continueRecord(sqluCMediaListIO*, const uint8_t** piece, uint32_t* length) {
    *piece = nullptr;
    *length = 0;
    if (!row_ || handed_ >= rowLength_) return 0;
    const uint32_t rest = rowLength_ - handed_;
    const uint32_t n = rest > SQLU_XMPP_PIECE ? SQLU_XMPP_PIECE : rest;
    *piece = row_ + handed_;
    *length = n;
    handed_ += n;
    return handed_ < rowLength_ ? SQLU_XMPP_RC_MORE_PIECES : 0;
}

// Pointers are cleared as they are freed, so a second call does not free them again. Only the
// result of freeScratch is returned.
int sqlulxldmppRowReader::term() {
    if (scratch) (void)sqlofmblkEx(scratch);
    scratch = nullptr;
    if (keyArea) (void)sqlofmblkEx(keyArea);
    keyArea = nullptr;
    if (ownedFixed) (void)sqlofmblkEx(ownedFixed);
    ownedFixed = nullptr;
    if (ownsList) (void)sqlulxldLobTerm(&list);
    list = nullptr;
    ownsList = false;
    return freeScratch();
}

int sqlulxldmppAlloc(sqlulxldmppRowReader* reader, const sqlulxldmppRowShape& shape, uint32_t slots, uint32_t size,
                     uint32_t keyCount, int32_t mode, const sqluCrossSection* cross, SQLO_MEM_POOL pool) {
    // The copied shape still points at the caller's fixedLengths array, which has to outlive the
    // reader.
    reader->shape = shape;
    // nextRecord may gather a header in the scratch row, so it must hold at least that.
    if (reader->shape.maxRowLength < SQLU_XROW_HEADER) reader->shape.maxRowLength = SQLU_XROW_HEADER;
    if (int rc = reader->allocScratch(slots, size, keyCount, sqlusReaderSettings{}, pool)) return rc;
    void* block = nullptr;
    if (sqlogmblk(pool, reader->shape.maxRowLength, 0, &block) != 0 || !block)
        return report("Failed to allocate the scratch row", SQLU_XMPP_RC_NO_MEMORY, __LINE__);
    // Attached before the list is set up, so term can free it if that fails.
    reader->scratch = static_cast<uint8_t*>(block);
    // Without a list, sqlulxldmppDropRowLocators sends nothing and only clears the key flags.
    if (mode == 4 && shape.locatorColumns > 0) {
        if (int rc = sqlulxldLobInit(pool, cross, &reader->list)) return rc;
        reader->ownsList = true;
    }
    return 0;
}

int sqlulxldmppFree(sqlulxldmppRowReader* reader) { return reader->term(); }

int sqlulxldmppNextRow(sqlulxldmppRowReader* reader, sqluCMediaListIO* media, sqlusPartCacheEntry* keys,
                       const uint8_t** row, uint32_t* length) {
    // nextRecord leaves its last two parameters unnamed, so null and 0 have no effect.
    return reader->nextRecord(media, keys, row, length, nullptr, 0);
}

int sqlulxldmppNextPiece(sqlulxldmppRowReader* reader, sqluCMediaListIO* media, const uint8_t** piece,
                         uint32_t* length) {
    return reader->continueRecord(media, piece, length);
}

// Queues the handle of each locator in the row and sends the list at once, row by row. The row
// itself is not changed, so its handles must not be used afterwards.
int sqlulxldmppDropRowLocators(sqlulxldmppRowReader* reader, const uint8_t* row, uint32_t length,
                               sqlusPartCacheEntry* keys, uint32_t keyCount) {
    const sqlulxldmppRowShape& shape = reader->shape;
    if (row && length >= SQLU_XROW_HEADER && (get16(row) & SQLU_XROW_LOCATORS) && reader->list) {
        const uint8_t* at = row + SQLU_XROW_HEADER;
        const uint8_t* end = row + length;
        int32_t found = 0;
        // The walk ends once all locator columns are found, sparing the entries behind them.
        for (int32_t c = 0; c < shape.columns && found < shape.locatorColumns; ++c) {
            uint32_t size = 0;
            if (int rc = sqlulxldmppEntrySize(at, end, shape.fixedLengths ? shape.fixedLengths[c] : 0, &size))
                return report("Locator walk past the row", rc, __LINE__, c);
            if (get16(at) == SQLU_XCOL_LOCATOR) {
                const uint32_t id = getLocator(at + SQLU_XCOL_FLAGS).handle();
                if (int rc = sqlulxldLobAddToList(reader->list, &id, 1)) return rc;
                ++found;
            }
            at += size;
        }
        if (int rc = sqlulxldLobSendList(reader->list)) return rc;
    }
    // Done for rows without locators too, so no slot goes on claiming a handle.
    for (uint32_t k = 0; keys && k < keyCount; ++k) keys[k].workingFlags &= ~SQLUS_PCF_LOB_HANDLE;
    return 0;
}

namespace {

// The most bytes a column's transfer-row entry takes: a long or LOB value
// inline at most 32,703 bytes, a locator record 16.
uint32_t entryMost(int32_t type, uint32_t length) {
    // An upper bound: the length word is counted even for fixed-length columns, and a 4-byte value
    // is counted as 16 because a locator record could stand there.
    const uint32_t value = sqlulxtype::isLongOrLob(type) ? SQLU_XLD_MAX_INLINE_LOB : length;
    return SQLU_XCOL_FLAGS + SQLU_XCOL_LENGTH + (value > SQLU_XLOC_RECORD ? value : SQLU_XLOC_RECORD);
}

}  // namespace

// Builds the shape from the key slots instead of a cursor section. Fed slots are counted in slot
// order, the same order in which feedKeys pairs them with columns.
int sqlulxldmppAllocForKeys(sqlulxldmppRowReader* reader, const sqlusPartCacheEntry* keys, uint32_t keyCount,
                            const sqluTableInfo* table, uint32_t slots, uint32_t size, sqle_agent_privatecb* agent,
                            SQLO_MEM_POOL pool) {
    void* fixedBlock = nullptr;
    if (sqlogmblk(pool, sizeof(int32_t) * (keyCount ? keyCount : 1), SQLO_MEM_CLEAR, &fixedBlock) != 0 || !fixedBlock)
        return report("Failed to allocate the key lengths", SQLU_XMPP_RC_NO_MEMORY, __LINE__);
    auto* fixed = static_cast<int32_t*>(fixedBlock);
    int32_t fed = 0;
    for (uint32_t k = 0; k < keyCount; ++k) {
        if (keys[k].position <= 0) continue;
        const int32_t c = keys[k].columnNumber;
        const bool known = table && table->columnTypes && table->columnFixedLengths && c >= 0 && c < table->numColumns;
        // Lengths are packed without gaps: positions 1, 0 and 2 fill fixed[0] and fixed[1]. An
        // unknown column gets 0, which sqlulxldmppEntrySize reads as a value with its own length
        // word.
        fixed[fed++] = known ? sqlulxldFixedLengthOf(table, c) : 0;
    }
    // Sums all table columns, not just the keys, because the row length limit covers the whole
    // row. The sum is 64-bit and capped at UINT32_MAX below.
    uint64_t most = SQLU_XROW_HEADER;
    for (int32_t c = 0; table && c < table->numColumns; ++c)
        most += entryMost(table->columnTypes ? table->columnTypes[c] : 0,
                          table->columnLengths ? table->columnLengths[c] : 0);
    sqlulxldmppRowShape shape{fed, fixed, 0, uint32_t(most > UINT32_MAX ? UINT32_MAX : most)};
    int rc = sqlulxldmppAlloc(reader, shape, slots, size, keyCount, 0, nullptr, pool);
    void* area = nullptr;
    if (rc == 0 && (sqlogmblk(pool, size_t(keyCount ? keyCount : 1) * SQLUS_KEY_MAX_FIELD, 0, &area) != 0 || !area))
        rc = report("Failed to allocate the key area", SQLU_XMPP_RC_NO_MEMORY, __LINE__);
    // Handed to the reader even when rc is not 0, so that term frees both blocks after a failure.
    reader->keyArea = static_cast<uint8_t*>(area);
    reader->agent = agent;
    reader->ownedFixed = fixed;
    return rc;
}
