// The delimited field scanner: the next field of a DEL record cut out of
// the transfer buffers into an output area, with character strings, doubled
// string delimiters, blanks and carriage returns handled as the readers
// need them, and the record's text kept together in record-keeping mode.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "rowid.h"
#include "sqluDelState.h"
#include "sqlt.h"
#include "textpipe.h"

namespace {

constexpr uint32_t kTraceScanner = (uint32_t(SQLU_COMPONENT) << 16) | 1931;
constexpr int kJunk = 3114, kTruncated = 3115;
constexpr char kRoutine[] = "SQLUICGF";

enum class Where { Plain, InString, PastString };

// 3114 or 3115 with the row id, the field number and the first bytes of the text.
int scanMessage(sqluDelState* s, int code, const uint8_t* first) {
    char row[delasc::kRowIdSize];
    delasc::rowId(s->common.loadCommon, s->common.formatter, s->common.rowNumber, row);
    const std::string field = std::to_string(s->fieldNumber);
    const size_t textLength = std::min<size_t>(size_t(s->outputPos - first), delasc::kTokenBytes);
    const char* tokens[] = {row, field.c_str(), reinterpret_cast<const char*>(first)};
    const uint16_t lengths[] = {uint16_t(std::strlen(row)), uint16_t(field.size()), uint16_t(textLength)};
    return sqlulumw(s->common.loadCommon, code, 3, lengths, tokens, kRoutine, s->common.sqlca, delasc::rowWarnings(s->common.loadCommon));
}

// The keeping of the record's text when the scan leaves a buffer: the
// current buffer becomes the kept one, or the record's bytes are gathered
// at the kept buffer's start and the current buffer's bytes up to the read
// position appended. True when the current buffer was kept (not handed on).
bool keepRecordBytes(sqluDelState* s) {
    sqluFormatterCB* f = s->common.formatter;
    SQLU_TBUF* current = s->buffer;
    if (!f->keptBuffer) {
        f->keptBuffer = current;
        s->keptBufferInUse = 1;
        return true;
    }
    SQLU_TBUF* kept = f->keptBuffer;
    uint8_t* keptStart = delasc::dataStart(kept);
    uint8_t* keptEnd = keptStart + delasc::dataLength(kept);
    size_t length = 0;
    if (s->recordStart >= keptStart && s->recordStart <= keptEnd) {
        length = size_t(keptEnd - s->recordStart);
        std::memmove(keptStart, s->recordStart, length);
        const size_t room = size_t(kept->bufferSize) - length;
        const size_t add = std::min(room, size_t(s->bufferPos - delasc::dataStart(current)) + 1);
        std::memcpy(keptStart + length, delasc::dataStart(current), add);
        length += add;
    } else {
        // The record began in the current buffer: its bytes so far are the kept text.
        length = std::min(size_t(kept->bufferSize), size_t(s->bufferPos - s->recordStart) + 1);
        std::memcpy(keptStart, s->recordStart, length);
    }
    kept->usedSize = int32_t(length);
    s->recordStart = keptStart;
    s->keptBufferInUse = 1;
    return false;
}

}  // namespace

extern "C" void sqluicgfNextBuffer(sqluDelState* s, uint8_t** lastByte, int* result, int* more) {
    *result = 0;
    *more = 1;
    const int32_t input = s->buffer ? s->buffer->inputNumber : -1;
    // A record that ended at its delimiter has it as the last kept byte.
    const bool endedAtDelimiter = s->recordEnded != 0;
    const bool keeping = delasc::keepRecordText(s->common.loadCommon) && s->common.formatter;
    bool handedOn = false;
    if (s->buffer) {
        if (keeping && s->recordStarted && keepRecordBytes(s)) handedOn = true;
        if (!handedOn) {
            const int rc = delasc::putBuffer(s->common.loadCommon, s->common.formatter, s->buffer);
            if (rc != 0) {
                *result = rc;
                *more = 0;
                return;
            }
        }
        s->buffer = nullptr;
    }
    // Empty buffers carry no bytes: they are handed back as they come.
    for (;;) {
        const int rc = delasc::getBuffer(s->common.loadCommon, s->common.formatter, &s->buffer, s->common.sqlca);
        if (rc == SQLU_GET_END_OF_DATA) {
            s->buffer = nullptr;
            s->recordEnded = 1;
            s->inputEnded = 1;
            *more = 0;
            break;
        }
        if (rc != 0) {
            *result = rc;
            // A buffer handed with a failure stays current, to be read when called again.
            if (rc < 0 || !s->buffer) {
                *more = 0;
                if (s->buffer) s->bufferPos = delasc::dataStart(s->buffer);
                return;
            }
        }
        if (delasc::dataLength(s->buffer) > 0) break;
        const int put = delasc::putBuffer(s->common.loadCommon, s->common.formatter, s->buffer);
        s->buffer = nullptr;
        if (put != 0) {
            *result = put;
            *more = 0;
            return;
        }
    }
    if (s->buffer) {
        if (keeping && !s->recordStarted) s->recordStart = delasc::dataStart(s->buffer);
        s->bufferPos = delasc::dataStart(s->buffer);
        *lastByte = s->bufferPos + delasc::dataLength(s->buffer) - 1;
        if (s->buffer->inputNumber != input && s->recordStarted) {
            s->recordEnded = 1;
            *more = 0;
        }
    }
    if (s->recordEnded && keeping && s->common.formatter->keptBuffer) {
        s->keptBufferInUse = 0;
        SQLU_TBUF* kept = s->common.formatter->keptBuffer;
        s->recordEndPos = delasc::dataStart(kept) + delasc::dataLength(kept) - (endedAtDelimiter ? 1 : 0);
    }
}

namespace {

// The read position in the current buffer and the way on to the next.
class Cursor {
public:
    explicit Cursor(sqluDelState* s) : s_(s) {
        if (s->buffer && !s->inputEnded) last_ = delasc::dataStart(s->buffer) + delasc::dataLength(s->buffer) - 1;
    }
    bool atEnd() const { return s_->inputEnded || !s_->buffer || stopped_; }
    uint8_t peek() const { return *s_->bufferPos; }
    // One byte on; false when the scan cannot go on (the position stays).
    bool advance() {
        if (s_->bufferPos < last_) {
            ++s_->bufferPos;
            return true;
        }
        int rc = 0, more = 0;
        sqluicgfNextBuffer(s_, &last_, &rc, &more);
        if (rc != 0 && result_ == 0) result_ = rc;
        if (rc != 0) failed_ = rc < 0 || failed_;
        if (!more) stopped_ = true;
        return more != 0;
    }
    // The bytes from the read position on, short of the buffer's last one,
    // before the first that `stop` names: a run the scan may take whole
    // (its last byte is left to advance(), which steps to the next buffer).
    template <class Stop>
    size_t run(Stop stop) const {
        if (atEnd()) return 0;
        const uint8_t* p = s_->bufferPos;
        while (p < last_ && !stop(char(*p))) ++p;
        return size_t(p - s_->bufferPos);
    }
    void skip(size_t n) { s_->bufferPos += n; }
    int result() const { return result_; }
    bool failed() const { return failed_ || result_ < 0; }

private:
    sqluDelState* s_;
    uint8_t* last_ = nullptr;
    int result_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
};

}  // namespace

extern "C" int sqluicgf(uint8_t* first, uint8_t* last, sqluDelState* s, uint8_t keepBlanks) {
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceScanner);
    // The blank stored after the field needs one byte behind the area.
    assert(last + 1 >= first);
    assert(first < s->fieldBuffer || first >= s->fieldBuffer + SQLU_DEL_FIELD_BUFFER ||
           last < s->fieldBuffer + SQLU_DEL_FIELD_BUFFER - 1);
    ++s->fieldNumber;
    s->outputPos = first;
    s->fieldEnd = first;
    const char blank = char(s->codes.blank), cr = char(s->codes.carriageReturn), lf = char(s->codes.recordDelimiter);
    const char quote = s->stringDelimiter, comma = s->columnDelimiter;
    const bool stringsHoldLf = delasc::stringsHoldRecordDelimiters(s->common.loadCommon);
    Cursor at(s);
    if (at.atEnd()) s->recordEnded = 1;
    if (!keepBlanks)
        while (!at.atEnd() && char(at.peek()) == blank && at.advance()) {
        }
    Where where = Where::Plain;
    bool junk = false, truncated = false, closing = false;
    auto copy = [&](char c, bool blankByte) {
        if (s->outputPos <= last) *s->outputPos++ = uint8_t(c);
        else if (!blankByte) truncated = true;
        if (where != Where::InString) s->recordStarted = 1;
    };
    // A run of plain bytes is copied whole; the loop below decides each
    // byte with a role, and the last byte of a buffer.
    auto takeRun = [&](size_t n) {
        const size_t room = s->outputPos <= last ? size_t(last - s->outputPos) + 1 : 0;
        const size_t copied = std::min(n, room);
        std::memcpy(s->outputPos, s->bufferPos, copied);
        s->outputPos += copied;
        truncated = truncated || copied < n;
        at.skip(n);
    };
    while (!at.atEnd()) {
        if (where == Where::InString) {
            const size_t n = at.run([&](char c) { return c == quote || (c == lf && !stringsHoldLf); });
            if (n) takeRun(n);
        } else if (where == Where::Plain && s->outputPos != first) {
            const size_t n =
                at.run([&](char c) { return c == comma || c == lf || c == cr || c == quote || (c == blank && !keepBlanks); });
            if (n) {
                takeRun(n);
                s->recordStarted = 1;
            }
        }
        const char c = char(at.peek());
        bool recordEnd = false, fieldEnd = false;
        if (where == Where::InString) {
            if (c == lf && !stringsHoldLf) {
                recordEnd = true;
            } else {
                copy(c, false);
                if (c == quote) where = Where::PastString, closing = true;
            }
        } else if (!keepBlanks && c == blank) {
            if (where != Where::PastString) copy(c, true);
            closing = false;
        } else if (c == cr) {
            s->recordStarted = 1;
            where = Where::PastString;
            closing = false;
        } else if (c == lf) {
            recordEnd = true;
        } else if (c == comma) {
            fieldEnd = true;
        } else if (where == Where::PastString) {
            if (s->doubleDelimiterAllowed && c == quote && closing) where = Where::InString;
            else junk = true;
            closing = false;
        } else {
            if (c == quote && s->outputPos == first) where = Where::InString;
            copy(c, false);
        }
        if (recordEnd) {
            s->recordStarted = 1;
            s->recordEnded = 1;
            s->recordEndPos = s->bufferPos;
        }
        if (recordEnd || fieldEnd) {
            (void)at.advance();
            break;
        }
        if (!at.advance()) break;
    }
    int rc = at.result();
    const bool failed = at.failed();
    int write = 0;
    if (junk && !failed) {
        write = scanMessage(s, kJunk, first);
        if (rc == 0) rc = kJunk;
    }
    const bool quoted = s->outputPos > first && char(*first) == quote;
    if (truncated) {
        if (quoted) *last = uint8_t(quote);
        const int w = scanMessage(s, kTruncated, first);
        if (write == 0) write = w;
        if (rc == 0) rc = kTruncated;
    }
    if (!keepBlanks && !failed && !quoted)
        while (s->outputPos > first && char(s->outputPos[-1]) == blank) --s->outputPos;
    s->fieldEnd = s->outputPos;
    *s->outputPos = uint8_t(blank);
    if (write < 0) rc = write;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceScanner, rc);
    return rc;
}
