/*
 * Reads a text as rows of one fixed column layout, writes the rows out again and demands the same
 * bytes. The first input byte picks the layout and the rest is the text. Equality is the real
 * test: a value accepted in a second spelling would be written back differently and show up there.
 */
#include "canonicalcsvcheck.h"

#include <string_view>
#include <vector>

#include "canonicalcsv.h"
#include "kvtnumbers.h"

namespace {

using Columns = std::vector<SQLD_COLUMN>;

SQLD_COLUMN column(uint16_t type, int16_t length, bool nullable = true) {
    return {type, length, uint16_t(nullable ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL), 0};
}

// The first byte is taken modulo the number of layouts, so with six of them a byte of 8 picks the
// third. Adding or moving one changes what stored inputs test.
const std::vector<Columns>& layouts() {
    static const std::vector<Columns> all = {
        {column(SQLV_TYPE_SMALLINT, 2), column(SQLV_TYPE_INTEGER, 4, false), column(SQLV_TYPE_BIGINT, 8)},
        {column(SQLV_TYPE_DECIMAL, int16_t(2 << 8 | 9)), column(SQLV_TYPE_DECIMAL, 5, false)},
        {column(SQLV_TYPE_REAL, 4), column(SQLV_TYPE_DOUBLE, 8)},
        {column(SQLV_TYPE_DATE, 4), column(SQLV_TYPE_TIME, 3), column(SQLV_TYPE_TIMESTAMP, 10)},
        {column(SQLV_TYPE_CHAR, 4), column(SQLV_TYPE_VARCHAR, 12), column(SQLV_TYPE_GRAPHIC, 4),
         column(SQLV_TYPE_VARGRAPHIC, 20)},
        {column(SQLV_TYPE_INTEGER, 4), column(SQLV_TYPE_VARCHAR, 8), column(SQLV_TYPE_DATE, 4),
         column(SQLV_TYPE_DECIMAL, int16_t(3 << 8 | 31))},
    };
    return all;
}

}  // namespace

CanonicalCsvCheck checkCanonicalCsvInput(const std::uint8_t* data, std::size_t size) {
    CanonicalCsvCheck result;
    if (size == 0) return result;
    const Columns& columns = layouts()[data[0] % layouts().size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::vector<kvt::tools::CsvValue>> rows;
    kvt::tools::CsvFault fault;
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (!kvt::tools::readCanonicalCsv(text, columns, rows, fault)) {
        // Lines count from 1, and one past the newline count is allowed for a last line that has
        // no newline.
        if (fault.line == 0 || fault.line > lines + 1) result.failure = "a refusal names line " + std::to_string(fault.line);
        return result;
    }
    result.accepted = true;
    // Each row must own exactly one newline. Accepting a last line without one, or a newline
    // inside a value, would make the two counts differ.
    if (rows.size() != lines) return result.failure = "an accepted text of " + std::to_string(lines) + " lines gave " +
                                                      std::to_string(rows.size()) + " rows", result;
    std::string again, field;
    for (std::vector<kvt::tools::CsvValue>& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            kvt::tools::CsvValue& v = row[c];
            // Borrows the bytes of v, so it must not outlive the row's value.
            const sqlz_value value{v.type, v.length, uint16_t(v.null ? SQLZ_VALUE_NULL : 0), 0, v.bytes.data()};
            if (!kvt::tools::writeCanonicalField(columns[c], value, field))
                return result.failure = "an accepted value does not write back", result;
            again += (c ? "," : "") + field;
        }
        again += '\n';
    }
    if (again != text) result.failure = "the rows written back differ from the text read";
    return result;
}
