// Instances, nodes and the current instance.
#include "instances.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "RegistryKey.h"
#include "kvtchannel.h"
#include "servicetool.h"
#include "sqle.h"
#include "sqlf.h"
#include "oleauto.h"
#include "wmiProtectedRegion.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceAdminServer = 0x1BC000DD;
constexpr uint32_t kTraceProfilePath = 0x1BC000E0;
constexpr uint32_t kTraceServiceState = 0x1BC00041;
constexpr uint32_t kTraceServerStatus = 0x1BC0003E;
constexpr uint32_t kTraceNodeType = 0x1BC0003F;
constexpr uint32_t kTraceCommandResult = 0x1BC00043;

constexpr uint16_t kNodeTypeToken = 100;
constexpr int32_t kSqlNoProfile = -1390;
constexpr int32_t kSqlFileFailure = -1652;
// What the parts read of the registry: names of 255 characters, value
// data of 256 bytes.
constexpr size_t kNameBytes = 256;
constexpr size_t kResultBytes = 4 + KVT_SQLCA_SIZE;

char adminServer[kNameBytes];
bool adminServerRead = false;

std::u16string wide(const char* text) { return wmiWide(text ? text : ""); }

std::string registryText(const std::string& data) {
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    text.resize(std::u16string_view(text.c_str()).size());  // up to the terminator
    return wmiNarrow(text);
}

std::u16string instanceKey(const char* instance) { return std::u16string(kProfilesPath) + u"\\" + wide(instance); }

// The service manager's state as the server state.
int32_t stateOf(uint32_t managerState) {
    switch (managerState) {
        case 1: return wmiServerStopped;
        case 4: return wmiServerRunning;
        case 2: return wmiServerStartPending;
        case 3: return wmiServerStopPending;
        default: return wmiServerUnknown;
    }
}

// The state of one service; *missing when it is not installed.
int32_t queryService(const std::string& name, bool* missing, const wmiTrace& trace) {
    kvt::inst::ServiceToolState state;
    int code = 0;
    *missing = false;
    if (kvt::inst::queryServiceTool(name, state, code) != 0) return wmiServerUnknown;
    if (code == int(kServiceDoesNotExist) || (code == 0 && !state.installed)) {
        *missing = true;
        return wmiServerUnknown;
    }
    if (code != 0) return wmiServerUnknown;
    const int32_t result = stateOf(state.state);
    if (result == wmiServerUnknown) trace.error(10, int32_t(state.state));
    return result;
}

// Whether the instance answers an attachment: running, stopped or unknown.
int32_t attachState(const char* instance) {
    struct sqlca ca {};
    sqleatin_api(instance, nullptr, nullptr, &ca);
    if (ca.sqlcode == 0) {
        struct sqlca detach {};
        sqledtin_api(&detach);
        return wmiServerRunning;
    }
    return ca.sqlcode == SQLE_RC_NOT_STARTED ? wmiServerStopped : wmiServerUnknown;
}

bool sameTrimmed(const char* a, const char* b) {
    char x[kNameBytes], y[kNameBytes];
    std::snprintf(x, sizeof x, "%s", a);
    std::snprintf(y, sizeof y, "%s", b);
    wmiTrimName(x);
    wmiTrimName(y);
    return std::strcmp(x, y) == 0;
}

}  // namespace

wmiInstanceSwitchBack::~wmiInstanceSwitchBack() {
    if (!switched || !previousRead) return;
    struct sqlca ca {};
    sqlesins(previous, &ca);
}

std::u16string wmiWide(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    const int n = text.empty() ? 0
                               : MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), int(out.size()));
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

std::string wmiNarrow(std::u16string_view text) {
    std::string out(text.size() * 3, '\0');
    const int n = text.empty() ? 0
                               : WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), int(out.size()),
                                                     nullptr, nullptr);
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

void wmiTrimName(char* name) {
    size_t n = std::strlen(name);
    while (n > 1 && std::isspace(static_cast<unsigned char>(name[n - 1]))) name[--n] = '\0';
}

std::string wmiSystemPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

const char* wmiGetAdminServerName() {
    wmiTrace trace(kTraceAdminServer);
    EnterCriticalSection(&wmiInstanceLock);
    if (!adminServerRead) {
        adminServerRead = true;  // a failed read is not repeated
        zqwin::RegistryKey key;
        if (int rc = key.open(u"SOFTWARE\\JQZ\\KVT\\GLOBAL_PROFILE")) {
            trace.error(40, int32_t(rc));
        } else {
            std::vector<zqwin::RegistryKey::ValueEntry> values;
            (void)key.values(values);
            for (const auto& value : values) {
                std::u16string name = value.name;
                for (char16_t& c : name) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
                if (name != u"KVTADMINSERVER") continue;
                std::snprintf(adminServer, sizeof adminServer, "%s", registryText(value.data).c_str());
                break;
            }
        }
    }
    LeaveCriticalSection(&wmiInstanceLock);
    return adminServer[0] ? adminServer : nullptr;
}

void wmiForgetAdminServerName() {
    EnterCriticalSection(&wmiInstanceLock);
    adminServerRead = false;
    adminServer[0] = '\0';
    LeaveCriticalSection(&wmiInstanceLock);
}

int wmiGetInstanceProfilePath(const char* instance, std::string& path) {
    wmiTrace trace(kTraceProfilePath);
    zqwin::RegistryKey key;
    if (int rc = key.open(instanceKey(instance))) {
        trace.error(40, int32_t(rc));
        return trace.result(rc);
    }
    std::vector<zqwin::RegistryKey::ValueEntry> values;
    if (int rc = key.values(values)) {
        trace.error(20, int32_t(rc));
        return trace.result(rc);
    }
    for (const auto& value : values) {
        std::u16string name = value.name;
        for (char16_t& c : name) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        const std::string text = registryText(value.data);
        trace.data2(15, name.size() * sizeof(char16_t), name.data(), text.size(), text.data());
        if (name != u"KVTINSTPROF") continue;
        path = text + "\\" + instance;
        break;
    }
    return trace.result(0);
}

int32_t wmiGetServiceState(const char* instance, const char* node) {
    wmiTrace trace(kTraceServiceState);
    // Services are named by the instance name in upper case.
    std::string name = instance;
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (node) name += std::string("-") + node;
    bool missing = false;
    const int32_t state = queryService(name, &missing, trace);
    if (missing && !node) return trace.result(attachState(instance));
    return trace.result(state);
}

int wmiGetServerStatus(const char* instance, int32_t* state) {
    wmiTrace trace(kTraceServerStatus);
    zqwin::RegistryKey nodes;
    const int rc = nodes.open(instanceKey(instance) + u"\\NODES");
    if (rc == zqwin::kErrorFileNotFound) {
        *state = wmiGetServiceState(instance, nullptr);
        trace.data(40, sizeof *state, state);
        return trace.result(0);
    }
    if (rc) {
        trace.error(30, int32_t(rc));
        return trace.result(rc);
    }
    std::vector<std::u16string> names;
    if (int err = nodes.subKeys(names)) {
        trace.error(20, int32_t(err));
        return trace.result(err);
    }
    // A NODES key without nodes says nothing of the instance's state.
    int32_t status = wmiServerUnknown;
    int32_t previous = wmiServerUnknown;
    for (const std::u16string& node : names) {
        bool missing = false;
        std::string service = std::string(instance) + "-" + wmiNarrow(node);
        for (char& c : service) c = char(std::toupper(static_cast<unsigned char>(c)));
        const int32_t s = queryService(service, &missing, trace);
        if (s == wmiServerRunning || s == wmiServerStopped) {
            const int32_t other = s == wmiServerRunning ? wmiServerStopped : wmiServerRunning;
            if (previous == other) {
                status = wmiServerPartlyRunning;
                break;
            }
            status = previous = s;
        } else if (s == wmiServerStartPending || s == wmiServerStopPending) {
            status = s;
            break;
        } else {
            status = previous = wmiServerUnknown;
        }
    }
    *state = status;
    trace.data(40, sizeof status, &status);
    return trace.result(0);
}

HRESULT wmiGetNodeType(const char* instance, int16_t* nodeType) {
    wmiTrace trace(kTraceNodeType);
    int32_t result = 0;
    wmiProtectedRegion region("wmiGetNodeType", true);
    const DWORD fault = region.run([&] {
        wmiInstanceSwitchBack back;
        struct sqlca ca {};
        char current[kInstanceNameChars + 1] = {};
        sqlegins_api(current, &ca);
        back.previousRead = ca.sqlcode == 0;
        std::memcpy(back.previous, current, sizeof current);
        if (!back.previousRead || !sameTrimmed(current, instance)) {
            struct sqlca set {};
            const int rc = sqlesins(instance, &set);
            if (rc || set.sqlcode) {
                result = rc ? rc : set.sqlcode;
                return;
            }
            back.switched = true;
        }
        struct sqlca read {};
        int16_t value = 0;
        sqlfupd item{kNodeTypeToken, reinterpret_cast<char*>(&value)};
        sqlfxsys(1, &item, &read);
        if (read.sqlcode) {
            result = read.sqlcode;
            return;
        }
        *nodeType = value;
    });
    return trace.result(fault ? WBEM_E_PROVIDER_FAILURE : HRESULT(result));
}

void wmiGetCurrentInstance(char* name, struct sqlca& ca, wmiErrorRecord& err) {
    char field[kInstanceNameChars + 1] = {};
    sqlegins_api(field, &ca);
    if (ca.sqlcode) {
        wmiRecordEngineError(err, u"sqlegins_api", nullptr, ca);
        return;
    }
    field[kInstanceNameChars] = '\0';
    wmiTrimName(field);
    std::memcpy(name, field, sizeof field);
}

bool wmiCheckInstanceName(const char* name, const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err) {
    if (std::strlen(name) <= kInstanceNameChars) return true;
    const std::u16string parameter = u"Name=" + wide(name);
    wmiRecordSystemError(err, ca, operation, parameter.c_str(), kInvalidParameterCode);
    return false;
}

void wmiSetCurrentInstance(const char* name, struct sqlca& ca, wmiErrorRecord& err) {
    if (!wmiCheckInstanceName(name, u"sqlesins", ca, err)) return;
    int rc = sqlesins(name, &ca);
    if (ca.sqlcode == SQLE_RC_ATTACHED_ELSEWHERE) {
        struct sqlca detach {};
        if (sqledtin_api(&detach) == 0 && detach.sqlcode == 0) rc = sqlesins(name, &ca);
    }
    if (rc) ca.sqlcode = rc;
    if (ca.sqlcode == 0) return;
    std::u16string parameter = wide(name).substr(0, 18);
    wmiRecordEngineError(err, u"sqlesins", parameter.c_str(), ca);
}

int32_t wmiReadCommandResult(const char16_t* command, DWORD pid, const char* instance, struct sqlca* out) {
    wmiTrace trace(kTraceCommandResult);
    std::string profile;
    if (wmiGetInstanceProfilePath(instance, profile) != 0 || profile.empty()) return trace.result(kSqlNoProfile);
    char file[kNameBytes + 16];
    std::snprintf(file, sizeof file, "%.256s.%x", wmiNarrow(command).c_str(), unsigned(pid));
    const std::string path = wmiSystemPath(profile + "\\tmp\\" + file);
    // Only a regular file is read, never through a link; whatever stands
    // under the name goes once it was looked at.
    struct stat named {};
    const bool present = lstat(path.c_str(), &named) == 0 && !S_ISDIR(named.st_mode);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    int32_t result = kSqlFileFailure;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        trace.error(50, int32_t(errno));
    } else {
        unsigned char bytes[kResultBytes];
        size_t have = 0;
        ssize_t n;
        while (have < sizeof bytes && (n = read(fd, bytes + have, sizeof bytes - have)) > 0) have += size_t(n);
        int32_t word = 0;
        if (have >= 4) word = int32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
        if (have < 4) {
            trace.error(40, int32_t(have));
        } else if (word == -1) {
            trace.error(30, word);
            result = -1;
        } else if (have < kResultBytes) {
            trace.error(20, int32_t(have));
        } else {
            kvtSqlcaFromBytes(bytes + 4, out);
            result = 0;
        }
    }
    if (fd >= 0) close(fd);
    if (present) unlink(path.c_str());
    return trace.result(result);
}
