// Our bind files (text in UTF-8), read with every length and count bounded
// before use; a file out of format is refused whole, nothing of it taken:
//
//   KVTBND 1
//   PACKAGE NULLID <name>            the name: 1 to 8 of A-Z 0-9 _ @ # $
//   TOKEN <token>                    8 of A-Z 0-9
//   SECTION <n> CURSOR|STATEMENT     n from 0 to 32767, each once
//   <the statement's text, one or more lines>
//   END
//   SECTION <n> DYNAMIC              prepared at run time: no text
//   END
//
// and bind lists: one bind file's name a line, in the list's own folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kvt::app::staticsql {

inline constexpr size_t kMaxBindFileBytes = 16u << 20;
inline constexpr size_t kMaxSectionTextBytes = 1u << 20;
inline constexpr size_t kMaxSections = 4096;
inline constexpr size_t kMaxListEntries = 1024;

enum class SectionKind { Cursor, Statement, Dynamic };

// A text's lines, the CRs before a line's end dropped, numbered from 1.
class TextLines {
public:
    explicit TextLines(std::string_view text) : m_text(text) {}
    bool next(std::string_view& line);
    size_t number() const { return m_number; }

private:
    std::string_view m_text;
    size_t m_at = 0;
    size_t m_number = 0;
};

struct BindSection {
    uint16_t number = 0;
    SectionKind kind = SectionKind::Cursor;
    std::string text;  // lines joined by '\n'; empty for a dynamic section
    bool dynamic() const { return kind == SectionKind::Dynamic; }
    bool operator==(const BindSection&) const = default;
};

struct BindFile {
    std::string package;
    std::string token;
    std::vector<BindSection> sections;
    bool operator==(const BindFile&) const = default;
};

// Where a file or list is out of format: its line (from 1) and what.
struct FormatError {
    size_t line = 0;
    std::string what;
};

std::variant<BindFile, FormatError> readBindFile(std::string_view text);
// The file's text in the format, which readBindFile reads back as the same
// file (the precompiler writes its bind files so).
std::string writeBindFile(const BindFile& file);
// The kind's word in a SECTION line, and the kind of a word.
const char* sectionKindName(SectionKind kind);
std::optional<SectionKind> sectionKindOf(std::string_view word);
// The entries of a bind list; an entry with a folder part or ".." is refused.
std::variant<std::vector<std::string>, FormatError> readBindList(std::string_view text);

}  // namespace kvt::app::staticsql
