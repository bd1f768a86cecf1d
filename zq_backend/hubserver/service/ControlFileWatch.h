// ControlFileWatch: notices that the SQLite control file under a running
// program was deleted or replaced. SQLite goes on writing into a file it has
// open after its name is gone, and what it writes there is lost at the next
// stop; so before a commit the store asks whether the file at the control
// file's path is still the one the connection opened (same device and
// inode). The path comes from the connection itself (the file attached under
// the prefix). PostgreSQL has no such file: nothing is watched.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ControlFileWatch {
public:
    // Looks at the path at most this often.
    static constexpr auto kInterval = std::chrono::seconds(1);

    // Takes the file the connection has attached under prefix as the one to
    // watch (SQLite; on other back ends nothing is watched).
    ZQRC watch(ZQOdbcConnect& connection, const ZQSTRING& prefix);
    // True when the file at the path is not the watched one any more; looks
    // at most once per kInterval, else answers as last time.
    bool gone();
    // A file is at the path again (any file: connecting tells whether it is
    // a control file).
    bool present() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool gone_ = false;
    std::chrono::steady_clock::time_point nextLook_;
};
