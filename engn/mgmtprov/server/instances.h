// The provider's knowledge of instances: the registry's list of them (the
// administration server's name, each instance's profile folder and node
// keys), their running state as the service manager tells it, an
// instance's node type read by switching to it for a moment, the engine's
// process-wide current instance, and the result file the start and stop
// commands leave behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sqlca.h"
#include "wmiErrorRecord.h"

// The state reported as a server's status.
enum wmiServerState : int32_t {
    wmiServerUnknown = -1,
    wmiServerRunning = 0,
    wmiServerStopped = 1,
    wmiServerStartPending = 2,
    wmiServerStopPending = 3,
    wmiServerPartlyRunning = 4,
};

// Instance names are at most this long.
inline constexpr size_t kInstanceNameChars = 8;
// The Windows code of a service that is not installed.
inline constexpr DWORD kServiceDoesNotExist = 1060;
// The node type of an instance that serves clients only.
inline constexpr int16_t kClientOnlyNode = 2;

// The administration server's instance, read once per process; null when
// none is registered.
const char* wmiGetAdminServerName();
// Forgets the name read, so that a test can register another (tests only).
void wmiForgetAdminServerName();

// The instance's profile folder: the key's KVTINSTPROF value, "\" and the
// instance name. 0 (path unchanged when there is no such value), or the
// registry's error number.
int wmiGetInstanceProfilePath(const char* instance, std::string& path);

// The state of the instance's service ("<INST>", or "<INST>-<node>").
int32_t wmiGetServiceState(const char* instance, const char* node);
// The instance's state over its node services; 0, or the registry's error
// number (then *state is not written).
int wmiGetServerStatus(const char* instance, int32_t* state);
// The instance's node type (the database manager's parameter 100), read
// with the instance current for the moment: 0, a negative engine code, or
// WBEM_E_PROVIDER_FAILURE after a fault.
HRESULT wmiGetNodeType(const char* instance, int16_t* nodeType);

// The current instance into name (9 bytes), trailing blanks removed.
void wmiGetCurrentInstance(char* name, struct sqlca& ca, wmiErrorRecord& err);
// Makes the instance current, ending an attachment elsewhere once.
void wmiSetCurrentInstance(const char* name, struct sqlca& ca, wmiErrorRecord& err);
// Makes the instance that was current before a switch current again (with
// an sqlca of its own, its result ignored), however the work ends.
struct wmiInstanceSwitchBack {
    bool switched = false;
    bool previousRead = false;
    char previous[kInstanceNameChars + 1] = {};
    ~wmiInstanceSwitchBack();
};

// A name longer than an instance name is refused before it reaches the
// engine or the registry: parameter "Name=<name>", code 87. True when fine.
bool wmiCheckInstanceName(const char* name, const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err);

// Reads and deletes the result file of a start or stop command that
// process pid ran for the instance: 0 and the sqlca it wrote; -1 when it
// wrote -1; -1390 without a profile folder; -1652 for any file failure.
int32_t wmiReadCommandResult(const char16_t* command, DWORD pid, const char* instance, struct sqlca* out);

// The registry's paths and names the provider reads.
inline constexpr const char16_t* kProfilesPath = u"SOFTWARE\\JQZ\\KVT\\PROFILES";

// The engine's 8-bit text as UTF-16 and back (the ANSI code page).
std::u16string wmiWide(std::string_view text);
std::string wmiNarrow(std::u16string_view text);

// Trailing white space removed, never the first character.
void wmiTrimName(char* name);
// A provider path ('\' separated) as the system's.
std::string wmiSystemPath(std::string path);
