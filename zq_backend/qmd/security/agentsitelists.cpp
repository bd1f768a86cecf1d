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
#include "agentsitecolumns.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

struct AgentSite::ListQuery {
    const char* method;                        // the member's qualified name
    ZQSTRING where;                            // what follows the table name
    std::vector<qmd::ListParameter> ids{};     // the markers' ids, in order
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
    ZQRC rc = listing.open<AgentSiteCols_t>(
        *this, agentsitecol::table(), query.where, query.ids,
        [](AgentSiteCols_t& cols, DIRSelect& select) { return cols.addTo(select, agentsitecol::listingOrder()); },
        {.module = kAgentSiteModule, .method = query.method, .tokens = {kAgentSiteClass, name}},
        ZQSTRING("Called from ") + query.method);
    return rc == 0 ? nextListed(query.loader) : rc;
}

// Hands out the listing's next row; the end closes the listing.
ZQRC AgentSite::nextListed(Loader loader) {
    rowcol::FetchedRow row;
    ZQRC rc = listing.take(row, {.module = kAgentSiteModule, .method = kListNext, .tokens = {kAgentSiteClass, name}});
    return rc == 0 ? loadRow(row, loader) : rc;
}

ZQRC AgentSite::listNext() {
    QmdTrace trace("AgentSite::listNext()");
    if (ZQRC rc = listing.checkOpen(kAgentSiteModule, kListNext); rc != 0) return rc;
    return nextListed(Loader::Deciphered);
}

ZQRC AgentSite::listNextUnEncrypted() {
    QmdTrace trace("AgentSite::listNextUnEncrypted()");
    if (ZQRC rc = listing.checkOpen(kAgentSiteModule, kListNext); rc != 0) return rc;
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
    return openListing({.method = kMethod, .where = " where " + runsProgram(rel), .ids = {refProgFuncId}});
}

ZQRC AgentSite::listFirstBySrc(DIRId& sourceIRId) {
    QmdTrace trace("AgentSite::listFirstBySrc(DIRId & sourceIRId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrc";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing(
        {.method = kMethod, .where = " where " + servesResource(rel) + " ORDER BY name", .ids = {sourceIRId}});
}

// The relation does not tell sources from targets: the same sites as listFirstBySrc.
ZQRC AgentSite::listFirstByTar(DIRId& targetIRId) {
    QmdTrace trace("AgentSite::listFirstByTar(DIRId & targetIRId)");
    constexpr const char* kMethod = "AgentSite::listFirstByTar";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing(
        {.method = kMethod, .where = " where " + servesResource(rel) + " ORDER BY name ", .ids = {targetIRId}});
}

ZQRC AgentSite::listFirstBySrcTar(DIRId& sourceIRId, DIRId& targetIRId) {
    QmdTrace trace("AgentSite::listFirstBySrcTar(DIRId & sourceIRId, DIRId & targetIRId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrcTar";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + servesResource(rel),
                        .ids = {sourceIRId, targetIRId}});
}

ZQRC AgentSite::listFirstBySrcUDP(DIRId& sourceIRId, DIRId& UDPId) {
    QmdTrace trace("AgentSite::listFirstBySrcUDP(DIRId & sourceIRId, DIRId & UDPId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrcUDP";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + runsProgram(rel),
                        .ids = {sourceIRId, UDPId}});
}

ZQRC AgentSite::listFirstByTarUDP(DIRId& targetIRId, DIRId& UDPId) {
    QmdTrace trace("AgentSite::listFirstByTarUDP(DIRId & targetIRId, DIRId & UDPId)");
    constexpr const char* kMethod = "AgentSite::listFirstByTarUDP";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + runsProgram(rel),
                        .ids = {targetIRId, UDPId}});
}

ZQRC AgentSite::listFirstBySrcTarUDP(DIRId& sourceIRId, DIRId& targetIRId, DIRId& UDPId) {
    QmdTrace trace("AgentSite::listFirstBySrcTarUDP(DIRId & sourceIRId, DIRId & targetIRId, DIRId & UDPId)");
    constexpr const char* kMethod = "AgentSite::listFirstBySrcTarUDP";
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    return openListing({.method = kMethod,
                        .where = " where " + servesResource(rel) + " and " + servesResource(rel) +
                                 " and " + runsProgram(rel),
                        .ids = {sourceIRId, targetIRId, UDPId}});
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
                        .ids = {step, step}});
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
