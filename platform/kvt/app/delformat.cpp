#include "delformat.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kvt::app {

namespace {

constexpr size_t kFlushAt = 1 << 16;

bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// A modifier of one character after its keyword (read without regard to
// case), as a delimiter.
bool takeCharacter(std::string_view word, std::string_view keyword, char& into) {
    if (word.size() != keyword.size() + 1 || isLineEnd(word.back())) return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if ((word[i] | 0x20) != keyword[i]) return false;
    into = word.back();
    return true;
}

}  // namespace

Outcome readModifiers(const sqlchar* modifiers, DelOptions& options) {
    if (!modifiers) return Outcome();
    const std::string_view text(modifiers->data, modifiers->length);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!takeCharacter(word, "coldel", options.column) && !takeCharacter(word, "chardel", options.text) &&
            !takeCharacter(word, "decpt", options.point))
            return Outcome(SQLU_RC_MODIFIER, {std::string(word)});
    }
    if (options.column == options.text || options.column == options.point || options.text == options.point)
        return Outcome(SQLU_RC_MODIFIER, {std::string(text)});
    return Outcome();
}

bool DelReader::atLineEnd(size_t at) const { return lineEndLength(at) > 0; }

size_t DelReader::lineEndLength(size_t at) const {
    if (at >= m_content.size()) return 0;
    if (m_content[at] == '\n') return 1;
    if (m_content[at] == '\r' && at + 1 < m_content.size() && m_content[at + 1] == '\n') return 2;
    return 0;
}

void DelReader::keep(std::string_view text) {
    if (m_row.size() + text.size() > kMaxRow) {
        m_tooLong = true;
        return;
    }
    m_row.append(text);
}

// A character field: up to the closing delimiter; a doubled one is the
// character itself, and line ends inside belong to the text.
void DelReader::readQuoted() {
    ++m_at;
    for (;;) {
        const size_t close = std::min(m_content.find(m_options.text, m_at), m_content.size());
        const std::string_view part = m_content.substr(m_at, close - m_at);
        m_line += static_cast<size_t>(std::count(part.begin(), part.end(), '\n'));
        keep(part);
        m_at = close;
        if (m_at == m_content.size()) return;
        if (m_at + 1 < m_content.size() && m_content[m_at + 1] == m_options.text) {
            keep(m_content.substr(m_at, 1));
            m_at += 2;
            continue;
        }
        ++m_at;
        return;
    }
}

bool DelReader::next(std::vector<DelField>& fields, size_t& line, bool& tooLong) {
    fields.clear();
    m_row.clear();
    m_tooLong = false;
    if (m_at >= m_content.size()) return false;
    line = m_line;
    for (;;) {
        DelField field;
        field.offset = m_row.size();
        const bool quoted = m_at < m_content.size() && m_content[m_at] == m_options.text;
        if (quoted) readQuoted();
        // Unquoted text, or what follows a closing delimiter, up to the next
        // column delimiter or line end.
        const size_t start = m_at;
        while (m_at < m_content.size() && m_content[m_at] != m_options.column && !atLineEnd(m_at)) ++m_at;
        keep(m_content.substr(start, m_at - start));
        field.length = m_row.size() - field.offset;
        field.null = !quoted && field.length == 0;
        fields.push_back(field);
        if (m_at < m_content.size() && m_content[m_at] == m_options.column) {
            ++m_at;
            continue;
        }
        m_at += lineEndLength(m_at);
        ++m_line;
        break;
    }
    tooLong = m_tooLong;
    if (tooLong) fields.clear();
    return true;
}

void DelWriter::separate() {
    if (!m_first) m_buffer.push_back(m_options.column);
    m_first = false;
}

void DelWriter::text(std::string_view value) {
    separate();
    m_buffer.push_back(m_options.text);
    for (char c : value) {
        m_buffer.push_back(c);
        if (c == m_options.text) m_buffer.push_back(c);
    }
    m_buffer.push_back(m_options.text);
}

void DelWriter::plain(std::string_view value) {
    separate();
    m_buffer.append(value);
}

void DelWriter::null() { separate(); }

void DelWriter::endRow() {
    m_buffer.push_back('\n');
    m_first = true;
    if (m_buffer.size() >= kFlushAt) flush();
}

bool DelWriter::flush() {
    size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
        const ssize_t wrote = write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) m_failed = true;
        else done += static_cast<size_t>(wrote);
    }
    m_buffer.clear();
    return !m_failed;
}

}  // namespace kvt::app
