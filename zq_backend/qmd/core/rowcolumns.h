// The own columns of a metadata class's row, described once as a table of
// column specs and moved as values: a row buffer that a select binds and
// captures values from, and a written row that binds values for an insert
// or update. Texts travel as UTF-16 (textbinding.h), so that a column's
// width, in characters, holds its longest value whatever its letters.
#pragma once

#include <sql.h>

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "DIRId.h"
#include "DIRInsert.h"
#include "DIRSelect.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

namespace rowcol {

// How a column is bound: a text, an enumeration's fixed text, a 32-bit or
// a 16-bit integer, a time stamp, bytes (enciphered secrets), or an older
// release's password column: a text column whose stored bytes (a password
// enciphered in place, any byte value) are read exactly, never decoded as
// text, and which is written as a text.
enum class Form { Text, Kind, Integer, Small, Stamp, Secret, OldSecret };

struct Spec {
    const char* name;
    Form form;
    unsigned width = 0;  // texts and older passwords: characters; secrets: bytes
};

// One column's value: NULL, a number, a text, bytes or a time stamp.
using Value = std::variant<std::monostate, long, ZQSTRING, std::string, TimeStamp>;
using Values = std::vector<Value>;

// The row buffer of a select: one bound buffer and length word per column.
// Bound in place: it must not move while a statement uses it.
class RowBuffer {
public:
    explicit RowBuffer(std::span<const Spec> specs);
    ~RowBuffer();
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    // Adds the columns to the select in the order given (column numbers).
    ZQRC addTo(DIRSelect& select, std::span<const int> order);
    // In the specs' own order.
    ZQRC addTo(DIRSelect& select);
    // The values of the row just fetched, in the specs' order; bytes only as
    // far as their buffer holds them.
    Values capture() const;

private:
    // The UTF-16 units of a text column's buffer: every character of the
    // column even when each takes two units, and the terminator.
    static std::size_t textUnits(const Spec& spec) { return 2 * spec.width + 1; }
    SQLWCHAR* textBuffer(std::size_t column) { return textStore_.get() + textAt_[column]; }
    const SQLWCHAR* textBuffer(std::size_t column) const { return textStore_.get() + textAt_[column]; }

    std::span<const Spec> specs_;
    // The text columns' buffers, one after another in one block (a select
    // builds a row buffer per call), each at its column's offset. Left
    // unfilled: a value is read only as far as its length word says. The
    // block comes from, and goes back to, a few kept per thread: one this
    // large from the heap at every select makes the allocator merge its
    // small free chunks each time, which slows every small allocation of
    // the database driver after it.
    std::unique_ptr<SQLWCHAR[]> textStore_;
    std::size_t storeUnits_ = 0;  // the block's size, at least the columns' units
    std::vector<std::size_t> textAt_;
    std::vector<SQLINTEGER> numbers_;
    std::vector<SQLSMALLINT> smalls_;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps_;
    std::vector<std::string> bytes_;
    std::vector<SQLLEN> lengths_;  // the length word of every column, texts too
};

// The values of an insert or update, in the specs' order, bound for the
// statement: never NULL (a missing text or secret is an empty value, a
// missing number 0). Must not move once added.
class WrittenRow {
public:
    WrittenRow(std::span<const Spec> specs, const Values& values);
    WrittenRow(const WrittenRow&) = delete;
    WrittenRow& operator=(const WrittenRow&) = delete;

    ZQRC addTo(DIRInsert& insert);

private:
    std::span<const Spec> specs_;
    std::deque<WideParameter> texts_;
    std::vector<SQLINTEGER> numbers_;
    std::vector<SQLSMALLINT> smalls_;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps_;
    std::vector<std::string> bytes_;
    std::vector<SQLLEN> lengths_;
};

// One fetched row of a listing that reads its rows whole: the common
// columns as the fetch gave them, and the own columns as values
// (DIRBase::fetchRows).
struct FetchedRow {
    DIRId id;
    ZQSTRING updatedBy;
    TimeStamp updateTs;
    ZQSTRING name;
    ZQSTRING shortDescription;
    Values own;
};

// A value's text, number or bytes; the fallback for NULL.
ZQSTRING text(const Value& v, const ZQSTRING& fallback = ZQSTRING());
// A value's text moved out of it (a fetched row loaded once); the fallback for NULL.
ZQSTRING takeText(Value& v, const ZQSTRING& fallback = ZQSTRING());
long number(const Value& v, long fallback = 0);
std::string bytes(const Value& v);

}  // namespace rowcol
