// The quiesce files of an instance and of a database.
#include "quiescefile.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "filetext.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlofile.h"

namespace kvt::inst {

namespace {

// Stores a quiesce as two lines of text, user then group, and judges whether a user may pass it.
// The instance's functions only pick the path and hand over to the path-based ones, which serve a
// database's file too. Reading gives no state when the file is missing and a state that matches
// nobody when it is broken, so callers must keep those two results apart.
constexpr size_t kMaxQuiesceBytes = 1024;

}  // namespace

std::string quiesceFile(const InstanceLayout& layout) { return layout.cfgFolder() + "/quiesce"; }
std::string databaseQuiesceFile(const std::string& databaseFolder) { return databaseFolder + "/kvtstate"; }

int32_t writeQuiesceFile(const std::string& path, const QuiesceState& state) {
    // A line break inside a name would shift the border between user and group when the file is
    // read back.
    if (!isLineSafe(state.user) || !isLineSafe(state.group)) return SQLO_CALL_FAILED;
    const std::string text = state.user + "\n" + state.group + "\n";
    return kvtSafeWrite(path.c_str(), text.data(), text.size(), 0600);
}

int32_t removeQuiesceFile(const std::string& path) {
    const int rc = sqlodelete(path.c_str(), 0);
    return rc == SQLO_NOT_FOUND ? 0 : rc;
}

std::optional<QuiesceState> readQuiesceFile(const std::string& path) {
    std::string text;
    const int32_t rc = readWholeFile(path, kMaxQuiesceBytes, text);
    if (rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND) return std::nullopt;
    QuiesceState state;
    const size_t end = text.find('\n');
    if (rc != 0 || end == std::string::npos || text.back() != '\n') return QuiesceState{"\n", "\n"};  // admits nobody
    state.user = text.substr(0, end);
    // For "bob\nadm\n" the size is 8 and end is 3, so the group starts at 4 and has 8 - 3 - 2 = 3
    // characters, which leaves out both line ends.
    state.group = text.substr(end + 1, text.size() - end - 2);
    return state;
}

int32_t writeQuiesce(const InstanceLayout& layout, const QuiesceState& state) {
    return writeQuiesceFile(quiesceFile(layout), state);
}

int32_t removeQuiesce(const InstanceLayout& layout) { return removeQuiesceFile(quiesceFile(layout)); }

std::optional<QuiesceState> readQuiesce(const InstanceLayout& layout) { return readQuiesceFile(quiesceFile(layout)); }

bool quiesceAdmits(const QuiesceState& state, const std::string& user) {
    if (user.empty()) return false;
    if (!state.user.empty() && state.user == user) return true;
    if (state.group.empty()) return false;
    std::vector<char> buffer(16384);
    group wanted{}, *foundGroup = nullptr;
    passwd account{}, *foundUser = nullptr;
    if (getgrnam_r(state.group.c_str(), &wanted, buffer.data(), buffer.size() / 2, &foundGroup) != 0 || !foundGroup)
        return false;
    const gid_t gid = wanted.gr_gid;
    if (getpwnam_r(user.c_str(), &account, buffer.data() + buffer.size() / 2, buffer.size() / 2, &foundUser) != 0 ||
        !foundUser)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // With too little room the call returns -1 and sets count to the number needed, hence one
    // retry at that size; a second failure refuses the user. The list includes the primary group
    // passed in, so that group admits as well.
    if (getgrouplist(user.c_str(), account.pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (getgrouplist(user.c_str(), account.pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(size_t(count));
    for (gid_t g : groups)
        if (g == gid) return true;
    return false;
}

}  // namespace kvt::inst
