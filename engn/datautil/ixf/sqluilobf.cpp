// LOB file references: sqluLobFileLocate resolves an input field that
// names the file holding a LOB value ('name', or 'name.offset.length/'),
// under the load's LOB paths, and fills the value's large-object header
// with the file, the offset and the length; sqluLobFileSize opens a file
// and takes its size.
//
// An input row names the file, and the engine opens it: the name is opened
// read-only without following a link in its last component, only a regular
// file counts (no row makes the load wait on a pipe or read a device), and
// under a LOB path list a name with a ".." step is not found.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqlocp.h"
#include "sqlotext.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqlucodepage.h"
#include "sqluitext.h"

namespace {

constexpr const char* kRoutine = "SQLUIACF";
constexpr int32_t kCut = 3408;
constexpr size_t kNameRoom = SQLU_NAME_SIZE;  // the name area, its NUL included
constexpr uint32_t kOpenRead = 20;            // the reference's open mode
constexpr uint32_t kTrace = (uint32_t(SQLU_COMPONENT) << 16) | 1915;

// The large-object header's file record, offset and length.
sqllf_lob_file* fileRecord(sqllf_cso* header) {
    sqllf_cso_piece* piece = sqllfFirstPiece(header);
    sqllf_lob_file* record = nullptr;
    if (piece->extra >= 16) std::memcpy(&record, sqllfPieceExtra(piece), sizeof record);
    return record ? record : sqluSlotLobFile(header);
}
void setOffset(sqllf_cso* header, uint64_t offset) {
    sqllf_cso_piece* piece = sqllfFirstPiece(header);
    if (piece->extra < 16) return;
    unsigned char* at = sqllfPieceExtra(piece) + sizeof(void*);
    for (int i = 0; i < 8; ++i) at[i] = uint8_t(offset >> (8 * i));
}

bool hasDotDot(const std::string& name) {
    size_t from = 0;
    while (from <= name.size()) {
        size_t to = name.find_first_of("/\\", from);
        if (to == std::string::npos) to = name.size();
        if (name.compare(from, to - from, "..") == 0) return true;
        from = to + 1;
    }
    return false;
}

// The code pages of input and database cannot change a value's length
// in conversion (step 8).
bool lengthKept(uint32_t in, uint32_t db) {
    auto unicode = [](uint32_t c) { return c == 1200 || c == 1202 || c == 13488 || c == 13490 || c == 17584 || c == 17586; };
    const int32_t inClass = sqluGetCodepageClass(in, 0);
    const bool pureDouble = inClass == 2 || inClass == 8;
    if (in == db || in == 0 || db == 0) return true;
    if (unicode(db) && (unicode(in) || pureDouble)) return true;
    if ((in == 1232 || in == 1234) && (db == 1232 || db == 1234)) return true;
    if ((in == 1392 || in == 5488) && (db == 1392 || db == 5488)) return true;
    if (inClass == 7) return false;
    if (db == 954 || db == 964 || db == 1208) return false;
    static constexpr uint32_t changing[] = {930, 933, 935, 937, 939, 954, 964, 1208, 1232, 1234,
                                            1364, 1371, 1388, 1390, 1392, 1399, 5026, 5035, 5488};
    for (uint32_t c : changing)
        if (in == c) return false;
    return !(unicode(in) && pureDouble);
}

// The field's name into `out` (the name area, at most 255 bytes): converted
// into the database code page, or copied under FORCEIN; trailing blanks
// dropped. False when it does not convert or does not fit.
bool nameInto(sqlucacb* cb, const std::string& field, char* out, size_t room) {
    if (room < 1) return false;
    const sqluCodePageBlock* cp = cb ? cb->codePages : nullptr;
    const uint32_t from = cp ? cp->inputCodePage : 0, to = cp ? cp->databaseCodePage : 0;
    size_t n = 0;
    const bool copy = (cb && cb->fileTypeMods && cb->fileTypeMods->forceIn) || from == 0 || to == 0 || from == to;
    if (copy) {
        if (field.size() > room - 1) return false;
        std::memcpy(out, field.data(), field.size());
        n = field.size();
    } else {
        SQLO_CPCV_OUTPUT o{};
        o.target = out;
        o.room = room - 1;
        o.option24 = o.option25 = o.option26 = 1;
        const char* in = field.data();
        const int rc = sqlocpcv(&in, field.size(), from, to, 0, &o, nullptr);
        n = room - 1 - o.room;
        sqlca local{};
        if (sqluCpcvError(from, to, room - 1, field.data(), field.size(), cb, kRoutine, rc, &local) != 0) return false;
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    out[n] = '\0';
    return n > 0;
}

// One try of a full name: found with its size.
bool tryName(const char* name, int64_t* size) {
    uint8_t found = 0;
    return sqluLobFileSize(name, size, &found) == 0 && found;
}

// Steps 2 and 3: the location form. False when the field names nothing;
// `null` for a length of -1.
bool location(std::string& field, bool mode, int64_t* offset, int64_t* length, bool* form, bool* null) {
    *form = false;
    if (!field.empty() && field.back() == '/') {
        field.pop_back();
        *form = true;
    }
    if (!*form || !mode) return true;
    const size_t last = field.rfind('.');
    if (last == std::string::npos || last == 0) return false;
    const size_t before = field.rfind('.', last - 1);
    if (before == std::string::npos || before == 0) return false;
    const std::string o = field.substr(before + 1, last - before - 1), l = field.substr(last + 1);
    if (o.empty() || l.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *offset = ossStrToSint64(o.c_str(), &end, 10);
    if (errno || *end) return false;
    errno = 0;
    *length = std::strtol(l.c_str(), &end, 10);
    if (errno || *end || *offset < 0 || *length < -1) return false;
    if (*length == -1) {
        field.clear();
        *null = true;
        return true;
    }
    field.resize(before);
    return true;
}

}  // namespace

extern "C" int sqluLobFileSize(const char* name, int64_t* size, uint8_t* found) {
    *found = 0;
    *size = 0;
    struct stat st {};
    if (lstat(name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    SQLO_FHANDLE h = -1;
    if (sqloopenp(name, kOpenRead | SQLO_OPEN_NO_LINK, 0, &h) != 0) return 0;
    // The file opened is a regular file, whatever replaced the name since.
    if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) {
        (void)sqloclose(h);
        return 0;
    }
    *found = 1;
    int64_t end = 0;
    const int moved = sqlochgfileptr(h, 0, 0, 2, &end);
    const int closed = sqloclose(h);
    *size = end;
    return moved ? moved : closed;
}

extern "C" void sqluLobFileLocate(sqlucacb* cb, char* fieldData, sqllf_cso* header, int32_t fieldLength,
                                  uint8_t* found, uint8_t* nullLocation, int16_t* valueLength,
                                  int32_t columnPosition, int32_t targetColumn, int32_t* firstPath,
                                  int32_t skipLengthCheck) {
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTrace);
    *found = 0;
    if (nullLocation) *nullLocation = 0;
    setOffset(header, 0);
    std::string field(fieldData, size_t(std::max(fieldLength, 0)));
    int64_t offset = 0, length = 0;
    bool form = false, null = false;
    const bool ok = location(field, cb && cb->lobLocationMode, &offset, &length, &form, &null);
    auto done = [&] {
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTrace, *found);
    };
    if (!ok) return done();
    if (null) {
        if (fieldLength > 0) std::memset(fieldData, 0, size_t(fieldLength));
        if (nullLocation) *nullLocation = 1;
        return done();
    }
    if (form && cb && cb->lobLocationMode) setOffset(header, uint64_t(offset));
    const char blank = cb && cb->blankChar ? cb->blankChar : ' ';
    const size_t first = field.find_first_not_of(blank);
    if (first == std::string::npos) return done();
    field.erase(0, first);
    sqllf_lob_file* record = fileRecord(header);
    char* name = record->name;
    const int32_t paths = cb && cb->lobPaths ? cb->lobPathCount : 0;
    if (paths > 0 && hasDotDot(field)) return done();
    int64_t size = 0;
    bool opened = false;
    if (paths == 0 || (cb && cb->lobTryNameFirst)) opened = nameInto(cb, field, name, kNameRoom) && tryName(name, &size);
    for (int32_t i = 0; !opened && i < paths; ++i) {
        const int32_t p = ((firstPath ? *firstPath : 0) + i) % paths;
        const char* path = cb->lobPaths[(p < 0 ? 0 : p)];
        const size_t n = path ? std::strlen(path) : kNameRoom;
        if (n >= kNameRoom - 1) break;
        if (n + field.size() > kNameRoom - 2) {
            char number[16];
            const uint16_t lengths[2] = {uint16_t(std::snprintf(number, sizeof number, "%d", columnPosition + 1)), 16};
            const char* tokens[2] = {number, "File Name > 255 "};
            (void)sqlulumw(cb, kCut, 2, lengths, tokens, kRoutine, nullptr, 1);
            break;
        }
        std::memcpy(name, path, n);
        size_t at = n;
        if (at > 0 && name[at - 1] != '/' && name[at - 1] != '\\') name[at++] = '/';
        if (!nameInto(cb, field, name + at, kNameRoom - at)) continue;
        if (tryName(name, &size)) {
            opened = true;
            if (firstPath) *firstPath = p;
        }
    }
    if (!opened) return done();
    const int64_t value = form && cb && cb->lobLocationMode ? length : size;
    // The value within the file, in signed 64-bit arithmetic.
    if (form && cb && cb->lobLocationMode && (offset > size || length > size - offset)) return done();
    *found = 1;
    sqllf_cso_piece* piece = sqllfFirstPiece(header);
    piece->kind = SQLLF_CSO_FILE;
    piece->fileLength = 0;
    uint64_t kept = uint64_t(value);
    const SQLD_TCB* table = cb ? cb->tableTCB : nullptr;
    if (!skipLengthCheck && table && table->lobColumns && targetColumn >= 0 && targetColumn < table->columnCount) {
        const uint64_t max = table->lobColumns[targetColumn].maxLength;
        const sqluCodePageBlock* cp = cb->codePages;
        if (kept > max && lengthKept(cp ? cp->inputCodePage : 0, cp ? cp->databaseCodePage : 0)) {
            kept = max;
            char number[16];
            const uint16_t l = uint16_t(std::snprintf(number, sizeof number, "%d", columnPosition + 1));
            const char* t = number;
            (void)sqlulumw(cb, kCut, 1, &l, &t, kRoutine, nullptr, 1);
        }
    }
    piece->length = uint32_t(std::min<uint64_t>(kept, UINT32_MAX));
    if (valueLength) *valueLength = int16_t(std::strlen(name));
    done();
}
