#include "RegistryKey.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A key name as a folder name: lower case, UTF-8, every byte outside
// [a-z0-9 _-] as %XX. Dots and slashes are always escaped, so "." and ".."
// cannot name anything but a key.
std::string folderName(std::u16string_view key) {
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

int makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    return errno;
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
        folder += folderName(part);
        if (createMissing) {
            if (int err = makeFolder(folder)) return err;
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

}  // namespace zqwin
