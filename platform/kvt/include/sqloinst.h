// Paths and identity (libkvtsys.so): the install and instance folders, the
// current instance's name and node, the process's ids, the user, the
// product and the platform. Paths are written with '/' into a caller's
// buffer of SQLO_PATH_SIZE bytes; one that does not fit is refused, never cut.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_PATH_SIZE 256          // a path buffer: at most 255 characters and the zero
#define SQLO_INSTANCE_NAME_SIZE 9   // an instance name: at most 8 characters and the zero
#define SQLO_SIGNATURE_SIZE 9       // the product signature: 8 characters and the zero
#define SQLO_THIS_INSTANCE (-1)     // the instance selector of the calls below: the current one
#define SQLO_PLATFORM_THIS 18       // the platform number of this machine (sqlo_my_platform)

// The product's install folder (KVT_INSTALL_PATH, a registry variable):
// SQLO_NO_INSTALL_PATH when it is unset or does not fit, never a guessed
// folder; SQLO_INSTANCE_NOT_VALID for a selector other than SQLO_THIS_INSTANCE.
int sqloInstallPath(int instance, char* path);

// The current instance's folder ($KVT_INSTROOT/<instance>): SQLO_NO_INSTANCE
// when no instance or no root is set, SQLO_INSTANCE_NOT_VALID for a name
// that is not one, SQLO_AREA_TOO_SMALL when it does not fit.
int sqloInstancePath(int instance, char* path);

// The folder of the instance `name`, with the codes of sqloInstancePath.
int sqloQualifyInstancePath(char* path, const char* name);

// The current instance's name (KVTINSTANCE, read again after sqloputenv2)
// into SQLO_INSTANCE_NAME_SIZE bytes: SQLO_NO_INSTANCE when unset,
// SQLO_INSTANCE_NOT_VALID when it is not a name.
int sqlogins(char* name);

// The process's working folder; SQLO_AREA_TOO_SMALL when it does not fit.
int sqloGetWorkDirectory(char* path);

// The current folder of drive `drive` (0: the current drive; this system
// has no other) into `directory`, whose room in bytes *room gives; *room
// gets the length written. SQLO_AREA_TOO_SMALL when it does not fit (the
// folder is never cut), SQLO_CALL_FAILED for another drive or when the
// system cannot tell.
int sqloqcurdrvdir(uint32_t drive, char* directory, uint32_t* room);
// The current drive's name into `drive` of `size` bytes: always empty here,
// since paths have no drive. SQLO_CALL_FAILED without room for the zero.
int sqloqcurdrvname(char* drive, uint32_t size);

// The run folder of the queues between processes (the current instance's,
// else the user's own; 0700, this user's, never a link), made when missing,
// into `folder` of `size` bytes. The command line's window file lives
// there. SQLO_AREA_TOO_SMALL when it does not fit.
int kvtQueueRunFolder(char* folder, size_t size);

// The process's node number (KVTNODE, 0 to 999): SQLO_ENV_NOT_SET when it is
// unset or not such a number (the node stays untouched).
int sqloGetEnvNodeNum(int* node);

// The thread's id and, second, the process's id.
typedef struct SQLO_PID {
    uint32_t thread;
    uint32_t process;
} SQLO_PID;
int sqlogpid(SQLO_PID* ids);

// The name of the process's user into `size` bytes: SQLO_AREA_TOO_SMALL when
// it does not fit, SQLO_CALL_FAILED when the system knows no name.
int sqloguid(char* user, size_t size);

// The name and, when `group` is given, the primary group of the account
// `uid`, read reentrantly (the server's threads ask at once): the codes of
// sqloguid, SQLO_CALL_FAILED also when the system knows no such account.
int sqloAccountOf(uint32_t uid, char* user, size_t size, uint32_t* group);

// The product signature into SQLO_SIGNATURE_SIZE bytes: its characters 5, 7
// and 8 (from 1) are the version, release and modification.
int sqlosignature(char* signature);

// The platform number of this machine.
int sqlo_my_platform(void);

// The product's name; its first character names the platform family.
const char* sqlo_my_product(void);

// 1 when the products file of the install folder ("products", one number a
// line) lists `product`; 0 otherwise.
int sqloIsProductInstalled(int product);

// 1 when the process is the administration server (KVT_ADMIN_SERVER true).
int sqloAmIAdminServer(void);

// Non-zero on a system whose discovery broadcasts to 255.255.255.255 rather
// than to the local network's broadcast address: 1 unless a test set another
// answer with kvtSetAmIWin2K.
int sqloAmIWin2K(void);
void kvtSetAmIWin2K(int answer);

// 1 when the instance's directories are kept in an LDAP directory server;
// always 0: there is none, and the LDAP calls answer that LDAP is not enabled.
int sqloIsLdapEnabled(void);

// The directory service's calls for the CLI settings kept in a directory
// server. None is configured, so each answers SQLO_LDAP_NOT_ENABLED and
// touches nothing (sqloLdapFreeValue_api frees nothing).
#define SQLO_LDAP_NOT_ENABLED 1
typedef struct SQLO_LDAP_PREFERENCE {
    char objectName[256];   // "DSN - <section>"
    uint32_t reserved;      // 0
    char category[12];      // "KVTCLI"
    char** values;          // the returned "keyword=value" texts, ended by a null entry
    char pad[8];
} SQLO_LDAP_PREFERENCE;
#ifdef __cplusplus
static_assert(sizeof(SQLO_LDAP_PREFERENCE) == 288, "the preference record is 288 bytes");
#endif
int sqloLdapSetValues(const char* objectName, const char* category, int count, char** keywords, char** values,
                      int reserved1, int reserved2, int reserved3);
int sqloLdapGetPreference_api(SQLO_LDAP_PREFERENCE* preference);
int sqloLdapFindFirstPrefs_api(SQLO_LDAP_PREFERENCE* preference);
int sqloLdapFindNextPrefs_api(SQLO_LDAP_PREFERENCE* preference);
void sqloLdapFreeValue_api(char** values);

// This computer's name, as the cluster calls compare it: KVT_COMPUTERNAME
// when it is set, else the short host name (the system's host name up to
// its first '.'), at most its first 15 characters, into
// SQLO_COMPUTER_NAME_SIZE bytes. SQLO_CALL_FAILED when there is none.
#define SQLO_COMPUTER_NAME_SIZE 16
int sqloGetComputerName(char* name);

// Sets up the process's application data on the first call (reads the
// registry variables afresh); every later call answers 0 at once.
int sqlo_create_init_app_data(int caller);

#ifdef __cplusplus
}  // extern "C"
#endif
