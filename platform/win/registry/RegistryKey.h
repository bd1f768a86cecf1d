// The registry: a tree of keys holding typed values, kept in files below one
// root folder that stands for HKEY_LOCAL_MACHINE.
//
// The root is $ZQ_REGISTRY_ROOT, else $XDG_STATE_HOME/zq/registry, else
// ~/.local/state/zq/registry. A key is a folder (named by the key's name in
// lower case, every byte outside [a-z0-9 _-] written as %XX, so no name can
// leave the tree); its values live together in the file "values" of that
// folder. Key and value names compare without regard to letter case.
//
// A key keeps the name it was created with, in letter case too, in the file
// ".name" of its folder, which the listing of sub-keys reads.
//
// Writes replace the whole file atomically (temporary file, fsync, rename)
// under an exclusive lock of the key, so readers in any process see either
// the old or the new values, never a torn file, and concurrent writers lose
// nothing. Folders are created 0700 and files 0600.
//
// Operations return 0 or an error number: the Windows numbers callers test
// for a missing value (2) and a too-small buffer (234), else errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zqwin {

inline constexpr int kErrorSuccess = 0;
inline constexpr int kErrorFileNotFound = 2;  // no such value
inline constexpr int kErrorMoreData = 234;    // the caller's buffer is too small

// The text of the registry's own error numbers that errno does not have;
// null for any other number.
const char* registryErrorText(int error);

enum class RegType : std::uint32_t {
    String = 1,        // REG_SZ: UTF-16 text with its terminating zero unit
    ExpandString = 2,  // REG_EXPAND_SZ: the same, a text that may name variables
    Binary = 3,        // REG_BINARY
    Dword = 4,         // REG_DWORD: 32-bit number, little-endian
    MultiString = 7,   // REG_MULTI_SZ: UTF-16 texts, each ended by a zero unit, then one more
};

// Limits that keep a damaged or hostile file from making a reader allocate
// without bound.
inline constexpr std::size_t kMaxValueNameUnits = 16383;
inline constexpr std::size_t kMaxValueBytes = 1 << 20;

// The root folder, as described above; empty when no home folder is known.
std::string registryRoot();
// The user's private state folder of the system, which the root's default
// and other private folders lie in: $XDG_STATE_HOME/zq, else
// ~/.local/state/zq; empty when no home folder is known.
std::string stateFolder();

// A name as a file name of one folder, as keys are kept: lower case, UTF-8,
// every byte outside [a-z0-9 _-] as %XX. It never holds "/" and is never
// "." or "..", so it names nothing outside its folder.
std::string encodedName(std::u16string_view name);

// Removes the key at a backslash-separated path with every key below it:
// each key is emptied under its own lock, and no symbolic link is followed
// (a link found in the tree is removed as a link). kErrorFileNotFound when
// the key is missing, EINVAL for the root (an empty path).
int deleteKey(std::u16string_view path);

class RegistryKey {
public:
    // Opens the key at a backslash-separated path below the root, creating
    // it and every missing key above it. Empty path parts are skipped.
    int create(std::u16string_view path);
    // Opens an existing key; kErrorFileNotFound when it or a key above it is missing.
    int open(std::u16string_view path);
    bool isOpen() const { return !folder_.empty(); }

    // Sets a value, replacing one of the same name in any letter case.
    // Names above kMaxValueNameUnits and data above kMaxValueBytes give EINVAL.
    int setValue(std::u16string_view name, RegType type, const void* data, std::size_t size);

    // Reads a value. *size holds the buffer's size in bytes and receives the
    // value's size. With data null only the size (and type) are returned; a
    // buffer smaller than the value gives kErrorMoreData and is not written.
    // type may be null.
    int queryValue(std::u16string_view name, RegType* type, void* data, std::size_t* size) const;

    // The key's values in the order they were first set, as value
    // enumeration by index sees them.
    struct ValueEntry {
        std::u16string name;
        RegType type;
        std::string data;
    };
    int values(std::vector<ValueEntry>& entries) const;

    // The names of the keys directly below this one, as they were created
    // (a key made before names were kept: its name in lower case), sorted.
    int subKeys(std::vector<std::u16string>& names) const;

private:
    int walk(std::u16string_view path, bool createMissing);

    std::string folder_;
};

}  // namespace zqwin
