#include "rowcolumns.h"

#include <sqlext.h>

#include <algorithm>

namespace rowcol {

namespace {

// The size a secret is bound with: its column's, or its own when longer (a
// value is never cut; the database refuses what its column cannot take).
constexpr SQLULEN kSecretSize = 512;

bool isText(Form form) { return form == Form::Text || form == Form::Kind; }

// The bytes a column's buffer holds: an older password column's characters
// may take up to four bytes each where the back end keeps UTF-8.
std::size_t byteWidth(const Spec& spec) {
    if (spec.form == Form::Secret) return spec.width;
    return spec.form == Form::OldSecret ? 4 * spec.width : 0;
}

// The text blocks of row buffers gone, kept for the next ones of the
// thread: a few, since row buffers nest (a list open while another select
// runs), and none larger than kMostUnits. Plain data, so that it stays
// usable to the end of the thread: a row buffer destroyed after the
// thread's closer ran frees its own block.
struct BlockShelf {
    static constexpr std::size_t kSlots = 4;
    static constexpr std::size_t kMostUnits = 64 * 1024;
    SQLWCHAR* block[kSlots];
    std::size_t units[kSlots];
    bool closed;
};
thread_local BlockShelf t_shelf{};

// Frees the kept blocks when the thread ends.
struct ShelfCloser {
    ~ShelfCloser() {
        for (std::size_t i = 0; i < BlockShelf::kSlots; ++i) {
            delete[] t_shelf.block[i];
            t_shelf.block[i] = nullptr;
        }
        t_shelf.closed = true;
    }
};
thread_local ShelfCloser t_closer;

// A block of at least units: the smallest kept one that is large enough,
// else a new one; size gets its size.
std::unique_ptr<SQLWCHAR[]> takeBlock(std::size_t units, std::size_t& size) {
    BlockShelf& s = t_shelf;
    std::size_t best = BlockShelf::kSlots;
    for (std::size_t i = 0; i < BlockShelf::kSlots; ++i)
        if (s.block[i] && s.units[i] >= units && (best == BlockShelf::kSlots || s.units[i] < s.units[best]))
            best = i;
    if (best == BlockShelf::kSlots) {
        size = units;
        return std::unique_ptr<SQLWCHAR[]>(new SQLWCHAR[units]);
    }
    size = s.units[best];
    std::unique_ptr<SQLWCHAR[]> taken(s.block[best]);
    s.block[best] = nullptr;
    return taken;
}

// Keeps the block in a free slot, or in place of a smaller one; frees it
// otherwise.
void giveBlock(std::unique_ptr<SQLWCHAR[]> block, std::size_t units) {
    BlockShelf& s = t_shelf;
    if (!block || s.closed || units > BlockShelf::kMostUnits) return;
    (void)&t_closer;  // registers the closer for this thread
    std::size_t target = BlockShelf::kSlots;
    for (std::size_t i = 0; i < BlockShelf::kSlots; ++i) {
        if (!s.block[i]) {
            target = i;
            break;
        }
        if (s.units[i] < units && (target == BlockShelf::kSlots || s.units[i] < s.units[target])) target = i;
    }
    if (target == BlockShelf::kSlots) return;
    delete[] s.block[target];
    s.block[target] = block.release();
    s.units[target] = units;
}

}  // namespace

RowBuffer::RowBuffer(std::span<const Spec> specs)
    : specs_(specs),
      textAt_(specs.size()),
      numbers_(specs.size()),
      smalls_(specs.size()),
      stamps_(specs.size()),
      bytes_(specs.size()),
      lengths_(specs.size()) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        textAt_[i] = units;
        if (isText(specs[i].form)) {
            units += textUnits(specs[i]);
            lengths_[i] = SQL_NULL_DATA;  // a text column not read is NULL
        }
        bytes_[i].assign(byteWidth(specs[i]), '\0');
    }
    textStore_ = takeBlock(units, storeUnits_);
}

RowBuffer::~RowBuffer() { giveBlock(std::move(textStore_), storeUnits_); }

ZQRC RowBuffer::addTo(DIRSelect& select, std::span<const int> order) {
    // Recording a column cannot fail.
    for (int i : order) {
        const Spec& s = specs_[i];
        switch (s.form) {
            case Form::Text:
            case Form::Kind:
                (void)select.addCol(s.name, SQL_C_WCHAR, textBuffer(i),
                                    static_cast<SQLLEN>(textUnits(s) * sizeof(SQLWCHAR)), &lengths_[i]);
                break;
            case Form::Integer:
                (void)select.addCol(s.name, SQL_C_SLONG, &numbers_[i], 0, &lengths_[i]);
                break;
            case Form::Small:
                (void)select.addCol(s.name, SQL_C_SSHORT, &smalls_[i], 0, &lengths_[i]);
                break;
            case Form::Stamp:
                (void)select.addCol(s.name, SQL_C_TYPE_TIMESTAMP, &stamps_[i], 0, &lengths_[i]);
                break;
            case Form::Secret:
            case Form::OldSecret:
                (void)select.addCol(s.name, SQL_C_BINARY, bytes_[i].data(),
                                    static_cast<SQLLEN>(bytes_[i].size()), &lengths_[i]);
                break;
        }
    }
    return ZQRC();
}

ZQRC RowBuffer::addTo(DIRSelect& select) {
    std::vector<int> order(specs_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    return addTo(select, order);
}

Values RowBuffer::capture() const {
    Values values(specs_.size());
    for (std::size_t i = 0; i < specs_.size(); ++i) {
        const Form form = specs_[i].form;
        if (isText(form)) {
            if (lengths_[i] != SQL_NULL_DATA)
                values[i] = textColumnValue(textBuffer(i), textUnits(specs_[i]) * sizeof(SQLWCHAR), lengths_[i],
                                            false);
            continue;
        }
        if (lengths_[i] == SQL_NULL_DATA) continue;
        switch (form) {
            case Form::Integer: values[i] = static_cast<long>(numbers_[i]); break;
            case Form::Small: values[i] = static_cast<long>(smalls_[i]); break;
            case Form::Stamp: {
                TimeStamp t;
                t.fromOdbc(stamps_[i]);
                values[i] = t;
                break;
            }
            default: {
                // Never more than the buffer holds, whatever length was reported.
                const std::size_t held = lengths_[i] == SQL_NO_TOTAL
                                             ? bytes_[i].size()
                                             : std::min<std::size_t>(lengths_[i], bytes_[i].size());
                values[i] = bytes_[i].substr(0, held);
            }
        }
    }
    return values;
}

WrittenRow::WrittenRow(std::span<const Spec> specs, const Values& values)
    : specs_(specs),
      numbers_(specs.size()),
      smalls_(specs.size()),
      stamps_(specs.size()),
      bytes_(specs.size()),
      lengths_(specs.size()) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const Value& v = values[i];
        texts_.emplace_back(text(v));
        numbers_[i] = static_cast<SQLINTEGER>(number(v));
        smalls_[i] = static_cast<SQLSMALLINT>(number(v));
        if (const TimeStamp* t = std::get_if<TimeStamp>(&v)) t->toOdbc(stamps_[i]);
        bytes_[i] = bytes(v);
        lengths_[i] = static_cast<SQLLEN>(bytes_[i].size());
    }
}

ZQRC WrittenRow::addTo(DIRInsert& insert) {
    // Recording a column cannot fail.
    for (std::size_t i = 0; i < specs_.size(); ++i) {
        const Spec& s = specs_[i];
        switch (s.form) {
            case Form::Text:
            case Form::Kind:
            case Form::OldSecret: {
                WideParameter& t = texts_[i];
                const auto units = static_cast<SQLULEN>(t.length() / sizeof(char16_t));
                (void)insert.add(s.name, t, SQL_VARCHAR, std::max<SQLULEN>(s.width, units));
                break;
            }
            case Form::Integer:
                (void)insert.add(s.name, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                 &numbers_[i], 0, nullptr);
                break;
            case Form::Small:
                (void)insert.add(s.name, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0,
                                 &smalls_[i], 0, nullptr);
                break;
            case Form::Stamp:
                (void)insert.add(s.name, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                 19, 0, &stamps_[i], 0, nullptr);
                break;
            case Form::Secret:
                (void)insert.add(s.name, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                 std::max<SQLULEN>(kSecretSize, bytes_[i].size()), 0,
                                 bytes_[i].data(), lengths_[i], &lengths_[i]);
                break;
        }
    }
    return ZQRC();
}

ZQSTRING text(const Value& v, const ZQSTRING& fallback) {
    const ZQSTRING* t = std::get_if<ZQSTRING>(&v);
    return t ? *t : fallback;
}

ZQSTRING takeText(Value& v, const ZQSTRING& fallback) {
    ZQSTRING* t = std::get_if<ZQSTRING>(&v);
    return t ? std::move(*t) : fallback;
}

long number(const Value& v, long fallback) {
    const long* n = std::get_if<long>(&v);
    return n ? *n : fallback;
}

std::string bytes(const Value& v) {
    const std::string* b = std::get_if<std::string>(&v);
    return b ? *b : std::string();
}

}  // namespace rowcol
