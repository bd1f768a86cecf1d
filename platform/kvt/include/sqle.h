// The engine's environment services: the product folder (libkvtsys.so) and
// the administration interface (libkvtapp.so): the instance, the node,
// database and DCS directories, the level record and the LDAP calls.
//
// A call of the administration interface reports through its sqlca: sqlcode
// 0 success, negative an error, positive a warning, with the tokens of the
// code in sqlerrmc (kvtsql.mo gives the texts). The call itself answers 0
// when its outcome is in the sqlca, and -1 (nothing done) without an sqlca.
//
// Records without pointers are byte layouts (little-endian, the offsets
// checked below); their texts hold the value followed by zero bytes, except
// the entries that the scans hand out, whose fixed fields are blank-padded.
// Directory names (nodes, aliases, databases, DCS names) are 1 to 8
// letters, digits, '@', '#', '$' or '_', not beginning with a digit, and are
// stored upper-cased: any other name gets SQLE_RC_INVALID_NAME.
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The SQL code of a product folder that is not known, also of an
// environment that names no instance.
#define SQLE_RC_NO_PRODUCT_FOLDER (-1390)
#define SQLE_RC_NO_INSTANCE SQLE_RC_NO_PRODUCT_FOLDER

// The SQL codes of the administration interface.
#define SQLE_RC_INVALID_NAME (-1001)          // %1: the name
#define SQLE_RC_DUPLICATE_ALIAS (-1005)       // %1: the alias
#define SQLE_RC_ALIAS_NOT_FOUND (-1013)       // %1: the alias
#define SQLE_RC_NO_MORE_ENTRIES 1014          // a scan read past its last entry
#define SQLE_RC_DUPLICATE_NODE (-1018)        // %1: the node
#define SQLE_RC_STOP_REFUSED (-1025)
#define SQLE_RC_ALREADY_STARTED (-1026)
#define SQLE_RC_NODE_DIR_MISSING (-1027)
#define SQLE_RC_DB_DIR_MISSING (-1031)        // %1: the path, empty for the system directory
#define SQLE_RC_NOT_STARTED (-1032)
#define SQLE_RC_DATABASE_IN_USE (-1035)    // %1: the database
#define SQLE_RC_SERVICE_FAILED (-1042)        // %1: the service manager's error
#define SQLE_RC_BAD_SCAN_HANDLE (-1054)       // %1: the handle
#define SQLE_RC_TOO_MANY_SCANS (-1055)
#define SQLE_RC_NODE_NOT_FOUND (-1097)        // %1: the node
#define SQLE_RC_FORCED (-1224)                // the attachment was forced off
#define SQLE_RC_DCS_DIR_MISSING (-1311)
#define SQLE_RC_DCS_NOT_FOUND (-1316)         // %1: the name
#define SQLE_RC_DUPLICATE_DCS (-1317)         // %1: the name
#define SQLE_RC_INSTANCE_NOT_VALID (-1393)    // %1: the name
#define SQLE_RC_ATTACHED_ELSEWHERE (-1396)    // %1: the attached instance
#define SQLE_RC_NOT_ATTACHED (-1427)
#define SQLE_RC_QUIESCED (-20157)            // %1: the instance or database
#define SQLE_RC_PARAMETER_NOT_VALID (-2032)   // %1: the parameter
#define SQLE_RC_LDAP_NOT_ENABLED (-3276)
#define SQLE_RC_DROP_NODE_WARNING 6076        // %1: the node
#define SQLE_RC_COMM_ERROR (-30081)           // %1: the protocol, %2: the partner
#define SQLE_RC_LOGON_REFUSED (-30082)

// The interface versions the calls take.
#define SQLE_API_VERSION 8010000
#define SQLE_LDAP_API_VERSION 6010000
#define SQLE_LEVEL_VERSION 0x8010000

// The product folder into `path` (SQLO_PATH_SIZE bytes, sqloinst.h): the
// install folder (KVT_INSTALL_PATH) whose bin/, lib/ and bnd/ hold the
// programs, libraries and bind files. `reserved` is null. Answers 0, or
// SQLE_RC_NO_PRODUCT_FOLDER (an SQL code, as its callers report it) and an
// empty path when the variable is unset, does not fit or names no folder.
// In libkvtsys.so.
int sqledflt(const char* reserved, char* path);

// ---------------------------------------------------------------- instance

// Who and where for a remote instance (refused with SQLE_RC_COMM_ERROR:
// there is no administration server to take it).
struct kvtRemoteInstance {
    uint8_t remote_by_hostname;
    char* remote_host_or_node;   // the host name, or the administration node
    char* remote_user;
    char* remote_password;
};

struct kvtStartOptions {
    uint32_t is_profile;
    char* profile;
    uint32_t is_partition;
    int16_t partition_num;       // the node started when is_partition is set
    uint32_t start_option;       // 0 a normal start (adding, restarting or standalone nodes are refused)
    uint32_t is_hostname;
    char* hostname;
    uint32_t is_port;
    int32_t port;
    uint32_t is_netname;
    char* netname;
    uint32_t tablespace_type;
    int16_t tablespace_partition;
    uint32_t is_computer;
    char* computer;
    char* computer_user_ref;
    char* computer_password_ref;
    uint8_t admin_mode;
    char* admin_mode_user;
    char* admin_mode_group;
    uint8_t admin_mode_kind;     // 'U', 'G' or 0
};

struct kvtStartRequest {
    uint8_t is_remote;
    char* remote_instance;
    struct kvtRemoteInstance* remote;
    struct kvtStartOptions* options;
};

// The stop options: 0 a normal stop, 1 forced, 2 dropping the node of
// partition_num, which answers SQLE_RC_DROP_NODE_WARNING with caller action
// 2, stops the node and removes it from the node file with 3, and changes
// nothing with 4.
#define SQLE_STOP_NORMAL 0
#define SQLE_STOP_FORCE 1
#define SQLE_STOP_DROP 2
#define SQLE_DROP_ASK 2
#define SQLE_DROP_CONFIRMED 3
#define SQLE_DROP_DECLINED 4

struct kvtStopOptions {
    uint32_t is_profile;
    char* profile;
    uint32_t is_partition;
    int16_t partition_num;
    uint32_t stop_option;
    uint32_t caller_action;
};

struct kvtStopRequest {
    uint8_t is_remote;
    char* remote_instance;
    struct kvtRemoteInstance* remote;
    struct kvtStopOptions* options;
};

// Starts or stops the current instance's nodes on this host (all of them,
// or the partition's), version SQLE_API_VERSION; a null request or one all
// zero is the local instance without options. The profile is not run.
int kvtInstanceStart(int32_t version, struct kvtStartRequest* request, struct sqlca* ca);
int kvtInstanceStop(int32_t version, struct kvtStopRequest* request, struct sqlca* ca);

// Quiesces an instance of this machine (version SQLE_API_VERSION; another
// answers -1 and does nothing): its nodes refuse ATTACH and CONNECT of any
// user but `user` and the members of `group` (either may be null) with
// SQLE_RC_QUIESCED, until kvtInstanceUnquiesce. A quiesce of a quiesced
// instance replaces user and group. `force` with `immediate` ends the
// other attachments of the instance's nodes at once (they receive
// SQLE_RC_FORCED); otherwise those already open run on until they end.
// An instance that is not under the root: SQLE_RC_INSTANCE_NOT_VALID.
struct kvtInstanceQuiesceRequest {
    char* instance;
    char* user;
    char* group;
    uint32_t immediate;
    uint32_t force;
};
struct kvtInstanceUnquiesceRequest {
    char* instance;
};
int kvtInstanceQuiesce(int32_t version, struct kvtInstanceQuiesceRequest* request, struct sqlca* ca);
// Ends the quiesce; 0 also for an instance that is not quiesced.
int kvtInstanceUnquiesce(int32_t version, struct kvtInstanceUnquiesceRequest* request, struct sqlca* ca);

// The states of a database of the current instance by its alias
// (SQLE_RC_ALIAS_NOT_FOUND for none). Quiesce (version SQLE_API_VERSION;
// another answers -1 and does nothing) makes the database refuse the
// connect of any user but the caller's (the process's account) with
// SQLE_RC_QUIESCED, until kvtDatabaseUnquiesce (0 also when it is not
// quiesced); a quiesce of a quiesced database replaces its user. The state
// is the file "kvtstate" in the database's folder, read at every connect to
// an SQL store's data sources and by node 0 at every CONNECT to a page-store
// database; connections already open run on, except that `immediate` with
// `force` forces a page store's other users' connections off. A page-store
// database is activated (opened in node 0 and kept open without
// connections), deactivated (closed with its last connection) and
// restarted there; for an SQL store these check that the alias names a
// database of the instance. sqlestpd ends the process's use of the
// database it restarted (the process itself holds none open).
struct kvtDatabaseQuiesceRequest {
    char* alias;
    int32_t immediate;
    int32_t force;
};
struct kvtDatabaseUnquiesceRequest {
    char* alias;
};
int kvtDatabaseQuiesce(int32_t version, struct kvtDatabaseQuiesceRequest* request, struct sqlca* ca);
int kvtDatabaseUnquiesce(int32_t version, struct kvtDatabaseUnquiesceRequest* request, struct sqlca* ca);
int sqle_activate_db_api(const char* alias, const char* user, const char* password, void* reserved,
                         struct sqlca* ca);
int sqle_deactivate_db_api(const char* alias, const char* user, const char* password, void* reserved,
                           struct sqlca* ca);
int sqlerstd_api(const char* alias, const char* user, const char* password, struct sqlca* ca);
int sqlestpd(struct sqlca* ca);

// Attaches the process to an instance: `node` is a LOCAL entry of the node
// directory (its instance), or the name of an instance of this machine
// (null or empty: the current one). No user attaches the process's own
// account; a user's password goes to the instance's node and nowhere else.
// The sqlca is the node's answer: SQLE_RC_NOT_STARTED when node 0 does not
// answer, SQLE_RC_LOGON_REFUSED, SQLE_RC_NODE_NOT_FOUND; a remote node gets
// SQLE_RC_COMM_ERROR. One attachment per context (sqlectx.h: the calling
// thread's current one, else the process's default): a new one replaces it.
int sqleatin_api(const char* node, const char* user, const char* password, struct sqlca* ca);
int sqleatin(const char* node, const char* user, const char* password, struct sqlca* ca);
// Attaches as sqleatin_api does and changes the user's password to
// `newPassword` on the way: the nodes keep no passwords of their own, so a
// new password (not null, not empty) is refused with
// SQLE_RC_PARAMETER_NOT_VALID naming "newPassword" and nothing is attached.
int sqleatcp_api(const char* node, const char* user, const char* password, const char* newPassword, struct sqlca* ca);
// Ends the attachment: SQLE_RC_NOT_ATTACHED when there is none.
int sqledtin_api(struct sqlca* ca);
int sqledtin(struct sqlca* ca);

// The attached instance, else the current one, into 8 blank-padded bytes
// (not terminated): SQLE_RC_NO_INSTANCE when there is neither.
int sqlegins_api(char* name, struct sqlca* ca);
// Makes `name` the process's current instance (KVTINSTANCE for this
// process): SQLE_RC_ATTACHED_ELSEWHERE while attached to another instance,
// SQLE_RC_INSTANCE_NOT_VALID when no such instance is under the root.
int sqlesins(const char* name, struct sqlca* ca);

// Ends attachments on every node of the attached (else the current)
// instance: `count` SQLE_FORCE_ALL ends all but the caller's, else the
// `count` attachment numbers given. SQLE_RC_NOT_STARTED when it does not run.
#define SQLE_FORCE_ALL (-1)
int sqlefrce_api(int32_t count, const uint32_t* attachments, uint16_t mode, struct sqlca* ca);

// ------------------------------------------------------------- node directory

#define SQLE_NODE_STRUCT_ID 0x0200
#define SQLE_PROTOCOL_APPC 0
#define SQLE_PROTOCOL_NETBIOS 1
#define SQLE_PROTOCOL_APPN 2
#define SQLE_PROTOCOL_TCPIP 3
#define SQLE_PROTOCOL_CPIC 4
#define SQLE_PROTOCOL_IPXSPX 5
#define SQLE_PROTOCOL_LOCAL 6
#define SQLE_PROTOCOL_NPIPE 7
#define SQLE_PROTOCOL_SOCKS 8

// The node entry record (46 bytes).
struct sqle_node_struct {
    uint16_t struct_id;      // SQLE_NODE_STRUCT_ID
    uint16_t codepage;       // of the comment
    char comment[31];
    char nodename[9];
    uint8_t protocol;
};

// The protocol records, one per protocol code.
struct sqle_node_appc {      // 0
    char local_lu[9];
    char partner_lu[9];
    char mode[9];
};
struct sqle_node_netb {      // 1
    uint16_t adapter;
    char remote_nname[9];
};
struct sqle_node_appn {      // 2
    char network_id[9];
    char remote_lu[9];
    char local_lu[9];
    char mode[9];
    char chgpwd_lu[9];
    char tp_name[65];
    char lan_address[13];
    uint16_t security;
};
struct sqle_node_tcpip {     // 3, and 8 (through SOCKS)
    char hostname[256];
    char service_name[15];   // a service name or a port number
};
struct sqle_node_cpic {      // 4
    char sym_dest_name[9];
    uint16_t security;
};
struct sqle_node_ipxspx {    // 5
    char fileserver[49];
    char objectname[49];
};
struct sqle_node_local {     // 6
    char instance_name[9];
};
struct sqle_node_npipe {     // 7
    char computer_name[16];
    char instance_name[9];
};

// The remote system of a node (34 bytes).
struct sqle_node_ext {
    char remote_instance[9];
    char system_name[22];
    uint16_t os_type;
};

// The directories sqlectnd_dx and sqlenops_dx name.
#define SQLE_NODE_DIR_ADMIN 2       // sqlectnd_dx: the administration node directory
#define SQLE_NODE_DIR_INSTANCE 4    // sqlectnd_dx: the instance's node directory
#define SQLE_SCAN_INSTANCE_NODES 1  // sqlenops_dx
#define SQLE_SCAN_ADMIN_NODES 2
#define SQLE_SCAN_LDAP 8            // added only when LDAP is enabled

// Catalogues a node in the instance's node directory (SQLE_RC_DUPLICATE_NODE
// when it is there); _dx also in the administration one, with the remote
// system's description (`ext` may be null). An unknown protocol code gets
// SQLE_RC_PARAMETER_NOT_VALID.
int sqlectnd_api(struct sqle_node_struct* node, void* protocol, struct sqlca* ca);
int sqlectnd_dx(struct sqle_node_struct* node, void* protocol, uint16_t directory, struct sqle_node_ext* ext,
                struct sqlca* ca);
// Removes a node from the instance's node directory: SQLE_RC_NODE_NOT_FOUND.
int sqleuncn_api(const char* node, struct sqlca* ca);

// An entry of a node directory scan: the fixed fields blank-padded, the
// numbers in this machine's order.
struct sqleninfo_dx {
    char nodename[8];              //   0
    char comment[30];              //   8
    uint8_t protocol;              //  38  0 to 8
    uint8_t flags;                 //  39  4: an LDAP entry
    uint16_t security_type;        //  40
    char local_lu[8];              //  42
    char partner_lu[8];            //  50  also the NetBIOS server, and APPN's remote LU
    char mode[8];                  //  58
    char transaction_tp[64];       //  66
    char chgpwd_lu[8];             // 130
    char adapter_address[12];      // 138
    uint16_t adapter_number;       // 150
    char network_id[8];            // 152
    char sym_dest_name[8];         // 160
    char hostname[255];            // 168
    char service_name[14];         // 423
    char fileserver[48];           // 437
    char objectname[48];           // 485
    char instance_name[8];         // 533
    char computer_name[15];        // 541
    char system_name[21];          // 556
    char remote_instname[8];       // 577
    uint16_t os_type;              // 586
};

// A scan of a node directory (SQLE_SCAN_INSTANCE_NODES or _ADMIN_NODES):
// the entries as they are at the open, SQLE_RC_NODE_DIR_MISSING when the
// file is gone. The entry handed out is valid until the next call on its
// handle; a read past the last gives SQLE_RC_NO_MORE_ENTRIES.
int sqlenops_dx(uint16_t* handle, uint16_t scope, uint16_t* count, struct sqlca* ca);
int sqlengne_dx(uint16_t handle, struct sqleninfo_dx** entry, struct sqlca* ca);
int sqlencls_dx(uint16_t handle, struct sqlca* ca);

// At most this many scans of each directory kind are open in a process:
// one more gets SQLE_RC_TOO_MANY_SCANS, a handle not open SQLE_RC_BAD_SCAN_HANDLE.
#define SQLE_MAX_SCANS 16

// --------------------------------------------------------- database directory

// Entry types.
#define SQLE_INDIRECT '0'   // a database of the local database directory on its path
#define SQLE_REMOTE '1'     // at a node
#define SQLE_HOME '2'
#define SQLE_DCE '3'        // under a global name
#define SQLE_LDAP_ENTRY '4'  // at a node, as an LDAP directory gave it
#define SQLE_AUTHENTICATION_NOT_SET 255

// Catalogues a database in the system database directory under `alias`
// (null: the name): type SQLE_INDIRECT needs the database in the local
// database directory on `path` (null: the instance root), else
// SQLE_RC_ALIAS_NOT_FOUND; SQLE_REMOTE needs a node; SQLE_DCE takes `path`
// as the global name. SQLE_RC_DUPLICATE_ALIAS when the alias is there.
int sqlecadb_api(const char* name, const char* alias, char type, const char* node, const char* path,
                 const char* comment, uint16_t authentication, const char* principal, struct sqlca* ca);
int sqlectdd_api(const char* name, const char* alias, char type, const char* node, const char* path,
                 const char* comment, uint16_t authentication, struct sqlca* ca);
int sqlectdd(const char* name, const char* alias, char type, const char* node, const char* path,
             const char* comment, uint16_t authentication, struct sqlca* ca);
// Removes an alias from the system database directory: SQLE_RC_ALIAS_NOT_FOUND.
int sqleuncd_api(const char* alias, struct sqlca* ca);
// Replaces the comment of an alias, in the system database directory (path
// null or "") or the local one on `path`.
int sqledcgd_api(const char* alias, const char* path, const char* comment, struct sqlca* ca);

// An entry of a database directory scan (1384 bytes): texts blank-padded.
struct sqledinfo {
    char alias[8];               //    0
    char dbname[8];              //    8
    char drive[12];              //   16  the path; blank when it is longer
    char intname[8];             //   28
    char nodename[8];            //   36
    char dbtype[20];             //   44  the database's type and release
    char comment[30];            //   64
    uint16_t com_codepage;       //   94
    char type;                   //   96  '0' to '4'
    uint16_t authentication;     //   98  SQLE_AUTHENTICATION_NOT_SET: none
    char glbdbname[255];         //  100
    char dceprincipal[1024];     //  355
    int16_t cat_nodenum;         // 1380  -1: none
    int16_t nodenum;             // 1382
};

// The extended entry (1964 bytes): the entry, the long database name and
// the whole path, both zero-terminated; the rest zero.
struct sqledinfo_dx {
    struct sqledinfo entry;      //    0
    char reserved1[9];           // 1384
    char long_dbname[19];        // 1393
    char path[260];              // 1412
    char reserved2[292];         // 1672
};

// A scan of the system database directory (path null or ""), or of the
// local database directory on `path`: SQLE_RC_DB_DIR_MISSING when it is not
// there. The _dx forms take the constant 8 and hand out extended entries;
// both kinds of handle are one table.
int sqledosd(const char* path, uint16_t* handle, uint16_t* count, struct sqlca* ca);
int sqledosd_dx(const char* path, uint16_t* handle, uint16_t version, uint16_t* count, struct sqlca* ca);
int sqledgne(uint16_t handle, struct sqledinfo** entry, struct sqlca* ca);
int sqledgne_dx(uint16_t handle, struct sqledinfo_dx** entry, struct sqlca* ca);
// The scan's entry of `alias`: SQLE_RC_ALIAS_NOT_FOUND.
int sqledgde(uint16_t handle, const char* alias, struct sqledinfo** entry, struct sqlca* ca);
int sqledcls(uint16_t handle, struct sqlca* ca);
int sqledcls_dx(uint16_t handle, struct sqlca* ca);

// The update of a database's entry in the local database directory on its
// path, as the end of a database restore makes it. sqleUCckdb checks that
// the database `name` is there (its entry, and a database in the folder the
// entry names): SQLE_RC_ALIAS_NOT_FOUND. sqlederd reads that directory
// whole, mode SQLE_DIRREAD_SHARED ('s'), every entry checked: their count,
// or SQLE_RC_DB_DIR_MISSING. sqledeop opens it for update under a handle
// (the scans' handles), mode SQLE_DIROPEN_UPDATE ('U') or
// SQLE_DIROPEN_SECOND ('1', a second pass over the same entry: the file is
// written whole under a lock, so there is no other copy to bring up to
// date). sqledhsh SQLE_DIRENTRY_FETCH ('F') gives the entry of `name` as a
// scan gives it; SQLE_DIRENTRY_UPDATE ('U') takes the fields of `entry`
// that a restore may change (comment, code page, type text,
// authentication, catalog node, node number) for the entry fetched of
// that name, whose alias, name and internal name it must keep. sqledecl
// SQLE_DIRCLOSE_NORMAL ('N') writes the updated entries (each in place,
// under the directory's lock) and closes; SQLE_DIRCLOSE_CANCEL ('C')
// closes without writing. Nothing is written before the close.
#define SQLE_DIRREAD_SHARED 's'
#define SQLE_DIROPEN_UPDATE 'U'
#define SQLE_DIROPEN_SECOND '1'
#define SQLE_DIRENTRY_FETCH 'F'
#define SQLE_DIRENTRY_UPDATE 'U'
#define SQLE_DIRCLOSE_NORMAL 'N'
#define SQLE_DIRCLOSE_CANCEL 'C'
int sqleUCckdb(const char* name, const char* path, struct sqlca* ca);
int sqlederd(const char* path, char mode, uint16_t* count, struct sqlca* ca);
int sqledeop(const char* path, char mode, uint16_t* handle, struct sqlca* ca);
int sqledhsh(uint16_t handle, char function, const char* name, struct sqledinfo* entry, struct sqlca* ca);
int sqledecl(uint16_t handle, char mode, struct sqlca* ca);

// -------------------------------------------------------------- DCS directory

#define SQLE_DCS_STRUCT_ID 0x0100

// A DCS entry (588 bytes).
struct sql_dir_entry {
    uint16_t struct_id;          //   0  SQLE_DCS_STRUCT_ID
    uint16_t release;            //   2
    uint16_t codepage;           //   4
    char comment[31];            //   6
    char ldb[9];                 //  37  the local name
    char tdb[19];                //  46  the target database
    char ar[9];                  //  65  the application requester
    char parm[513];              //  74
};

// Catalogues a DCS entry: SQLE_RC_DUPLICATE_DCS; removes one:
// SQLE_RC_DCS_NOT_FOUND.
int sqlegdad_api(struct sql_dir_entry* entry, struct sqlca* ca);
int sqlegdel_api(const char* name, struct sqlca* ca);
// The process's DCS scan: opened with the entries' count (a new open
// replaces it), read `*count` entries at a time into the caller's records
// (`*count` becomes the number copied), closed.
int sqlegdsc_api(int16_t* count, struct sqlca* ca);
int sqlegdgt_api(int16_t* count, struct sql_dir_entry* entries, struct sqlca* ca);
int sqlegdcl_api(struct sqlca* ca);

// ------------------------------------------------------------ the RDS setting

// The record of sqlerds: the kind (SQLE_RDS_SET turns the current
// connection's catalog-update setting on, SQLE_RDS_UNSET off) and a zero.
struct sqleRDSdiagInfo {
    uint16_t kind;
    uint16_t reserved;
};
#define SQLE_RDS_SET 2
#define SQLE_RDS_UNSET 3
// While the setting is on, the SQL store takes the one update of the access
// mode of the tables catalog that the catalog procedure makes. Another
// kind is -2032; no current connection is the CLI's no-connection code.
int sqlerds(struct sqleRDSdiagInfo* info, struct sqlca* ca);

// ------------------------------------------------------- creating and dropping
#define SQLE_RC_BAD_DB_PATH (-1051)   // %1: the path
#define SQLE_DBDESC_EYECATCHER "SQLDBD02"
// The territory of a new database (16 bytes): code set and locale, each
// its text then zero bytes.
struct sqledbterritoryinfo {
    char sqldbcodeset[10];
    char sqldblocale[6];
};
// The database descriptor record: the eye-catcher, the comment's code page,
// the collating sequence (source -1: the 256 bytes given), the comment and
// the table-space records of the catalog, user and temporary table spaces
// (native pointers, null when not given).
struct sqledbdesc {
    char sqldbdid[8];            //   0  SQLE_DBDESC_EYECATCHER, not terminated
    int32_t sqldbccp;            //   8
    int32_t sqldbcss;            //  12
    unsigned char sqldbudc[256]; //  16
    char sqldbcmt[31];           // 272
    char pad1;                   // 303
    uint32_t sqldbsgp;           // 304
    int16_t sqldbnsg;            // 308  -1: not given
    char pad2[2];                // 310
    int32_t sqltsext;            // 312  -1: not given
    void* sqlcatts;
    void* sqlusrts;
    void* sqltmpts;
};
// The table-space records that a database descriptor points at: the
// "SQLTS001" head (its count of containers at 34) followed by that many
// container records. -1 (and -1.0) stand for a value not given.
#define SQLE_TSDESC_EYECATCHER "SQLTS001"
#define SQLE_RC_INVALID_TSDESC_FIELD (-1241)  // %1: the table space, %2: the field
struct sqletscdesc {
    char sqlctype;               //   0  'P' path, 'F' file, 'D' device
    char pad1[3];                //   1
    int32_t sqlcsize;            //   4  pages
    int16_t sqlclen;             //   8  the name's bytes, its terminator included
    char sqlcontr[256];          //  10  NUL-terminated
    char pad2[2];                // 266
};
struct sqletsdesc {
    char sqltsdid[8];            //   0  SQLE_TSDESC_EYECATCHER, not terminated
    int32_t sqlextnt;            //   8
    int32_t sqlprftc;            //  12
    double sqlpovhd;             //  16
    double sqltrfrt;             //  24
    char sqltstyp;               //  32  'S' or 'D'
    char sqltsdpad;              //  33
    int16_t sqltsccnt;           //  34
    struct sqletscdesc containr[1];  // 36, sqltsccnt of them
};
// The bytes of a record of n containers.
#define SQLE_TSDESC_BYTES(n) (36 + 268 * (size_t)(n))

// Creates a database of the current instance's SQL store (KVT_DEFAULT_STORE)
// under `alias` (null: the name) on `path` (null: the instance's root): its
// folder with db.cfg (the territory's code set and locale, else "UTF-8" and
// "US"), its entries in the local and the system database directories
// (type '0', the descriptor's comment), the store, and the ODBC data source
// named as the alias. SQLE_RC_INVALID_NAME, SQLE_RC_DUPLICATE_ALIAS,
// SQLE_RC_BAD_DB_PATH; a failure at any step undoes the steps before it.
int sqlecrea(const char* name, const char* alias, const char* path, struct sqledbdesc* descriptor,
             struct sqledbterritoryinfo* territory, char reserved1, void* reserved2, struct sqlca* ca);
int sqlecrea_api(const char* name, const char* alias, const char* path, struct sqledbdesc* descriptor,
                 struct sqledbterritoryinfo* territory, char reserved1, void* reserved2, struct sqlca* ca);
// Drops the database that `alias` names (SQLE_RC_ALIAS_NOT_FOUND): its store
// first (when that fails nothing else goes), then every alias of it with its
// data source, its local entry and its folder. `path` is "" or null.
int sqledrpd_api(const char* alias, const char* path, struct sqlca* ca);
// Frees memory that a call of the interface handed out (the container
// query's array of sqlb.h); a null pointer is no error. Answers 0.
int sqlefmem_api(struct sqlca* ca, void* memory);
// ---------------------------------------------------------------------- level

// The product's level (124 bytes).
struct sqle_level_info {
    int32_t instance_word_width;   //   0  64
    char internal_release[9];      //   4
    char pad[3];                   //  13
    char version_text[32];         //  16
    char build_level[32];          //  48
    char fix_text[32];             //  80
    int32_t fixpack_num;           // 112
    char fixpack_text[4];          // 116
    int32_t build_date;            // 120  yyyymmdd
};

// Fills the level record for SQLE_LEVEL_VERSION; another version answers -1
// and writes nothing.
int sqleGetLevelInfo(int32_t version, struct sqle_level_info* level);

// ----------------------------------------------------------------------- LDAP

// The LDAP calls (version SQLE_LDAP_API_VERSION): there is no directory
// server, so each answers SQLE_RC_LDAP_NOT_ENABLED without reading its
// request. The requests' texts are null when not given.
struct kvtLdapRegisterData {
    const char* node_name;
    const char* computer;
    const char* instance;
    uint16_t node_type;  // 1 server, 4 MPP, 6 DCS, 7 the administration server
    uint16_t os_type;
    uint8_t protocol;
    const char* host_name;  // TCP/IP
    const char* service_name;
    const char* netbios_name;  // NETBIOS
    const char* network_id;    // APPN
    const char* partner_lu;
    const char* tp_name;
    const char* mode;
    uint16_t security;
    const char* lan_address;
    const char* change_password_lu;
    int32_t reserved;
    const char* comment;
    const char* user;
    const char* password;
};
struct kvtLdapNodeNameData {
    const char* name;
    const char* user;
    const char* password;
};
struct kvtLdapDeregisterData {
    struct kvtLdapNodeNameData node;
};
struct kvtLdapUncatalogNodeData {
    struct kvtLdapNodeNameData node;
};
struct kvtLdapUpdateData {
    const char* node_name;
    const char* comment;
    uint16_t node_type;  // 85: not changed
    uint8_t protocol;    // 85: not changed
    const char* host_name;
    const char* service_name;
    const char* netbios_name;
    const char* network_id;
    const char* partner_lu;
    const char* tp_name;
    const char* mode;
    uint16_t security;  // 85: not given
    const char* lan_address;
    const char* change_password_lu;
    const char* ipx_address;
    const char* user;
    const char* password;
};
struct kvtLdapCatalogDatabaseData {
    const char* alias;
    const char* name;
    const char* comment;
    const char* node_name;
    const char* gateway_node;
    const char* parameters;
    const char* ar_library;
    uint16_t authentication;
    const char* principal;
    const char* user;
    const char* password;
};
struct kvtLdapCatalogNodeData {
    const char* alias;
    const char* node_name;
    const char* user;
    const char* password;
};
struct kvtLdapUncatalogDatabaseData {
    const char* alias;
    const char* user;
    const char* password;
};
int kvtLdapRegister(int32_t version, struct kvtLdapRegisterData* request, struct sqlca* ca);
int kvtLdapDeregister(int32_t version, struct kvtLdapDeregisterData* request, struct sqlca* ca);
int kvtLdapUpdate(int32_t version, struct kvtLdapUpdateData* request, struct sqlca* ca);
int kvtLdapCatalogDatabase(int32_t version, struct kvtLdapCatalogDatabaseData* request, struct sqlca* ca);
int kvtLdapCatalogNode(int32_t version, struct kvtLdapCatalogNodeData* request, struct sqlca* ca);
int kvtLdapUncatalogDatabase(int32_t version, struct kvtLdapUncatalogDatabaseData* request, struct sqlca* ca);
int kvtLdapUncatalogNode(int32_t version, struct kvtLdapUncatalogNodeData* request, struct sqlca* ca);
int sqleLdapRefreshDatabase(struct sqlca* ca);
int sqleLdapRefreshNode(struct sqlca* ca);
int sqleLdapRefreshCLI(struct sqlca* ca);
// A directory server's error code as an SQL code in `ca`: with none
// configured, every code is SQLE_RC_LDAP_NOT_ENABLED.
int sqleLdapMapErrorToSqlcode(int32_t code, struct sqlca* ca);

// The audit record of an operation: one line with the time, the event, the
// SQL code and the process's user, nothing of the operation's values,
// appended (never through a link) on a database agent to the database's
// <db>/audit.log (0600, with the application's authorization id), elsewhere
// to the current instance's log/kvtaudit.log (0640). *result gets
// SQLEX_AUDIT_FAILED when the line could not be written; off an agent and
// without a current instance nothing is recorded.
#define SQLEX_AUDIT_FAILED 0x40000000u
int sqlex_aud_rec_func(int32_t kind, int32_t sqlcode, uint32_t flags, int32_t event, const void* data,
                       uint32_t* result, struct sqlca* ca);

// --------------------------------------------------------- utility requests

// The request block through which the engine hands a utility request to
// datautil's route-ins (libkvteng.so builds and reads it): a 20-byte header
// and then `count` triplets {length, kind, pointer} at native widths. The
// total length is written as 20 + 12 x count, the length of the block in
// its 32-bit form, which datautil's own builder writes and may check.
// Triplet 0 is the caller's sqlca (136 bytes, SQLE_KVTRA_SQLCA).
#define SQLE_KVTRA_EYECATCHER "SQLKVTRA"
#define SQLE_KVTRA_HEADER_SIZE 20
#define SQLE_KVTRA_TRIPLET_SIZE 12
#define SQLE_KVTRA_RELEASE 262
#define SQLE_KVTRA_SECOND_WORD 2
// A kind's top two bits: input (its bytes go to the route-in), output (the
// route-in writes `length` bytes of room), or both.
#define SQLE_KVTRA_INPUT 0x40000000u
#define SQLE_KVTRA_OUTPUT 0x80000000u
#define SQLE_KVTRA_DIRECTION 0xC0000000u
#define SQLE_KVTRA_TEXT_IN 0x40000001u
#define SQLE_KVTRA_U16_IN 0x40000003u
#define SQLE_KVTRA_U32_IN 0x40000004u
#define SQLE_KVTRA_U16_OUT 0x80000003u
#define SQLE_KVTRA_U32_OUT 0x80000004u
#define SQLE_KVTRA_SQLCA 0x80000009u
#define SQLE_KVTRA_U32_INOUT 0xC0000004u

typedef struct sqle_kvtra_triplet {
    uint32_t length;
    uint32_t kind;
    void* data;
} sqle_kvtra_triplet;

typedef struct sqle_kvtra {
    char eyeCatcher[8];        //  0: "SQLKVTRA"
    uint32_t totalLength;      //  8: 20 + 12 x count
    uint16_t releaseLevel;     // 12: SQLE_KVTRA_RELEASE
    uint16_t secondWord;       // 14: SQLE_KVTRA_SECOND_WORD
    uint16_t requestType;      // 16
    uint16_t count;            // 18: the triplets, the sqlca's included
    uint32_t reserved;         // 20: aligns the triplets
    sqle_kvtra_triplet triplet[1];  // the first of `count`: the block holds them all
} sqle_kvtra;

// Writes the header of a block of `count` triplets.
void kvtRequestInit(sqle_kvtra* request, uint16_t requestType, uint16_t count);

// The engine's own utility request beside datautil's (tables/
// utilityrequests.def): the statistics of a page-store table (triplets 3
// the table, 4 its schema), every row through the table statistics and
// into its catalog rows, run by kvtStatisticsRouteIn on the agent.
#define SQLE_REQUEST_STATISTICS 40
uint32_t kvtStatisticsRouteIn(sqle_kvtra* request);

// A request as it travels on a node's channel (little-endian): {u32 request
// type, u16 release level, u16 count, count x {u32 kind, u32 length, the
// bytes of an input kind; none for an output kind, whose length is the
// room}}; triplet 0 is the sqlca's (SQLE_KVTRA_SQLCA, 136). Its answer: the
// sqlca's 136 bytes, then the room of every other output triplet in order.
//
// kvtRequestFromFrame reads a frame into one new block (kvtRequestFree):
// every count and length is checked against the frame before anything is
// allocated; inputs are copied, outputs get zeroed room of their own, at
// most KVT_REQUEST_MAX_ANSWER bytes in all with the sqlca. Answers 0,
// SQLE_REQUEST_NOT_VALID (a count or length that lies, a kind without a
// direction, triplet 0 not the sqlca's), SQLE_REQUEST_TOO_LARGE, or the
// allocation's code.
#define KVT_REQUEST_MAX_ANSWER 65536u
int kvtRequestFromFrame(const void* frame, uint32_t length, sqle_kvtra** request);
void kvtRequestFree(sqle_kvtra* request);
// Writes a block as a frame into `frame` (`size` bytes): 0, or
// SQLE_REQUEST_TOO_LARGE when it does not fit, SQLE_REQUEST_NOT_VALID.
int kvtRequestToFrame(const sqle_kvtra* request, void* frame, uint32_t size, uint32_t* length);
// The answer of a block (its sqlca and outputs) as bytes, and read back into
// the caller's block, whose outputs have the rooms of the request: 0,
// SQLE_REQUEST_TOO_LARGE, or SQLE_REQUEST_NOT_VALID for an answer of
// another length.
int kvtRequestAnswerToFrame(const sqle_kvtra* request, void* frame, uint32_t size, uint32_t* length);
int kvtRequestAnswerFromFrame(const void* frame, uint32_t length, sqle_kvtra* request);
// The sqlca's numbers (its length, sqlcode, token length and sqlerrd) in the
// other byte order, for a requester that has it; the same call turns them back.
void sqle_kvtra_as_brv_sqlca(struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif

static_assert(sizeof(struct sqle_node_struct) == 46, "node record");
static_assert(offsetof(struct sqle_node_struct, comment) == 4, "node comment");
static_assert(offsetof(struct sqle_node_struct, nodename) == 35, "node name");
static_assert(offsetof(struct sqle_node_struct, protocol) == 44, "node protocol");
static_assert(sizeof(struct sqle_node_appc) == 27, "APPC record");
static_assert(sizeof(struct sqle_node_netb) == 12 && offsetof(struct sqle_node_netb, remote_nname) == 2, "NetBIOS");
static_assert(sizeof(struct sqle_node_appn) == 126 && offsetof(struct sqle_node_appn, tp_name) == 45 &&
                  offsetof(struct sqle_node_appn, lan_address) == 110 && offsetof(struct sqle_node_appn, security) == 124,
              "APPN record");
static_assert(sizeof(struct sqle_node_tcpip) == 271 && offsetof(struct sqle_node_tcpip, service_name) == 256, "TCP/IP");
static_assert(sizeof(struct sqle_node_cpic) == 12 && offsetof(struct sqle_node_cpic, security) == 10, "CPI-C record");
static_assert(sizeof(struct sqle_node_ipxspx) == 98, "IPX/SPX record");
static_assert(sizeof(struct sqle_node_local) == 9, "LOCAL record");
static_assert(sizeof(struct sqle_node_npipe) == 25 && offsetof(struct sqle_node_npipe, instance_name) == 16, "NPIPE");
static_assert(sizeof(struct sqle_node_ext) == 34 && offsetof(struct sqle_node_ext, system_name) == 9 &&
                  offsetof(struct sqle_node_ext, os_type) == 32,
              "extension record");
static_assert(offsetof(struct sqleninfo_dx, hostname) == 168 && offsetof(struct sqleninfo_dx, os_type) == 586 &&
                  sizeof(struct sqleninfo_dx) == 588,
              "node scan entry");
static_assert(sizeof(struct sqledinfo) == 1384, "database entry");
static_assert(offsetof(struct sqledinfo, drive) == 16 && offsetof(struct sqledinfo, nodename) == 36 &&
                  offsetof(struct sqledinfo, comment) == 64 && offsetof(struct sqledinfo, com_codepage) == 94 &&
                  offsetof(struct sqledinfo, type) == 96 && offsetof(struct sqledinfo, authentication) == 98 &&
                  offsetof(struct sqledinfo, glbdbname) == 100 && offsetof(struct sqledinfo, dceprincipal) == 355 &&
                  offsetof(struct sqledinfo, cat_nodenum) == 1380 && offsetof(struct sqledinfo, nodenum) == 1382,
              "database entry fields");
static_assert(sizeof(struct sqledinfo_dx) == 1964 && offsetof(struct sqledinfo_dx, long_dbname) == 1393 &&
                  offsetof(struct sqledinfo_dx, path) == 1412,
              "extended database entry");
static_assert(sizeof(struct sqledbterritoryinfo) == 16 && offsetof(struct sqledbterritoryinfo, sqldblocale) == 10,
              "territory record");
static_assert(offsetof(struct sqledbdesc, sqldbcss) == 12 && offsetof(struct sqledbdesc, sqldbudc) == 16 &&
                  offsetof(struct sqledbdesc, sqldbcmt) == 272 && offsetof(struct sqledbdesc, sqldbsgp) == 304 &&
                  offsetof(struct sqledbdesc, sqldbnsg) == 308 && offsetof(struct sqledbdesc, sqltsext) == 312,
              "database descriptor");
static_assert(sizeof(struct sqletscdesc) == 268 && offsetof(struct sqletscdesc, sqlctype) == 0 &&
                  offsetof(struct sqletscdesc, sqlcsize) == 4 && offsetof(struct sqletscdesc, sqlclen) == 8 &&
                  offsetof(struct sqletscdesc, sqlcontr) == 10,
              "container record");
static_assert(offsetof(struct sqletsdesc, sqltsdid) == 0 && offsetof(struct sqletsdesc, sqlextnt) == 8 &&
                  offsetof(struct sqletsdesc, sqlprftc) == 12 && offsetof(struct sqletsdesc, sqlpovhd) == 16 &&
                  offsetof(struct sqletsdesc, sqltrfrt) == 24 && offsetof(struct sqletsdesc, sqltstyp) == 32 &&
                  offsetof(struct sqletsdesc, sqltsccnt) == 34 && offsetof(struct sqletsdesc, containr) == 36,
              "table-space record");
static_assert(sizeof(struct sql_dir_entry) == 588 && offsetof(struct sql_dir_entry, comment) == 6 &&
                  offsetof(struct sql_dir_entry, ldb) == 37 && offsetof(struct sql_dir_entry, tdb) == 46 &&
                  offsetof(struct sql_dir_entry, ar) == 65 && offsetof(struct sql_dir_entry, parm) == 74,
              "DCS record");
static_assert(sizeof(struct sqle_level_info) == 124 && offsetof(struct sqle_level_info, version_text) == 16 &&
                  offsetof(struct sqle_level_info, build_level) == 48 && offsetof(struct sqle_level_info, fix_text) == 80 &&
                  offsetof(struct sqle_level_info, fixpack_num) == 112 &&
                  offsetof(struct sqle_level_info, fixpack_text) == 116 &&
                  offsetof(struct sqle_level_info, build_date) == 120,
              "level record");
static_assert(offsetof(struct sqle_kvtra, totalLength) == 8 && offsetof(struct sqle_kvtra, releaseLevel) == 12 &&
                  offsetof(struct sqle_kvtra, requestType) == 16 && offsetof(struct sqle_kvtra, count) == 18 &&
                  offsetof(struct sqle_kvtra, triplet) == 24,
              "request block header");
