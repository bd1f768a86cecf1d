// AgentSite: a host on which the warehouse runs the agents that carry out
// steps, one row of the control table prefix.AGENTSITE (object kind 12),
// registered for retrieval by kind. The site is linked to steps, sources and
// targets and program definitions only by relationship rows that the other
// side writes; it reads them through its three collections.
//
// The password is held in clear in memory only. The row holds it in the
// binary form: its UTF-16 units in little-endian order and one zero unit,
// enciphered under the system key (passwordcipher.h). Every store of a
// non-empty password writes that form with `encrypted` 2 and empties the
// older character column; every load deciphers both columns. The password
// never goes into a trace line or a failure record.
//
//   load     retrieve (by name), retrieveDefault, retrieveLocal, retrieveId,
//            and the listings (agentsitelists.cpp): the object is its own
//            cursor. A listing reads every matching row when it opens and
//            hands them out one by one, so that updates between the calls
//            (the password migration's) change nothing in it.
//   store    create, update; destroyId deletes.
//
// Texts are limited in UTF-16 units. Nothing commits: the unit of work is
// the caller's. Not thread-safe; there are no sync_ wrappers.
#pragma once

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "enumTable.h"
#include "rowcolumns.h"

class BusinessView;
class InformationResource;
class ProgFunc;
struct AgentSiteCols_t;

// The operating system of an agent site (enumeration domain 6); 0 is none.
enum ostype : std::int32_t {
    OS_NOTSET = 0,
    OS_WINDOWS = 1,
    OS_UXJ = 2,
    OS_TRULIND = 4,
    OS_SOLARIS = 5,
    OS_WEMB = 6,
    OS_LINUX = 8,
};

class AgentSite : public DIRBase {
public:
    // The longest texts the setters take, in UTF-16 units.
    static constexpr std::size_t kHostNameUnits = 200;
    static constexpr std::size_t kUserIdUnits = 128;
    static constexpr std::size_t kPasswordUnits = 14;
    static constexpr std::size_t kContactUnits = 64;
    static constexpr std::size_t kModuleNameUnits = 254;

    AgentSite();
    ~AgentSite() override;
    AgentSite(const AgentSite&) = delete;
    AgentSite& operator=(const AgentSite&) = delete;

    // --- setters and accessors (AgentSite.cpp) ---------------------------------
    // A value over its limit is 3110 (method name: the setter's own name) and
    // leaves the field empty.
    ZQRC setSiteHostName(const ZQSTRING& newname);
    ZQRC setSiteUserId(const ZQSTRING& newuserid);
    ZQRC setSitePassword(const ZQSTRING& newpword);
    ZQRC setContact(const ZQSTRING& newcontact);
    ZQRC setModuleName(const ZQSTRING& newModuleName);
    ZQRC setSiteOS(ostype newtype);
    ZQRC setZQdefault(int value);

    ZQSTRING getSiteHostName() const { return siteHostName; }
    ostype getSiteOS() const { return siteOS; }
    ZQSTRING getSiteUserId() const { return siteUserId; }
    ZQSTRING getSitePassword() const { return sitePassword; }
    // The password as the older character column held it, deciphered.
    ZQSTRING getOldSitePassword() const { return oldSitePassword; }
    int getZQdefault() const { return ZQdefault != 0; }
    ZQSTRING getContact() const { return contact; }
    ZQSTRING getModuleName() const { return moduleName; }
    std::int16_t getEncrypted() const { return encrypted; }
    int isLocal() const { return siteHostName.empty(); }
    int isValid() const { return valid != 0; }

    // The site's own collections: the steps that run on it, the sources and
    // targets it reaches, the program definitions that may run on it.
    RelationCollection<BusinessView>* getSiteBVList() { return siteBVList.get(); }
    RelationCollection<InformationResource>* getSiteIRList() { return siteIRList.get(); }
    RelationCollection<ProgFunc>* getSiteUDPList() { return siteUDPList.get(); }

    // --- operating systems (AgentSite.cpp) -------------------------------------
    // Exact texts of domain 6; 0 for a text without a row, the empty text
    // for a value without one.
    static ostype OSTypeFromString(const ZQSTRING& enumString);
    static ZQSTRING OSTypeToString(ostype ienum);
    // The texts in the domain's order, then the empty text.
    ZQSTRING listFirstOSType();
    ZQSTRING listNextOSType();

    // The required fields: 3308 no name, 3309 no operating system, 3310 a
    // UXJ site without user id or password. No store runs it: the caller
    // asks when it wants the site checked.
    ZQRC validateAttributes() const;

    // --- loading (agentsiteload.cpp) -------------------------------------------
    // 3142 when no row matches; a failed load changes no field.
    ZQRC retrieve(const ZQSTRING& nameparm);
    ZQRC retrieveDefault();
    // The first site of listFirst whose host name is empty; its listing stays open.
    ZQRC retrieveLocal();
    ZQRC retrieveId(DIRId& agsid);

    // --- storing (agentsitestore.cpp) ------------------------------------------
    // isnew 1 draws a new id, 0 keeps the object's. 3105 for a name another
    // site has. The site counts as stored only when the insert succeeded.
    ZQRC create(int isnew);
    // 3104 while the site was neither loaded nor created.
    ZQRC update();
    // Deletes the row of the id; with destroyRel not 0 first refuses a site
    // in use (3159) and deletes its relationship rows.
    static ZQRC destroyId(DIRId& id, int destroyRel);
    // 3159 when a step runs on the site.
    ZQRC isInUse();

    // --- name lists (agentsitenames.cpp) ---------------------------------------
    // Distinct non-empty host names of the agent sites (listing order), then
    // of the sources and targets (name order); rc is the last walk's outcome.
    static ZQLIST<ZQSTRING> getZQDefinedHostnames(ZQRC& rc);
    // Distinct non-empty module names of the agent sites.
    static ZQLIST<ZQSTRING> getZQDefinedAgentModuleNames(ZQRC& rc);

    // --- listings (agentsitelists.cpp) -----------------------------------------
    // Each opens a listing (freeing one still open) and loads its first row:
    // 0, or 3142 when nothing matches. The ids are read during the call.
    ZQRC listFirst();
    ZQRC listFirstByUDP(DIRId& refProgFuncId);
    ZQRC listFirstBySrc(DIRId& sourceIRId);
    ZQRC listFirstByTar(DIRId& targetIRId);
    ZQRC listFirstBySrcTar(DIRId& sourceIRId, DIRId& targetIRId);
    ZQRC listFirstBySrcUDP(DIRId& sourceIRId, DIRId& UDPId);
    ZQRC listFirstByTarUDP(DIRId& targetIRId, DIRId& UDPId);
    ZQRC listFirstBySrcTarUDP(DIRId& sourceIRId, DIRId& targetIRId, DIRId& UDPId);
    // The sites that serve a source of one of the step's input tables and a
    // target of one of its output tables; 3106 for no step (a listing still
    // open stays).
    ZQRC listFirstAvailableAgent(BusinessView* assocBV);
    // The password migration: rows of form 0 loaded as stored, rows of form 1.
    ZQRC listFirstUnEncrypted();
    ZQRC listFirstEncryptedNonBinary();
    // The next row: 0, 3142 at the end (the listing closes), 3116 without
    // a listing. listNextUnEncrypted loads as listFirstUnEncrypted does.
    ZQRC listNext();
    ZQRC listNextUnEncrypted();

private:
    // How a row's passwords are loaded: deciphered, or (the migration's rows
    // in clear) the older column as stored and the password left as it was.
    enum class Loader { Deciphered, AsStored };

    // AgentSite.cpp
    ZQRC setLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit, const char* setter);

    // agentsiteload.cpp
    // A row into the object, all or nothing: a key that cannot be read
    // leaves the object as it was.
    ZQRC loadRow(const rowcol::FetchedRow& row, Loader loader);
    // Runs a select of one site and loads its first row; found tells whether one came.
    ZQRC loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, AgentSiteCols_t& cols, bool& found);

    // agentsitestore.cpp
    // The row's values; the password enciphered, encrypted 2 when there is one.
    ZQRC rowValues(rowcol::Values& values, const char* method);

    // agentsitelists.cpp
    struct ListQuery;
    ZQRC openListing(const ListQuery& query);
    ZQRC nextListed(Loader loader);

    int valid = 0;
    ZQSTRING siteHostName;
    ostype siteOS = OS_NOTSET;
    ZQSTRING siteUserId;
    ZQSTRING oldSitePassword;
    int ZQdefault = 0;
    std::int16_t encrypted = 0;
    ZQSTRING contact;
    ZQSTRING moduleName;
    ZQSTRING sitePassword;
    std::unique_ptr<RelationCollection<BusinessView>> siteBVList;
    std::unique_ptr<RelationCollection<InformationResource>> siteIRList;
    std::unique_ptr<RelationCollection<ProgFunc>> siteUDPList;
    qmd::ListRows<rowcol::FetchedRow> listing;
    enumIterator osPosition;
};
