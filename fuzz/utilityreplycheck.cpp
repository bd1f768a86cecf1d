/*
 * Builds the request a utility call would send, feeds it fuzz bytes as the node's answer, and
 * checks what the readers hand to the caller. The call and the caller's room choose the request's
 * output triplets, whose total length decides which answers may be accepted. An accepted answer is
 * kept in the request block; its sqlca is checked first, then the call's own reader copies the
 * outputs into buffers of the caller's sizes. The same call and room must be used for building and
 * for reading, because the readers rely on the outputs declared at the start.
 */
#include "utilityreplycheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "utilityrequests.h"

namespace {

using kvt::app::RequestBlock;

// The order fixes which input byte picks which call, so saved inputs change meaning if it is
// altered. kCalls must stay last, as it is the divisor for that byte: 9 % 7 = 2 picks Rollforward.
enum Call { Backup, Restore, Rollforward, HistoryOpen, HistoryNext, Load, RollforwardRun, kCalls };

// Declares each call's outputs through the helpers in kvt::app, so that the expected answer length
// follows them. Only the roll-forward query and the history entry are sized by room; HistoryNext
// is the default case.
std::unique_ptr<RequestBlock> requestOf(int call, uint16_t room) {
    switch (call) {
    case Backup: {
        auto r = std::make_unique<RequestBlock>(SQLE_REQUEST_BACKUP, kvt::app::kBackupTriplets);
        kvt::app::backupOutputs(*r);
        return r;
    }
    case Restore: {
        auto r = std::make_unique<RequestBlock>(SQLE_REQUEST_RESTORE, kvt::app::kRestoreTriplets);
        kvt::app::restoreOutputs(*r);
        return r;
    }
    case Rollforward: {
        auto r = std::make_unique<RequestBlock>(SQLE_REQUEST_ROLLFORWARD, kvt::app::kRollforwardTriplets);
        kvt::app::rollforwardOutputs(*r, room);
        return r;
    }
    case RollforwardRun: {
        auto r = std::make_unique<RequestBlock>(SQLE_REQUEST_ROLLFORWARD, kvt::app::kRollforwardRunTriplets);
        kvt::app::rollforwardRunOutputs(*r);
        return r;
    }
    case HistoryOpen: {
        auto r = std::make_unique<RequestBlock>(SQLE_REQUEST_HISTORY_OPEN, kvt::app::kHistoryOpenTriplets);
        kvt::app::historyOpenOutputs(*r);
        return r;
    }
    case Load: {
        auto r = std::make_unique<RequestBlock>(SQLE_REQUEST_LOAD, kvt::app::kLoadTriplets);
        kvt::app::loadOutputs(*r);
        return r;
    }
    default: {
        auto r = std::make_unique<RequestBlock>(SQLE_REQUEST_HISTORY_NEXT, kvt::app::kHistoryNextTriplets);
        kvt::app::historyNextRecord(*r, room);
        return r;
    }
    }
}

// The length of a well-formed answer: the sqlca and every output's room.
size_t answerLength(const RequestBlock& r) {
    // The sqlca opens the sum and the loop starts at triplet 1. Triplets without the output flag
    // add nothing: outputs of 10 and 20 bytes give the sqlca's size plus 30.
    size_t length = KVT_SQLCA_SIZE;
    for (uint16_t k = 1; k < r.count(); ++k)
        if (r.block().triplet[k].kind & SQLE_KVTRA_OUTPUT) length += r.lengthOf(k);
    return length;
}

bool terminated(const std::vector<char>& text) { return std::memchr(text.data(), 0, text.size()) != nullptr; }

std::string readInto(int call, const RequestBlock& r, uint16_t room) {
    switch (call) {
    case Backup: {
        std::vector<char> id(SQLU_APPLICATION_ID_SIZE), stamp(SQLU_TIME_STAMP_SIZE);
        uint32_t size = 0;
        kvt::app::readBackupAnswer(r, id.data(), stamp.data(), &size);
        return terminated(id) && terminated(stamp) ? "" : "a backup text is not terminated";
    }
    case Restore: {
        std::vector<char> id(SQLU_APPLICATION_ID_SIZE);
        kvt::app::readRestoreAnswer(r, id.data());
        return terminated(id) ? "" : "the restore's application id is not terminated";
    }
    case Rollforward:
    case RollforwardRun: {
        // Filled with nonzero bytes, so a terminator found later can only have been written by the
        // reader.
        std::vector<char> id(33, 'x');
        // A value that shows whether a refused call left the caller's count alone.
        int32_t replies = -7;
        // Exactly as many slots as the reader is told of, so a write for one more reply falls
        // outside the allocation.
        std::vector<sqlurf_info> info(room);
        sqlurf_output out{id.data(), &replies, info.data()};
        const kvt::app::Outcome outcome = call == Rollforward ? kvt::app::readRollforwardAnswer(r, room, &out)
                                                              : kvt::app::readRollforwardRunAnswer(r, room, &out);
        if (outcome.failed()) {
            if (outcome.code != SQLU_RC_REPLY_NOT_VALID || replies != -7) return "a refused reply count was not kept out";
            return "";
        }
        // Must precede the loop, which indexes info by this count.
        if (replies < 0 || replies > room) return "more replies than slots";
        for (int32_t i = 0; i < replies; ++i) {
            const sqlurf_info& n = info[size_t(i)];
            if (!memchr(n.nextarclog, 0, sizeof n.nextarclog) || !memchr(n.firstarcdel, 0, sizeof n.firstarcdel) ||
                !memchr(n.lastarcdel, 0, sizeof n.lastarcdel) || !memchr(n.lastcommit, 0, sizeof n.lastcommit))
                return "a node reply's text is not terminated";
        }
        return terminated(id) ? "" : "the roll-forward's application id is not terminated";
    }
    case HistoryOpen: {
        uint16_t entries = 0, handle = 0;
        kvt::app::readHistoryOpenAnswer(r, &entries, &handle);
        return "";
    }
    case Load: {
        // The output block as the caller has it: its size kept, every counter read.
        sqluload_out out{};
        // Set before the call as a caller would do, and compared afterwards to see that copying
        // the counters did not overwrite it.
        out.sizeOfStruct = sizeof out;
        kvt::app::readLoadAnswer(r, &out);
        return out.sizeOfStruct == sizeof out ? "" : "the load's output block lost its size";
    }
    default: {
        // The caller's record with exactly its slots.
        std::vector<unsigned char> memory(SQLUH_INFO_SIZE + size_t(room) * SQLU_TABLESPACE_NAME_SIZE);
        auto* entry = reinterpret_cast<sqluhinfo*>(memory.data());
        const kvt::app::Outcome outcome =
            kvt::app::readHistoryEntry(r.outputOf(kvt::app::kHistoryEntryTriplet),
                                       r.lengthOf(kvt::app::kHistoryEntryTriplet), entry, room);
        // A refusal with this code is a proper outcome for a bad entry and ends the check, as the
        // record's fields are not examined after it.
        if (outcome.failed()) return outcome.code == SQLU_RC_REPLY_NOT_VALID ? "" : "an unexpected refusal";
        if (entry->tablespaceCount > room) return "more table spaces than slots";
        if (!memchr(entry->location, 0, sizeof entry->location) || !memchr(entry->comment, 0, sizeof entry->comment))
            return "a history text is not terminated";
        return "";
    }
    }
}

}  // namespace

UtilityReplyCheck checkUtilityReplyInput(const std::uint8_t* data, std::size_t size) {
    UtilityReplyCheck check;
    // The three selector bytes must be present; an answer of no bytes after them is still tried.
    if (size < 3) return check;
    const int call = data[0] % kCalls;
    const uint16_t room = data[1];
    const bool raw = data[2] & 1;
    std::unique_ptr<RequestBlock> request = requestOf(call, room);
    const size_t want = answerLength(*request);
    std::vector<unsigned char> answer(data + 3, data + size);
    // Cuts or zero-fills the answer to the expected length, so that its contents reach the
    // readers. With 100 bytes wanted, 40 given bytes are followed by 60 zeros and 130 lose their
    // last 30.
    if (!raw) answer.resize(want, 0);
    if (answer.size() > KVT_CHANNEL_MAX_BODY) return check;
    const int rc = request->readAnswer(answer.data(), answer.size());
    // Checks both directions: an answer of the right length must be taken and one of any other
    // length refused.
    if ((rc == 0) != (answer.size() == want)) {
        check.failure = "an answer's length decided wrongly";
        return check;
    }
    if (rc != 0) return check;
    check.accepted = true;
    sqlca ca;
    kvt::app::copySqlcaOut(request->ca(), &ca);
    // The message length must lie between 0 and the size of the message field, so that a caller
    // who trusts it stays inside the structure. The size field and the eye-catcher must be right
    // whatever the answer held.
    if (ca.sqlerrml < 0 || ca.sqlerrml > int16_t(sizeof ca.sqlerrmc) || ca.sqlcabc != int32_t(sizeof ca) ||
        std::memcmp(ca.sqlcaid, "SQLCA   ", 8) != 0) {
        check.failure = "the caller's sqlca is not well formed";
        return check;
    }
    check.failure = readInto(call, *request, room);
    return check;
}
