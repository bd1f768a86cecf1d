/*
 * Creates, catalogs, prepares and tests a control database, using the engine's administration
 * calls for the database itself and the ODBC layer for the work inside it. Administration calls
 * report through an sqlca, which adminFailure turns into a ZQRC. Preparation has a fixed order:
 * find the node of the alias, attach to it if there is one, raise the application heap, detach,
 * then connect, open the schema, commit and free the ODBC environment. Preparation and the
 * connection test both use connection 0 of the shared environment and free that environment at the
 * end of a successful run.
 */
#include "controldbcreation.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "failure.h"
#include "setupcodes.h"
#include "sqlca.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlomsg.h"

namespace {

// The word that stands for an omitted argument. The comparison is exact, so an empty text counts
// as given.
constexpr const char* kNotGiven = "NULL";
constexpr const char* kDefaultCodeSet = "CP437";  // the code set of code page 437
constexpr const char* kDefaultTerritory = "En_US";
constexpr const char* kCatalogComment = "ZQ Control Database Cataloged";
constexpr uint16_t kApplicationHeapToken = 51;  // the engine keeps it unsigned
constexpr uint16_t kApplicationHeapPages = 4096;

bool given(const ZQSTRING& word) { return word != ZQSTRING(kNotGiven); }

std::string text(const ZQSTRING& word) { return word.toAscii().c_str(); }

// Directory fields have a fixed width, are padded with blanks and may lack an end character, so
// strnlen limits the read to the field. "ZQCTL   " gives "ZQCTL"; a field of blanks gives an empty
// string.
std::string trimmed(const char* field, std::size_t size) {
    std::string s(field, strnlen(field, size));
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The failure of an administration call, from its sqlca.
ZQRC adminFailure(const sqlca& ca, int code, const char* method) {
    // The SQL code is always kept as the secondary code, so a caller may pass a code of its own as
    // the main one, as CatalogControlDatabase does.
    ZQRC rc = makeFailure({.code = code, .secondary = ca.sqlcode, .domain = ZQRC::ODBC, .method = method,
                           .origin = kProcessOrigin});
    // The sqlstate field has no end character, so the string is built with the field's size.
    const std::string state(ca.sqlstate, sizeof ca.sqlstate);
    rc.SetSQLState(ZQSTRING(state.c_str()));
    // Zeroed because the result of sqlogstt is ignored: if it writes nothing, the message is empty
    // rather than undefined.
    char message[1024] = {};
    (void)sqlogstt(message, sizeof message, 80, state.c_str());
    rc.SetSystemMessage(ZQSTRING(message));
    return rc;
}

ZQRC tooLong(const char* method, const ZQSTRING& word, const char* field) {
    return makeFailure({.code = setupcode::kTerritoryTooLong, .method = method, .origin = kProcessOrigin,
                        .tokens = {word, field}});
}

// Copies a word into a field that holds it with its end; false when it does not fit.
bool fill(char* field, std::size_t size, const std::string& word) {
    // An equal size is refused as well, because the end character needs a place: a field of 10
    // bytes takes 9 characters at most.
    if (word.size() >= size) return false;
    std::memcpy(field, word.c_str(), word.size() + 1);
    return true;
}

// The directory entry's node of the alias; empty when there is none.
ZQRC nodeOfAlias(const std::string& alias, std::string& node) {
    sqlca ca{};
    uint16_t handle = 0, count = 0;
    if (sqledosd("", &handle, &count, &ca) != 0 || ca.sqlcode != 0)
        return adminFailure(ca, ca.sqlcode, "PrepareControlDatabase");
    ZQRC rc;
    // Each sqledgne call delivers the next entry, so i only limits the number of reads. An alias
    // that is not in the directory leaves node empty and is no failure.
    for (uint16_t i = 0; i < count; ++i) {
        sqledinfo* entry = nullptr;
        if (sqledgne(handle, &entry, &ca) != 0 || ca.sqlcode != 0) {
            rc = adminFailure(ca, ca.sqlcode, "PrepareControlDatabase");
            // Leaves the loop instead of returning, so that the directory scan is still closed
            // below.
            break;
        }
        if (trimmed(entry->alias, sizeof entry->alias) == alias) {
            node = trimmed(entry->nodename, sizeof entry->nodename);
            break;
        }
    }
    // Closing has an sqlca of its own, and its failure is reported only when the reading had none;
    // the first failure wins.
    sqlca closed{};
    if (sqledcls(handle, &closed) != 0 || closed.sqlcode != 0)
        if (rc == 0) rc = adminFailure(closed, closed.sqlcode, "PrepareControlDatabase");
    return rc;
}

// Application heap of the database at 4096 pages at least.
ZQRC raiseApplicationHeap(const std::string& database) {
    uint16_t heap = 0;
    // The item points at heap, so the read below stores into that variable and the update sends
    // whatever it holds by then.
    sqlfupd item{.token = kApplicationHeapToken, .ptrvalue = reinterpret_cast<char*>(&heap)};
    sqlca ca{};
    if (sqlfxdb(database.c_str(), 1, &item, &ca) != 0 || ca.sqlcode != 0)
        return adminFailure(ca, ca.sqlcode, "PrepareControlDatabase");
    // The value is only ever raised: 8192 stays as it is, 2048 becomes 4096.
    if (heap >= kApplicationHeapPages) return ZQRC();
    heap = kApplicationHeapPages;
    if (sqlfudb(database.c_str(), 1, &item, &ca) != 0 || ca.sqlcode != 0)
        return adminFailure(ca, ca.sqlcode, "PrepareControlDatabase");
    return ZQRC();
}

}  // namespace

ZQRC freeEnvironment() {
    try {
        // ZQOdbc::free reports a failure by throwing a ZQRC; here it becomes a return value like
        // those of the other functions.
        ZQOdbc::free();
    } catch (const ZQRC& rc) {
        return rc;
    }
    return ZQRC();
}

ZQRC CreateControlDatabase(const ZQSTRING& database, const ZQSTRING& alias, const ZQSTRING& path,
                           const ZQSTRING& codeSet, const ZQSTRING& territory) {
    constexpr const char* kMethod = "CreateControlDatabase";
    sqledbterritoryinfo info{};
    // Code set and territory travel in one structure, so when just one is given the other gets its
    // default: a code set with the territory "NULL" goes out with "En_US".
    if (!fill(info.sqldbcodeset, sizeof info.sqldbcodeset, given(codeSet) ? text(codeSet) : kDefaultCodeSet))
        return tooLong(kMethod, codeSet, "code set");
    if (!fill(info.sqldblocale, sizeof info.sqldblocale, given(territory) ? text(territory) : kDefaultTerritory))
        return tooLong(kMethod, territory, "territory");

    const std::string pathText = text(path);
    // Points into pathText, which therefore has to live until sqlecrea has returned.
    const char* pathArgument = pathText.c_str();
    sqledbterritoryinfo* territoryArgument = &info;
    // With neither word given the structure is not passed at all, and the defaults filled in above
    // go unused.
    if (!given(codeSet) && !given(territory)) {
        territoryArgument = nullptr;  // path alone, or nothing at all
        if (!given(path)) pathArgument = nullptr;
    } else if (!given(path) && given(codeSet) && given(territory)) {
        pathArgument = nullptr;
    }
    const std::string name = text(database), aliasText = text(alias);
    sqlca ca{};
    (void)sqlecrea(name.c_str(), aliasText.c_str(), pathArgument, nullptr, territoryArgument, 0, nullptr, &ca);
    // The sqlcode alone decides, and a positive one, a warning, counts as a failure too.
    if (ca.sqlcode != 0) return adminFailure(ca, ca.sqlcode, kMethod);
    return ZQRC();
}

ZQRC CatalogControlDatabase(const ZQSTRING& database, const ZQSTRING& alias, const ZQSTRING& node,
                            const ZQSTRING& path) {
    const std::string name = text(database), aliasText = text(alias), nodeText = text(node), pathText = text(path);
    sqlca ca{};
    (void)sqlectdd(name.c_str(), aliasText.c_str(), SQLE_REMOTE, given(node) ? nodeText.c_str() : nullptr,
                   given(path) ? pathText.c_str() : nullptr, kCatalogComment, 0, &ca);
    if (ca.sqlcode != 0) return adminFailure(ca, setupcode::kCatalogEntry, "CatalogControlDatabase");
    return ZQRC();
}

ZQRC PrepareControlDatabase(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                            const ZQSTRING& password, int installFlag) {
    // nodeOfAlias compares exactly, so the name is put in upper case for the search; the later
    // calls get it as the caller wrote it.
    ZQSTRING upper = database;
    upper.toUpper();
    std::string node;
    if (ZQRC rc = nodeOfAlias(text(upper), node); rc != 0) return rc;
    sqlca ca{};
    // An entry without a node needs no attachment, and the heap is then raised directly.
    const bool attach = !node.empty();
    if (attach) {
        const std::string user = text(userId), secret = text(password);
        if (sqleatin(node.c_str(), user.c_str(), secret.c_str(), &ca) != 0 || ca.sqlcode != 0)
            return adminFailure(ca, ca.sqlcode, "PrepareControlDatabase");
    }
    ZQRC rc = raiseApplicationHeap(text(database));
    if (attach) {
        // Detaches even when raising the heap failed, so the attachment does not outlive this
        // step; the heap's failure takes precedence over one from detaching.
        sqlca detached{};
        if ((sqledtin(&detached) != 0 || detached.sqlcode != 0) && rc == 0)
            rc = adminFailure(detached, detached.sqlcode, "PrepareControlDatabase");
    }
    if (rc != 0) return rc;

    (void)ZQConfiguration::getInstance();
    ZQOdbcConnect& c = ZQOdbc::getEnv()->connections[0];
    // With installFlag set, the given user id and password are not used for the connection.
    if (rc = c.connect(database, installFlag ? ZQSTRING() : userId, installFlag ? ZQSTRING() : password, installFlag);
        rc != 0)
        return rc;
    ZQSTRING schema;
    // Called for its check alone: a prefix that the dialect refuses ends the run before
    // openSchema, and the resulting schema is not used further.
    if (rc = c.dialect().identifier(prefix, schema); rc != 0) return rc;
    if (rc = c.openSchema(prefix); rc != 0) return rc;
    // Has to precede freeEnvironment, which ends the connection that holds the work of openSchema.
    if (rc = c.commit(); rc != 0) return rc;
    return freeEnvironment();
}

ZQRC TestConnection(const ZQSTRING& database, const ZQSTRING& userId, const ZQSTRING& password) {
    (void)ZQConfiguration::getInstance();
    ZQOdbcConnect& c = ZQOdbc::getEnv()->connections[0];
    // A failed connect is the answer of the test. After a successful one the result of
    // disconnecting is ignored, while a failure to free the environment is still returned.
    if (ZQRC rc = c.connect(database, userId, password, 0); rc != 0) return rc;
    (void)c.disconnect();
    return freeEnvironment();
}
