// The DEL and ASC files of kvtgen and their oracle, from the canonical
// fields of the generated rows.
#include "textwriter.h"

#include <cstdlib>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlz.h"

namespace kvtgen {

namespace {

// DECIMAL counts as numeric here, so callers that want only the binary integer and floating types
// exclude it themselves, as ascColumnOf does.
bool numericType(int32_t t) {
    return t == SQLV_TYPE_SMALLINT || t == SQLV_TYPE_INTEGER || t == SQLV_TYPE_BIGINT || t == SQLV_TYPE_DECIMAL ||
           t == SQLV_TYPE_REAL || t == SQLV_TYPE_DOUBLE;
}
bool dateTimeType(int32_t t) { return t == SQLV_TYPE_DATE || t == SQLV_TYPE_TIME || t == SQLV_TYPE_TIMESTAMP; }
bool fixedCharType(int32_t t) { return t == SQLV_TYPE_CHAR || t == SQLV_TYPE_GRAPHIC; }

// The pair of codes of an invalid number: the first nulls a nullable
// column's value, the second rejects the row.
int32_t invalidNumberCode(int32_t type, bool nullable) {
    // The default serves INTEGER and BIGINT. Each base is odd and its partner is the next even
    // number, and rejects() relies on that parity: a nullable INTEGER gives 3119 and keeps its
    // row, one that is not nullable gives 3120 and loses it.
    int32_t base = 3119;
    if (type == SQLV_TYPE_SMALLINT) base = 3117;
    else if (type == SQLV_TYPE_REAL || type == SQLV_TYPE_DOUBLE) base = 3121;
    else if (type == SQLV_TYPE_DECIMAL) base = 3123;
    return nullable ? base : base + 1;
}

// The row's file when the rows are spread evenly over `files` files.
size_t fileOfRow(int64_t row, int64_t rows, int32_t files) {
    // Rows count from 1 and the result from 0. Multiplying before dividing spreads the remainder:
    // 10 rows over 3 files put rows 1-4 in file 0, 5-7 in file 1 and 8-10 in file 2. The index
    // does not fall as the row grows, so the files read in turn keep the row order.
    return size_t((row - 1) * files / std::max<int64_t>(rows, 1));
}

// A date, time or timestamp canonical text in a layout of YYYY, MM, DD,
// HH, MM (minutes once HH was seen), SS and UUUUUU.
std::string layoutOf(const std::string& canonical, int32_t type, const std::string& layout) {
    // Parts that the type does not have stay empty, so their tokens in a layout produce nothing.
    std::string y, mo, d, h, mi, s, u;
    // The canonical text is cut by fixed positions: year at 0, month at 5, day at 8. In a
    // timestamp the time begins at 11 and the fraction at 20. The separators between them are
    // skipped whatever they are.
    if (type == SQLV_TYPE_DATE || type == SQLV_TYPE_TIMESTAMP) y = canonical.substr(0, 4), mo = canonical.substr(5, 2),
                                                               d = canonical.substr(8, 2);
    const size_t t = type == SQLV_TYPE_TIME ? 0 : 11;
    if (type != SQLV_TYPE_DATE) h = canonical.substr(t, 2), mi = canonical.substr(t + 3, 2), s = canonical.substr(t + 6, 2);
    if (type == SQLV_TYPE_TIMESTAMP) u = canonical.substr(20, 6);
    std::string out;
    bool hourSeen = false;
    for (size_t i = 0; i < layout.size();) {
        // Near the end of the layout compare() sees only the characters that are left, so a
        // cut-off token does not match and is copied as plain text.
        auto at = [&](const char* token) { return layout.compare(i, std::strlen(token), token) == 0; };
        // Tokens are replaced and other characters copied: "YYYYMMDD" turns 2024-03-05 into
        // 20240305. MM depends on what came before it, so a layout must name HH ahead of the
        // minutes and the month ahead of HH.
        if (at("YYYY")) out += y, i += 4;
        else if (at("UUUUUU")) out += u, i += 6;
        else if (at("MM")) out += hourSeen ? mi : mo, i += 2;
        else if (at("DD")) out += d, i += 2;
        else if (at("HH")) out += h, hourSeen = true, i += 2;
        else if (at("SS")) out += s, i += 2;
        else out += layout[i++];
    }
    return out;
}

// Text already at or over the length comes back whole; nothing is cut. A caller that needs an
// exact width must bring text that fits.
std::string padded(std::string text, size_t length, char pad = ' ') {
    if (text.size() < length) text.append(length - text.size(), pad);
    return text;
}

std::string trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(' ');
    // Without this test text made only of blanks would reach substr with npos as its start, which
    // throws.
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// The end-of-file character, which the readers take as data like any other.
constexpr char kEofChar = 26;

// Puts an end-of-file character into one value in four: at its end or in
// place of one of its characters.
void withEofChar(std::string& raw, RowSource& random, size_t room) {
    // A random draw decides first, so three values in four stay as they are.
    if (random.below(4) != 0) return;
    // A value that already fills its room has a character replaced, so it does not outgrow the
    // column; a shorter one is replaced or extended with equal chance. An empty value can only be
    // extended, and with no room it stays empty.
    if (!raw.empty() && (raw.size() >= room || random.below(2) == 0)) raw[size_t(random.below(int64_t(raw.size())))] = kEofChar;
    else if (raw.size() < room) raw += kEofChar;
}

// Graphic data in the file's graphic code page (the load's
// USEGRAPHICCODEPAGE): UTF-16, most significant byte first.
std::string utf16(const std::string& ascii) {
    std::string out;
    // The braces build a string of two characters, so the zero byte is data and not a terminator.
    // "AB" becomes the bytes 00 41 00 42. This holds for ASCII only, since the high byte is fixed
    // at zero.
    for (char ch : ascii) out += std::string{'\0', ch};
    return out;
}

std::string rtrimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// --------------------------------------------------------------- DEL

class DelLine {
public:
    // The object keeps references to all four arguments, so they must outlive it. The random
    // source is the one that also delivers the rows.
    DelLine(const TableModel& t, const DelOptions& o, RowSource& r, TextGenerated& out)
        : table_(t), o_(o), random_(r), out_(out) {}

    // The field text of value `i` of `row` (its oracle field may change with it).
    std::string field(int64_t row, size_t i, std::string& oracle) {
        const ColumnModel& c = table_.columns[i];
        // With LOBSINFILE the load reads every LOB field, DBCLOB too, as the
        // name of the file that holds the value.
        if (o_.lobsInFile &&
            (c.valueType == SQLV_TYPE_CLOB || c.valueType == SQLV_TYPE_BLOB || c.valueType == SQLV_TYPE_DBCLOB))
            return lobReference(row, i, oracle);
        // A null is a field with nothing in it, not even delimiters. An empty string is different:
        // its canonical form is a pair of quotes, so it goes on to character().
        if (canonicalNull(oracle)) return "";
        if (numericType(c.valueType)) return number(c, oracle);
        if (dateTimeType(c.valueType)) return dateTime(c, oracle);
        return character(c, oracle);
    }

private:
    // A LOB value written to a file: its own, or a piece of the shared one.
    std::string lobReference(int64_t row, size_t i, const std::string& oracle) {
        // The oracle field is only read here: the line carries a file name, but the row that the
        // reader must deliver still holds the value itself.
        const bool null = canonicalNull(oracle);
        // A DBCLOB file holds the value in the database's graphic code page,
        // as an IXF file's LOB files do.
        const std::string bytes = null ? std::string()
                                  : table_.columns[i].valueType == SQLV_TYPE_DBCLOB ? utf16(unquoteCanonical(oracle))
                                                                                    : unquoteCanonical(oracle);
        if (!o_.lobLocations) {
            if (null) return "";
            // Row number and column index together make the name unique: the third column of row 5
            // gives lob.5.2, since columns count from 0.
            const std::string name = "lob." + std::to_string(row) + "." + std::to_string(i);
            out_.lobFiles.emplace_back(name, bytes);
            return quoted(name);
        }
        // The first LOB field creates the shared file, even when its value is null. In this mode
        // it stays the only entry, so element 0 is the right one for later values too.
        if (out_.lobFiles.empty()) out_.lobFiles.emplace_back("lobs.dat", "");
        std::string& shared = out_.lobFiles[0].second;
        if (null) return quoted("lobs.dat.0.-1/");
        // The offset is the size of the shared file before this value is added, so the name must
        // be built ahead of the append. Values of 5 and then 3 bytes give lobs.dat.0.5/ and
        // lobs.dat.5.3/.
        const std::string name =
            "lobs.dat." + std::to_string(shared.size()) + "." + std::to_string(bytes.size()) + "/";
        shared += bytes;
        return quoted(name);
    }
    std::string quoted(const std::string& text) const {
        return o_.noCharDel ? text : std::string(1, o_.charDel) + text + o_.charDel;
    }
    std::string number(const ColumnModel& c, const std::string& canonical) const {
        std::string text = canonical;
        // 12.34 is written as 1234, and the reader has to place the point by the column's scale.
        // The oracle keeps the canonical text with its point.
        if (o_.impliedDecimal && c.valueType == SQLV_TYPE_DECIMAL) {
            const size_t p = text.find('.');
            if (p != std::string::npos) text.erase(p, 1);
            return text;
        }
        // Floating numbers pass here as well, so the chosen decimal point applies to them too;
        // integers have no point to replace.
        for (char& ch : text)
            if (ch == '.') ch = o_.decPt;
        return text;
    }
    std::string dateTime(const ColumnModel& c, const std::string& canonical) {
        // The order of choice is an explicit layout, then the canonical text for the CSV subset,
        // then the default forms below.
        const std::string& layout = c.valueType == SQLV_TYPE_DATE ? o_.dateFormat
                                    : c.valueType == SQLV_TYPE_TIME ? o_.timeFormat
                                                                    : o_.timestampFormat;
        if (!layout.empty()) return layoutOf(canonical, c.valueType, layout);
        if (o_.csvSubset) return canonical;
        // One date in four is written without separators, so both default forms turn up in the
        // same file. The oracle is the same for either.
        if (c.valueType == SQLV_TYPE_DATE)
            return random_.below(4) == 0 ? layoutOf(canonical, c.valueType, "YYYYMMDD") : canonical;
        if (c.valueType == SQLV_TYPE_TIME) return layoutOf(canonical, c.valueType, "HH.MM.SS");
        return layoutOf(canonical, c.valueType, "YYYY-MM-DD-HH.MM.SS.UUUUUU");
    }
    // All changes to the value are made on raw first; the oracle is then rebuilt from raw, and
    // only after that are delimiters added. A change made after the oracle is set would leave the
    // file and the expected rows in disagreement.
    std::string character(const ColumnModel& c, std::string& oracle) {
        std::string raw = unquoteCanonical(oracle);
        if (o_.noCharDel) {
            // Unquoted data holds no delimiter and no line end; blanks round it
            // stay only when the load keeps them.
            for (char& ch : raw)
                if (ch == o_.colDel || ch == '\n' || ch == '\r') ch = 'x';
            // Where the load drops blanks, the value is trimmed here so that the oracle expects
            // what is left. With a comma as column delimiter, "a,b " becomes "axb ", then "axb".
            if (!o_.keepBlanks) raw = trimmed(raw);
            // An unquoted empty field would look the same as a null, so the value gets a
            // character.
            if (raw.empty()) raw = "x";
        } else if (o_.delPriorityChar && !fixedCharType(c.valueType) && raw.size() > 1 && random_.below(3) == 0) {
            // The line feed replaces a character, so the length does not change. It is legal only
            // inside character delimiters, which is why the unquoted branch above excludes it.
            raw[size_t(random_.below(int64_t(raw.size())))] = '\n';
        }
        // The room is the column's length, or 1 if that is smaller.
        if (o_.eofChars) withEofChar(raw, random_, size_t(std::max<int64_t>(c.length, 1)));
        // A BLOB field is scanned without doubled delimiters: its data holds none.
        if (c.valueType == SQLV_TYPE_BLOB)
            for (char& ch : raw)
                if (ch == o_.charDel) ch = 'x';
        // sqlite3 reads an empty quoted field as it reads a null.
        if (o_.csvSubset && raw.empty()) raw = "x";
        // A fixed-length column holds its blanks as part of the value, so both the oracle and the
        // field get the padded text.
        if (fixedCharType(c.valueType)) raw = padded(raw, size_t(c.length));
        oracle = quoteCanonical(raw);
        if (o_.noCharDel) return raw;
        // A delimiter inside the value is doubled: with the double quote, a"b is written as
        // "a""b". The oracle doubles the double quote whatever delimiter the file uses.
        std::string out(1, o_.charDel);
        for (char ch : raw) {
            out += ch;
            if (ch == o_.charDel) out += ch;
        }
        return out + o_.charDel;
    }

    const TableModel& table_;
    const DelOptions& o_;
    RowSource& random_;
    TextGenerated& out_;
};

// A bad line: an invalid number, or a record without a field for a column that cannot be null.
struct BadChoice {
    // Zero means that the row stays good. Code 3137 goes with fieldsKept, the other codes with
    // column.
    int32_t code = 0;
    int32_t column = -1;   // the invalid number's column
    size_t fieldsKept = 0; // the short record's fields
};

BadChoice chooseBad(const TableModel& table, RowSource& random, bool allowShort) {
    std::vector<int32_t> numbers;
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (numericType(table.columns[i].valueType)) numbers.push_back(int32_t(i));
    BadChoice b;
    // An invalid number is preferred; a short record is made only for a table without numeric
    // columns.
    if (!numbers.empty()) {
        b.column = numbers[size_t(random.below(int64_t(numbers.size())))];
        const ColumnModel& c = table.columns[size_t(b.column)];
        b.code = invalidNumberCode(c.valueType, c.nullable);
        return b;
    }
    if (!allowShort) return b;
    // The search starts at 1 so that the short record keeps at least one field. The record ends
    // just before the first later column that cannot be null: if the third column is the first
    // such one, two fields are kept. With no such column the code stays 0 and the row is written
    // as a good one.
    for (size_t i = 1; i < table.columns.size(); ++i)
        if (!table.columns[i].nullable) {
            b.code = 3137;
            b.fieldsKept = i;
            return b;
        }
    return b;
}

// 3137 is odd but still loses the row, so parity alone does not decide.
bool rejects(int32_t code) { return code == 3137 || code % 2 == 0; }

}  // namespace

bool canonicalNull(const std::string& field) { return field.empty(); }

std::string unquoteCanonical(const std::string& field) {
    // Numbers, dates and nulls carry no quotes and come back unchanged.
    if (field.size() < 2 || field.front() != '"') return field;
    std::string out;
    // The bounds leave out the outer quotes. After a quote inside the text the second one of its
    // pair is skipped, so "a""b" gives a"b.
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        out += field[i];
        if (field[i] == '"') ++i;
    }
    return out;
}

// The reverse of unquoteCanonical. Empty text gives two quotes and not an empty field, which would
// mean null.
std::string quoteCanonical(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        out += ch;
        if (ch == '"') out += '"';
    }
    return out + "\"";
}

// On failure the function returns false with the reason in why, and out may already hold the rows
// written so far.
bool generateDel(const TableModel& table, const GenOptions& options, const DelOptions& del, TextGenerated& out,
                 std::string& why) {
    out = TextGenerated{};
    DelOptions o = del;
    // The subset overrides conflicting settings in a local copy; the caller's options stay as they
    // were.
    if (o.csvSubset) o.colDel = ',', o.charDel = '"', o.decPt = '.', o.noCharDel = false, o.delPriorityChar = false,
                     o.dateFormat.clear(), o.timeFormat.clear(), o.timestampFormat.clear();
    RowSource source(table, options);
    DelLine line(table, o, source, out);
    const int32_t files = std::max(1, options.splitFiles);
    // All files exist from the start, so a file that receives no row is still delivered, empty.
    out.files.assign(size_t(files), std::string());
    std::vector<std::string> fields;
    for (int64_t row = 1; row <= options.rows; ++row) {
        if (!source.next(fields, why)) return false;
        std::vector<std::string> texts;
        // field() may rewrite fields[i], so the oracle line can be put together only after this
        // loop.
        for (size_t i = 0; i < fields.size(); ++i) texts.push_back(line.field(row, i, fields[i]));
        BadChoice bad;
        if (options.badRate > 0 && source.chance(options.badRate)) bad = chooseBad(table, source, true);
        size_t count = texts.size();
        if (bad.code == 3137) count = bad.fieldsKept;
        else if (bad.code) texts[size_t(bad.column)] = "x1", fields[size_t(bad.column)].clear();
        std::string text;
        for (size_t i = 0; i < count; ++i) text += (i ? std::string(1, o.colDel) : "") + texts[i];
        out.files[fileOfRow(row, options.rows, files)] += text + (o.crlf ? "\r\n" : "\n");
        if (bad.code) out.bad += std::to_string(row) + " " + std::to_string(bad.code) + "\n";
        // A rejected row is in the data and in the bad list but not in the oracle. LOB values
        // already stored for it stay in the LOB files.
        if (bad.code && rejects(bad.code)) continue;
        std::string oracle;
        for (size_t i = 0; i < fields.size(); ++i) oracle += (i ? "," : "") + fields[i];
        out.oracle += oracle + "\n";
    }
    return true;
}

// --------------------------------------------------------------- ASC

namespace {

// The width counts bytes in the record, without the null indicator. The form decides how a value
// is encoded and what fills the field of a null.
struct AscColumn {
    int32_t width = 0;
    enum Form { Text, Binary, Packed, Zoned, LobFile } form = Text;
};

// The widest value the generator makes of a long or LOB column (in
// characters: one byte each in the file, whose data is ASCII).
constexpr int32_t kLongField = 40;
// A LOB file's name: "lob.<row>.<column>" fits this, padded with blanks.
constexpr int32_t kLobNameField = 32;

bool lobType(int32_t t) { return t == SQLV_TYPE_CLOB || t == SQLV_TYPE_BLOB || t == SQLV_TYPE_DBCLOB; }
bool graphicType(int32_t t) {
    return t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC || t == SQLV_TYPE_LONG_VARGRAPHIC || t == SQLV_TYPE_DBCLOB;
}
// These are the types whose trailing blanks the load may strip; CHAR and GRAPHIC keep theirs.
bool varyingType(int32_t t) {
    return t == SQLV_TYPE_VARCHAR || t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_VARGRAPHIC ||
           t == SQLV_TYPE_LONG_VARGRAPHIC || lobType(t);
}

bool ascColumnOf(const ColumnModel& c, const AscOptions& o, AscColumn& a, std::string& why) {
    const int32_t t = c.valueType;
    // DECIMAL is left out because its packed and zoned forms have options of their own.
    const bool binary = o.binaryNumerics && t != SQLV_TYPE_DECIMAL && numericType(t);
    if (binary) {
        a.form = AscColumn::Binary;
        a.width = t == SQLV_TYPE_SMALLINT ? 2 : (t == SQLV_TYPE_INTEGER || t == SQLV_TYPE_REAL) ? 4 : 8;
        return true;
    }
    switch (t) {
        // Text widths fit the longest value with its sign: -32768 takes 6 characters, -2147483648
        // takes 11 and the smallest BIGINT 20. For floating numbers, 24 holds 17 digits with sign,
        // point and a three-digit exponent.
        case SQLV_TYPE_SMALLINT: a.width = 6; return true;
        case SQLV_TYPE_INTEGER: a.width = 11; return true;
        case SQLV_TYPE_BIGINT: a.width = 20; return true;
        case SQLV_TYPE_REAL: case SQLV_TYPE_DOUBLE: a.width = 24; return true;
        case SQLV_TYPE_DECIMAL:
            // Packed form puts two digits in a byte and the sign in the last half byte: precision
            // 5 needs 6 halves, (5 + 2) / 2 = 3 bytes, and precision 6 needs 4 bytes with one
            // spare half. Zoned form takes a byte per digit, with the sign inside the last one.
            // Text adds 2 for sign and point.
            if (o.packedDecimal) a.form = AscColumn::Packed, a.width = int32_t(c.length + 2) / 2;
            else if (o.zonedDecimal) a.form = AscColumn::Zoned, a.width = int32_t(c.length);
            else a.width = int32_t(c.length) + 2;
            return true;
        case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR: a.width = int32_t(c.length); return true;
        // Graphic lengths count characters, and each takes two bytes in the file.
        case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC: a.width = 2 * int32_t(c.length); return true;
        case SQLV_TYPE_LONG_VARCHAR: a.width = kLongField; return true;
        case SQLV_TYPE_LONG_VARGRAPHIC: a.width = 2 * kLongField; return true;
        case SQLV_TYPE_DBCLOB:
            // The load takes every LOB column from a file then; a graphic file's code page is not modelled.
            if (o.lobsInFile) return why = "column " + c.name + ": no DBCLOB in LOB files", false;
            a.width = 2 * int32_t(std::min<int64_t>(c.length, kLongField));
            return true;
        case SQLV_TYPE_CLOB: case SQLV_TYPE_BLOB:
            if (o.lobsInFile) a.form = AscColumn::LobFile, a.width = kLobNameField;
            else a.width = int32_t(std::min<int64_t>(c.length, kLongField));
            return true;
        case SQLV_TYPE_DATE: a.width = 10; return true;
        case SQLV_TYPE_TIME: a.width = 8; return true;
        // 26 is the length of YYYY-MM-DD-HH.MM.SS.UUUUUU, the layout that generateAsc writes.
        case SQLV_TYPE_TIMESTAMP: a.width = 26; return true;
        default: why = "column " + c.name + ": no ASC form for its type"; return false;
    }
}

std::string bigEndian(uint64_t v, int32_t bytes) {
    std::string out(size_t(bytes), '\0');
    // Filled from the last byte backwards, so 258 in 4 bytes is 00 00 01 02. Higher bytes that do
    // not fit are dropped, which is right for negative numbers in two's complement: -2 in 2 bytes
    // is FF FE.
    for (int32_t i = bytes - 1; i >= 0; --i, v >>= 8) out[size_t(i)] = char(v & 0xFF);
    return out;
}

std::string binaryNumber(int32_t type, const std::string& text, int32_t width) {
    if (type == SQLV_TYPE_REAL) {
        const float f = std::strtof(text.c_str(), nullptr);
        uint32_t bits;
        // Copying the bytes gives the bit pattern of the number; a cast would convert its value
        // instead.
        std::memcpy(&bits, &f, 4);
        return bigEndian(bits, 4);
    }
    if (type == SQLV_TYPE_DOUBLE) {
        const double d = std::strtod(text.c_str(), nullptr);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return bigEndian(bits, 8);
    }
    return bigEndian(uint64_t(std::strtoll(text.c_str(), nullptr, 10)), width);
}

// The digits of a DECIMAL's canonical text and its sign.
std::string decimalDigits(const std::string& text, bool& negative) {
    negative = !text.empty() && text[0] == '-';
    std::string digits;
    for (char ch : text)
        if (ch >= '0' && ch <= '9') digits += ch;
    return digits;
}

std::string packed(const std::string& text, int32_t width) {
    bool negative = false;
    std::string digits = decimalDigits(text, negative);
    // Zeros in front bring the digits to 2 * width - 1, so that with the sign the count is even
    // and the loop can take pairs. -12.34 in 3 bytes becomes 01234 and the sign D: 01 23 4D.
    digits.insert(0, size_t(std::max<int32_t>(0, 2 * width - 1 - int32_t(digits.size()))), '0');
    digits += char(negative ? 0xD : 0xC);
    std::string out;
    for (size_t i = 0; i < digits.size(); i += 2) {
        // The sign was appended as a bare value and not as a digit character, so it passes through
        // unchanged.
        const auto nibble = [](char ch) { return uint8_t(ch >= '0' && ch <= '9' ? ch - '0' : ch); };
        out += char((nibble(digits[i]) << 4) | nibble(digits[i + 1]));
    }
    return out;
}

std::string zoned(const std::string& text, int32_t width) {
    bool negative = false;
    std::string digits = decimalDigits(text, negative);
    digits.insert(0, size_t(std::max<int32_t>(0, width - int32_t(digits.size()))), '0');
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Only the last byte's upper half carries the sign: -12.34 in 5 bytes is F0 F1 F2 F3 D4.
        const uint8_t zone = i + 1 < digits.size() ? 0xF0 : negative ? 0xD0 : 0xC0;
        out += char(zone | uint8_t(digits[i] - '0'));
    }
    return out;
}

}  // namespace

std::string placesText(const std::vector<AscPlace>& places) {
    std::string out;
    for (const AscPlace& p : places)
        out += std::to_string(p.start) + " " + std::to_string(p.end) + " " + std::to_string(p.nullIndicator) + "\n";
    return out;
}

bool generateAsc(const TableModel& table, const GenOptions& options, const AscOptions& asc, TextGenerated& out,
                 std::string& why) {
    out = TextGenerated{};
    AscOptions o = asc;
    // Binary, packed and zoned bytes may hold a line feed: such records have a length.
    if (o.binaryNumerics || o.packedDecimal || o.zonedDecimal) o.recLen = true;
    std::vector<AscColumn> columns;
    int32_t at = 1;
    for (const ColumnModel& c : table.columns) {
        AscColumn a;
        // An unsupported column stops the run before any row is generated.
        if (!ascColumnOf(c, o, a, why)) return false;
        // Positions start at 1 and both ends are included; a nullable column's indicator takes the
        // byte right after its field. A nullable SMALLINT as text has 1-6 with its indicator at 7,
        // and an INTEGER after it has 8-18, which makes a record length of 18.
        AscPlace p{at, at + a.width - 1, 0};
        at += a.width;
        if (c.nullable) p.nullIndicator = at++;
        columns.push_back(a);
        out.places.push_back(p);
    }
    out.recordLength = at - 1;
    RowSource source(table, options);
    const int32_t files = std::max(1, options.splitFiles);
    out.files.assign(size_t(files), std::string());
    std::vector<std::string> fields;
    for (int64_t row = 1; row <= options.rows; ++row) {
        if (!source.next(fields, why)) return false;
        BadChoice bad;
        if (options.badRate > 0 && source.chance(options.badRate)) {
            // Short records are switched off here, so a bad row always has an invalid number and a
            // valid column index.
            bad = chooseBad(table, source, false);
            // The wrong text can stand only in a text field. If the chosen column is encoded
            // otherwise, the row stays good.
            if (bad.code && columns[size_t(bad.column)].form != AscColumn::Text) bad = BadChoice{};
        }
        std::string record;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const ColumnModel& c = table.columns[i];
            const AscColumn& a = columns[i];
            std::string& f = fields[i];
            const bool null = canonicalNull(f);
            std::string bytes;
            // The filler only keeps later fields at their positions; the indicator is what marks
            // the null.
            if (null) bytes.assign(size_t(a.width), a.form == AscColumn::Text || a.form == AscColumn::LobFile ? ' ' : '\0');
            else if (a.form == AscColumn::Binary) bytes = binaryNumber(c.valueType, f, a.width);
            else if (a.form == AscColumn::Packed) bytes = packed(f, a.width);
            else if (a.form == AscColumn::Zoned) bytes = zoned(f, a.width);
            else if (a.form == AscColumn::LobFile) {
                // Each value gets its own file, and the name is padded with blanks to the field's
                // width further down.
                const std::string name = "lob." + std::to_string(row) + "." + std::to_string(i);
                std::string raw = unquoteCanonical(f);
                if (o.eofChars) withEofChar(raw, source, size_t(std::min<int64_t>(c.length, kLongField)));
                out.lobFiles.emplace_back(name, raw);
                // The oracle takes the value after a possible end-of-file character, so it matches
                // the bytes in the LOB file.
                f = quoteCanonical(raw);
                bytes = name;
            } else if (c.valueType == SQLV_TYPE_TIMESTAMP) bytes = layoutOf(f, c.valueType, "YYYY-MM-DD-HH.MM.SS.UUUUUU");
            else if (!numericType(c.valueType) && !dateTimeType(c.valueType)) {
                const bool graphic = graphicType(c.valueType);
                // The room and the padding count characters, so the width in bytes is halved for
                // graphic data, before utf16 doubles it again.
                const size_t characters = size_t(graphic ? a.width / 2 : a.width);
                std::string raw = unquoteCanonical(f);
                if (o.eofChars) withEofChar(raw, source, characters);
                // The value is the field as read: padded, unless the load strips varying data.
                const std::string value = padded(raw, characters);
                bytes = graphic ? utf16(value) : value;
                // For "ab" in a VARCHAR of length 5 the field holds "ab" and three blanks. The
                // oracle expects "ab" if the load strips, else all five characters. Blanks that
                // the value itself ended with go too, since the reader cannot tell them from
                // padding.
                f = quoteCanonical(varyingType(c.valueType) && o.stripBlanks ? rtrimmed(raw) : value);
            } else bytes = f;
            // A bad number stands in a field its indicator does not null, or the reader never sees it.
            const bool badHere = bad.code && int32_t(i) == bad.column;
            // This replaces the encoded value or the filler of a null, and the cleared field makes
            // the expected value null.
            if (badHere) bytes = "x1", f.clear();
            // Shorter content is filled with blanks on the right, numbers in text form too: -5 in
            // a SMALLINT field is followed by four blanks.
            record += padded(bytes, size_t(a.width));
            // Both cases of the letter mark a null, so the reader meets each of them.
            if (c.nullable) record += null && !badHere ? (source.below(4) == 0 ? 'y' : 'Y') : 'N';
        }
        // Fixed-length records follow each other with nothing between, so the reader must split
        // the file by recordLength.
        out.files[fileOfRow(row, options.rows, files)] += record + (o.recLen ? "" : o.crlf ? "\r\n" : "\n");
        if (bad.code) out.bad += std::to_string(row) + " " + std::to_string(bad.code) + "\n";
        if (bad.code && rejects(bad.code)) continue;
        std::string oracle;
        for (size_t i = 0; i < fields.size(); ++i) oracle += (i ? "," : "") + fields[i];
        out.oracle += oracle + "\n";
    }
    return true;
}

}  // namespace kvtgen
