/*
 * Puts one regular file, link or pipe where the reader looks, calls wmiReadCommandResult once, and
 * compares the answer with one worked out separately from the same bytes. The scratch folder and
 * its registry profile are made at the first call and shared by later ones, so a call clears its
 * names again before it returns. ZQ_REGISTRY_ROOT points into that folder while the profile is
 * written and during the read, then goes back to the caller's value.
 */
#include "resultfilecheck.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "RegistryKey.h"
#include "instances.h"
#include "kvtchannel.h"

namespace {

constexpr const char* kInstance = "KVTF";
// In lowercase hex this is the suffix of the name kvtstart.4d2 used below, so the two must change
// together.
constexpr DWORD kPid = 0x4d2;

// The check's own registry while it lives; the caller's again after.
class RegistryRoot {
public:
    explicit RegistryRoot(const std::string& root) {
        const char* now = getenv("ZQ_REGISTRY_ROOT");
        had_ = now != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv gave.
        if (had_) previous_ = now;
        setenv("ZQ_REGISTRY_ROOT", (root + "/registry").c_str(), 1);
    }
    ~RegistryRoot() {
        if (had_) setenv("ZQ_REGISTRY_ROOT", previous_.c_str(), 1);
        else unsetenv("ZQ_REGISTRY_ROOT");
    }

private:
    bool had_ = false;
    std::string previous_;
};

// A registry and an instance profile of the check's own, made once.
struct Place {
    std::string root, tmp;
    Place() {
        char folder[] = "/tmp/kvtresultXXXXXX";
        root = mkdtemp(folder) ? folder : "";
        RegistryRoot here(root);
        tmp = root + "/KVTF/tmp";
        mkdir((root + "/KVTF").c_str(), 0700);
        mkdir(tmp.c_str(), 0700);
        zqwin::RegistryKey key;
        const std::u16string wideRoot(root.begin(), root.end());
        key.create(u"SOFTWARE\\JQZ\\KVT\\PROFILES\\KVTF");
        // The size is in bytes and counts the terminator: a 20-character root gives (20 + 1) * 2 =
        // 42.
        key.setValue(u"KVTINSTPROF", zqwin::RegType::String, wideRoot.c_str(), (wideRoot.size() + 1) * 2);
    }
    ~Place() {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
};

const Place& place() {
    static const Place p;
    return p;
}

// The bytes FF FF FF FF give -1 even with nothing behind them; another leading word needs a whole
// sqlca after it, and ca is filled only then.
int32_t expected(const std::string& content, struct sqlca& ca) {
    if (content.size() < 4) return -1652;
    const auto* b = reinterpret_cast<const unsigned char*>(content.data());
    const int32_t word = int32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    if (word == -1) return -1;
    if (content.size() < 4 + KVT_SQLCA_SIZE) return -1652;
    kvtSqlcaFromBytes(b + 4, &ca);
    return 0;
}

}  // namespace

ResultFileCheck checkResultFileInput(const std::uint8_t* data, std::size_t size) {
    ResultFileCheck check;
    const Place& p = place();
    if (p.root.empty()) return {"no scratch folder"};
    const int form = size ? data[0] % 3 : 0;
    const std::string content(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    const std::string name = p.tmp + "/kvtstart.4d2";
    const std::string target = p.root + "/target";
    if (form == 2) {
        mkfifo(name.c_str(), 0600);
    } else {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the reader runs.
        std::ofstream(form == 1 ? target : name, std::ios::binary | std::ios::trunc) << content;
        if (form == 1) symlink(target.c_str(), name.c_str());
    }
    struct sqlca read {}, want {};
    const RegistryRoot registry(p.root);
    const int32_t result = wmiReadCommandResult(u"kvtstart", kPid, kInstance, &read);
    const int32_t should = form == 0 ? expected(content, want) : -1652;
    struct stat st {};
    // lstat looks at the name itself, so a link left behind is seen even if its target is gone.
    if (lstat(name.c_str(), &st) == 0) check.failure = "the file was left under its name";
    else if (result != should)
        check.failure = "answered " + std::to_string(result) + " for " + std::to_string(should);
    else if (result == 0 && std::memcmp(&read, &want, sizeof read) != 0)
        check.failure = "the sqlca differs from the file's";
    unlink(name.c_str());
    unlink(target.c_str());
    return check;
}
