// The image tree's names and the history's location texts.
#include <cstdio>
#include <cstring>
#include <string>

#include "imagenames.h"
#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqlt.h"
#include "sqlu.h"

namespace {

constexpr uint32_t kComponent = 21, kFunction = 1160;
constexpr size_t kLocationSize = 256;  // 255 characters and the zero

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The path without one trailing separator.
std::string withoutSeparator(const char* path) {
    std::string p = path ? path : "";
    // Takes off a single separator: "/a//" becomes "/a/", and "/" becomes empty, after which the
    // "/" put before the next piece restores the root.
    if (!p.empty() && isSeparator(p.back())) p.pop_back();
    return p;
}

void note(uint32_t probe, const char* text, long value) {
    sqlt_logerr_str(kComponent, kFunction, probe, text, &value, sizeof value, 2);
}

}  // namespace

// The path grows in a string and is copied at the end, so out is untouched on failure. A null
// target counts as empty, but alias, and from level 1 on instance, are appended directly and must
// not be null.
int sqluBuildImagePath(const char* target, const char* alias, int32_t type, const char* instance, int16_t node,
                       int16_t catalogNode, const char* timestamp, int32_t sequence, int32_t levels, char* out,
                       size_t size) {
    if (levels < 0 || levels > 6 || !out || size == 0) return -1;
    const size_t stamp = timestamp ? std::strlen(timestamp) : 0;
    // Each level asks just for what it uses: a stamp of 10 characters is enough for level 4 and
    // fails at level 5. The sequence must fit three digits.
    if ((levels >= 4 && stamp < 8) || (levels >= 5 && stamp < 14) || (levels >= 6 && (sequence < 1 || sequence > 999)))
        return -1;
    std::string p = withoutSeparator(target) + "/" + alias + "." + std::to_string(type);
    char piece[32];
    if (levels >= 1) p += std::string("/") + instance;
    // The comma first formats, then yields piece as the text to append. Four digits are a minimum:
    // 7 gives NODE0007, 12345 gives NODE12345. The search compares with the same format, so the
    // two must change together.
    if (levels >= 2) p += (std::snprintf(piece, sizeof piece, "/NODE%04d", node), piece);
    if (levels >= 3) p += (std::snprintf(piece, sizeof piece, "/CATN%04d", catalogNode), piece);
    if (levels >= 4) p += "/" + std::string(timestamp, 8);
    // Characters 0 to 7 name the date folder and 8 to 13 the file. Level 5 ends in the dot, so
    // that level 6 adds just the digits, such as 007 for sequence 7.
    if (levels >= 5) p += "/" + std::string(timestamp + 8, 6) + ".";
    if (levels >= 6) p += (std::snprintf(piece, sizeof piece, "%03d", int(sequence)), piece);
    // The closing zero needs a byte too: a path of 100 characters needs a size of 101.
    if (p.size() >= size) return -1;
    std::memcpy(out, p.c_str(), p.size() + 1);
    return 0;
}

int sqluBuildBackupLocation(char* location, const char* sessionPath, char mediaType, int32_t useImageIdentity,
                            const SQLU_BAGT_CB* agent) {
    const char* library = mediaType == 'O'   ? (agent->vendorLibrary[1][0] ? agent->vendorLibrary[1] : agent->vendorLibrary[0])
                          : mediaType == 'X' ? SQLU_XBSA_LIBRARY
                                             : SQLU_STORAGE_MANAGER_LIBRARY;
    if (mediaType != 'L') {
        std::snprintf(location, kLocationSize, "%s", library);
        return 0;
    }
    const std::string path = withoutSeparator(sessionPath);
    // Stored before anything can fail, so the location holds the path on every later return, a
    // failed attribute call included. A path over 255 characters is cut here, while the attribute
    // call still gets it whole.
    std::snprintf(location, kLocationSize, "%s", path.c_str());
    uint32_t attributes = 0;
    if (int rc = sqloFileAttrib(path.c_str(), &attributes)) {
        note(10, "Invalid device path.\n", rc);
        return rc;
    }
    if (!(attributes & (SQLO_ATTR_FOLDER | SQLO_ATTR_DEVICE))) return 0;  // a plain file names itself
    const sqluImageIdentity& id = agent->identity;
    const char* alias = useImageIdentity ? id.alias : agent->requestAlias;
    const long type = useImageIdentity ? id.backupType : agent->requestBackupType;
    char text[kLocationSize * 2];
    const int n = std::snprintf(text, sizeof text, "/%s.%ld/%s/NODE%4.4d/CATN%4.4d/", alias, type, id.instance, id.node,
                                id.catalogNode);
    // snprintf answers the length it needed even when text was cut, so a cut text is refused here
    // as well. The 8 stands for the date: a path of 100 with n of 146 makes 254 and fits, 147
    // makes 255 and does not.
    if (n < 0 || path.size() + size_t(n) + 8 >= kLocationSize - 1) {
        note(20, "Unable to append the full path location.\n", long(path.size()));
        // Not an error to the caller: the location still names the session's path.
        return 0;
    }
    const std::string full = path + text + std::string(id.timestamp, strnlen(id.timestamp, 8));
    std::memcpy(location, full.c_str(), full.size() + 1);  // shorter than 255, checked above
    return 0;
}

int sqluGetSessionLocation(const SQLU_BAGT_CB* agent, const sqluMediaTableEntry* mediaTable,
                           const sqlu_media_list* mediaList, int32_t index, int32_t useImageIdentity, char* deviceType,
                           char* location) {
    *deviceType = mediaTable[index].deviceType;
    // Entries are looked up for 'L' alone; the other types get an empty path, which
    // sqluBuildBackupLocation does not use for them. The index must be valid in the media table
    // and in the location list.
    const char* path = mediaList->media_type == 'L' && mediaList->target.location
                           ? mediaList->target.location[index].location_entry
                           : "";
    return sqluBuildBackupLocation(location, path, mediaList->media_type, useImageIdentity, agent);
}
