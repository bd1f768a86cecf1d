// The client's half of the task table: for each task value that the
// configuration library forwards, how its data becomes the request text,
// and how the reply becomes its data again. The request texts are what
// the administration server's tasks read: objects in their text forms,
// fields ended by the separator, list tasks as the server's list text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "cfgremote.h"
#include "cfgrequests.h"
#include "cfgserverconfig.h"
#include "cfgtext.h"
#include "remotetasks.h"
#include "sqle.h"
#include "status.h"

namespace kvt::cfg {

namespace {

constexpr char kSeparator = '\x01';

template <class T>
bool append(const T& object, std::string& text) {
    cfgString form;
    if (object.toString(form) != 0) return false;
    text.append(form.text(), static_cast<size_t>(form.length()));
    return true;
}

void appendField(std::string& text, const std::string& field) { (text += field) += kSeparator; }

// How a task travels.
enum class Shape {
    None,       // nothing goes, nothing comes back
    List,       // the data is a list pointer that the reply's list fills
    Object,     // an object goes in its text form
    Answered,   // an object goes and comes back completed
    Fresh,      // nothing goes; an object comes back
    Change,     // the old entry and the new one go
    Tests,      // a list of connection tests goes and comes back tested
    Special,    // a form of its own (below)
    Unknown,
};

struct Form {
    Shape shape;
    int replyTask;  // for List: the list task of the reply
};

Form formOf(int task) {
    switch (task) {
    case 83: case 84: case 85: case 87: case 92: case 97: case 98: case 117: case 118: case 144: case 145: case 48:
        return {Shape::None, 0};
    case 73: return {Shape::List, 2};
    case 74: return {Shape::List, 62};
    case 78: return {Shape::List, 3};
    case 82: return {Shape::List, 25};
    case 86: return {Shape::List, 90};
    case 91: return {Shape::List, 14};
    case 95: return {Shape::List, 217};
    case 96: return {Shape::List, 218};
    case 113: return {Shape::List, 115};
    case 114: return {Shape::List, 116};
    case 197: return {Shape::List, 67};
    case 198: return {Shape::List, 68};
    case 41: case 111: case 152: case 153: return {Shape::List, task};
    case 8: case 9: case 141: case 80: case 142: case 11: case 33: case 39: case 215: case 88: case 149: case 89:
    case 93: case 101: case 102: case 103: case 104: case 119: case 120: case 121: case 122: case 138: case 139:
    case 212: case 166: case 213: case 143:
        return {Shape::Object, 0};
    case 38: case 136: case 140: case 165: return {Shape::Answered, 0};
    case 32: case 137: case 158: case 162: case 164: case 181: case 182: case 184: return {Shape::Fresh, 0};
    case 45: case 63: case 81: case 72: case 105: case 106: case 125: case 126: return {Shape::Change, 0};
    case 55: case 94: case 130: case 131: case 132: case 133: return {Shape::Tests, 0};
    case 4: case 10: case 47: case 150: case 50: case 69: case 70: case 108: case 109: case 123: case 124:
    case 127: case 128: case 129: case 134: case 151: case 207: case 203: case 204: case 205: case 209: case 226:
    case 228: case 230: case 232: case 19: case 29: case 42: case 43: case 51:
        return {Shape::Special, 0};
    default: return {Shape::Unknown, 0};
    }
}

// Calls `work` with a null pointer of the class that a task's object is.
template <class Work>
bool onObject(int task, Work work) {
    switch (task) {
    case 8: return work(static_cast<cfgDB*>(nullptr)), true;
    case 9: case 141: case 80: case 142: return work(static_cast<cfgNode*>(nullptr)), true;
    case 11: case 33: return work(static_cast<cfgNodeName*>(nullptr)), true;
    case 38: case 39: case 215: case 164: case 184: return work(static_cast<cfgbAPPC*>(nullptr)), true;
    case 88: case 149: return work(static_cast<cfgDCS*>(nullptr)), true;
    case 89: return work(static_cast<cfgDcsName*>(nullptr)), true;
    case 93: return work(static_cast<cfgDBMCFG*>(nullptr)), true;
    case 101: case 102: return work(static_cast<cfgCliDsn*>(nullptr)), true;
    case 103: case 104: case 121: case 122: return work(static_cast<cfgDsnName*>(nullptr)), true;
    case 119: case 120: return work(static_cast<cfgODBC*>(nullptr)), true;
    case 136: case 137: case 138: case 139: case 140: case 181: case 212:
        return work(static_cast<cfgbTCPIP*>(nullptr)), true;
    case 158: case 165: case 166: case 182: case 213: return work(static_cast<cfgbNETBIOS*>(nullptr)), true;
    case 162: return work(static_cast<cfgbNPIPE*>(nullptr)), true;
    case 32: return work(static_cast<cfgSysInst*>(nullptr)), true;
    case 143: return work(static_cast<cfgProfiled*>(nullptr)), true;
    default: return false;
    }
}

template <class Work>
bool onChange(int task, Work work) {
    switch (task) {
    case 45: return work(static_cast<cfgChgDCS*>(nullptr)), true;
    case 63: case 81: return work(static_cast<cfgChgNode*>(nullptr)), true;
    case 72: return work(static_cast<cfgChgDB*>(nullptr)), true;
    case 105: case 106: return work(static_cast<cfgChgCli*>(nullptr)), true;
    case 125: case 126: return work(static_cast<cfgChgODBC*>(nullptr)), true;
    default: return false;
    }
}

template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

int32_t notCarried(sqlca* ca) { return sqlFailure(ca, CFG_RC_TEXT_NOT_CARRIED); }

// The database fields of the database tasks (the partition number first
// for the connected ones).
void writeConnection(int task, const cfgDBConnectInfo& connection, std::string& text) {
    if (task >= 226) appendField(text, std::to_string(connection.nodeNumber));
    appendField(text, connection.dbName.text());
    appendField(text, connection.userID.text());
    appendField(text, connection.userPW.text());
}

// The profile name that a remote export writes: the last part of the
// caller's path, in the server's work folder.
std::string baseName(const char* path) {
    const std::string text = path ? path : "";
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool writeExport(int task, const cfgExportRequest& request, std::string& text) {
    cfgProfile named;
    if (named.setName(baseName(request.profileName).c_str()) != 0 || !append(named, text)) return false;
    appendField(text, std::to_string(request.exportKind));
    if (task != 150) return true;
    cfgProfiled selection;
    const uint8_t* switches = &request.extraSwitch1;
    for (int kind = 0; kind < CFG_SECTION_KINDS; ++kind) selection.flags[kind] = switches[kind];
    cfgAPPCData appc;
    std::memcpy(appc.luName, request.luName, sizeof appc.luName);
    std::memcpy(appc.luNetId, request.luNetId, sizeof appc.luNetId);
    std::memcpy(appc.cpName, request.cpName, sizeof appc.cpName);
    std::memcpy(appc.xidBlock, request.xidBlock, sizeof appc.xidBlock);
    std::memcpy(appc.xidNumber, request.xidNumber, sizeof appc.xidNumber);
    appc.defaultLu = request.defaultLu;
    appc.quietMode = request.quietMode;
    cfgNETBData netbios;
    std::memcpy(netbios.netbiosName, request.netbiosName, sizeof netbios.netbiosName);
    cfgString lists;
    if (cfgToString(46, &request.aliasList, lists) != 0 || cfgToString(14, &request.dbmParms, lists) != 0) return false;
    if (!append(selection, text)) return false;
    text += lists.text();
    return append(appc, text) && append(netbios, text);
}

// Reads the local profile that task 4 uploads.
int32_t readUpload(const cfgProfile& profile, std::string& upload, sqlca* ca) {
    const int fd = open(profile.name.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return sqlFailure(ca, SQLE_RC_PARAMETER_NOT_VALID, {"profile"});
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && upload.size() <= CFG_PROFILE_CAP) upload.append(buffer, n);
    close(fd);
    if (n < 0 || upload.size() > CFG_PROFILE_CAP) return sqlFailure(ca, SQLE_RC_PARAMETER_NOT_VALID, {"profile"});
    return 0;
}

// Task 51 carries one of three records, told apart by their tags: the
// tag goes first.
bool writeTagged(const void* data, std::string& text) {
    int32_t tag = 0;
    std::memcpy(&tag, data, sizeof tag);
    appendField(text, std::to_string(tag));
    switch (tag) {
    case CFG_TAG_SPM_REQUEST: {
        const auto& request = *static_cast<const cfgsUpdSPMParms*>(data);
        appendField(text, textOf(request.instanceName));
        appendField(text, std::to_string(request.flag));
        return true;
    }
    case CFG_TAG_SPM_PARMS: return append(*static_cast<const cfgsSPMParms*>(data), text);
    case CFG_TAG_REG_CHANGE: {
        const auto& change = *static_cast<const cfgChgRegVar*>(data);
        if (!append(change.replacement, text)) return false;
        appendField(text, std::to_string(change.level));
        return true;
    }
    default: return false;
    }
}

int32_t writeSpecial(int task, const void* data, RemoteRequest& request, sqlca* ca) {
    std::string& text = request.text;
    switch (task) {
    case 4: {
        const auto& profile = *static_cast<const cfgProfile*>(data);
        text = profile.remoteName.text();
        return readUpload(profile, request.upload, ca);
    }
    case 10: case 127: case 128: case 129: appendField(text, static_cast<const char*>(data)); return 0;
    case 47: case 150: return writeExport(task, *static_cast<const cfgExportRequest*>(data), text) ? 0 : notCarried(ca);
    case 50: text = textOf(static_cast<const cfgLocalDbDirRecord*>(data)->path); return 0;
    case 69: {
        const auto& variable = *static_cast<const cfgRegVarRequest*>(data);
        cfgReg reg;
        reg.setName(variable.name);
        reg.setValue(variable.value);
        appendField(text, std::to_string(variable.scope));
        return append(reg, text) ? 0 : notCarried(ca);
    }
    case 70: {
        const auto& rename = *static_cast<const cfgRegVarRename*>(data);
        cfgReg old, replacement;
        old.setName(rename.oldName);
        replacement.setName(rename.variable.name);
        replacement.setValue(rename.variable.value);
        if (!append(old, text) || !append(replacement, text)) return notCarried(ca);
        appendField(text, std::to_string(rename.variable.scope));
        return 0;
    }
    case 108: return append(static_cast<const cfgGetCliReq*>(data)->dsn, text) ? 0 : notCarried(ca);
    case 109: text = textOf(static_cast<const cfgGetCliReq*>(data)->dsn.name); return 0;
    case 123: case 124: return append(static_cast<const cfgGetODBC*>(data)->name, text) ? 0 : notCarried(ca);
    case 134: return 0;
    case 19: appendField(text, textOf(static_cast<const cfgsGenProfile*>(data)->instance)); return 0;
    case 29: return append(*static_cast<const cfgServerValues*>(data), text) ? 0 : notCarried(ca);
    case 42: case 43: return append(*static_cast<const cfgsUpdServerValues*>(data), text) ? 0 : notCarried(ca);
    case 51: return writeTagged(data, text) ? 0 : notCarried(ca);
    case 151: return append(static_cast<const cfgDbmInfoRequest*>(data)->parameter, text) ? 0 : notCarried(ca);
    case 207: return append(static_cast<const cfgDbcInfoRequest*>(data)->parameter, text) ? 0 : notCarried(ca);
    case 204: case 228: {
        const auto& change = *static_cast<const cfgDbcParmChange*>(data);
        writeConnection(task, change.connection, text);
        return append(change.parameter, text) ? 0 : notCarried(ca);
    }
    default: writeConnection(task, static_cast<const cfgDbcListRequest*>(data)->connection, text); return 0;
    }
}

// Replaces the list that `slot` holds by the reply's.
int32_t takeList(int task, cfgListHeader** slot, const std::string& reply, sqlca* ca) {
    const char* rest = nullptr;
    cfgListHeader* list = cfgToObjectList(task, reply.c_str(), &rest, reply.c_str() + reply.size());
    if (!list) return sqlFailure(ca, SQLE_RC_COMM_ERROR, {"reply", "malformed"});
    cfgReleaseObjectList(task, *slot);
    *slot = list;
    return 0;
}

int32_t malformed(sqlca* ca) { return sqlFailure(ca, SQLE_RC_COMM_ERROR, {"reply", "malformed"}); }

// Writes an exported profile where the caller named it (0600, replaced).
int32_t writeLocalProfile(const char* path, const std::string& bytes, sqlca* ca) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return sqlFailure(ca, SQLE_RC_PARAMETER_NOT_VALID, {"profileName"});
    bool written = true;
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<size_t>(n);
    }
    written = fsync(fd) == 0 && written;
    close(fd);
    return written ? 0 : sqlFailure(ca, SQLE_RC_PARAMETER_NOT_VALID, {"profileName"});
}

template <class T>
int32_t readObject(T& object, const std::string& reply, sqlca* ca) {
    return object.toObject(reply.c_str(), reply.c_str() + reply.size()) ? 0 : malformed(ca);
}

int32_t readSpecial(int task, void* data, const std::string& reply, const std::string& file, sqlca* ca) {
    switch (task) {
    case 47: case 150: return writeLocalProfile(static_cast<cfgExportRequest*>(data)->profileName, file, ca);
    case 50: {
        auto& record = *static_cast<cfgLocalDbDirRecord*>(data);
        return takeList(50, reinterpret_cast<cfgListHeader**>(&record.list), reply, ca);
    }
    case 108: case 109: {
        auto& request = *static_cast<cfgGetCliReq*>(data);
        request.result = nullptr;
        if (reply.empty()) return 0;
        auto* found = new cfgCliDsn;
        if (!found || readObject(*found, reply, ca) != 0) {
            delete found;
            return malformed(ca);
        }
        request.result = found;
        return 0;
    }
    case 123: case 124: {
        auto& request = *static_cast<cfgGetODBC*>(data);
        request.entry = nullptr;
        if (reply.empty()) return 0;
        auto* found = new cfgODBC;
        if (!found || readObject(*found, reply, ca) != 0) {
            delete found;
            return malformed(ca);
        }
        request.entry = found;
        return 0;
    }
    case 134: {
        if (reply.size() != 5 || reply.find_first_not_of("01") != std::string::npos) return malformed(ca);
        auto* flags = static_cast<uint8_t*>(data);
        for (size_t i = 0; i < 5; ++i) flags[i] = reply[i] == '1';
        return 0;
    }
    case 151: return readObject(static_cast<cfgDbmInfoRequest*>(data)->info, reply, ca);
    case 19: return static_cast<cfgsGenProfile*>(data)->profile.assign(reply.c_str()) ? 0 : sqlFailure(ca, kNoMemory);
    case 29: return readObject(*static_cast<cfgServerValues*>(data), reply, ca);
    case 51: {
        int32_t tag = 0;
        std::memcpy(&tag, data, sizeof tag);
        if (tag != CFG_TAG_SPM_REQUEST) return 0;
        return readObject(static_cast<cfgsUpdSPMParms*>(data)->parms, reply, ca);
    }
    case 207: return readObject(static_cast<cfgDbcInfoRequest*>(data)->info, reply, ca);
    case 203: case 205: case 209: case 226: case 230: case 232: {
        auto& request = *static_cast<cfgDbcListRequest*>(data);
        return takeList(task >= 226 ? 206 : task, reinterpret_cast<cfgListHeader**>(&request.result), reply, ca);
    }
    default: return 0;
    }
}

}  // namespace

int32_t writeRemoteRequest(int task, const void* data, RemoteRequest& request, sqlca* ca) {
    const Form form = formOf(task);
    const bool needsData = form.shape != Shape::None && form.shape != Shape::Fresh && form.shape != Shape::List &&
                           !(form.shape == Shape::Special && task == 134);
    if (form.shape == Shape::Unknown) return badParameter(ca, "task");
    if (needsData && !data) return badParameter(ca, "data");
    switch (form.shape) {
    case Shape::Object:
    case Shape::Answered: {
        bool carried = true;
        onObject(task, [&](auto* kind) {
            using T = std::remove_pointer_t<decltype(kind)>;
            carried = append(*static_cast<const T*>(data), request.text);
        });
        return carried ? 0 : notCarried(ca);
    }
    case Shape::Change: {
        bool carried = true;
        onChange(task, [&](auto* kind) {
            const auto& record = *static_cast<const std::remove_pointer_t<decltype(kind)>*>(data);
            carried = record.current && append(*record.current, request.text) && append(record.replacement, request.text);
        });
        return carried ? 0 : notCarried(ca);
    }
    case Shape::Tests: {
        cfgString text;
        if (cfgToString(task, data, text) != 0) return notCarried(ca);
        request.text = text.text();
        return 0;
    }
    case Shape::Special: return writeSpecial(task, data, request, ca);
    default: return 0;
    }
}

bool remoteReplyAlwaysStands(int task) { return formOf(task).shape == Shape::Tests; }

int32_t readRemoteReply(int task, void* data, const std::string& reply, const std::string& file, sqlca* ca) {
    const Form form = formOf(task);
    switch (form.shape) {
    case Shape::List:
        if (!data) return 0;
        return takeList(form.replyTask, static_cast<cfgListHeader**>(data), reply, ca);
    case Shape::Tests:
        if (!data) return 0;
        return takeList(task, static_cast<cfgListHeader**>(data), reply, ca);
    case Shape::Answered:
    case Shape::Fresh: {
        if (!data) return 0;
        int32_t rc = 0;
        onObject(task, [&](auto* kind) { rc = readObject(*static_cast<decltype(kind)>(data), reply, ca); });
        return rc;
    }
    case Shape::Special: return readSpecial(task, data, reply, file, ca);
    default: return 0;
    }
}

}  // namespace kvt::cfg
