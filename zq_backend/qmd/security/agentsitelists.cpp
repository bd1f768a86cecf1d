// The listings: the object is its own cursor. A listFirst method reads every
// matching row at once and loads the first; listNext hands out the rest.
// Reading first keeps a listing whole when the caller updates rows between
// the calls on the same connection, as the password migration does.
//
// The relation conditions are IN subqueries on the site's id, so that each
// site is listed once however many rows link it; two conditions that must
// both hold are two such subqueries joined by AND (the sets an INTERSECT of
// the two would give).
#include <sqlext.h>

#include <vector>

#include "AgentSite.h"
#include "BusinessView.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

struct AgentSite::ListQuery {
    const char* method;          // the member's qualified name
    ZQSTRING where;              // what follows the table name
    std::vector<DIRId*> ids{};   // bound to the markers in order, as CHAR(10)
    Loader loader = Loader::Deciphered;
};

namespace {

constexpr const char* kListNext = "AgentSite::listNext";

// The relation conditions, with the qualified relationship table (rel).
ZQSTRING servesResource(const ZQSTRING& rel) {
    return "rztid in (select source_rztid from " + rel +
           " where relation_name='IR_TO_AgentSite' and target_rztid = ?)";
}

ZQSTRING runsProgram(const ZQSTRING& rel) {
    return "rztid in (select target_rztid from " + rel +
           " where relation_name='UDP_TO_AgentSite' and source_rztid =?)";
}

// A site that serves a resource owning one of the step's tables of the
// relation (its input or output tables); the step's id is the marker.
ZQSTRING servesStepTables(const ZQSTRING& rel, const char* stepRelation) {
    return "rztid in (select T1.source_rztid from " + rel + " T1, " + rel + " T2, " + rel +
           " T3 where T1.relation_name='IR_TO_AgentSite' and T1.target_rztid = T2.source_rztid and "
           "T2.relation_name='IR_TO_DR_Rel' and T2.target_rztid = T3.target_rztid and "
           "T3.relation_name='" + stepRelation + "' and T3.source_rztid=?)";
}

// The qualified relationship table; its name passes the dialect's check.
ZQRC relationshipTable(ZQSTRING& rel) {
    return qmd::controlTable(qmd::controlConnection(), "relationship", rel);
}

}  // namespace

ZQRC AgentSite::openListing(const ListQuery& query) {
    listing.reset();  // a listing still open would not apply this selection
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(agentsitecol::table(), query.where);
    AgentSiteCols_t cols;
    unsigned marker = 0;
    // Recording a parameter or a column cannot fail.
    for (DIRId* bound : query.ids)
        (void)select.addParm(++marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                             bound->getValue(), DIRId::kLength, nullptr);
    (void)cols.addTo(select, agentsitecol::listingOrder());
    ZQRC rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(ZQSTRING("Called from ") + query.method);
    auto opened = std::make_unique<Listing>();
    if (rc = fetchRows(select, cursor, cols, 0, opened->rows); rc != 0) return rc;
    if (opened->rows.empty())
        return qmd::failure(qmd::kNotFound, kAgentSiteModule, query.method, {kAgentSiteClass, name});
    listing = std::move(opened);
    return nextListed(query.loader);
}

// Hands out the listing's next row; the end closes the listing.
ZQRC AgentSite::nextListed(Loader loader) {
    if (listing->rows.empty()) {
        listing.reset();
        return qmd::failure(qmd::kNotFound, kAgentSiteModule, kListNext, {kAgentSiteClass, name});
    }
    const AgentSiteRow row = std::move(listing->rows.front());
    listing->rows.pop_front();
    return loadRow(row, loader);
}

ZQRC AgentSite::listNext() {
    QmdTrace trace("AgentSite::listNext()");
    if (!listing) return qmd::failure(qmd::kNoListing, kAgentSiteModule, kListNext);
    return nextListed(Loader::Deciphered);
}

ZQRC AgentSite::listNextUnEncrypted() {
    QmdTrace trace("AgentSite::listNextUnEncrypted()");
    if (!listing) return qmd::failure(qmd::kNoListing, kAgentSiteModule, kListNext);
    return nextListed(Loader::AsStored);
}

ZQRC AgentSite::listFirst() {
    QmdTrace trace("AgentSite::listFirst()");
    return openListing({.method = "AgentSite::listFirst", .where = ""});
}

ZQRC AgentSite::listFirstByUDP(DIRId& refProgFuncId) {
    QmdTrace trace("AgentSite::listFirstByUDP(DIRId & refProgFuncId)");
    constexpr const char* kMethod = "AgentSite::listFirstByUDP";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod, .where = " where " + runsProgram(rel), .ids = {&refProgFuncId}});
}

ZQRC AgentSite::listFirstBySrc(DIRId& sourceIRId) {
    QmdTrace trace("AgentSite::listFirstBySrc(DIRId & sourceIRId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrc";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing(
        {.method = kMethod, .where = " where " + servesResource(rel) + " ORDER BY name", .ids = {&sourceIRId}});
}

// The relation does not tell sources from targets: the same sites as listFirstBySrc.
ZQRC AgentSite::listFirstByTar(DIRId& targetIRId) {
    QmdTrace trace("AgentSite::listFirstByTar(DIRId & targetIRId)");
    constexpr const char* kMethod = "AgentSite::listFirstByTar";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing(
        {.method = kMethod, .where = " where " + servesResource(rel) + " ORDER BY name ", .ids = {&targetIRId}});
}

ZQRC AgentSite::listFirstBySrcTar(DIRId& sourceIRId, DIRId& targetIRId) {
    QmdTrace trace("AgentSite::listFirstBySrcTar(DIRId & sourceIRId, DIRId & targetIRId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrcTar";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + servesResource(rel),
                        .ids = {&sourceIRId, &targetIRId}});
}

ZQRC AgentSite::listFirstBySrcUDP(DIRId& sourceIRId, DIRId& UDPId) {
    QmdTrace trace("AgentSite::listFirstBySrcUDP(DIRId & sourceIRId, DIRId & UDPId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrcUDP";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + runsProgram(rel),
                        .ids = {&sourceIRId, &UDPId}});
}

ZQRC AgentSite::listFirstByTarUDP(DIRId& targetIRId, DIRId& UDPId) {
    QmdTrace trace("AgentSite::listFirstByTarUDP(DIRId & targetIRId, DIRId & UDPId)");
    constexpr const char* kMethod = "AgentSite::listFirstByTarUDP";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + runsProgram(rel),
                        .ids = {&targetIRId, &UDPId}});
}

ZQRC AgentSite::listFirstBySrcTarUDP(DIRId& sourceIRId, DIRId& targetIRId, DIRId& UDPId) {
    QmdTrace trace("AgentSite::listFirstBySrcTarUDP(DIRId & sourceIRId, DIRId & targetIRId, DIRId & UDPId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrcTarUDP";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + servesResource(rel) +
                                 " and " + runsProgram(rel),
                        .ids = {&sourceIRId, &targetIRId, &UDPId}});
}

ZQRC AgentSite::listFirstAvailableAgent(BusinessView* assocBV) {
    QmdTrace trace("AgentSite::listFirstAvailableAgent(BusinessView * assocBV)");
    constexpr const char* kMethod = "AgentSite::listFirstAvailableAgent";
    if (!assocBV)
        return qmd::failure(qmd::kNullObject, kAgentSiteModule, kMethod, {kAgentSiteClass, "listFirstAvailableAgent"});
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    DIRId step = assocBV->getDIRId();
    return openListing({.method = kMethod,
                        .where = " where " + servesStepTables(rel, "BV_TO_Input_DR") + " and " +
                                 servesStepTables(rel, "BV_TO_Output_DR"),
                        .ids = {&step, &step}});
}

ZQRC AgentSite::listFirstUnEncrypted() {
    QmdTrace trace("AgentSite::listFirstUnEncrypted()");
    return openListing(
        {.method = "AgentSite::listFirstUnEncrypted", .where = " where encrypted = 0", .loader = Loader::AsStored});
}

ZQRC AgentSite::listFirstEncryptedNonBinary() {
    QmdTrace trace("AgentSite::listFirstEncryptedNonBinary()");
    return openListing({.method = "AgentSite::listFirstEncryptedNonBinary", .where = " where encrypted = 1"});
}
