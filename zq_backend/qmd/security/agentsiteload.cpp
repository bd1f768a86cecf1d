// Loading a site: by name, the default site, the local site, by id, and the
// row loader that the listings share.
#include <sqlext.h>

#include "AgentSite.h"
#include "agentsitecolumns.h"
#include "controlsql.h"
#include "irsecrets.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

using rowcol::bytes;
using rowcol::number;
using rowcol::text;

constexpr std::size_t kNameChars = 80;  // the width of the name column

}  // namespace

ZQRC AgentSite::loadRow(const rowcol::FetchedRow& row, Loader loader) {
    namespace c = agentsitecol;
    const agentsitecol::Values& v = row.own;
    // The passwords first: a key that cannot be read leaves the object as it was.
    const std::string oldColumn = bytes(v[c::sitePassword]);
    ZQSTRING newOldPassword(oldColumn);
    ZQSTRING newPassword = sitePassword;
    ZQRC rc;
    if (loader == Loader::Deciphered) {
        const irsecret::SecretOwner owner{kAgentSiteModule, kAgentSiteClass, row.name};
        const char* method = "AgentSite::loadRow";
        rc = irsecret::decipherEightBit(oldColumn, newOldPassword, method, owner);
        // Whatever the form: a value of a row in form 1 gives at most half as
        // many units as it has bytes, up to its first zero unit.
        if (rc == 0) rc = irsecret::decipher(bytes(v[c::BinarySitePassword]), newPassword, method, owner);
    }
    if (rc != 0) return rc;

    id = row.id;
    updatedBy = row.updatedBy;
    updateTs = row.updateTs;
    name = row.name;
    shortDescription = row.shortDescription;
    state = Read;
    siteOS = static_cast<ostype>(number(v[c::siteOS]));
    siteHostName = text(v[c::siteHostName]);
    siteUserId = text(v[c::siteUserId]);
    oldSitePassword = newOldPassword;
    ZQdefault = static_cast<int>(number(v[c::ZQdefault]));
    encrypted = static_cast<std::int16_t>(number(v[c::encrypted]));
    contact = text(v[c::contact]);
    moduleName = text(v[c::moduleName]);
    sitePassword = newPassword;
    valid = 1;
    // The long description and the related objects of this row are read on
    // their next use, not those of the site loaded before.
    longDescription.unload();
    for (RelationCollectionBase* collection : collections) collection->unload();
    return rc;
}

ZQRC AgentSite::loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, AgentSiteCols_t& cols, bool& found) {
    std::deque<rowcol::FetchedRow> rows;
    ZQRC rc = fetchRows(select, cursor, cols, 1, rows);
    found = rc == 0 && !rows.empty();
    if (!found) return rc;
    return loadRow(rows.front(), Loader::Deciphered);
}

ZQRC AgentSite::retrieve(const ZQSTRING& nameparm) {
    QmdTrace trace("AgentSite::retrieve(const ZQSTRING & nameparm)");
    constexpr const char* kMethod = "AgentSite::retrieve";
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(agentsitecol::table(), "WHERE   name = ?");
    AgentSiteCols_t cols;
    WideParameter wanted(nameparm);
    ZQRC rc = select.addParm(1, wanted, SQL_VARCHAR, std::max(kNameChars, nameparm.size()));
    if (rc == 0) rc = cols.addTo(select, agentsitecol::loadOrder());
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment("Called from AgentSite::retrieve");
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kAgentSiteModule, kMethod, {kAgentSiteClass, nameparm});
}

ZQRC AgentSite::retrieveDefault() {
    QmdTrace trace("AgentSite::retrieveDefault()");
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(agentsitecol::table(), "WHERE   ZQdefault = 1");
    AgentSiteCols_t cols;
    ZQRC rc = cols.addTo(select, agentsitecol::defaultOrder());
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment("Called from AgentSite::retrieveDefault");
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kAgentSiteModule, "AgentSite::retrieveDefault");
}

ZQRC AgentSite::retrieveLocal() {
    QmdTrace trace("AgentSite::retrieveLocal()");
    ZQRC rc = listFirst();
    while (rc == 0 && !siteHostName.empty()) rc = listNext();
    if (rc != 0) rc.AddComment("Called from AgentSite::retrieveLocal");
    return rc;
}

ZQRC AgentSite::retrieveId(DIRId& agsid) {
    QmdTrace trace("AgentSite::retrieveId(DIRId & agsid)");
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(agentsitecol::table(), "");
    AgentSiteCols_t cols;
    ZQRC rc = cols.addTo(select, agentsitecol::loadOrder());
    if (rc == 0) rc = SQLSelectId(select, agsid, cursor);
    if (rc != 0) return rc;
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kAgentSiteModule, "AgentSite::retrieveId",
                        {kAgentSiteClass, agsid.toString()});
}
