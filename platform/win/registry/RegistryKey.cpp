#include "RegistryKey.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RWWString.h"
#include "utf8.h"

namespace zqwin {
namespace {

// File of a key's values:
//   "ZQREGK1\n", u32 count, then per value
//   u32 name units, the name as UTF-16LE, u32 type, u32 size, the data;
// every number little-endian.
constexpr char kMagic[8] = {'Z', 'Q', 'R', 'E', 'G', 'K', '1', '\n'};
constexpr const char* kValuesFile = "/values";
constexpr const char* kLockFile = "/.lock";
constexpr const char* kNameFile = ".name";
// A key's name is at most this long, as on Windows.
constexpr std::size_t kMaxKeyNameBytes = 1024;
// A key's file never grows beyond this; it bounds what a reader loads.
constexpr std::size_t kMaxKeyBytes = std::size_t(16) << 20;

struct Value {
    std::u16string name;
    std::uint32_t type = 0;
    std::string data;
};

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (RWWString::lowerOf(a[i]) != RWWString::lowerOf(b[i])) return false;
    }
    return true;
}

int makeFolder(const std::string& path, bool* made = nullptr) {
    if (mkdir(path.c_str(), 0700) == 0) {
        if (made) *made = true;
        return 0;
    }
    return errno == EEXIST ? 0 : errno;
}

// Creates every missing folder of an absolute path.
int makeFolders(const std::string& path) {
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        if (int err = makeFolder(path.substr(0, pos))) return err;
    }
    return makeFolder(path);
}

void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads the next little-endian number; false at the end of the input.
bool getU32(std::string_view& in, std::uint32_t& v) {
    if (in.size() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

bool getBytes(std::string_view& in, std::size_t n, std::string_view& out) {
    if (in.size() < n) return false;
    out = in.substr(0, n);
    in.remove_prefix(n);
    return true;
}

std::string encode(const std::vector<Value>& values) {
    std::string out(kMagic, sizeof kMagic);
    putU32(out, static_cast<std::uint32_t>(values.size()));
    for (const Value& v : values) {
        putU32(out, static_cast<std::uint32_t>(v.name.size()));
        for (char16_t c : v.name) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        putU32(out, v.type);
        putU32(out, static_cast<std::uint32_t>(v.data.size()));
        out += v.data;
    }
    return out;
}

// Parses a values file; every length is checked against its limit and the
// bytes left before anything is taken, so a damaged file gives EBADMSG.
int decode(std::string_view in, std::vector<Value>& values) {
    std::string_view magic;
    std::uint32_t count = 0;
    if (!getBytes(in, sizeof kMagic, magic) || magic != std::string_view(kMagic, sizeof kMagic) ||
        !getU32(in, count)) {
        return EBADMSG;
    }
    values.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        Value v;
        std::uint32_t units = 0, size = 0;
        std::string_view name, data;
        if (!getU32(in, units) || units > kMaxValueNameUnits || !getBytes(in, 2 * units, name) ||
            !getU32(in, v.type) || !getU32(in, size) || size > kMaxValueBytes ||
            !getBytes(in, size, data)) {
            return EBADMSG;
        }
        for (std::size_t k = 0; k < name.size(); k += 2) {
            v.name += static_cast<char16_t>(static_cast<unsigned char>(name[k]) |
                                            static_cast<unsigned char>(name[k + 1]) << 8);
        }
        v.data = data;
        values.push_back(std::move(v));
    }
    return in.empty() ? 0 : EBADMSG;
}

// Reads the whole values file; a key without one holds no values.
int loadValues(const std::string& folder, std::vector<Value>& values) {
    values.clear();
    const int fd = open((folder + kValuesFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    std::string bytes;
    char buf[65536];
    int err = 0;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { err = errno; break; }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxKeyBytes) {
            err = EBADMSG;
            break;
        }
    }
    close(fd);
    return err ? err : decode(bytes, values);
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Replaces the values file: a temporary file (mode 0600 from mkstemp) is
// written and flushed, then renamed over the old one, and the folder is
// flushed so the rename survives a crash.
int storeValues(const std::string& folder, const std::vector<Value>& values) {
    std::string tmp = folder + "/.values.XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string bytes = encode(values);
    int err = bytes.size() > kMaxKeyBytes ? ENOSPC : writeAll(fd, bytes);
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(tmp.c_str(), (folder + kValuesFile).c_str()) != 0) err = errno;
    if (err) {
        unlink(tmp.c_str());
        return err;
    }
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        if (fsync(dir) != 0) err = errno;
        close(dir);
    }
    return err;
}

// Holds the key's exclusive lock for the life of the object.
class KeyLock {
public:
    explicit KeyLock(const std::string& folder)
        : fd_(open((folder + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error_ = errno;
                return;
            }
        }
    }
    ~KeyLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    KeyLock(const KeyLock&) = delete;
    KeyLock& operator=(const KeyLock&) = delete;
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

// Writes the key's name as created into its new folder. A name that could
// not be kept only loses its letter case in listings.
void keepName(const std::string& folder, std::u16string_view name) {
    const int fd = open((folder + "/" + kNameFile).c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)writeAll(fd, rw::utf16ToUtf8(name));  // see above: only the case is at stake
    close(fd);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The folder name's bytes with every %XX turned back into its byte.
std::string decodedName(std::string_view folder) {
    std::string out;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const int high = i + 2 < folder.size() && folder[i] == '%' ? hexDigit(folder[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(folder[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high << 4 | low);
            i += 2;
        } else {
            out += folder[i];
        }
    }
    return out;
}

// The name of the key kept in the folder dir/entry: the ".name" file when it
// encodes to the folder's name (a damaged or planted one is ignored), else
// the folder's name decoded.
std::u16string keyNameOf(int dir, const char* entry) {
    std::u16string name = rw::utf8ToUtf16(decodedName(entry));
    const int key = openat(dir, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (key < 0) return name;
    const int fd = openat(key, kNameFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    close(key);
    if (fd < 0) return name;
    char text[kMaxKeyNameBytes];
    const ssize_t n = read(fd, text, sizeof text);
    close(fd);
    if (n <= 0) return name;
    std::u16string kept = rw::utf8ToUtf16(std::string_view(text, static_cast<std::size_t>(n)));
    return encodedName(kept) == entry ? kept : name;
}

// Takes the exclusive lock of the key open as dir; -1 with errno on failure.
int lockKeyAt(int dir) {
    const int fd = openat(dir, kLockFile + 1, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int err = errno;
            close(fd);
            errno = err;
            return -1;
        }
    }
    return fd;
}

// Removes the key folder `name` of the folder open as parent, with its
// keys below: the key's lock is held while its entries are removed, and
// every entry is opened without following a link.
int removeKeyAt(int parent, const char* name) {
    const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return errno == ENOENT ? 0 : errno;
    const int lock = lockKeyAt(dir);
    int err = lock < 0 ? errno : 0;
    DIR* listing = err ? nullptr : fdopendir(dup(dir));
    if (!err && !listing) err = errno;
    std::vector<std::string> entries;
    while (listing) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (!entry) break;
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") entries.emplace_back(entryName);
    }
    if (listing) closedir(listing);
    for (const std::string& entry : entries) {
        if (err) break;
        struct stat st {};
        if (fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) err = errno;
        } else if (S_ISDIR(st.st_mode)) {
            err = removeKeyAt(dir, entry.c_str());
        } else if (entry != kLockFile + 1 && unlinkat(dir, entry.c_str(), 0) != 0 && errno != ENOENT) {
            err = errno;
        }
    }
    // The lock file goes last, while its lock is still held, so that a
    // writer waiting for it finds the key gone once it has the lock.
    if (!err && unlinkat(dir, kLockFile + 1, 0) != 0 && errno != ENOENT) err = errno;
    if (!err && unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) err = errno;
    if (lock >= 0) close(lock);
    close(dir);
    return err;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

// Dots and slashes are always escaped, so "." and ".." cannot name anything
// but a key.
std::string encodedName(std::u16string_view key) {
    std::u16string lower(key);
    for (char16_t& c : lower) c = RWWString::lowerOf(c);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : rw::utf16ToUtf8(lower)) {
        if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == ' ' || b == '_' || b == '-') {
            out += static_cast<char>(b);
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

const char* registryErrorText(int error) {
    return error == kErrorMoreData ? "More data is available than the buffer can hold." : nullptr;
}

std::string stateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::string(state) + "/zq";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/state/zq";
}

std::string registryRoot() {
    if (const char* root = std::getenv("ZQ_REGISTRY_ROOT"); root && *root) return root;
    const std::string state = stateFolder();
    return state.empty() ? std::string() : state + "/registry";
}

int RegistryKey::create(std::u16string_view path) { return walk(path, true); }

int RegistryKey::open(std::u16string_view path) { return walk(path, false); }

int RegistryKey::walk(std::u16string_view path, bool createMissing) {
    folder_.clear();
    std::string folder = registryRoot();
    if (folder.empty()) return ENOENT;
    if (createMissing) {
        if (int err = makeFolders(folder)) return err;
    }
    while (!path.empty()) {
        const std::size_t cut = path.find(u'\\');
        const std::u16string_view part = path.substr(0, cut);
        path.remove_prefix(cut == std::u16string_view::npos ? path.size() : cut + 1);
        if (part.empty()) continue;
        folder += '/';
        folder += encodedName(part);
        if (createMissing) {
            bool made = false;
            if (int err = makeFolder(folder, &made)) return err;
            if (made) keepName(folder, part);
        }
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return errno == ENOENT ? kErrorFileNotFound : errno;
    if (!S_ISDIR(st.st_mode)) return kErrorFileNotFound;
    folder_ = std::move(folder);
    return 0;
}

int RegistryKey::setValue(std::u16string_view name, RegType type, const void* data, std::size_t size) {
    if (!isOpen()) return EBADF;
    if (name.size() > kMaxValueNameUnits || size > kMaxValueBytes || (size && !data)) return EINVAL;
    KeyLock lock(folder_);
    if (lock.error()) return lock.error();
    std::vector<Value> values;
    if (int err = loadValues(folder_, values)) return err;
    Value* target = nullptr;
    for (Value& v : values) {
        if (sameName(v.name, name)) {
            target = &v;
            break;
        }
    }
    if (!target) {
        target = &values.emplace_back();
        target->name = name;
    }
    target->type = static_cast<std::uint32_t>(type);
    target->data.assign(static_cast<const char*>(data), size);
    return storeValues(folder_, values);
}

int RegistryKey::queryValue(std::u16string_view name, RegType* type, void* data,
                            std::size_t* size) const {
    if (!isOpen()) return EBADF;
    if (!size) return EINVAL;
    std::vector<Value> values;
    if (int err = loadValues(folder_, values)) return err;
    for (const Value& v : values) {
        if (!sameName(v.name, name)) continue;
        if (type) *type = static_cast<RegType>(v.type);
        const std::size_t room = *size;
        *size = v.data.size();
        if (!data) return 0;
        if (room < v.data.size()) return kErrorMoreData;
        std::memcpy(data, v.data.data(), v.data.size());
        return 0;
    }
    return kErrorFileNotFound;
}

int RegistryKey::values(std::vector<ValueEntry>& entries) const {
    entries.clear();
    if (!isOpen()) return EBADF;
    std::vector<Value> stored;
    if (int err = loadValues(folder_, stored)) return err;
    for (Value& v : stored) entries.push_back({std::move(v.name), static_cast<RegType>(v.type), std::move(v.data)});
    return 0;
}

int RegistryKey::subKeys(std::vector<std::u16string>& names) const {
    names.clear();
    if (!isOpen()) return EBADF;
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno == ENOENT ? kErrorFileNotFound : errno;
    DIR* listing = fdopendir(dir);
    if (!listing) {
        const int err = errno;
        close(dir);
        return err;
    }
    while (const dirent* entry = readdir(listing)) {
        // Key folders are the only folders, and never start with a dot.
        if (entry->d_name[0] == '.') continue;
        struct stat st {};
        if (fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        names.push_back(keyNameOf(dir, entry->d_name));
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return 0;
}

int deleteKey(std::u16string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t cut = path.find(u'\\');
        const std::u16string_view part = path.substr(0, cut);
        path.remove_prefix(cut == std::u16string_view::npos ? path.size() : cut + 1);
        if (!part.empty()) parts.push_back(encodedName(part));
    }
    if (parts.empty()) return EINVAL;
    const std::string root = registryRoot();
    if (root.empty()) return kErrorFileNotFound;
    int parent = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return errno == ENOENT ? kErrorFileNotFound : errno;
    // The keys above it are walked without following a link, as the key's own tree is.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = openat(parent, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        close(parent);
        if (next < 0) return err == ENOENT || err == ENOTDIR || err == ELOOP ? kErrorFileNotFound : err;
        parent = next;
    }
    struct stat st {};
    int err = 0;
    if (fstatat(parent, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        err = kErrorFileNotFound;
    else
        err = removeKeyAt(parent, parts.back().c_str());
    close(parent);
    return err;
}

}  // namespace zqwin
