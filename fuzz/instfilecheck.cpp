/*
 * Parses one input with the reader its first byte names, writes the result with the matching
 * formatter and parses that again. The INI path only compares the two parses and counts as
 * accepted each time. The directory path takes accepted from the parser's answer, and also judges
 * the refusal code and the schema of the entries.
 */
#include "instfilecheck.h"

#include <string_view>
#include <vector>

#include "dirstore.h"
#include "inifile.h"
#include "kvtnumbers.h"

using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;

namespace {

// Sections and entries are compared by position, so the same ones in another order count as
// different. The sizes are tested first, which keeps the indexes within y.
bool sameSections(const kvt::inst::IniFile& a, const kvt::inst::IniFile& b) {
    const auto& x = a.sections();
    const auto& y = b.sections();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].name != y[i].name || x[i].entries.size() != y[i].entries.size()) return false;
        for (std::size_t k = 0; k < x[i].entries.size(); ++k)
            if (x[i].entries[k].key != y[i].entries[k].key || x[i].entries[k].value != y[i].entries[k].value)
                return false;
    }
    return true;
}

// Compares the two parses and not the text, so formatIni is free to lay the content out
// differently from the input.
std::string checkIni(std::string_view content) {
    const kvt::inst::IniFile file = kvt::inst::parseIni(content);
    return sameSections(file, kvt::inst::parseIni(kvt::inst::formatIni(file))) ? ""
                                                                                 : "the file written reads back differently";
}

std::string checkDirectory(DirectoryKind kind, std::string_view content, bool& accepted) {
    std::vector<DirEntry> entries;
    const int32_t rc = kvt::inst::parseDirectory(content, kind, entries);
    // Set before the first return, so the caller has it even when a later property fails.
    accepted = rc == 0;
    if (rc != 0) {
        if (rc != SQLE_DIR_FILE_NOT_VALID) return "a refusal with another code";
        return entries.empty() ? "" : "a refused file kept entries";
    }
    for (const DirEntry& entry : entries)
        if (kvt::inst::checkEntry(kind, entry) != 0) return "an entry read breaks its schema";
    std::vector<DirEntry> again;
    if (kvt::inst::parseDirectory(kvt::inst::formatDirectory(entries), kind, again) != 0)
        return "the entries written are refused";
    if (again.size() != entries.size()) return "the entries written read back as another count";
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (again[i].fields() != entries[i].fields()) return "an entry written reads back differently";
    return "";
}

}  // namespace

InstFileCheck checkInstFileInput(const std::uint8_t* data, std::size_t size) {
    InstFileCheck check;
    if (size < 1) return check;
    check.reader = data[0] % kInstFileReaders;
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    if (check.reader == 0) {
        check.accepted = true;
        check.failure = checkIni(content);
        return check;
    }
    static constexpr DirectoryKind kKinds[] = {DirectoryKind::Node, DirectoryKind::AdminNode,
                                               DirectoryKind::Database, DirectoryKind::Dcs};
    // Reader 0 has returned already, so 1 to 4 map to indexes 0 to 3: a first byte of 8 gives 8 %
    // 5 = 3, the database directory. A new kind needs a place in kKinds and a higher
    // kInstFileReaders.
    check.failure = checkDirectory(kKinds[check.reader - 1], content, check.accepted);
    return check;
}
