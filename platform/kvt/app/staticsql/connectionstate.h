// What the static-SQL runtime keeps of a CLI connection for the length of
// its session (kvtcliConnectionSession): per package the catalog's package
// (looked up once) and its sections, each with its statement handle
// prepared once and its cursor. A new connect starts afresh: what was kept
// of an earlier session is forgotten (its handles went with its
// disconnect), but for the packages read over a connection kept for reuse.
#pragma once

#include <sql.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostvariables.h"
#include "packages.h"

namespace kvt::app::staticsql {

struct Section {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::string prepared;   // the text the handle holds prepared
    std::string given;      // the text of a PREPARE on the section, which replaces the package's
    bool open = false;
    SQLSMALLINT columns = 0;
    std::vector<SQLLEN> inputLengths;
    OutputColumns outputs;
};

struct PackageState {
    std::optional<BoundPackage> bound;
    std::map<uint16_t, Section> sections;
};

struct ConnectionState {
    SQLHDBC dbc = SQL_NULL_HDBC;
    uint64_t session = 0;
    // The driver's connection the handle reaches and its session: the
    // handle's own, or a connection its environment keeps for reuse.
    SQLHDBC driver = SQL_NULL_HDBC;
    uint64_t driverSession = 0;
    std::mutex mutex;  // held by the call that works on the connection
    std::map<std::string, PackageState> packages;  // by "collection.package"
    uint64_t generation = 0;  // counts the changes of any package's `bound`

    ~ConnectionState();
    // Closes every open cursor: the unit of work ended.
    void closeCursors();
};

// The state of the connection's current session; null for a handle that
// is not connected. It stays valid until the thread's next call of this
// (the thread keeps it), so a statement holds it without a count of its own.
ConnectionState* connectionState(SQLHDBC dbc);
// A bind ran: every connection reads its packages from the catalog again.
void forgetPackages();

}  // namespace kvt::app::staticsql
