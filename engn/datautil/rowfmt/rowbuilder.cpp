// The row builders of a load: the standard record and the value-compression
// record from an array of column values, over one walk of the columns.
#include <stdio.h>
#include <string.h>

#include <string>

#include "kvtnumbers.h"
#include "rowwrite.h"
#include "sqlr.h"
#include "sqluint.h"

namespace sqlurow {
namespace {

// The longest value a varying column holds: its conversion's scratch area.
constexpr uint32_t kLongestVarying = 32768;

// Builds one record per object: build checks the table and the values, header starts the record
// and sets both counters past the fixed part or the offset array, and each column in turn then
// goes to placeValue or sqluFormatMissingColumn. The column helpers answer for column_, so it must
// be set before any of them is called. Offsets count from behind the row header.
class RowBuilder {
public:
    RowBuilder(sqle_agent_privatecb* agent, uint8_t* record, SQLD_TCB& table, bool packed)
        : agent_(agent), rec_(record), t_(table), packed_(packed) {}

    int build(SQLD_VALUE* const* values, uint32_t count, uint32_t* length) {
        if (t_.columnCount == 0 || t_.columnCount > SQLD_MAX_COLUMNS || !t_.columns)
            return internal("the table descriptor has no columns or more than it may", t_.columnCount);
        // The value of each column; a later value for a column wins.
        int16_t map[SQLD_MAX_COLUMNS];
        // -1 marks a column the row does not give. With three columns and values for columns 2, 0
        // and 2, the map ends as {1, -1, 2}: value 0 is passed over and column 1 is formatted as
        // missing.
        for (uint32_t c = 0; c < t_.columnCount; ++c) map[c] = -1;
        for (uint32_t i = 0; i < count; ++i) {
            // Both checks run before header, so a bad value list leaves the record untouched.
            if (!values[i]) return internal("a value pointer is null", int32_t(i));
            if (values[i]->column >= t_.columnCount) return internal("a value names a column past the table's",
                                                                     values[i]->column);
            map[values[i]->column] = int16_t(i);
        }
        // Must come before the first column: place reads the format byte to choose between a slot
        // and an offset entry.
        if (const int rc = header()) return rc;
        int32_t last = 0;
        for (column_ = 0; column_ < t_.columnCount; ++column_) {
            const int rc = map[column_] >= 0 ? placeValue(values[map[column_]]->value)
                                             : sqluFormatMissingColumn(agent_, rec_, &t_, column_, &running_,
                                                                       slotSize(), &warning_, col().offset,
                                                                       &recordLength_);
            // Only a negative answer ends the row. A later column's 0 replaces an earlier positive
            // answer, whereas a warning is kept in warning_.
            if (rc < 0) return rc;
            last = rc;
        }
        // The extra entry behind the last column's holds the end of the data, known only after the
        // loop. With 3 columns the entries lie at 0, 2 and 4, the end at 6, and the first data
        // byte at 8.
        if (packed_) put16(dataAt(rec_, 2 * t_.columnCount), running_);
        *length = recordLength_ + SQLD_ROW_HEADER_SIZE;
        return warning_ ? 1 : last;
    }

private:
    const SQLD_COLUMN& col() const { return t_.columns[column_]; }
    uint8_t* slot() { return dataAt(rec_, col().offset); }
    // The standard slot: to the next column's offset, or the fixed part's end.
    uint32_t slotSize() const {
        // Relies on column offsets that ascend: offsets 0 and 5 with a fixed part of 14 give slots
        // of 5 and 9 bytes. An end at or before the column's own offset gives 0.
        const uint32_t end = column_ + 1 < t_.columnCount ? t_.columns[column_ + 1].offset : t_.fixedLength;
        return end > col().offset ? end - col().offset : 0;
    }

    // Every inconsistency answers the same code as an overlong record; the text and value in the
    // diagnostic tell them apart.
    int internal(const char* why, int32_t value) {
        sqluReportErrToDiag(why, SQLD_RECORD_TOO_LONG, value, __LINE__, "sqluCodePage");
        return SQLD_RECORD_TOO_LONG;
    }

    int header() {
        rec_[1] = 0;
        if (packed_) {
            rec_[0] = SQLD_FORMAT_VALUE_COMPRESSION;
            put16(rec_ + 2, t_.columnCount);
            const uint32_t offsets = 2 * (t_.columnCount + 1u);
            if (const int rc = reserve(t_, 0, offsets)) return rc;
            running_ = recordLength_ = offsets;
            return 0;
        }
        rec_[0] = SQLD_FORMAT_STANDARD;
        put16(rec_ + 2, t_.fixedLength);
        if (const int rc = reserve(t_, 0, t_.fixedLength)) return rc;
        // Clears the null indicators too, which is why placeInSlot need not write one for a value
        // that is present.
        memset(dataAt(rec_, 0), 0, t_.fixedLength);
        running_ = recordLength_ = t_.fixedLength;
        return 0;
    }

    // The slot must hold what the column writes into it.
    int slotHolds(uint32_t bytes) {
        // Added in 64 bits so that the sum cannot wrap. Offset 10 and 5 bytes against a fixed part
        // of 14 give 15 and are refused; the next column's offset is not looked at.
        if (col().offset + uint64_t(bytes) > t_.fixedLength)
            return internal("a column's slot passes the fixed part", int32_t(column_));
        return 0;
    }

    int placeNull(uint16_t flags) {
        if (!nullable(col())) return sqluNullNotAllowed(agent_, SQLU_ROUTINE_FORMAT, &t_, column_);
        // A packed null has no slot: its flag byte becomes an attribute entry and takes one byte
        // of data.
        if (packed_) return attribute(rec_, t_, column_, &running_, &recordLength_, uint8_t(flags & 0xFF));
        const uint32_t size = slotSize();
        // With size 0, size - 1 below would wrap to the largest unsigned value and the memset
        // would run far past the record.
        if (size == 0) return internal("a nullable column without a slot", int32_t(column_));
        if (const int rc = slotHolds(size)) return rc;
        // The indicator is the slot's last byte: in a 5-byte slot, bytes 0 to 3 are cleared and
        // byte 4 gets the null bits.
        memset(slot(), 0, size - 1);
        slot()[size - 1] = uint8_t(flags & SQLD_NULL_INDICATOR_BITS);
        return 0;
    }

    int placeValue(const sqlz_value& v) {
        const TypeEntry* e = typeEntry(col().type);
        if (!e) return internal("a column of a type no row holds", col().type);
        // VARCHAR and VARGRAPHIC are inline but not fixed, so the standard test has to name them;
        // in both formats they end in placeInData.
        const bool toFormatter = packed_ ? !(e->props & SQLU_PROP_INLINE)
                                         : !(e->props & SQLU_PROP_FIXED) && col().type != SQLV_TYPE_VARCHAR &&
                                               col().type != SQLV_TYPE_VARGRAPHIC;
        // Asked before the null test, because the formatters take nulls themselves and
        // placeByFormatter sets the indicator afterwards.
        if (toFormatter) return placeByFormatter(v, e->props);
        if (v.flags & SQLZ_VALUE_NULL) return placeNull(v.flags);
        const bool inSlot = !packed_ && (e->props & SQLU_PROP_FIXED);
        return inSlot ? placeInSlot(v) : placeInData(v);
    }

    // LOB, long-field, DATALINK and structured columns: their formatter
    // writes the data; the null indicator is the builder's.
    int placeByFormatter(const sqlz_value& v, uint32_t props) {
        const uint32_t size = packed_ ? (nullable(col()) ? 1u : 0u) | 4u : slotSize();
        // A standard slot holds the data's offset, its length and the null byte.
        if (!packed_)
            if (const int src = slotHolds(4 + (nullable(col()) ? 1 : 0))) return src;
        int rc = 0;
        if (props & (SQLU_PROP_LONG | SQLU_PROP_LOB)) {
            rc = sqldFmtL(agent_, nullptr, rec_, &t_, column_, size, &running_, &warning_, col().offset,
                          &recordLength_, &v);
        } else if (col().type == SQLV_TYPE_STRUCTURED) {
            rc = sqldFmtA(agent_, nullptr, rec_, &t_, column_, size, &running_, &warning_, col().offset,
                          &recordLength_, &v);
        } else {
            rc = sqldFmtD(agent_, nullptr, rec_, &t_, column_, size, &running_, col().offset, &recordLength_, &v);
        }
        if (rc < 0 || !nullable(col())) return rc;
        // For a null, sqldFmtA and sqldFmtD return without writing data or moving the counters, so
        // placeNull supplies the whole slot or attribute entry. A positive formatter answer is
        // still passed on.
        if (v.flags & SQLZ_VALUE_NULL) {
            const int nrc = placeNull(v.flags);
            return nrc < 0 ? nrc : rc;
        }
        if (!packed_) slot()[slotSize() - 1] = 0;
        return rc;
    }

    // Converts `v` into the column's type at `dest`: same-type copies (CHAR
    // padded with blanks, VARCHAR keeping its own length), sqlrxciu
    // otherwise. `stored` gets the bytes written.
    int convert(const sqlz_value& v, uint8_t* dest, uint32_t* stored) {
        const SQLD_COLUMN& c = col();
        const bool varying = c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC;
        // A null data pointer passes only with length 0; otherwise the value goes to sqlrxciu.
        if (v.type == c.type && v.length >= 0 && (v.data || v.length == 0)) {
            if (v.length == c.length) {
                *stored = varying ? uint32_t(v.length) : fixedWidth(c);
                if (*stored) memcpy(dest, v.data, *stored);
                return 0;
            }
            // A shorter VARGRAPHIC keeps its own length as VARCHAR does (the
            // data manager's builders copy it too).
            if (c.type == SQLV_TYPE_VARGRAPHIC && v.length < c.length) {
                *stored = uint32_t(v.length);
                if (*stored) memcpy(dest, v.data, *stored);
                return 0;
            }
            if (c.type == SQLV_TYPE_CHAR || c.type == SQLV_TYPE_VARCHAR) {
                // Same-type values are refused when too long, never cut, even if the excess is
                // blanks.
                if (v.length > c.length) return SQLD_VALUE_TOO_LONG;
                if (v.length) memcpy(dest, v.data, size_t(v.length));
                // Three bytes for a CHAR(5) get two blanks and store 5; for a VARCHAR(5) they
                // store 3.
                if (c.type == SQLV_TYPE_CHAR) memset(dest + v.length, ' ', size_t(c.length - v.length));
                *stored = c.type == SQLV_TYPE_CHAR ? uint32_t(c.length) : uint32_t(v.length);
                return 0;
            }
        }
        // The target starts with the column's length as its limit. For a varying column the length
        // is read back from it after the conversion; a fixed one takes its full width.
        sqlz_value target{c.type, c.length, 0, v.codepage, dest};
        if (const int rc = sqlrxciu(agent_ ? agent_->nls : nullptr, &v, &target)) return rc;
        *stored = varying ? uint32_t(target.length) : fixedWidth(c);
        return 0;
    }

    int placeInSlot(const sqlz_value& v) {
        const uint32_t width = fixedWidth(col());
        // Checked with the null byte included, before convert writes straight into the slot. The
        // counters stay as they are, since header has already counted the fixed part.
        if (const int rc = slotHolds(width + (nullable(col()) ? 1 : 0))) return rc;
        uint32_t stored = 0;
        return convert(v, slot(), &stored);  // a nullable slot's indicator is 0 already
    }

    // Varying columns of a standard record and every inline column of a
    // value-compression record, at the running offset. A varying value is
    // converted in scratch first: its length is known only afterwards.
    int placeInData(const sqlz_value& v) {
        static thread_local uint8_t scratch[kLongestVarying];
        const bool varying = col().type == SQLV_TYPE_VARCHAR || col().type == SQLV_TYPE_VARGRAPHIC;
        uint32_t stored = 0;
        uint8_t* bytes = nullptr;
        if (varying) {
            // Must precede convert, which may write up to the column's length into scratch.
            if (col().length < 0 || uint32_t(col().length) > kLongestVarying)
                return internal("a varying column of a length no row holds", col().length);
            if (const int rc = convert(v, scratch, &stored)) return rc;
            // Reserves what the value really takes: 12 bytes in a VARCHAR(1000) need room for 12.
            if (const int rc = reserve(t_, running_, stored)) return rc;
            bytes = dataAt(rec_, running_);
            if (stored) memcpy(bytes, scratch, stored);
        } else {
            // A fixed value is converted in the record itself, so its full width must be reserved
            // first.
            if (const int rc = reserve(t_, running_, fixedWidth(col()))) return rc;
            bytes = dataAt(rec_, running_);
            if (const int rc = convert(v, bytes, &stored)) return rc;
        }
        // Compared after conversion, in stored form. The counters have not moved yet, so the
        // attribute byte overwrites the value: a CHAR(10) equal to its default takes 1 byte
        // instead of 10.
        if (packed_ && equalsDefault(bytes, stored))
            return attribute(rec_, t_, column_, &running_, &recordLength_, SQLD_ATTRIBUTE_DEFAULT);
        if (!packed_ && (slotHolds(4) != 0)) return SQLD_RECORD_TOO_LONG;
        // Has to precede advance: the offset recorded is where the data starts.
        place(rec_, column_, col().offset, running_, stored);
        advance(&running_, &recordLength_, stored);
        return 0;
    }

    bool equalsDefault(const uint8_t* bytes, uint32_t length) const {
        if (!(col().flags & SQLD_COLUMN_COMPRESS_DEFAULT)) return false;
        const uint8_t* dflt = nullptr;
        uint32_t dlength = 0;
        if (!systemDefault(t_, col(), &dflt, &dlength)) {
            char text[48];
            snprintf(text, sizeof text, "Unsupported data type (%d)", int(col().type));
            sqle_panic(text);
        }
        // A varying default has length 0, so only an empty value equals it.
        return dlength == length && memcmp(bytes, dflt, length) == 0;
    }

    sqle_agent_privatecb* agent_;
    uint8_t* rec_;
    SQLD_TCB& t_;
    const bool packed_;
    uint32_t running_ = 0;
    uint32_t recordLength_ = 0;
    uint32_t column_ = 0;
    // Set by the formatters through its address and not cleared between columns; once set, a row
    // that succeeds answers 1.
    int32_t warning_ = 0;
};

int buildRow(sqle_agent_privatecb* agent, uint8_t* record, SQLD_VALUE* const* values, uint32_t count,
             SQLD_TCB* table, uint32_t* length, bool packed) {
    // A null value array is accepted only with a count of 0, where every column is formatted as
    // missing.
    if (!record || !table || !length || (count && !values)) return SQLD_INTERNAL_ERROR;
    return RowBuilder(agent, record, *table, packed).build(values, count, length);
}

}  // namespace
}  // namespace sqlurow

using namespace sqlurow;

extern "C" int sqluFormatRecordA(sqle_agent_privatecb* agent, const void*, uint8_t* record, SQLD_VALUE* const* values,
                                 uint32_t count, SQLD_TCB* table, uint32_t* length, const void*, const void*) {
    return buildRow(agent, record, values, count, table, length, false);
}

extern "C" int sqluFormatRecord2(sqle_agent_privatecb* agent, const void*, uint8_t* record, SQLD_VALUE* const* values,
                                 uint32_t count, SQLD_TCB* table, uint32_t* length, const void*, const void*) {
    return buildRow(agent, record, values, count, table, length, true);
}

extern "C" int sqluNullNotAllowed(sqle_agent_privatecb* agent, const char* routine, const SQLD_TCB* table,
                                  uint32_t column) {
    char token[64];
    // Three shorts of at most 6 characters and 28 of fixed text make 46, so the token always fits
    // and n is its true length.
    const int n = snprintf(token, sizeof token, "TBSPACEID=%hd, TABLEID=%hd, COLNO=%hd", table->poolId,
                           table->tableId, short(column));
    const uint16_t lengths[1] = {uint16_t(n)};
    const char* tokens[1] = {token};
    sqlzesmt(agent, 1, lengths, tokens);
    if (agent) {
        // Written after sqlzesmt, so the routine and code stand whatever that call left there.
        sqluCopyProbe(agent->ca.sqlerrp, routine);
        agent->ca.sqlerrd[0] = SQLD_NULL_NOT_ALLOWED;
    }
    return SQLD_NULL_NOT_ALLOWED;
}
