// The directory files of an instance (dir/nodes.dir, adminnodes.dir,
// databases.dir, dcs.dir) and the local database directories of its nodes
// (NODE0000/SQLDBDIR/databases.dir): one reader and writer for the five. An entry is
// a set of named fields, each checked against its directory's schema (the
// fields the listings, catalogue calls and configuration library read,
// with their widths); the file holds one entry a line, in the order they
// were added, as "field=value" pairs separated by ';', with '%', ';', '='
// and control characters written as %XX, after the line "# kvt directory 1"
// (a file of another version is refused; LF or CR LF ends are read). Every change reads, edits and
// replaces the file under the safe writer's lock, so that two processes
// cataloguing at once both land. Files are 0600: entries may hold
// authentication data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvt::inst {

enum class DirectoryKind { Node, AdminNode, Database, Dcs, LocalDatabase };

// One entry: its fields in the order set. The key field (node "name",
// database and local database "alias", DCS "name") names the entry; names compare without
// regard to case.
class DirEntry {
public:
    DirEntry() = default;
    DirEntry(std::initializer_list<std::pair<std::string, std::string>> fields) : m_fields(fields) {}

    // The field's value, empty when unset.
    std::string get(std::string_view field) const;
    bool has(std::string_view field) const;
    void set(std::string_view field, std::string_view value);
    const std::vector<std::pair<std::string, std::string>>& fields() const { return m_fields; }

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// The key field of a kind ("name" or "alias").
const char* keyField(DirectoryKind kind);

// Checks an entry against its kind's schema: every field known, texts
// within their widths without CR, LF or NUL, numbers in range, the key
// present. SQLO_CALL_FAILED names the first offending field in `why`.
int32_t checkEntry(DirectoryKind kind, const DirEntry& entry, std::string* why = nullptr);

// The entries of a directory file in file order: SQLO_NOT_FOUND when the
// file is missing, SQLE_DIR_FILE_NOT_VALID when a line cannot be read or
// breaks the schema.
int32_t scanDirectory(const std::string& path, DirectoryKind kind, std::vector<DirEntry>& entries);

// The entries of a directory file's content, as scanDirectory reads them
// (SQLE_DIR_FILE_NOT_VALID and none for content it refuses), and the
// content that holds entries.
int32_t parseDirectory(std::string_view content, DirectoryKind kind, std::vector<DirEntry>& entries);
std::string formatDirectory(const std::vector<DirEntry>& entries);

// Adds an entry at the end: SQLE_DIR_ENTRY_EXISTS when one of its name is
// there. The file is created when missing.
int32_t addEntry(const std::string& path, DirectoryKind kind, const DirEntry& entry);
// Replaces the entry of the same name in place: SQLE_DIR_ENTRY_NOT_FOUND.
int32_t replaceEntry(const std::string& path, DirectoryKind kind, const DirEntry& entry);
// Removes the entry of that name: SQLE_DIR_ENTRY_NOT_FOUND.
int32_t removeEntry(const std::string& path, DirectoryKind kind, std::string_view name);
// Removes every entry that `drop` accepts, in one rewrite; the file is
// created, with no entries, when missing.
int32_t removeEntries(const std::string& path, DirectoryKind kind, const std::function<bool(const DirEntry&)>& drop);
// The entry of that name: SQLE_DIR_ENTRY_NOT_FOUND.
int32_t findEntry(const std::string& path, DirectoryKind kind, std::string_view name, DirEntry& entry);

}  // namespace kvt::inst
