// The partitioning sub-agent's loop: records read, keyed, hashed, placed.
#include "sqlusPartitioningSA.h"

#include <stdio.h>
#include <string.h>

#include "sqlk.h"
#include "sqluHashRow.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartCache.h"
#include "sqlusPartGenCol.h"
#include "sqlusRecordReader.h"
#include "sqlz.h"

#include <new>

namespace {

// Reads records one by one, builds the partitioning key of each, derives bucket and partition and
// sends the record to that partition's output stream, or rejects it. partitionLoop drives this:
// keyBytes converts the key fields, then either the key bytes are hashed directly or, if genCol
// exists, computeGenerated does it from column values. Faults of a single record lead to a
// rejection and the loop goes on; other nonzero codes end it. A record that comes in pieces must
// be read to its last piece on each path, or the next read would start inside it.
int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, SQLUS_PARTSA_MODULE);
    return rc;
}

bool isDateTime(int32_t type) { return type == 261 || type == 262 || type == 263; }

}  // namespace

sqlusPartSA::sqlusPartSA() {
    // -1 marks the message file as not open.
    msgFile.handle = -1;
    buckets.iResetMembers();
}

int sqlusPartSA::message(int32_t sqlcode, int32_t count, const char* const* tokens, const char* probe) {
    // A local sqlca is used so that writing a message leaves the sub-agent's own result in ca
    // untouched.
    struct sqlca m {};
    return sqlulumwSA(sqlcode, count, nullptr, tokens, probe, &m, &msgFile, options.messages);
}

int sqlusPartSA::keyBytes(uint32_t* keyLength, int32_t* refused) {
    *keyLength = 0;
    *refused = 0;
    for (uint32_t i = 0; i < keyCount; ++i) {
        sqlusPartCacheEntry& k = keys[i];
        // Without generated columns the keys are laid end to end: after a key of 4 bytes the next
        // starts at offset 4. With genCol the length stays 0, so each key reuses the start of the
        // buffer and setValue copies it out.
        uint8_t* out = keyBuffer + *keyLength;
        uint32_t n = 0;
        int32_t noValue = 0;
        const bool asItStands = k.workingFlags & (SQLUS_PCF_DEFAULT_RAW | SQLUS_PCF_DEFAULT_USE | SQLUS_PCF_LOB_HANDLE);
        // Dropping the address makes the converter treat the field as null, whatever the input
        // holds.
        if (genCol && genCol->forcedNull(k)) k.fieldAddress = nullptr;
        int32_t rc = sqlusKeyBytes(&keyContext, &k, out, &n, &noValue);
        // Code page failures, date and time types and fields flagged as having no value are left
        // out of this and keep their code.
        if (rc != 0 && rc != SQLUS_KEY_CODEPAGE_FAILED && ((k.flags | k.workingFlags) & SQLUS_PCF_NULLABLE) &&
            !noValue && !isDateTime(k.sqlType)) {
            // A nullable column whose field does not convert is null.
            k.fieldAddress = nullptr;
            n = sqlusNullKeyBytes(k.sqlType, out);
            rc = 0;
        }
        // The record is at fault, not the run: the message shows up to 200 bytes of the field, and
        // the return is 0 with the reject reason set. The remaining keys are not converted.
        if (rc == SQLUS_RC_BAD_FIELD || rc == SQLUS_KEY_BAD_DECIMAL) {
            char field[201], typeName[32], length[12];
            const size_t shown = k.fieldAddress ? size_t(k.fieldLength < 200 ? (k.fieldLength > 0 ? k.fieldLength : 0)
                                                                              : 200)
                                                : 0;
            if (shown) memcpy(field, k.fieldAddress, shown);
            field[shown] = 0;
            sqlusTypeName(k.sqlType, typeName, sizeof typeName);
            snprintf(length, sizeof length, "%d", k.fieldLength);
            const char* tokens[3] = {field, typeName, length};
            (void)message(SQLUS_RC_BAD_FIELD, 3, tokens, "PARTAGNT");
            *refused = SQLUS_REJECT_KEY;
            return 0;
        }
        // Whatever code is left here, a code page failure among them, ends the whole loop.
        if (rc != 0) return report("Failed to convert a partitioning key field", rc, __LINE__);
        if (genCol) {
            // The null state is taken from the address, which both the forced null and the failed
            // conversion above have cleared.
            if (int g = genCol->setValue(k, k.fieldAddress == nullptr, out, n, asItStands)) return g;
        } else {
            *keyLength += n;
        }
        if (options.traceCount > 0) traceKey(i, k);
    }
    return 0;
}

// Shows the field as it was read, not the key bytes made from it. A null or empty field gives an
// empty text, or a bare 0x for a binary one.
void sqlusPartSA::traceKey(uint32_t index, const sqlusPartCacheEntry& k) {
    char place[12], column[12], position[12], length[12], width[12], value[140];
    snprintf(place, sizeof place, "%u", index);
    snprintf(column, sizeof column, "%d", k.columnNumber);
    snprintf(position, sizeof position, "%d", k.position);
    snprintf(length, sizeof length, "%d", k.length);
    snprintf(width, sizeof width, "%d", k.fieldLength);
    const uint32_t n = k.fieldAddress && k.fieldLength > 0 ? uint32_t(k.fieldLength) : 0;
    if (k.binary) {
        size_t used = size_t(snprintf(value, sizeof value, "0x"));
        // The text stays within 69 characters: 2 for 0x and 2 for each byte, so at most 33 bytes
        // are shown, 68 characters in all.
        for (uint32_t b = 0; b < n && used + 2 <= 69; ++b)
            used += size_t(snprintf(value + used, sizeof value - used, "%02X", k.fieldAddress[b]));
    } else {
        const uint32_t shown = n < 69 ? n : 69;
        if (shown) memcpy(value, k.fieldAddress, shown);
        value[shown] = 0;
    }
    const char* tokens[6] = {place, column, position, length, width, value};
    (void)message(SQLUS_MSG_KEY, 6, tokens, "PARTAGNT");
}

// Code 0 from the reader means that this piece is the last, while SQLUS_RR_MORE_PIECES asks for
// another call; anything else is a failure.
int sqlusPartSA::nextPiece(const uint8_t** piece, uint32_t* length, bool* last) {
    const int rc = reader->continueRecord(input, piece, length);
    if (rc != 0 && rc != SQLUS_RR_MORE_PIECES) return report("Failed to process end of record.", rc, __LINE__);
    *last = rc == 0;
    return 0;
}

int sqlusPartSA::placeRecord(const uint8_t* record, uint32_t length, bool continues, int16_t partition) {
    // When analysing, the slot stays -1, so the record is only passed to the reader's analysis and
    // its pieces are read without being sent.
    const bool analysing = options.mode == SQLUS_MODE_ANALYZE;
    if (analysing)
        if (int rc = reader->analyse()) return rc;
    const int32_t slot = analysing ? -1 : outputIndex.slotOf(partition);
    const bool sent = slot >= 0 && streams;
    // A record of a partition that takes no output is not sent and not
    // rejected; analysing sends nothing. Its further pieces are read all the same.
    if (sent)
        if (int rc = streams->sendToSlot(uint32_t(slot), record, length, continues ? 0 : SQLUS_SEND_COMPLETES,
                                         outputMedia))
            return report("Failed to send a record", rc, __LINE__);
    // Runs only for a record in pieces. The completing flag goes with the last piece alone, which
    // tells the stream where the record ends.
    for (bool last = !continues; !last;) {
        const uint8_t* piece = nullptr;
        uint32_t n = 0;
        if (int rc = nextPiece(&piece, &n, &last)) return rc;
        if (sent)
            if (int rc = streams->sendToSlot(uint32_t(slot), piece, n, last ? SQLUS_SEND_COMPLETES : 0, outputMedia))
                return report("Failed to process end of record.", rc, __LINE__);
    }
    return 0;
}

int sqlusPartSA::partitionLoop() {
    // Must be built before the first placeRecord, which looks up the slot of each partition in it.
    outputIndex.build(outputs);
    int result = 0;
    for (;;) {
        const uint8_t* record = nullptr;
        uint32_t length = 0;
        const int rc = reader->nextRecord(input, keys, &record, &length, keyContext.conversion, 0);
        if (rc == SQLUS_RR_END_OF_DATA) {
            // Buffers that are only partly filled are sent now; without this the last records
            // would stay behind.
            if (options.mode != SQLUS_MODE_ANALYZE && streams)
                if (int f = streams->flushAll(outputMedia, SQLUS_FLUSH_FINAL)) {
                    result = report("Failed to end the output streams", f, __LINE__);
                    break;
                }
            result = rc;
            break;
        }
        if (rc == SQLUS_RR_BAD_DEFAULT) {
            const char* token = "Special registers substitution only allowed with partition_and_load";
            sqlegsca(SQLUS_RR_BAD_DEFAULT, 1, nullptr, &token, &ca);
            sqluCopyProbe(ca.sqlerrp, "PARTAGNT");
            result = rc;
            break;
        }
        // The codes listed concern one record and are handled below. Any other is a failure of the
        // input and ends the loop.
        if (rc != 0 && rc != SQLUS_RR_MORE_PIECES && rc != SQLUS_RR_INCOMPLETE && rc != SQLUS_RR_EMPTY &&
            rc != SQLUS_RR_LENGTH_NOT_GIVEN && rc != SQLUS_RR_PARTIAL_POSITIONAL) {
            result = rc;
            break;
        }
        // Counted before any check, so rejected records are included. computeGenerated relies on
        // this order when it takes recordsRead - 1 as the row number.
        recordsRead += 1;
        if (options.traceCount > 0 || recordsRead % SQLUS_PROGRESS_EVERY == 0) {
            char number[24];
            snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(recordsRead));
            const char* token = number;
            if (options.traceCount > 0) (void)message(SQLUS_MSG_RECORD, 1, &token, "PARTAGNT");
            if (recordsRead % SQLUS_PROGRESS_EVERY == 0) (void)message(SQLUS_MSG_PROGRESS, 1, &token, "PARTAGNT");
        }
        int reason = rc == SQLUS_RR_INCOMPLETE ? SQLUS_REJECT_INCOMPLETE
                     : rc == SQLUS_RR_EMPTY ? SQLUS_REJECT_EMPTY
                     : rc == SQLUS_RR_LENGTH_NOT_GIVEN ? SQLUS_REJECT_LENGTH
                     : rc == SQLUS_RR_PARTIAL_POSITIONAL ? SQLUS_REJECT_PARTIAL
                                                         : 0;
        // An incomplete record still has pieces in the reader, so it takes the path that reads
        // them off.
        if (reason == SQLUS_REJECT_INCOMPLETE) {
            if ((result = rejectInPieces(record, length, reason)) != 0) break;
        } else if (reason) {
            if ((result = handleRejectedRow(record, length, reason)) != 0) {
                report("Error in handleRejectedRow", result, __LINE__);
                break;
            }
        } else {
            uint32_t keyLength = 0;
            int32_t refused = 0;
            if ((result = keyBytes(&keyLength, &refused)) != 0) break;
            uint32_t bucket = 0;
            int16_t partition = -1;
            // A refused key skips the hash altogether, as its bytes or values are not complete.
            if (!refused && genCol) {
                if ((result = computeGenerated(&bucket, &partition, &refused)) != 0) break;
            } else if (!refused) {
                // The hash covers just the keyLength bytes keyBytes wrote, and the map turns the
                // bucket into a partition.
                bucket = sqlkbhsh(keyBuffer, keyLength);
                partition = sqluMapBucket(map, mapBytes, bucket);
            }
            if (refused && rc == SQLUS_RR_MORE_PIECES) {
                // The rest of a record in pieces goes with it.
                if ((result = rejectInPieces(record, length, refused)) != 0) break;
            } else if (refused) {
                if ((result = handleRejectedRow(record, length, refused)) != 0) {
                    report("Error in handleRejectedRow", result, __LINE__);
                    break;
                }
            } else {
                if (options.traceCount > 0) {
                    char hex[8], dec[8];
                    // The cast keeps a negative partition to four digits: 12 shows as 000c, -1 as
                    // ffff.
                    snprintf(hex, sizeof hex, "%4.4x", uint16_t(partition));
                    snprintf(dec, sizeof dec, "%4d", partition);
                    const char* tokens[2] = {hex, dec};
                    (void)message(SQLUS_MSG_PARTITION, 2, tokens, "PARTAGNT");
                }
                partitioned += 1;
                if ((result = placeRecord(record, length, rc == SQLUS_RR_MORE_PIECES, partition)) != 0) break;
                // Analysing counts the bucket of each record. Otherwise counting ends after the
                // first SQLUS_COUNT_CAP partitioned records, or earlier once the counters have
                // stopped. A record whose placing failed is not counted.
                if (options.mode == SQLUS_MODE_ANALYZE || (partitioned <= SQLUS_COUNT_CAP && !buckets.stopped))
                    buckets.add(bucket);
            }
        }
        // Rejected records use up the trace count too: with a count of 3, the first three records
        // read are traced and no more.
        if (options.traceCount > 0) options.traceCount -= 1;
        // Needed after rejected records as well, since some of their keys may already have been
        // set.
        if (genCol) genCol->restoreValues();
    }
    // A failure here does not replace a negative code from the loop. Likewise the warning about
    // rejected records is set only when the sqlca holds nothing else.
    if (int g = freeGenCol(); g != 0 && result >= 0) result = g;
    if (result >= 0 && rejected > 0 && ca.sqlcode == 0) sqlegsca(SQLUS_WARN_REJECTED, 0, nullptr, nullptr, &ca);
    return result;
}

int sqlusPartSA::initGenCol(sqluTableInfo* info, LdReqDesc* request, const sqluFileTModOptions* modifiers) {
    genCol = nullptr;
    // Leaving genCol null is what makes keyBytes and the loop hash the key bytes directly.
    if (!sqlusPartGenCol::needed(info)) return 0;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlusPartGenCol), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return report("Error allocating Values array in part. agent.", SQLUS_RC_NO_MEMORY, __LINE__);
    // Constructed inside pool memory, so plain delete must not be used; freeGenCol calls the
    // destructor and then frees the block.
    genCol = new (block) sqlusPartGenCol;
    // The key converter keeps DECIMAL values packed and does not trim: the
    // values go to the computation, not to the hash.
    keyContext.trim = 0;
    if (int rc = genCol->init(agent, pool, info, request, modifiers, keys, keyCount, node, &ca)) {
        // The object may be half set up, so it is taken down again. The code of the failed set-up
        // is returned, not that of the clean-up.
        report("Error setting up for gencol processing.", rc, __LINE__);
        (void)freeGenCol();
        return rc;
    }
    return 0;
}

int sqlusPartSA::freeGenCol() {
    // Can be called again without harm: partitionLoop, finish and a failed set-up all use it, and
    // the pointer is null after the first time.
    if (!genCol) return 0;
    const int rc = genCol->term();
    genCol->~sqlusPartGenCol();
    (void)sqlofmblkEx(genCol);
    genCol = nullptr;
    return rc;
}

int sqlusPartSA::computeGenerated(uint32_t* bucket, int16_t* partition, int32_t* refused) {
    // A separate sqlca for the row, so that one refused row does not mark the whole load as
    // failed.
    struct sqlca rowCa {};
    int32_t rowRefused = 0;
    // The first record is row 0, while recordsRead already includes the current record.
    if (int rc = genCol->computeAndHash(recordsRead - 1, bucket, partition, &rowRefused, &rowCa)) return rc;
    if (rowRefused) {
        // The computation's own message, then the row is rejected.
        if (msgFile.open && options.messages && rowCa.sqlcode != 0)
            (void)sqlulWriteMsgRecord(msgFile.handle, &msgFile.latch, &rowCa);
        if (rowCa.sqlcode != 0) *refused = SQLUS_REJECT_GENCOL;
    }
    return 0;
}

int sqlusPartSA::rejectInPieces(const uint8_t* record, uint32_t length, int32_t reason) {
    // The record as far as it came, then every further piece, the delimiter
    // only after the last.
    ++rejected;
    // Counted and reported once for the whole record, however many pieces follow.
    reportRejected(reason);
    if (dumpFileOpen)
        if (int rc = dumpRejectedRow(record, length, false)) return report("dumpRejectedRow failed", rc, __LINE__);
    // At least one more piece is requested, so this may be called only while the reader still has
    // some. They are read even without a dump file.
    for (bool last = false; !last;) {
        const uint8_t* piece = nullptr;
        uint32_t n = 0;
        if (int rc = nextPiece(&piece, &n, &last)) return rc;
        if (dumpFileOpen)
            if (int rc = dumpRejectedRow(piece, n, last)) return report("dumpRejectedRow failed", rc, __LINE__);
    }
    return 0;
}
