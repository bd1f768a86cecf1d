// Configuration by token (libkvtapp.so): the database manager's
// configuration (dbm.cfg) of the attached, else the current, instance and a
// database's configuration (db.cfg) by its alias.
//
// Each item names a parameter by its token (the parameter table's) and
// points at its value in this machine's order: 2, 4 or 8 bytes as the
// parameter's width, a 4-byte float, or a text buffer of the parameter's
// size (the text then zero bytes). A read fills every item; an update
// stores all items or none, under the file's lock. An unknown token or a
// value outside its type or range answers SQLF_RC_INVALID_VALUE, a
// read-only parameter SQLF_RC_READ_ONLY (token: the item's token); nothing
// is changed then. The product's error formatter, sqlf_error_format, is
// libkvtsys.so's.
#pragma once
#include <stdint.h>

#include "kvtnumbers.h"
#include "sqlca.h"
#ifdef __cplusplus
extern "C" {
#endif
#define SQLF_RC_INVALID_VALUE (-5130)  // %1: the token
#define SQLF_RC_READ_ONLY (-5131)      // %1: the token
struct sqlfupd {
    uint16_t token;
    char* ptrvalue;
};
int sqlfxsys(uint16_t count, struct sqlfupd* items, struct sqlca* ca);
// The size of a configuration block as dbm.cfg and db.cfg hold it.
#define SQLF_CFG_BLOCK_SIZE 4096
// Reads the whole database manager configuration (dbm.cfg of the attached,
// else the current instance) into `block` of `size` bytes (at least
// SQLF_CFG_BLOCK_SIZE): the block as the file holds it, checked. A size
// below that answers SQLO_AREA_TOO_SMALL's SQL code and reads nothing.
int sqlfcsys(void* block, uint32_t size, struct sqlca* ca);
int sqlfusys(uint16_t count, struct sqlfupd* items, struct sqlca* ca);
// SQLE_RC_ALIAS_NOT_FOUND when the alias names no database of the instance.
int sqlfxdb(const char* alias, uint16_t count, struct sqlfupd* items, struct sqlca* ca);
int sqlfudb(const char* alias, uint16_t count, struct sqlfupd* items, struct sqlca* ca);

// Reads many parameters in one read of the block (version SQLE_API_VERSION;
// another answers -1 and does nothing): with a null database name the
// dbm.cfg of the attached, else the current instance (SQLE_RC_NO_INSTANCE
// without either), else that alias's db.cfg (SQLE_RC_ALIAS_NOT_FOUND).
// Each item's value gets its parameter's width. An unknown token answers
// SQLF_RC_INVALID_VALUE, a write-only parameter SQLF_RC_READ_ONLY (token:
// the item's token); no value is written then. The request's flags and
// the items' flags are accepted as given and not used.
struct kvtCfgItem {
    int32_t token;
    char* ptrvalue;
    int32_t flags;
};
struct kvtCfgRequest {
    int32_t numItems;
    struct kvtCfgItem* items;
    int32_t flags;
    char* dbname;
};
int kvtCfgGet(int32_t version, struct kvtCfgRequest* request, struct sqlca* ca);

// The engine's configuration calls (libkvteng.so, config/dbconfig.cpp):
// sqlfgdbc reads a database's db.cfg whole (SQLF_CFG_BLOCK_SIZE bytes, as
// a backup image carries it) by the database's alias in the local database
// directory; sqlfGetDbmCfg one parameter of the instance's dbm.cfg (as
// sqlfGetDbCfg does of a db.cfg, sqleagent.h); sqlfIntUpdateDbCfg the
// engine's own update of one parameter of the db.cfg of a database folder
// (read-only ones too). sqlf_restore writes an image's block as the
// folder's db.cfg through the safe writer: a block that a database would
// not read (size, mark, CRC, a value no update stores) answers
// SQLF_CFG_NOT_VALID and the file stays. db.cfg holds no enciphered field
// (sqlf_encrypt: 0), and its block is of the current level
// (sqlfmigr: SQLF_CFG_LEVEL_CURRENT answers 0, another level SQLF_CFG_NOT_VALID).
int sqlfgdbc(const char* alias, void* block, uint32_t size);
int sqlfGetDbmCfg(uint32_t token, void* value, uint32_t size);
int sqlfIntUpdateDbCfg(const char* databaseFolder, uint32_t token, const void* value, uint32_t size);
int sqlf_restore(const char* databaseFolder, const void* block, uint32_t size);
int sqlf_encrypt(void* block, uint32_t size);
int sqlfmigr(const char* databaseFolder, uint32_t level);
// The storage manager's texts of a database's db.cfg for a vendor library's
// start, into an area of at least SQLF_VENDOR_AREA_SIZE bytes (the part of
// the vendor block from its byte 171 on): KWF_MGMTCLASS at
// SQLF_VENDOR_MGMTCLASS, KWF_NODENAME at SQLF_VENDOR_NODENAME, KWF_OWNER at
// SQLF_VENDOR_OWNER, each zero-terminated; the password's place
// (SQLF_VENDOR_PASSWORD) stays empty: db.cfg never gives its password back.
int sqlfixdb(const char* databaseFolder, void* area, uint32_t size);

// Sets the sqlca's SQL code to `sqlcode` with the one token `identifier`
// (the identifier of the message that explains the failure, as "KVT1002E";
// null: none), and its SQLSTATE from the code. The sqlca's other fields
// stay as they are. In libkvtsys.so.
void sqlf_error_format(int32_t sqlcode, const char* identifier, struct sqlca* ca);
#ifdef __cplusplus
}  // extern "C"
#endif
