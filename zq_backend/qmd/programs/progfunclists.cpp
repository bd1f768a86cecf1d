// The program definition's look-ups by name, program name and bean class
// name, and its list family: every definition, those of a group, of a
// source, of the agent sites that serve a step's source or target, of one
// agent site, and all but the left-out programs and stored procedures.
#include "ProgFunc.h"
#include "controlsql.h"
#include "progfuncmodule.h"
#include "qmdfailure.h"
#include "textbinding.h"

using progfunc::kClass;
using progfunc::kModule;

namespace {

// The notification program and three catalogue programs, which no agent
// list and no exclusion list offers.
constexpr const char* kLeftOut =
    "(programname <> 'zqpnotes' AND  programname <>'BXWNXZQD' AND programname <>'BXWNXZQU' AND "
    "programname <>'BXWNXOLU')";

ZQSTRING relationship(ZQRC& rc) {
    ZQSTRING table;
    rc = qmd::controlTable(qmd::controlConnection(), "relationship", table);
    return table;
}

// The agent sites that serve the resource bound at the marker.
ZQSTRING sitesServing(const ZQSTRING& rel) {
    return "select source_rztid from " + rel +
           " where relation_name='IR_TO_AgentSite' and target_rztid=?";
}

// The programs that may run on an agent site serving one resource, or both
// (sites that serve the first and the second: each marker one resource).
ZQSTRING programsOnSites(const ZQSTRING& rel, bool both) {
    ZQSTRING text = "select source_rztid from " + rel +
                    " where relation_name = 'UDP_TO_AgentSite' and target_rztid in (" +
                    sitesServing(rel) + ")";
    if (both) text += " and target_rztid in (" + sitesServing(rel) + ")";
    return text;
}

// The programs of the group bound at the first marker that may run on a
// site serving the resource (or both resources) bound after it.
ZQSTRING groupOnSites(const ZQSTRING& rel, bool both) {
    return " where rztid in (select source_rztid from " + rel +
           " where relation_name='UDP_TO_Grouping' and target_rztid = ? and source_rztid in (" +
           programsOnSites(rel, both) + ")) order by name";
}

// The programs related to the partner bound at the marker.
ZQSTRING relatedTo(const ZQSTRING& rel, const char* relation) {
    return " where rztid in (select source_rztid from " + rel + " where relation_name='" +
           relation + "' and target_rztid = ?)";
}

}  // namespace

ZQRC ProgFunc::retrieveBy(const char* condition, const ZQSTRING& value, SQLULEN size,
                          const ZQSTRING& token, const char* method) {
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(qmd::prefixedTable("progfunc2"), condition);
    UDPB22Cols_t cols;
    WideParameter bound(value);
    (void)select.addParm(1, bound, SQL_VARCHAR, size);  // recording cannot fail
    ZQRC rc = buildSelect(select, cols);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc == 0 && SQLFetch(select, cursor, rc) == 1) {
        populateProxy(cols);
        return rc;
    }
    if (rc != 0) return rc;
    return qmd::failure(qmd::kNotFound, kModule, method, {kClass, token});
}

ZQRC ProgFunc::retrieve(const ZQSTRING& iName) {
    return retrieveBy(" WHERE name = ? and uniquekey = 'ProgFunc'", iName, 81, iName,
                      "ProgFunc::retrieve");
}

ZQRC ProgFunc::retrieveByProgramName(const ZQSTRING& iName) {
    constexpr const char* kMethod = "ProgFunc::retrieveByProgramName";
    ZQRC rc = retrieveBy(" WHERE programname = ? and uniqueKey='ProgFunc'", iName, 241, name,
                         kMethod);
    if (rc != 0 && !isNotFound(rc)) rc.AddComment(kMethod);
    return rc;
}

ZQRC ProgFunc::retrieveByBeanClassName(const ZQSTRING& iName) {
    constexpr const char* kMethod = "ProgFunc::retrieveByBeanClassName";
    ZQRC rc = retrieveBy(" WHERE beanclassname = ? and uniqueKey='ProgFunc'", iName, 255, name,
                         kMethod);
    if (rc != 0 && !isNotFound(rc)) rc.AddComment(kMethod);
    return rc;
}

ZQRC ProgFunc::openList(const ZQSTRING& condition, std::initializer_list<DIRId*> ids,
                        const char* method) {
    if (!listRow) listRow = std::make_unique<UDPB22Cols_t>();
    listIds.assign(ids.size(), DIRId());  // bound in place: never resized while open
    auto select = std::make_unique<DIRSelect>(qmd::prefixedTable("progfunc2"), condition);
    unsigned marker = 0;
    for (DIRId* id : ids) {
        DIRId& bound = listIds[marker++] = *id;
        (void)select->addParm(marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                              bound.getValue(), DIRId::kLength, nullptr);
    }
    ZQRC rc = buildSelect(*select, *listRow);
    if (rc == 0) rc = list.open(std::move(select));
    if (rc != 0) return rc.AddComment(method);
    const ZQSTRING before = name;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;  // the list stays open
        listRow.reset();
        return qmd::failure(qmd::kNotFound, kModule, method, {kClass, before});
    }
    populateProxy(*listRow);
    return rc;
}

ZQRC ProgFunc::listFirst() {
    return openList(" where uniquekey = 'ProgFunc' order by name ", {}, "ProgFunc::listFirst");
}

ZQRC ProgFunc::listFirstByGrp(DIRId& refUDPGroup) {
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    if (rc != 0) return rc.AddComment("ProgFunc::listFirstByGrp");
    return openList(relatedTo(rel, "UDP_TO_Grouping") + " order by name", {&refUDPGroup},
                    "ProgFunc::listFirstByGrp");
}

ZQRC ProgFunc::listFirstByIR(DIRId& refIRId) {
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    if (rc != 0) return rc.AddComment("ProgFunc::listFirstByIR");
    return openList(relatedTo(rel, "UDP_TO_IR") + " order by name", {&refIRId},
                    "ProgFunc::listFirstByIR");
}

ZQRC ProgFunc::listFirstByGrpTIR(DIRId& refUDPGroup, DIRId& targetIRId) {
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    if (rc != 0) return rc.AddComment("ProgFunc::listFirstByGrpTIR");
    return openList(groupOnSites(rel, false), {&refUDPGroup, &targetIRId},
                    "ProgFunc::listFirstByGrpTIR");
}

ZQRC ProgFunc::listFirstBySIR(DIRId& SrcIRId) {
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    if (rc != 0) return rc.AddComment("ProgFunc::listFirstBySIR");
    return openList(" where rztid in (" + programsOnSites(rel, false) + ") order by name",
                    {&SrcIRId}, "ProgFunc::listFirstBySIR");
}

ZQRC ProgFunc::listFirstBySIRTIR(DIRId& SrcIRId, DIRId& TarIRId) {
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    if (rc != 0) return rc.AddComment("ProgFunc::listFirstBySIRTIR");
    return openList(" where rztid in (" + programsOnSites(rel, true) + ") order by name",
                    {&SrcIRId, &TarIRId}, "ProgFunc::listFirstBySIRTIR");
}

ZQRC ProgFunc::listFirstByGrpSIR(DIRId& GrpId, DIRId& SrcIRId) {
    return listFirstByGrpTIR(GrpId, SrcIRId);
}

ZQRC ProgFunc::listFirstByGrpTIRSIR(DIRId& GrpId, DIRId& TarIRId, DIRId& SrcIRId) {
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    if (rc != 0) return rc.AddComment("ProgFunc::listFirstByGrpTIRSIR");
    return openList(groupOnSites(rel, true), {&GrpId, &SrcIRId, &TarIRId},
                    "ProgFunc::listFirstByGrpTIRSIR");
}

ZQRC ProgFunc::listFirstByAgent(DIRId& refAgentId) {
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    if (rc != 0) return rc.AddComment("ProgFunc::listFirstByAgent");
    return openList(relatedTo(rel, "UDP_TO_AgentSite") + " and " + kLeftOut + " order by name",
                    {&refAgentId}, "ProgFunc::listFirstByAgent");
}

ZQRC ProgFunc::listFirstExclude() {
    constexpr const char* kMethod = "ProgFunc::listFirstByExclude";
    ZQRC rc;
    const ZQSTRING rel = relationship(rc);
    ZQSTRING types;
    if (rc == 0) rc = qmd::controlTable(qmd::controlConnection(), "progtype", types);
    if (rc != 0) return rc.AddComment(kMethod);
    return openList(" where uniqueKey='ProgFunc' and " + ZQSTRING(kLeftOut) +
                        " and rztid not in (select source_rztid from " + rel +
                        " where relation_name='UDP_TO_ProgType' and target_rztid in (select "
                        "rztid from " + types + " where prognum = " +
                        ZQSTRING::number(kStoredProcedureKind) + "))",
                    {}, kMethod);
}

ZQRC ProgFunc::listNext() {
    constexpr const char* kMethod = "ProgFunc::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListCursorBuffer, kModule, kMethod);
    forgetRelations();  // nothing read for the previous row survives
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        listRow.reset();
        return qmd::failure(qmd::kNotFound, kModule, "ProgFunc::ListNext");
    }
    populateProxy(*listRow);
    return rc;
}
