// The configuration class library's connection tests, password change,
// bind and LDAP requests (libkvtcfg.so).
//
// A test connects through libkvtcli.so with SQLDriverConnect to the data
// source of its alias, "DSN=<alias>;UID=<user>;PWD=<password>;", every
// value brace-quoted; the driver's failure is the sqlca's (its SQL code
// normalised) and the object's message text. Passwords are never traced,
// logged or put in a token, and the objects wipe them when they go.
//
// LDAP: there is no directory server. Every request answers
// SQLE_RC_LDAP_NOT_ENABLED; a password given is never kept. C++ only.
#pragma once

#include <stdint.h>

#include "cfgcodes.h"
#include "cfglist.h"
#include "cfgrecords.h"

#ifdef __cplusplus

struct sqlca;

#define CFG_TEXT_SETTER(setter, field) \
    int setter(const char* text) { return cfgSetText(field, sizeof field, text); }

// The bind message file of the instance folder, written by cfgbBind::Bind.
#define CFG_BIND_MESSAGE_FILE "KVTIBND.MSG"

// A connection test: the database alias, the user, the password and, for a
// password change, the new one. `connection` is non-zero while the object
// holds a connection; `bindListOption` is handed to getBindUtilsList. A
// copy holds no connection.
class cfgCLItest : public cfgAllocated<cfgCLItest> {
public:
    char dbAlias[9] = {};
    char userID[129] = {};
    char userPW[129] = {};
    char newPW[129] = {};
    int32_t connection = 0;
    uint32_t bindListOption = 0;
    int16_t nodeNumber = -1;
    cfgString msgString;
    cfgString msgExpln;

    cfgCLItest() = default;
    cfgCLItest(const cfgCLItest& other);
    cfgCLItest& operator=(const cfgCLItest& other);
    // Disconnects and wipes the passwords.
    ~cfgCLItest();

    CFG_TEXT_SETTER(setdbAlias, dbAlias)
    CFG_TEXT_SETTER(setuserID, userID)
    CFG_TEXT_SETTER(setuserPW, userPW)
    CFG_TEXT_SETTER(setnewPW, newPW)
    int setmsgString(const char* text) { return msgString.assign(text) ? 0 : -1; }
    int setmsgExpln(const char* text) { return msgExpln.assign(text) ? 0 : -1; }

    // Connects (a held connection is ended first); with a new password set,
    // changes the user's password at the database once connected:
    // PostgreSQL takes it (ALTER ROLE), SQLite has no passwords
    // (CFG_RC_NOT_SUPPORTED, the connection kept). The driver's message
    // text goes to msgString when the connect fails.
    int Connect(struct sqlca* ca);
    // Ends the connection held (none: 0).
    int Disconnect(struct sqlca* ca);

    // The connection's handles, for the bind; null when none is held.
    void* handle() const { return m_dbc; }
    CFG_TEXT_FORM

private:
    void* m_env = nullptr;
    void* m_dbc = nullptr;
};

// The command line's connection test: the same connection.
class cfgCLPtest : public cfgCLItest {
public:
    CFG_TEXT_FORM
};

// An ODBC test of a data source by name: connects and disconnects; the
// message text of the last test stays in `msgText`.
class cfgbODBC : public cfgAllocated<cfgbODBC> {
public:
    char dsn[33] = {};
    char userID[129] = {};
    char userPW[129] = {};
    char msgText[1024] = {};

    cfgbODBC() = default;
    cfgbODBC(const cfgbODBC& other) = default;
    cfgbODBC& operator=(const cfgbODBC& other) = default;
    ~cfgbODBC();

    CFG_TEXT_SETTER(setDsn, dsn)
    CFG_TEXT_SETTER(setuserID, userID)
    CFG_TEXT_SETTER(setuserPW, userPW)
    int doTestConnect(struct sqlca* ca);
    CFG_TEXT_FORM
};

// ADO and OLE DB do not exist on this platform: each test answers
// CFG_RC_NOT_AVAILABLE with its name as the token.
struct cfgbADO : cfgAllocated<cfgbADO> {
    char dsn[33] = {};
    CFG_TEXT_SETTER(setDsn, dsn)
    int doTestConnect(struct sqlca* ca = nullptr);
    CFG_TEXT_FORM
};
struct cfgbOLEDB : cfgAllocated<cfgbOLEDB> {
    char dsn[33] = {};
    CFG_TEXT_SETTER(setDsn, dsn)
    int doTestConnect(struct sqlca* ca = nullptr);
    CFG_TEXT_FORM
};

// A bind file of the install's bnd/ folder and the list that names it.
struct cfgBindFile : cfgAllocated<cfgBindFile> {
    char name[256] = {};
    char list[256] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setList, list)
};

// The bind utilities: the list file (a bnd/*.lst name) to bind, every
// list when empty. A bind request holds it as a cfgBindUtils to list the
// files and as a cfgbBind to bind them.
struct cfgBindUtils : cfgAllocated<cfgBindUtils> {
    char listName[256] = {};
    CFG_TEXT_SETTER(setListName, listName)
};

class cfgbBind : public cfgBindUtils {
public:
    // Binds every file of the lists to the current connection and writes
    // `messageFile` (0600): one line per bind file with its outcome. The
    // SQL store keeps no packages, so each line is the store's refusal and
    // the call answers 0 with CFG_RC_NOT_BOUND in the sqlca; no list file,
    // or one that is not there: SQLO_NOT_FOUND's code.
    int Bind(const char* messageFile, struct sqlca* ca);
};

extern "C" {

// The bind files that the lists of the install's bnd/ folder name (one per
// line, '#' comments; the list `utils->listName`, every *.lst when empty),
// in list order. `option` and `connection` are taken for the callers' sake.
int getBindUtilsList(const cfgBindUtils* utils, uint32_t option, int32_t connection, cfgList<cfgBindFile>** list,
                     struct sqlca* ca);

}  // extern "C"

// The LDAP bind credentials of a request.
class cfgLDAP : public cfgAllocated<cfgLDAP> {
public:
    // Neither is kept: each answers SQLE_RC_LDAP_NOT_ENABLED.
    int setBindDN(const char* name);
    int setPassword(const char* password);
};

// One LDAP request: the fields of a node or a database entry.
class cfgbLDAP : public cfgLDAP {
public:
    char nodeName[9] = {};
    char comment[31] = {};
    char instance[9] = {};
    char computer[22] = {};
    char pHostName[256] = {};
    char pServiceName[15] = {};
    char pIPXAddress[28] = {};
    char pNetBiosName[9] = {};
    char pPartnerLU[18] = {};
    char pMode[9] = {};
    char pNetworkID[9] = {};
    char pTPName[65] = {};
    char pLanAdapterAddress[13] = {};
    char alias[9] = {};
    char databaseName[19] = {};
    char gwNodeName[9] = {};
    char parameters[513] = {};
    char arLibrary[256] = {};
    char dcePrincipalName[1025] = {};
    uint8_t protocol = 0;
    uint8_t authentication = 0;
    uint16_t platform = 0;
    uint16_t nodeType = 0;
    uint16_t security = 0;

    CFG_TEXT_SETTER(setNodeName, nodeName)
    CFG_TEXT_SETTER(setComment, comment)
    CFG_TEXT_SETTER(setInstance, instance)
    CFG_TEXT_SETTER(setComputer, computer)
    CFG_TEXT_SETTER(setPHostName, pHostName)
    CFG_TEXT_SETTER(setPServiceName, pServiceName)
    CFG_TEXT_SETTER(setPIPXAddress, pIPXAddress)
    CFG_TEXT_SETTER(setPNetBiosName, pNetBiosName)
    CFG_TEXT_SETTER(setPPartnerLU, pPartnerLU)
    CFG_TEXT_SETTER(setPMode, pMode)
    CFG_TEXT_SETTER(setPNetworkID, pNetworkID)
    CFG_TEXT_SETTER(setPTPName, pTPName)
    CFG_TEXT_SETTER(setPLanAdapterAddress, pLanAdapterAddress)
    CFG_TEXT_SETTER(setAlias, alias)
    CFG_TEXT_SETTER(setDatabaseName, databaseName)
    CFG_TEXT_SETTER(setGWNodeName, gwNodeName)
    CFG_TEXT_SETTER(setParameters, parameters)
    CFG_TEXT_SETTER(setARLibrary, arLibrary)
    CFG_TEXT_SETTER(setDCEPrincipalName, dcePrincipalName)

    // Each answers SQLE_RC_LDAP_NOT_ENABLED, with the sqlca filled.
    int node_register(struct sqlca* ca);
    int node_update(struct sqlca* ca);
    int node_deregister(struct sqlca* ca);
    int db_register(struct sqlca* ca);
    int db_deregister(struct sqlca* ca);
};

#undef CFG_TEXT_SETTER

#endif  // __cplusplus
