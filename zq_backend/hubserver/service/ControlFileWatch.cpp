/*
 * Remembers device and inode of the attached SQLite file and later compares them with what stands
 * at the same path. watch must run first; until it has found a file, path_ is empty and gone
 * answers false. The result is kept in gone_ between looks, so frequent calls cost no stat.
 */
#include "ControlFileWatch.h"

#include <sqlext.h>
#include <sys/stat.h>

#include "ZQOdbcCursor.h"

namespace {

// The file attached under the prefix, from SQLite's list of databases.
ZQRC attachedFile(ZQOdbcConnect& connection, const ZQSTRING& prefix, std::string& path) {
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    // The name, its length and the file buffer are bound by address and must stay in place until
    // the fetch.
    std::string name = prefix.toAscii();
    SQLLEN nameLength = static_cast<SQLLEN>(name.size());
    char file[4096] = {};
    SQLLEN fileLength = 0;
    ZQRC rc = cursor.prepare("SELECT file FROM pragma_database_list WHERE name = ? COLLATE NOCASE");
    if (rc == 0)
        rc = cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, name.size() + 1, 0, name.data(),
                                  nameLength, &nameLength);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_CHAR, file, sizeof file, &fileLength);
    if (rc == 0 && cursor.fetch(rc) == 1 && fileLength != SQL_NULL_DATA) path = file;
    // Freed on failure as well; an error from freeing is returned only if the query itself
    // succeeded.
    const ZQRC freed = cursor.free();
    return rc != 0 ? rc : freed;
}

}  // namespace

ZQRC ControlFileWatch::watch(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    path_.clear();
    gone_ = false;
    if (connection.dialect().kind() != SqlDialect::SQLite) return ZQRC();
    if (ZQRC rc = attachedFile(connection, prefix, path_); rc != 0) return rc;
    struct stat file {};
    // An in-memory database has no path; nothing to watch then.
    if (path_.empty() || stat(path_.c_str(), &file) != 0) {
        path_.clear();
        return ZQRC();
    }
    // Device and inode together identify the file, so a new file under the old name is told apart.
    device_ = file.st_dev;
    inode_ = file.st_ino;
    nextLook_ = std::chrono::steady_clock::now() + kInterval;
    return ZQRC();
}

bool ControlFileWatch::gone() {
    if (path_.empty()) return false;
    const auto now = std::chrono::steady_clock::now();
    // After a look at 10.0 s, a call at 10.4 s repeats the last answer; one at 11.0 s looks again.
    if (now < nextLook_) return gone_;
    nextLook_ = now + kInterval;
    struct stat file {};
    // A path that cannot be read counts as gone, just as another file there does.
    gone_ = stat(path_.c_str(), &file) != 0 || file.st_dev != device_ || file.st_ino != inode_;
    return gone_;
}

bool ControlFileWatch::present() const {
    struct stat file {};
    return !path_.empty() && stat(path_.c_str(), &file) == 0;
}
