// Storing a site: create, update, the in-use check and destroyId.
#include "AgentSite.h"
#include "agentsitecolumns.h"
#include "controlsql.h"
#include "irsecrets.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// -803 from the unique index on the name (or, for a row stored under its
// own id, on the id): 3105.
ZQRC duplicateName(const ZQRC& rc, const char* method, const ZQSTRING& name) {
    return qmd::duplicateKey(rc, kAgentSiteModule, method, {kAgentSiteClass, name});
}

}  // namespace

// In the order the row is written. The older password column is always
// written empty: a stored password is in the binary form only.
ZQRC AgentSite::rowValues(agentsitecol::Values& values, const char* method) {
    namespace c = agentsitecol;
    std::string binary;
    const irsecret::SecretOwner owner{kAgentSiteModule, kAgentSiteClass, name};
    ZQRC rc = irsecret::encipher(sitePassword, binary, method, owner);
    if (rc != 0) return rc;
    if (!sitePassword.empty()) encrypted = 2;
    values.assign(c::kCount, {});
    values[c::siteOS] = long{siteOS};
    values[c::siteHostName] = siteHostName;
    values[c::siteUserId] = siteUserId;
    values[c::sitePassword] = ZQSTRING();
    values[c::ZQdefault] = long{static_cast<std::int16_t>(ZQdefault)};
    values[c::BinarySitePassword] = std::move(binary);
    values[c::encrypted] = long{encrypted};
    values[c::contact] = contact;
    values[c::moduleName] = moduleName;
    return rc;
}

ZQRC AgentSite::create(int isnew) {
    QmdTrace trace("AgentSite::create(ZQBOOL isnew)");
    constexpr const char* kMethod = "AgentSite::create";
    agentsitecol::Values values;
    if (ZQRC rc = rowValues(values, kMethod); rc != 0) return rc;
    DIRInsert insert(agentsitecol::table());
    rowcol::WrittenRow written(agentsitecol::specs(), values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = SQLInsert(isnew, insert, statement);
    // Only a row that is there may be updated: a failed insert leaves the
    // site as unstored as it was.
    if (rc != 0) return duplicateName(rc, kMethod, name);
    valid = 1;
    return rc;
}

ZQRC AgentSite::update() {
    QmdTrace trace("AgentSite::update()");
    constexpr const char* kMethod = "AgentSite::update";
    if (valid == 0) return qmd::failure(qmd::kNotStored, kAgentSiteModule, kMethod);
    agentsitecol::Values values;
    if (ZQRC rc = rowValues(values, kMethod); rc != 0) return rc;
    DIRInsert insert(agentsitecol::table());
    rowcol::WrittenRow written(agentsitecol::specs(), values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    return duplicateName(SQLUpdate(insert, statement), kMethod, name);
}

ZQRC AgentSite::isInUse() {
    QmdTrace trace("AgentSite::isInUse()");
    ZQRC rc;
    // Only steps make a site in use; sources, targets and programs do not.
    if (siteBVList->entries(rc) > 0)
        return qmd::failure(qmd::kSiteInUse, kAgentSiteModule, "AgentSite::isInUse");
    return rc;
}

ZQRC AgentSite::destroyId(DIRId& id, int destroyRel) {
    QmdTrace trace("AgentSite::destroyId(DIRId & id, ZQBOOL destroyRel)");
    constexpr const char* kComment = "AgentSite::destroyId";
    AgentSite site;
    ZQRC rc = site.retrieveId(id);
    if (rc != 0) return rc.AddComment(kComment);
    if (destroyRel != 0) {
        if (rc = site.isInUse(); rc != 0) return rc.AddComment(kComment);
        if (rc = site.destroyRelations(id); rc != 0) return rc.AddComment(kComment);
    }
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(agentsitecol::table(), id, statement);
}
