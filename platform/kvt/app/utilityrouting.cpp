/*
 * Works out which database a utility call concerns and checks the media lists that go with it. A
 * target is found from an alias, or from the current CLI connection, whose data source name is
 * then looked up as an alias. The media functions validate a caller's list and flatten its entries
 * into bytes for a request. Their byte buffers are meaningful only on success, as a refusal midway
 * leaves the earlier entries in place.
 */
#include "utilityrouting.h"

#include <sqlext.h>

#include <cstring>

#include "directories.h"
#include "kvtchannel.h"
#include "kvtsqlcli.h"
#include "recordtext.h"
#include "sqle.h"
#include "sqlu.h"

namespace kvt::app {

Outcome utilityTarget(const char* alias, std::optional<UtilityTarget>& target) {
    const std::optional<std::string> name = directoryName(alias);
    // The rejected alias is quoted up to 64 characters, so an overlong or unterminated one cannot
    // make the scan run on.
    if (!name) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {alias ? std::string(alias, strnlen(alias, 64)) : ""});
    std::optional<inst::InstanceLayout> current;
    if (int32_t rc = currentLayout(current)) return Outcome(rc);
    inst::DirEntry entry;
    if (findInDirectory(systemDatabaseDirectory(*current), *name, entry).failed())
        return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {*name});
    std::optional<LocalDatabase> database;
    if (Outcome found = localDatabaseOf(*current, entry, database); found.failed()) {
        // A database at another node is not this instance's to back up.
        if (entry.get("type") == std::string(1, SQLE_REMOTE))
            return Outcome(SQLE_RC_COMM_ERROR, {"REMOTE", entry.get("node")});
        return found;
    }
    target = UtilityTarget{*current, *database, *name};
    return Outcome();
}

// `dbc` is set even when the lookup fails later, so a non-null handle does not mean that a target
// was found.
Outcome connectionTarget(SQLHDBC& dbc, std::optional<UtilityTarget>& target) {
    dbc = kvtcliCurrentConnection();
    if (!dbc) return Outcome(SQLU_RC_NO_CONNECTION);
    char dataSource[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLSMALLINT length = 0;
    // The name is empty when the connection was made without a data source; there is then no alias
    // to look up.
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DATA_SOURCE_NAME, dataSource, sizeof dataSource, &length)) ||
        !dataSource[0])
        return Outcome(SQLU_RC_NO_CONNECTION);
    return utilityTarget(dataSource, target);
}

Outcome mediaBytes(const sqlu_media_list* media, char& type, uint32_t& sessions, std::vector<unsigned char>& bytes) {
    constexpr size_t kMediaPath = sizeof(sqlu_media_entry::media_entry);
    type = SQLU_LOCAL_MEDIA;
    sessions = 0;
    bytes.clear();
    if (!media) return Outcome();
    type = media->media_type;
    if (media->sessions < 0) return badParameter("sessions");
    sessions = uint32_t(media->sessions);
    // For other media the type and session count are returned with no bytes; the entries need
    // vendorBytes, which reads the list's other pointer.
    if (type != SQLU_LOCAL_MEDIA) return Outcome();
    if (sessions > 0 && !media->target.media) return badParameter("media");
    for (uint32_t i = 0; i < sessions; ++i) {
        const char* path = media->target.media[i].media_entry;
        const size_t length = strnlen(path, kMediaPath);
        // A length equal to the field's size means that no terminator was found. Relative paths
        // are refused too.
        if (length == 0 || length == kMediaPath || path[0] != '/') return badParameter("media_entry");
        // The entry starts as zeros and only the path is copied, so the caller's leading 4 bytes
        // and whatever follows the terminator do not travel.
        unsigned char entry[sizeof(sqlu_media_entry)] = {};
        std::memcpy(entry + 4, path, length);
        bytes.insert(bytes.end(), entry, entry + sizeof entry);
    }
    return Outcome();
}

Outcome vendorBytes(const sqlu_media_list* media, uint32_t& sessions, std::vector<unsigned char>& bytes) {
    // Each entry is 4 bytes, a 256-byte library, 4 more bytes and a 256-byte object: the object
    // starts at 264 and ends at 520.
    constexpr size_t kEntry = 520, kLibraryAt = 4, kLibrary = 256, kObjectAt = 260 + kLibraryAt, kObject = 256;
    sessions = 0;
    bytes.clear();
    // The entries travel in one frame with the rest of the request.
    if (!media || media->sessions <= 0 || size_t(media->sessions) > KVT_CHANNEL_MAX_BODY / kEntry)
        return badParameter("sessions");
    if (!media->target.other) return badParameter("media");
    const auto* entries = static_cast<const unsigned char*>(media->target.other);
    for (int32_t i = 0; i < media->sessions; ++i) {
        const unsigned char* e = entries + size_t(i) * kEntry;
        const size_t library = strnlen(reinterpret_cast<const char*>(e + kLibraryAt), kLibrary);
        // The library must be named, while the object may be empty; both must be terminated within
        // their fields.
        if (library == 0 || library == kLibrary || strnlen(reinterpret_cast<const char*>(e + kObjectAt), kObject) == kObject)
            return badParameter("shr_lib");
        bytes.insert(bytes.end(), e, e + kEntry);
    }
    sessions = uint32_t(media->sessions);
    return Outcome();
}

Outcome storeRefusal(const char* call, StoreKind store) {
    return Outcome(SQLU_RC_STORE_REFUSES, {call, storeTypeOf(store)});
}

}  // namespace kvt::app
