// The grant table of a database (kvtcatalog.h): lines of "user authority",
// kept small and rewritten whole by the safe writer.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "kvtcatalog.h"
#include "kvtexport.h"
#include "safewriter.h"
#include "sqlidentifier.h"
#include "sqloinst.h"

namespace {

// 1 MiB, applied both when the file is read and when it is rewritten.
constexpr size_t kGrantFileLimit = 1 << 20;
constexpr const char* kAuthorities[] = {"DBADM", "LOAD", "CONTROL"};

std::string grantFile(const char* folder) { return std::string(folder) + "/kvtgrants.cfg"; }

// The cast matters: toupper is undefined for a negative char other than EOF, which bytes above 127
// can be.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A user is an ordinary identifier (its case folded), an authority one of the words.
bool valid(const std::string& user, const std::string& authority) {
    return kvt::values::isOrdinaryIdentifier(user) &&
           std::find(std::begin(kAuthorities), std::end(kAuthorities), authority) != std::end(kAuthorities);
}

// Reads the content as pairs of words, so a stray word would shift every pair after it. DBADM
// stands for each authority: "ANN DBADM" answers true for ANN with LOAD or CONTROL.
bool holds(const std::string& content, const std::string& user, const std::string& authority) {
    std::istringstream in(content);
    std::string u, a;
    while (in >> u >> a)
        if (u == user && (a == authority || a == "DBADM")) return true;
    return false;
}

}  // namespace

// Both words are folded to upper case before they are checked and stored, because holds compares
// exactly. An unknown authority is refused before the file is touched.
extern "C" KVT_EXPORT int kvtGrantWrite(const char* folder, const char* user, const char* authority) {
    if (!folder || !user || !authority) return SQLO_CALL_FAILED;
    const std::string u = upper(user), a = upper(authority);
    if (!valid(u, a)) return SQLO_CALL_FAILED;
    return kvt::safeRewrite(grantFile(folder).c_str(), 0640, kGrantFileLimit, [&](std::string& content) {
        if (!holds(content, u, a) || (a == "DBADM") != holds(content, u, "DBADM")) content += u + " " + a + "\n";
        return 0;
    });
}

// The return code tells whether the question could be answered, `held` the answer, which is 0 on
// any error after the null checks.
extern "C" KVT_EXPORT int kvtGrantHeld(const char* folder, const char* user, const char* authority, int* held) {
    if (!folder || !user || !authority || !held) return SQLO_CALL_FAILED;
    *held = 0;
    const std::string u = upper(user), a = upper(authority);
    if (!valid(u, a)) return SQLO_CALL_FAILED;
    struct stat st {};
    // The account that owns the folder holds every authority without a line in the file, so a
    // database with no grants yet still has someone who may act. If the owner cannot be found, the
    // file alone decides.
    if (stat(folder, &st) == 0)
        if (char owner[256]; sqloAccountOf(static_cast<uint32_t>(st.st_uid), owner, sizeof owner, nullptr) == 0 &&
                             upper(owner) == u)
            return *held = 1, 0;
    std::string content;
    const int rc = kvt::readSmallFile(grantFile(folder).c_str(), kGrantFileLimit, content);
    // No file means that nothing was granted, which is an answer and not an error.
    if (rc == SQLO_NOT_FOUND) return 0;
    if (rc) return rc;
    *held = holds(content, u, a) ? 1 : 0;
    return 0;
}
