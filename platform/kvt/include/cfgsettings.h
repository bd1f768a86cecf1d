// The configuration class library's CLI settings and ODBC data sources
// (libkvtcfg.so).
//
// The CLI settings stores are INI files of groups (a data source each) and
// their parameters: kind 2, the system's, is the current instance's
// cfg/kvtcli.ini, or kvtcli.ini in the folder that KVTCLIINIPATH names;
// kind 1, the user's, is the file that KVT_USER_CLI_INI names, else
// .kvtcli.ini in the home folder. The optimisation sets are the groups of
// the install folder's cfg/kvtcli.opt. Every change is written under the
// safe writer's lock, 0600 (a parameter may be a password); a name, key or
// value that could forge another line (CR, LF, NUL, a '[' at a name's
// start, '=' or a leading ';' in a key) is refused with
// SQLE_RC_PARAMETER_NOT_VALID naming the field, and nothing is written.
//
// The ODBC data sources are unixODBC's, changed through its installer:
// kind 1 the user's ($ODBCINI), kind 2 the system's ($ODBCSYSINI/odbc.ini).
// A source that cfgODBC::add registers names the driver $KVT_ODBC_DRIVER
// ("KVT" when unset) and the connection keys of the database-directory
// entry of its alias. C++ only.
#pragma once

#include <stdint.h>

#include "cfgcodes.h"
#include "cfglist.h"
#include "cfgrecords.h"

#ifdef __cplusplus

struct sqlca;

// The kinds of data sources and CLI settings stores.
typedef int32_t CFG_CLI_ODBC_T;
enum : int32_t { CFG_CLI_ODBC_USER = 1, CFG_CLI_ODBC_SYSTEM = 2 };

// The driver a new data source names when KVT_ODBC_DRIVER is unset.
#define CFG_DEFAULT_ODBC_DRIVER "KVT"
// The optimisation sets file of the install folder's cfg/.
#define CFG_OPTIMIZE_FILE "kvtcli.opt"

#define CFG_TEXT_SETTER(setter, field) \
    int setter(const char* text) { return cfgSetText(field, sizeof field, text); }

// One parameter of a group: a name and a value.
struct cfgINIparam : cfgAllocated<cfgINIparam> {
    char name[256] = {};
    char value[256] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setValue, value)
    CFG_TEXT_FORM
};

// One group (section) of an INI file: its full name and its parameters. A
// name has one, two or three parts, "part1", "part1>part2" or
// "part1>part2:part3". A copy shares nothing.
class cfgGroup : public cfgAllocated<cfgGroup> {
public:
    char name[256] = {};
    cfgList<cfgINIparam>* params;

    cfgGroup();
    cfgGroup(const cfgGroup& other);
    cfgGroup& operator=(const cfgGroup& other);
    ~cfgGroup();

    CFG_TEXT_SETTER(setName, name)
    // 1, 2 or 3.
    int howManyParts() const;
    // Copies a part of the name into `buffer` of `size` bytes, cut on a
    // character boundary; a part the name does not have is empty. 0.
    int getPart1(char* buffer, size_t size = 256) const;
    int getPart2(char* buffer, size_t size = 256) const;
    int getPart3(char* buffer, size_t size = 256) const;
    // The value of the first parameter named `key` without regard to case;
    // null when there is none.
    const char* value(const char* key) const;
};

// An INI file opened for one operation: its groups in file order, and the
// store that its changes go to (the kind or the file that readFile named).
class cfgINIfile : public cfgAllocated<cfgINIfile> {
public:
    cfgList<cfgGroup>* groups;
    int32_t kind = 0;  // the CLI settings kind read, 0 for a named file
    char path[256] = {};

    cfgINIfile();
    ~cfgINIfile();
    cfgINIfile(const cfgINIfile&) = delete;
    cfgINIfile& operator=(const cfgINIfile&) = delete;

    // Loads the CLI settings store of the kind (a missing file is an empty
    // store), or the file `name`: a name without '/' is one of the install
    // folder's cfg/ (CFG_OPTIMIZE_FILE), any other a path. CR LF and LF
    // ends, ';' comments, values as written, every group kept in file order
    // (a name may come twice). An entry too long for its field (a line over
    // 1024 bytes, a value over 255) is passed over in a store; in a named
    // file its value is cut on a character boundary to the field, each cut
    // written to the diagnostic log ("Profile value cut:"). 0, or the code
    // (a missing named file: SQLO_NOT_FOUND's).
    int readFile(CFG_CLI_ODBC_T kind, struct sqlca* ca);
    int readFile(const char* name, struct sqlca* ca);

    // The changes of the store that readFile(kind) opened, each written at
    // once and mirrored in `groups`; `kind` must be that store's. A group
    // that is there already is kept by createGroup; createParameter sets
    // the first parameter of that name, else adds one, making the group
    // when it is missing.
    int deleteAllGroups(uint16_t kind, struct sqlca* ca);
    int deleteGroup(uint16_t kind, const char* group, struct sqlca* ca);
    int createGroup(const char* group, struct sqlca* ca);
    int createParameter(uint16_t kind, const char* group, const char* name, const char* value, struct sqlca* ca);

    // The first group of that name without regard to case, or null.
    cfgGroup* findGroup(const char* name);
};

// A data source's name.
struct cfgDsnName : cfgAllocated<cfgDsnName> {
    char name[33] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_FORM
};

// A data source of the CLI settings: its name, its kind, its parameters
// and a text (the optimisation set merged into it). A copy shares nothing.
class cfgCliDsn : public cfgDsnName {
public:
    int32_t kind = CFG_CLI_ODBC_SYSTEM;
    cfgList<cfgINIparam>* params;
    cfgString text;

    cfgCliDsn();
    cfgCliDsn(const cfgCliDsn& other);
    cfgCliDsn& operator=(const cfgCliDsn& other);
    ~cfgCliDsn();

    // Appends a parameter: 0, or -1 when memory runs out.
    int addParm(const char* name, const char* value);
    // Removes the first parameter of that name without regard to case: 0,
    // or -1 when there is none.
    int removeParm(const char* name);
    // Prepares the merge of an optimisation set. The settings need no
    // preparation here: it does nothing and answers 0.
    int optimize() { return 0; }
    CFG_TEXT_FORM
};

// One line of the short listing of data sources: a name and its database
// alias, and the settings that a request hands back (owned by the caller
// of that request, not by this record).
struct cfgDsn : cfgAllocated<cfgDsn> {
    char name[33] = {};
    char alias[9] = {};
    cfgCliDsn* settings = nullptr;
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setAlias, alias)
    CFG_TEXT_FORM
};

// An ODBC data source of unixODBC: its name and the driver it names.
class cfgODBC : public cfgAllocated<cfgODBC> {
public:
    char name[33] = {};
    char driver[256] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setDriver, driver)

    // Registers the source in the kind's odbc.ini: SQLE_RC_PARAMETER_NOT_VALID
    // for a name unixODBC would not take back, CFG_RC_DSN_EXISTS when the
    // kind has a source of the name, CFG_RC_ODBC_INSTALLER when the
    // installer refuses (nothing is left half-written).
    int add(CFG_CLI_ODBC_T kind, struct sqlca* ca) const;
    // Unregisters it: CFG_RC_DSN_NOT_FOUND when the kind has none.
    int remove(CFG_CLI_ODBC_T kind, struct sqlca* ca) const;
    CFG_TEXT_FORM
};

extern "C" {

// The data sources of a kind, in file order.
int cfgReadOdbcDataSources(CFG_CLI_ODBC_T kind, cfgList<cfgODBC>** list, struct sqlca* ca);
// Unregisters the sources of the kind whose driver is $KVT_ODBC_DRIVER;
// the others stay.
int cfgResetOdbcDataSources(CFG_CLI_ODBC_T kind, struct sqlca* ca);
// The names of the optimisation sets (the groups of CFG_OPTIMIZE_FILE).
int cfgGetODBCOptimizeList(cfgList<cfgString>** list, struct sqlca* ca);
// 1: the ODBC driver manager is there.
int cfgIsODBCInstalled(void);

}  // extern "C"

#undef CFG_TEXT_SETTER

#endif  // __cplusplus
