// InformationResource: a source or target of warehouse steps (a database, a
// flat-file system, an SAP system, a web-traffic source), one row of the
// control table prefix.INFORESOURCE (object kind 4).
//
// The object holds its row's values in clear, the password, the web password
// and the ODBC connect string included; the row holds those three only
// enciphered (UTF-16 units in little-endian order and one zero unit, under
// the system key: passwordcipher.h). A key that cannot be read fails what
// would encipher or decipher a value (9175); nothing is stored in clear.
//
//   load     retrieve (by name), retrieveId, and the lists (listFirst...,
//            listNext...): the object is its own cursor. A list reads every
//            matching row when it opens and hands them out one by one, so
//            that updates between the calls change nothing in it.
//   change   the setters (limits on the UTF-8 form, in bytes, inclusive),
//            then update, which carries a rename on to the rows of the
//            definition's tables, columns and keys.
//   store    create.
//
// Nothing commits: the unit of work is the caller's. The objects are not
// thread-safe; threaded callers use the sync_ wrappers (DIRBase::sync).
#pragma once

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "DIRString.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "enumTable.h"
#include "findcondition.h"
#include "rowcolumns.h"

class AgentSite;
class BlackOutPeriod;
class BusinessView;
class DataResource;
class ProgFunc;
class SecurityGroup;
struct IRKVT2Cols_t;

// The kind of a source or target; 0 is none.
enum dbaseType : std::int32_t {
    IR_DBTYPE_NONE = 0,
    IR_DBTYPE_KVT_FAMILY = 1,
    IR_DBTYPE_ORACLE = 20,
    IR_DBTYPE_SYBASE = 30,
    IR_DBTYPE_MICROSOFT = 40,
    IR_DBTYPE_BELCREST = 50,
    IR_DBTYPE_GENERIC = 60,
    IR_DBTYPE_FLATFILE = 70,
    IR_DBTYPE_QORB = 80,
    IR_DBTYPE_YKW = 90,
    IR_DBTYPE_SAP = 100,
    IR_DBTYPE_WEB = 110,
};

// The sub-kind of a source or target; 0 is none. 72 has no enumerator.
enum sdbType : std::int32_t {
    IR_SDBTYPE_NONE = 0,
    IR_SDBTYPE_NQW = 1,
    IR_SDBTYPE_NQWV1 = 2,
    IR_SDBTYPE_KYLAR = 3,
    IR_SDBTYPE_HUVEKCISC = 4,
    IR_SDBTYPE_HUVEKRISC = 5,
    IR_SDBTYPE_UXJ = 6,
    IR_SDBTYPE_UXJV1 = 7,
    IR_SDBTYPE_HPUX = 8,
    IR_SDBTYPE_SUN = 9,
    IR_SDBTYPE_NT = 11,
    IR_SDBTYPE_YJ = 12,
    IR_SDBTYPE_SCO = 14,
    IR_SDBTYPE_WXB = 15,
    IR_SDBTYPE_JXK = 16,
    IR_SDBTYPE_NT2 = 17,
    IR_SDBTYPE_KVTFAMILY = 18,
    IR_SDBTYPE_VX = 19,
    IR_SDBTYPE_ORACLE = 20,
    IR_SDBTYPE_SYBASE = 30,
    IR_SDBTYPE_SYBASE10 = 31,
    IR_SDBTYPE_MICROSOFT = 40,
    IR_SDBTYPE_BELCREST = 50,
    IR_SDBTYPE_GENERIC = 60,
    IR_SDBTYPE_FFLOCAL = 70,
    IR_SDBTYPE_FFREMOTE = 71,
    IR_SDBTYPE_QORB = 80,
    IR_SDBTYPE_YKW = 90,
    IR_SDBTYPE_LINUX = 100,
    IR_SDBTYPE_VORKLIN = 101,
    IR_SDBTYPE_SAP = 110,
    IR_SDBTYPE_WEB = 120,
    IR_SDBTYPE_KVTWKX = 130,
};

// The longest table, column and schema name of a target sub-kind, in characters.
struct tarLengths {
    std::uint32_t table;
    std::uint32_t column;
    std::uint32_t schema;
};

class InformationResource : public DIRBase {
public:
    // The text that stands for a hidden password in connect strings.
    static constexpr const char* kPasswordMask = "********";

    InformationResource();
    ~InformationResource() override;
    InformationResource(const InformationResource&) = delete;
    InformationResource& operator=(const InformationResource&) = delete;

    // --- kinds (irkinds.cpp) ---------------------------------------------------
    // National-language texts (the configuration's, empty when missing) and
    // the fixed texts the control table stores; no match gives 0.
    static ZQSTRING sdbTypeToString(sdbType value);
    static sdbType sdbTypeFromString(const ZQSTRING& text);
    static ZQSTRING sdbTypeToStringNONNLV(sdbType value);
    static sdbType sdbTypeFromStringNONNLV(const ZQSTRING& text);
    static ZQSTRING dbaseTypeToString(dbaseType value);
    static dbaseType dbaseTypeFromString(const ZQSTRING& text);
    static dbaseType dbaseTypeFromsdbType(sdbType value);
    // 1 for the kinds whose names keep their case (1, 30, 40, 50, 60, 70, 100, 110).
    static int isCaseSensitive(dbaseType value);
    // The name limits of a target sub-kind; 0 and 3491 in rc for a sub-kind
    // that is no target (rc is written only then).
    static std::uint32_t getTrgDRNameLenMax(const sdbType& IRSubType, ZQRC& rc);
    static std::uint32_t getTrgAttrNameLenMax(const sdbType& IRSubType, ZQRC& rc);
    static std::uint32_t getTrgPrefixLenMax(const sdbType& IRSubType, ZQRC& rc);
    // sdbTypeToString under the metadata lock.
    static ZQSTRING sync_sdbTypeToString(sdbType value);
    // Listings of national-language texts, one per call, ending with an empty
    // text; the argument is the kind's national-language text.
    ZQSTRING listFirstsdbType(const ZQSTRING& kind);
    ZQSTRING listNextsdbType(const ZQSTRING& kind);
    ZQSTRING listFirstsdbTypeTarget(const ZQSTRING& kind);
    ZQSTRING listNextsdbTypeTarget(const ZQSTRING& kind);
    ZQSTRING listFirstdbaseType();
    ZQSTRING listNextdbaseType();

    // The sub-kinds of each kind, for the sub-kind listing.
    static const sdbType KVTFamily[16];
    static const sdbType Oracle[1];
    static const sdbType Sybase[1];
    static const sdbType MSSQLServer[1];
    static const sdbType Belcrest[1];
    static const sdbType GenericODBC[1];
    static const sdbType FFLan[2];
    static const sdbType QORB[1];
    static const sdbType YKW[1];
    static const sdbType SAP[1];
    static const sdbType WEB[1];
    // The target sub-kinds and their name limits, position by position.
    static const sdbType KVTFamilyTarget[16];
    static const tarLengths TargetLengths61[16];
    static const sdbType ODBCTargets[6];
    static const tarLengths ODBCTargetLengths[6];

    // --- loading (irload.cpp) --------------------------------------------------
    // The definition of the name (id); 3142 when there is none.
    ZQRC retrieve(const ZQSTRING& name);
    ZQRC retrieveId(DIRId& ID);
    ZQRC sync_retrieve(const ZQSTRING& name) {
        return sync("InformationResource::sync_retrieve", [&] { return retrieve(name); });
    }
    ZQRC sync_retrieveId(DIRId& ID) {
        return sync("InformationResource::sync_retrieve", [&] { return retrieveId(ID); });
    }

    // --- storing (irstore.cpp) -------------------------------------------------
    // A new row; isNew 0 stores it under the id the object holds.
    ZQRC create(int isNew);
    // The loaded or created definition's row, and a rename carried on.
    ZQRC update();

    // --- lists (irlists.cpp) ---------------------------------------------------
    // Each listFirst method frees a list the object still holds, reads every
    // matching row and loads the first: 0, or 3142 when none matches.
    ZQRC listFirst();
    ZQRC listFirstdbType(const ZQSTRING& dbTypeText);  // the kind's fixed text
    ZQRC listFirstWarehouse();
    ZQRC listFirstNonWarehouse();
    // Warehouse targets whose "host.database" and sub-kind are these.
    ZQRC listFirstBySystemDB(ZQSTRING& hostAndDatabase, const sdbType& subType);
    // The definitions the program may be used in (UDP_TO_IR), those the
    // agent site reaches (IR_TO_AgentSite); 3104 for none given.
    ZQRC listFirstByProgFunc(ProgFunc* progFunc);
    ZQRC listFirstByAgent(AgentSite* agentSite);
    // The next row: 0, 3142 at the end (the list closes), 3116 without a
    // list. The Warehouse and NonWarehouse forms skip rows.
    ZQRC listNext();
    ZQRC listNextWarehouse();
    ZQRC listNextNonWarehouse();
    // The migration lists: passwords in clear (loaded as stored), passwords
    // in the older enciphered form, connect strings in clear.
    ZQRC listFirstUnEncrypted();
    ZQRC listNextUnEncrypted();
    ZQRC listFirstEncryptedNonBinary();
    ZQRC listFirstConnectNotMigrated();

    // --- setters (InformationResource.cpp) -------------------------------------
    // Texts are held to their column's width in UTF-8 bytes (3110);
    // setName, setDbName and setHostName raise their change flags.
    ZQRC setName(const ZQSTRING& iname);
    ZQRC setDbName(const ZQSTRING& new_dbName);
    ZQRC setUserId(const ZQSTRING& new_userId);
    ZQRC setPassword(const ZQSTRING& new_password);
    ZQRC setContact(const ZQSTRING& icontact);
    ZQRC setLocation(const ZQSTRING& ilocation);
    // Also refuses a value holding the password mask (3488); the old value stays.
    ZQRC setODBCConnectString(const ZQSTRING& new_ODBCString);
    ZQRC setLUName(const ZQSTRING& new_LUName);
    ZQRC setPartnerName(const ZQSTRING& new_PartnerName);
    ZQRC setHighLevelQualifier(const ZQSTRING& new_HighLQ);
    ZQRC setMountString(const ZQSTRING& new_mountString);
    ZQRC setServerName(const ZQSTRING& new_serverName);
    ZQRC setServerAttribute(const ZQSTRING& new_serverAttr);
    ZQRC setHostName(const ZQSTRING& new_hostName);
    ZQRC setPreAccCmd(const ZQSTRING& new_preAccCmd);
    ZQRC setPostAccCmd(const ZQSTRING& new_postAccCmd);
    ZQRC setLocalCommand(const ZQSTRING& new_localCmd);
    ZQRC setDBMSServerName(const ZQSTRING& name);
    ZQRC setWebURL(const ZQSTRING& url);
    ZQRC setWebHostName(const ZQSTRING& hostname);
    ZQRC setWebUserid(const ZQSTRING& userid);
    ZQRC setWebPassword(const ZQSTRING& password);
    ZQRC setWebPort(const ZQSTRING& port);
    ZQRC setWebSiteid(const ZQSTRING& siteid);
    ZQRC setDbType(const dbaseType& new_dbType);
    ZQRC setSubdbType(const sdbType& new_subdbType);
    ZQRC setRealDBType(const sdbType& isubdbType);
    ZQRC setisWarehouse(int new_wh);
    ZQRC setdefaultRetryInterval(long iretryDelay);
    ZQRC setdefaultRetryCount(long iretryCount);
    ZQRC setUseODBCConnectString(int input);
    ZQRC setCodePage(long new_codePage);
    ZQRC setDBVersion(const ZQSTRING& iversion);
    ZQRC setDefaultDelimiter(const ZQSTRING& delimiter);
    ZQRC setWebSecureFlag(int on);
    ZQRC setWebSSLFlag(int on);
    void setSAPLogonParam(const ZQSTRING& text) { SAPLogonParm.setValue(text); }

    // --- accessors ---------------------------------------------------------------
    ZQSTRING getDbName() const { return dbName; }
    dbaseType getDbType() const { return dbType; }
    sdbType getSubdbType() const { return subdbType; }
    ZQSTRING getUserId() const { return userId; }
    ZQSTRING getPassword() const { return password; }
    ZQSTRING getOldPassword() const { return oldPassword; }
    int getisWarehouse() const { return isWarehouse; }
    std::int32_t getdefaultRetryInterval() const { return defaultRetryInterval; }
    std::int32_t getdefaultRetryCount() const { return defaultRetryCount; }
    ZQSTRING getContact() const { return contact; }
    ZQSTRING getLocation() const { return location; }
    int getUseODBCConnectString() const { return useODBCConnectString; }
    ZQSTRING getODBCConnectStringOld() const { return ODBCConnectString; }
    ZQSTRING getLUName() const { return LUName; }
    ZQSTRING getPartnerName() const { return PartnerName; }
    std::int32_t getCodePage() const { return codePage; }
    ZQSTRING getHighLevelQualifier() const { return HighLevelQualifier; }
    ZQSTRING getMountString() const { return mountString; }
    ZQSTRING getServerName() const { return serverName; }
    ZQSTRING getServerAttribute() const { return serverAttribute; }
    ZQSTRING getHostName() const { return hostName; }
    ZQSTRING getPreAccCmd() const { return preAccCmd; }
    ZQSTRING getPostAccCmd() const { return postAccCmd; }
    ZQSTRING getLocalCommand() const { return localCommand; }
    ZQSTRING getDBVersion() const { return dbVersion; }
    ZQSTRING getDBMSServerName() const { return dbmsServerName; }
    int isTransRegistered() const { return transRegistered; }
    int isTransFenced() const { return transFenced; }
    sdbType getRealDBType() const { return realDBType; }
    ZQSTRING getWebURL() const { return webURL; }
    ZQSTRING getWebHostName() const { return webHostName; }
    ZQSTRING getWebUserid() const { return webUserid; }
    ZQSTRING getWebPassword() const { return webPassword; }
    ZQSTRING getWebPort() const { return webPort; }
    ZQSTRING getWebSiteid() const { return webSiteid; }
    int isWebSecureFlag() const { return (webFlag & 1) != 0; }
    int isWebSSLFlag() const { return (webFlag & 2) != 0; }
    // A flat file's delimiter that is empty or begins with a blank is a grave accent.
    ZQSTRING getDefaultDelimiter();

    // The loaded mark, the change flags and the stored name, for callers that
    // carry a change on (and for tests).
    int isStored() const { return stored; }
    std::int16_t getEncrypted() const { return encrypted; }
    int isNameChanged() const { return nameChanged; }
    int isDbNameChanged() const { return dbNameChanged; }
    int isHostNameChanged() const { return hostNameChanged; }
    ZQSTRING getOldName() const { return oldName; }

    // --- tables (irtables.cpp) ----------------------------------------------------
    // The tables of the definition (relation IR_TO_DR_Rel); null with 3104
    // while the definition is not stored.
    RelationCollection<DataResource>* getDataResourceList(ZQRC& rc);
    // Stores a new table under the definition (DataResource::create with the
    // definition's kinds) and links it; the table stays the caller's. 3104
    // while not stored, 3106 for no table.
    ZQRC createDataResource(DataResource* new_DR);
    // Loads the definition's table of that name ("schema.table") into DR;
    // 3142 when there is none, 3106 for no object.
    ZQRC retrieveDataResource(const ZQSTRING& dr_name, DataResource* DR);

    // Moves one of the definition's tables to target_IR: its row and its
    // columns take the target's name, the steps that read (write) it take
    // the target as their source (target), and the link moves; all of it
    // or, on a failure, nothing (the table's object put back too). The
    // table may be a caller's object or one this definition's collection
    // loaded, which then passes to the target's collection. 3104 while
    // either definition is not stored, 3106 for no table or target, 3142
    // for a table of another definition, 3496 while a step in production
    // uses it; none of these changes anything.
    ZQRC moveDataResource(DataResource* drToMove, InformationResource* target_IR);

    // --- agent sites and security groups (irlinks.cpp) ----------------------------------
    // The linked objects; null with 3104 while the definition is not
    // stored. rc is always written. Blackout periods: always null.
    RelationCollection<AgentSite>* getAgentSiteList(ZQRC& rc);
    RelationCollection<SecurityGroup>* getSecurityGroupSourceList(ZQRC& rc);
    RelationCollection<SecurityGroup>* getSecurityGroupTargetList(ZQRC& rc);
    RelationCollection<BlackOutPeriod>* getBlackOutPeriodList(ZQRC& rc);
    RelationCollection<AgentSite>* sync_getAgentSiteList(ZQRC& rc) {
        return sync("InformationResource::sync_getAgentSiteList", rc, [&] { return getAgentSiteList(rc); });
    }
    // Links (unlinks) a stored group with source or target access, or an
    // agent site; the objects stay the caller's. 3104 while the definition
    // or the group is not stored, 3106 for no object, 3102 for a link that
    // exists; removing a missing link succeeds. removeAgentSite refuses
    // (3489) while steps over the definition's tables run on the site.
    ZQRC addSourceSecurityGroup(SecurityGroup* secGrp);
    ZQRC removeSourceSecurityGroup(SecurityGroup* secGrp);
    ZQRC addTargetSecurityGroup(SecurityGroup* secGrp);
    ZQRC removeTargetSecurityGroup(SecurityGroup* secGrp);
    ZQRC addAgentSite(AgentSite* agentSite);
    ZQRC removeAgentSite(AgentSite* agentSite);

    // --- deleting and usage checks (irdelete.cpp) -----------------------------------------
    // Deletes the definition of the id: with destroyRel 1, after isInUse, its
    // tables (each with what hangs on it), its long texts and relation rows
    // first; with 0 its row and long description only. Writes the
    // catalog-history row (none without the history table). Nothing is
    // restored after a failure.
    static ZQRC destroyID(DIRId& ID, int destroyRel);
    // 0 when none of the definition's tables is in use (the tables' own
    // check: 3153, 3154, 3171, a key's or column's code); 3104 unstored.
    ZQRC isInUse();
    // 1 when the group is a source (target) group of the definition and a
    // step that the group may update reads (writes) one of its tables; 0
    // otherwise, also on a failure, which is in rc.
    int usesSourceSecurityGroup(ZQRC& rc, SecurityGroup* inputsec);
    int usesTargetSecurityGroup(ZQRC& rc, SecurityGroup* inputsec);

    // --- relationship check (irrelations.cpp) ---------------------------------------------
    // The check the import runs: the tables' own checks, then 3303 (source
    // and target groups), 3304 (a warehouse target with source groups
    // only), 3305 (a source with target groups only), 3306 (a linked
    // program that is no stored procedure).
    ZQRC validateRelationships();

    // --- access through security groups (iraccess.cpp) -----------------------------------
    // Lists of the definitions the logged-on user's groups allow (3834 with
    // nobody logged on, the object unchanged): warehouse targets with
    // target access, restricted to the groups that sourceIR names (as
    // source or target group) or that targetIR names as target group;
    // sources with source access, restricted to the groups the definition
    // names as target groups. 3106 for no definition. Read on with listNext.
    ZQRC listFirstWarehouseAccess();
    ZQRC listFirstWarehouseAccess(InformationResource* sourceIR);
    ZQRC listFirstWarehouseAccessTR(InformationResource* targetIR);
    ZQRC listFirstNonWarehouseAccess();
    ZQRC listFirstNonWarehouseAccess(InformationResource* targetIR);
    // Every definition that names the group as a source (target) group,
    // whatever its warehouse flag; 3104 for no group.
    ZQRC listFirstSourceSG(SecurityGroup* sourceSG);
    ZQRC listFirstTargetSG(SecurityGroup* targetSG);
    // accessFlag 1 when a group of the logged-on user has source access to
    // this source (target access to this target), else 0; 3834 with nobody
    // logged on (accessFlag untouched).
    ZQRC checkUserAccess(int& accessFlag);

    // For a table (drToMove) that moves to the definition targetIRName:
    // the name kept with the table's columns becomes targetIRName. Checks
    // nothing; no column to change is success.
    ZQRC updateAttributeIRName(DIRBase* drToMove, const ZQSTRING& targetIRName);

    // --- connect strings and logon parameters (irconnect.cpp) ------------------
    // What an agent gets to connect; none of them traces the text it builds.
    // The ODBC connect string of the sub-kind (empty for flat files, SAP and
    // others); hidePW masks every password in it, the stored connect string's
    // included. Values holding ; { } or = go in braces.
    ZQSTRING getODBCConnectString(int hidePW);
    // The connect string of one flat-file table through the data source
    // "FFLANDSN"; rc is written only on a failure (3486, 3487, configuration).
    ZQSTRING getFFLANODBCConnectString(DataResource* dr, std::uint32_t bvedition, ZQRC& rc);
    // The long text "SAPLogonParm", read once per load.
    ZQSTRING getSAPLogonParam(ZQRC& rc);
    ZQSTRING getSAPConnectString();
    // One double-quoted argument of seven \"KEY=value\" items.
    ZQSTRING getYXNLogonParm();
    // Under the metadata lock; without the lock they return the empty text.
    ZQSTRING sync_getODBCConnectString(int hidePW) {
        return syncQuiet([&] { return getODBCConnectString(hidePW); });
    }
    ZQSTRING sync_getFFLANODBCConnectString(DataResource* dr, std::uint32_t bvedition, ZQRC& rc) {
        return sync("InformationResource::sync_getFFLANODBCConnectString", rc,
                    [&] { return getFFLANODBCConnectString(dr, bvedition, rc); });
    }
    ZQSTRING sync_getSAPConnectString() {
        return syncQuiet([&] { return getSAPConnectString(); });
    }
    ZQSTRING sync_getYXNLogonParm() {
        return syncQuiet([&] { return getYXNLogonParm(); });
    }

    // --- searches and name lists (irsearch.cpp) --------------------------------
    // The owners of the columns (tables) that a search condition finds, one
    // row per owned hit in the hit's id order; 0, 3142 when none. The
    // condition comes from the find builder only. A search may be open
    // beside a list; both load the same fields.
    ZQRC listFirstByAttribute(const SearchCondition& condition);
    ZQRC listFirstByTable(const SearchCondition& condition);
    // Continue whichever search is open: 0, 3142 at the end, 3116/3470 without one.
    ZQRC listNextByAttribute();
    ZQRC listNextByTable();
    // Distinct names; rc holds the last step's outcome.
    static ZQLIST<ZQSTRING> getZQDefinedDatabaseNames(ZQRC& rc);
    static ZQLIST<ZQSTRING> getZQDefinedDatabaseNamesByType(const sdbType& IR_type, ZQRC& rc);
    // The schemas of the tables of every definition on this host and database.
    ZQLIST<ZQSTRING> getSchemaSameDatabase(ZQRC& rc);
    // "host.database" of the warehouse targets, a missing half's full stop cut.
    static ZQLIST<ZQSTRING> getUniqueHostnameDatabase(ZQRC& rc);
    static ZQLIST<ZQSTRING> getUniqueHostnameDatabaseByType(const sdbType& IR_type, ZQRC& rc);

    // --- replication import queries (irreplication.cpp) ------------------------
    // Texts that an agent runs on the source database; values are literals.
    ZQSTRING getImportCaptureSchemasSQL();
    ZQSTRING getImportJRTableNamesSQL(const ZQSTRING& schemaFilter, const ZQSTRING& tableFilter,
                                      const ZQSTRING& captureSchema, long filterFlag);
    ZQSTRING sync_getImportJRTableNamesSQL(const ZQSTRING& schemaFilter, const ZQSTRING& tableFilter,
                                           const ZQSTRING& captureSchema, long filterFlag) {
        return syncQuiet(
            [&] { return getImportJRTableNamesSQL(schemaFilter, tableFilter, captureSchema, filterFlag); });
    }

    // --- transformers (irtransformers.cpp) -------------------------------------
    // The built-in programs of type 4 linked to (unlinked from) this target;
    // 3104 while not stored.
    ZQRC enableTransformers();
    ZQRC disableTransformers();
    // 1 when one is linked; the code 3104 (also in rc) while not stored.
    int isEnabledTransformers(ZQRC& rc);
    // The marks of every warehouse target of this host, database and sub-kind.
    ZQRC makeTransRegistered();
    ZQRC makeTransUnregistered();
    ZQRC makeTransFenced();
    ZQRC makeTransUnfenced();

private:
    // The plain lists share one opening and one continuation.
    enum class Loader { Deciphered, AsStored };  // how a row's passwords are loaded
    enum class Skip { None, Sources, Targets };  // rows with isWarehouse 0 / 1
    struct ListQuery;

    // irtables.cpp: the rows a move changes, in the order the move needs,
    // and the table's link with its object handed to the target.
    ZQRC moveRows(DataResource& drToMove, InformationResource& target_IR);

    // irload.cpp
    ZQRC addIRAttributesSelect(DIRSelect& sparm, IRKVT2Cols_t& IRKVT2Cols);
    // Copies a row into the object: the secrets deciphered, or with AsStored
    // the passwords as stored (populateProxyUnEncrypted of the migration). A
    // key that cannot be read fails before anything changes. The row's texts
    // are moved into the object once it loads.
    ZQRC populateProxy(rowcol::FetchedRow& row, Loader loader);
    // The common columns of a row moved into the object.
    void takeHeader(rowcol::FetchedRow& row);
    // A loaded row: the change flags cleared, the stored name taken.
    void takeLoadedName();
    // The select of retrieve by name and its row buffer, built once and kept.
    ZQRC keepByNameSelect();
    // The first row of a prepared select into the object; false when none came.
    ZQRC loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, IRKVT2Cols_t& cols, bool& found);

    // irlists.cpp
    ZQRC openList(const ListQuery& query);
    ZQRC nextRow(Loader loader, Skip skip);
    // Hands out the list's next row that is not skipped; 3142 (closed) at the end.
    ZQRC loadListed(Loader loader, Skip skip, const char* method);
    void closeList();

    // irsearch.cpp
    enum class SearchKind { Columns, Tables };
    ZQRC openSearch(SearchKind kind, const SearchCondition& condition, const char* method);
    ZQRC nextFound(const char* method, const char* endMethod);
    // The next row of the open search into the object; 3142 (closed) at the end.
    ZQRC loadFound(const char* endMethod, bool opening);
    void closeSearch();

    // irlinks.cpp
    ZQRC changeGroup(RelationCollection<SecurityGroup>& groups, SecurityGroup* group, bool add,
                     const char* operation);
    // irdelete.cpp: 3489 while steps over the definition's tables run on the site.
    ZQRC checkAgentSourceUsed(AgentSite* inputAGS);
    // iraccess.cpp
    ZQRC openUserList(const ZQSTRING& tail, InformationResource* other, const char* operation);
    ZQRC openGroupList(const char* relation, SecurityGroup* group, const char* method,
                       const char* nullMethod);
    // irsteps.cpp: after a change of host, the atomic flags of the steps in
    // test or production that read from or write to the definition.
    ZQRC adjustSteps();

    // irtransformers.cpp
    ZQRC markTransformers(const char* method, const char* column, int value, int& member);

    // irstore.cpp
    ZQRC verify_attributes();
    ZQRC verify_dbName();
    ZQRC updateAttr();
    ZQRC updateDR();
    ZQRC carryRename();
    ZQRC copyTransformerFlags();
    void defaultSubKind();
    // The row's values for insert and update; secrets enciphered beforehand.
    struct Secrets;
    ZQRC encipherSecrets(Secrets& secrets, const char* method);
    rowcol::Values rowValues(const Secrets& secrets) const;

    // InformationResource.cpp
    void buildCollections();
    ZQRC setLimited(ZQSTRING& member, const ZQSTRING& value, std::size_t limit, const char* setter,
                    const char* token, int* changed = nullptr);

    std::unique_ptr<RelationCollection<DataResource>> dataResourceList;
    RelationCollection<BlackOutPeriod>* blackOutPeriodList = nullptr;  // nothing builds it
    std::unique_ptr<RelationCollection<AgentSite>> agentSiteList;
    std::unique_ptr<RelationCollection<SecurityGroup>> securityGroupSourceList;
    std::unique_ptr<RelationCollection<SecurityGroup>> securityGroupTargetList;
    std::unique_ptr<RelationCollection<ProgFunc>> progFuncList;
    std::unique_ptr<RelationCollection<BusinessView>> sourceStepList;
    std::unique_ptr<RelationCollection<BusinessView>> targetStepList;
    // The open list: the rows read when it opened that are still to be handed out.
    qmd::ListRows<rowcol::FetchedRow> listing;
    // The open search: its cursor, statement (the common row) and row buffer.
    std::unique_ptr<ZQOdbcCursor> searchCursor;
    std::unique_ptr<DIRSelect> searchSelect;
    std::unique_ptr<IRKVT2Cols_t> searchCols;
    // The select of retrieve by name with its row buffer: its columns never
    // change, so the first retrieve builds them and the later ones bind them
    // again on a statement of their own, given back when the load is done.
    std::unique_ptr<DIRSelect> byNameSelect;
    std::unique_ptr<IRKVT2Cols_t> byNameCols;

    int stored = 0;
    ZQSTRING dbName;
    dbaseType dbType = IR_DBTYPE_NONE;
    sdbType subdbType = IR_SDBTYPE_NONE;
    ZQSTRING userId;
    ZQSTRING oldPassword;
    int isWarehouse = 0;
    std::int32_t defaultRetryInterval = 0;
    std::int32_t defaultRetryCount = 0;
    ZQSTRING contact;
    ZQSTRING location;
    int useODBCConnectString = 0;
    ZQSTRING ODBCConnectString;
    ZQSTRING LUName;
    ZQSTRING PartnerName;
    std::int32_t codePage = 437;
    ZQSTRING HighLevelQualifier;
    ZQSTRING mountString;
    ZQSTRING serverName;
    ZQSTRING serverAttribute;
    ZQSTRING hostName;
    ZQSTRING preAccCmd;
    ZQSTRING postAccCmd;
    ZQSTRING localCommand;
    int nameChanged = 0;
    ZQSTRING oldName;
    std::int16_t encrypted = 0;
    ZQSTRING password;
    ZQSTRING dbVersion;
    ZQSTRING dbmsServerName;
    ZQSTRING defaultDelimiter;
    int transRegistered = 0;
    int transFenced = 0;
    int hostNameChanged = 0;
    int dbNameChanged = 0;
    DIRString SAPLogonParm;
    ZQSTRING webURL;
    ZQSTRING webHostName;
    ZQSTRING webUserid;
    ZQSTRING webPassword;
    ZQSTRING webPort;
    ZQSTRING webSiteid;
    sdbType realDBType = IR_SDBTYPE_NONE;
    std::int32_t webFlag = 0;
    enumIterator sdbTypeIterator;
    enumIterator dbaseTypeIterator;
};
