// The delimited (DEL) file format of import and export: its three
// characters and their modifiers, a reader of rows and a writer of fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "sqlu.h"

namespace kvt::app {

struct DelOptions {
    char column = ',';
    char text = '"';
    char point = '.';
};

// The options the file-type modifiers give ("coldel;", "chardel'",
// "decpt,", separated by blanks; null: none): SQLU_RC_MODIFIER naming an
// unknown one, or when two of the characters are the same.
Outcome readModifiers(const sqlchar* modifiers, DelOptions& options);

// A field of a row: its text in the reader's row buffer, or NULL.
struct DelField {
    size_t offset = 0;
    size_t length = 0;
    bool null = false;
};

// Reads the rows of a file's content in order.
class DelReader {
public:
    // Rows longer than this many bytes are read over, not kept.
    static constexpr size_t kMaxRow = 32768;

    DelReader(std::string_view content, const DelOptions& options) : m_content(content), m_options(options) {}

    // The next row: false at the end. `line` is the line the row begins on;
    // `tooLong` tells a row of more than kMaxRow bytes (its fields empty).
    bool next(std::vector<DelField>& fields, size_t& line, bool& tooLong);
    // The text of a field of the last row.
    std::string_view text(const DelField& field) const { return {m_row.data() + field.offset, field.length}; }

private:
    void readQuoted();
    bool atLineEnd(size_t at) const;
    size_t lineEndLength(size_t at) const;
    // Adds text to the row, unless the row grows past kMaxRow.
    void keep(std::string_view text);

    std::string_view m_content;
    DelOptions m_options;
    size_t m_at = 0;
    size_t m_line = 1;
    std::string m_row;  // the row's fields, unquoted, one after another
    bool m_tooLong = false;
};

// Writes rows to a file descriptor through a buffer.
class DelWriter {
public:
    DelWriter(int fd, const DelOptions& options) : m_fd(fd), m_options(options) {}

    // A field of the row: a character value quoted (delimiters doubled),
    // any other value as it stands, NULL as nothing.
    void text(std::string_view value);
    void plain(std::string_view value);
    void null();
    void endRow();
    // Writes what is buffered: false when the file cannot take it.
    bool flush();

private:
    void separate();

    int m_fd;
    DelOptions m_options;
    std::string m_buffer;
    bool m_first = true;
    bool m_failed = false;
};

}  // namespace kvt::app
