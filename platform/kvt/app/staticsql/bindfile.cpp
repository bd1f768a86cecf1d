/*
 * Reads and writes bind files and reads bind lists, drawing their lines from TextLines. Both
 * readers refuse text that is too large or holds a NUL before they split it. readBindFile then has
 * a Reader take the three header lines in order and after them one section at a time; the first
 * FormatError ends the reading, and the partly filled BindFile is dropped. The lines are views
 * into the caller's text, which must stay alive while reading; what is returned holds copies.
 */
#include "bindfile.h"

#include <charconv>
#include <optional>
#include <set>

namespace kvt::app::staticsql {

bool TextLines::next(std::string_view& line) {
    // A text ending in '\n' yields no extra empty line: for "a\n" the first call sets m_at to 2,
    // the text's size, and the second returns false. The number then stays at the last line read,
    // which is where an error about a missing line points.
    if (m_at >= m_text.size()) return false;
    size_t end = m_text.find('\n', m_at);
    if (end == std::string_view::npos) end = m_text.size();
    line = m_text.substr(m_at, end - m_at);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    m_at = end + 1;
    ++m_number;
    return true;
}

namespace {

bool allOf(std::string_view text, std::string_view allowed, size_t least, size_t most) {
    if (text.size() < least || text.size() > most) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || allowed.find(c) != std::string_view::npos)) return false;
    return true;
}

// "WORD rest": the rest after the word and one blank, when the line starts so.
bool after(std::string_view line, std::string_view word, std::string_view& rest) {
    // The line must be longer than the word, so "TOKEN" alone fails here, while "TOKEN " passes
    // with an empty rest that allOf then refuses by its least length.
    if (line.size() <= word.size() || line.substr(0, word.size()) != word || line[word.size()] != ' ') return false;
    rest = line.substr(word.size() + 1);
    return true;
}

struct Reader {
    TextLines lines;
    BindFile file;
    std::set<uint16_t> numbers;
    std::string_view line;

    FormatError error(std::string what) const { return {lines.number(), std::move(what)}; }

    std::optional<FormatError> header() {
        std::string_view rest;
        // Blank lines are not skipped in the header: each of its three lines must directly follow
        // the one before.
        if (!lines.next(line) || line != "KVTBND 1") return error("the first line is not KVTBND 1");
        if (!lines.next(line) || !after(line, "PACKAGE NULLID", rest) || !allOf(rest, "_@#$", 1, 8))
            return error("no PACKAGE NULLID line with a name of 1 to 8 characters");
        file.package = rest;
        if (!lines.next(line) || !after(line, "TOKEN", rest) || !allOf(rest, "", 8, 8))
            return error("no TOKEN line with 8 characters of A-Z and 0-9");
        file.token = rest;
        return std::nullopt;
    }

    std::optional<FormatError> section(std::string_view rest) {
        const size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) return error("a SECTION line without its kind");
        unsigned number = 0;
        const std::string_view digits = rest.substr(0, blank), kind = rest.substr(blank + 1);
        // from_chars takes no sign and no leading blank, and the check of `end` refuses trailing
        // characters such as "12x". The bound of 32767 also makes the later casts to uint16_t
        // lossless.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec != std::errc() || end != digits.data() + digits.size() || number > 32767)
            return error("a section number that is not one from 0 to 32767");
        const std::optional<SectionKind> sectionKind = sectionKindOf(kind);
        if (!sectionKind) return error("a section kind that is not one");
        if (!numbers.insert(static_cast<uint16_t>(number)).second) return error("a section number given twice");
        if (file.sections.size() == kMaxSections) return error("more sections than a package holds");
        BindSection s{static_cast<uint16_t>(number), *sectionKind, {}};
        for (;;) {
            if (!lines.next(line)) return error("a section without its END line");
            // Tested before the dynamic check, so a DYNAMIC section must have END as its very next
            // line; even an empty line there counts as text.
            if (line == "END") break;
            if (s.dynamic()) return error("a dynamic section with a text");
            // The 1 stands for the joining '\n' and is counted for the first line too, so a text
            // of a single line may have at most 1,048,575 bytes.
            if (s.text.size() + line.size() + 1 > kMaxSectionTextBytes) return error("a section text that is too long");
            if (!s.text.empty()) s.text += '\n';
            s.text += line;
        }
        if (!s.dynamic() && s.text.find_first_not_of(" \t") == std::string::npos) return error("a section without a text");
        file.sections.push_back(std::move(s));
        return std::nullopt;
    }
};

}  // namespace

std::variant<BindFile, FormatError> readBindFile(std::string_view text) {
    if (text.size() > kMaxBindFileBytes) return FormatError{0, "the file is larger than a bind file may be"};
    if (text.find('\0') != std::string_view::npos) return FormatError{0, "the file holds a NUL byte"};
    Reader r{TextLines(text), {}, {}, {}};
    if (std::optional<FormatError> e = r.header()) return *e;
    while (r.lines.next(r.line)) {
        std::string_view rest;
        // Blank lines are skipped only between sections; inside one they go through section() as
        // part of its text.
        if (r.line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!after(r.line, "SECTION", rest)) return r.error("a line that is not a SECTION line");
        if (std::optional<FormatError> e = r.section(rest)) return *e;
    }
    // The move is written out because a member of a local is not moved from implicitly; without it
    // every section's text would be copied.
    return std::move(r.file);
}

const char* sectionKindName(SectionKind kind) {
    switch (kind) {
        case SectionKind::Cursor: return "CURSOR";
        case SectionKind::Statement: return "STATEMENT";
        default: return "DYNAMIC";
    }
}

std::optional<SectionKind> sectionKindOf(std::string_view word) {
    // Compares with sectionKindName's own words, so reading and writing cannot drift apart. A new
    // kind needs its case there and its place in this list.
    for (SectionKind kind : {SectionKind::Cursor, SectionKind::Statement, SectionKind::Dynamic})
        if (word == sectionKindName(kind)) return kind;
    return std::nullopt;
}

std::string writeBindFile(const BindFile& file) {
    std::string out = "KVTBND 1\nPACKAGE NULLID " + file.package + "\nTOKEN " + file.token + "\n";
    for (const BindSection& s : file.sections) {
        out += "SECTION " + std::to_string(s.number) + " " + sectionKindName(s.kind) + "\n";
        // A dynamic section gets no text line, not even an empty one, since the reader would
        // refuse it.
        if (!s.dynamic()) out += s.text + "\n";
        out += "END\n";
    }
    return out;
}

std::variant<std::vector<std::string>, FormatError> readBindList(std::string_view text) {
    if (text.size() > kMaxBindFileBytes) return FormatError{0, "the list is larger than a bind list may be"};
    if (text.find('\0') != std::string_view::npos) return FormatError{0, "the list holds a NUL byte"};
    TextLines lines(text);
    std::vector<std::string> entries;
    std::string_view line;
    while (lines.next(line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        // Cuts blanks at both ends: in "  a.bnd  " the first kept character is at 2 and the last
        // at 6, which gives a length of 5. Blanks inside a name stay.
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        // Both separators are refused on every platform. Dots are refused only as the whole entry,
        // so "a..b" passes.
        if (line.find_first_of("/\\") != std::string_view::npos || line == "." || line == "..")
            return FormatError{lines.number(), "an entry that leaves the list's folder"};
        if (entries.size() == kMaxListEntries) return FormatError{lines.number(), "more entries than a list may hold"};
        entries.emplace_back(line);
    }
    if (entries.empty()) return FormatError{lines.number(), "a list without an entry"};
    return entries;
}

}  // namespace kvt::app::staticsql
