// A replication step's settings: the parameters of its program instance by
// order number, its tables, warehouses and agent site, its target kind and
// the subscription's where clause. Every accessor reads afresh, reports
// nothing and answers its default when a value cannot be read.
#include <cstdlib>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ProgParm.h"
#include "bvreplication.h"
#include "enumTable.h"

namespace {

const ZQSTRING kBlank(" ");
constexpr int kNotFound = 3142;

// The capture schema's number in each numbering; the six parameters after
// it follow in order.
constexpr long kStagingCaptureSchema = 15;
constexpr long kOtherCaptureSchema = 10;

struct Kind {
    unsigned kind;
    const char* plain;
    const char* library;  // the call-statement forms of an agent on Trulind
    const char* call;
};
constexpr Kind kReplicationPrograms[] = {
    {3, "RZT.STAGING_TABLE", "CALL PGM(QRZT/RZT.STAGING_TABLE)", "CALL PGM(RZT.STAGING_TABLE)"},
    {4, "RZT.POINT_IN_TIME", "CALL PGM(QRZT/RZT.POINT_IN_TIME)", "CALL PGM(RZT.POINT_IN_TIME)"},
    {5, "RZT.BASE_AGGREGATE", "CALL PGM(QRZT/RZT.BASE_AGGREGATE)", "CALL PGM(RZT.BASE_AGGREGATE)"},
    {6, "RZT.CHANGE_AGGREGATE", "CALL PGM(QRZT/RZT.CHANGE_AGGREGATE)", "CALL PGM(RZT.CHANGE_AGGREGATE)"},
    {8, "RZT.USER_COPY", "CALL PGM(QRZT/RZT.USER_COPY)", "CALL PGM(RZT.USER_COPY)"},
};

ZQSTRING upper(ZQSTRING value) {
    value.toUpper();
    return value;
}

// An ODBC connect-string value: as it is, or in braces with "}" doubled
// when it holds a character that could end it or start another attribute.
ZQSTRING connectValue(const ZQSTRING& value) {
    if (value.find_first_of(u";{}") == ZQSTRING::npos) return value;
    ZQSTRING out("{");
    for (char16_t c : value) {
        out += c;
        if (c == u'}') out += c;
    }
    return out + "}";
}

// One side of a where comparison: the column as table.column, else the
// literal; false when a read fails or there is neither.
bool operand(AttributeLink& link, bool first, ZQSTRING& out) {
    ZQRC rc;
    Attribute* column = first ? link.getAttribute1(rc) : link.getAttribute2(rc);
    if (rc != 0) return false;
    if (column) {
        out = column->getDRName() + "." + column->getName();
        return true;
    }
    out = first ? link.getLiteral1(rc) : link.getLiteral2(rc);
    return rc == 0 && !out.empty();
}

}  // namespace

ZQSTRING BusinessView::getParmData(long orderNo) {
    ZQRC rc;
    AggreFunc* instance = rel->aggreFunc.getFirst(rc);
    if (!instance || rc != 0) return kBlank;
    ProgParm parm;
    for (ZQRC listed = parm.listFirstByRef(instance); listed == 0; listed = parm.listNext())
        if (parm.getOrderNo() == orderNo) return parm.getParmData();
    return kBlank;
}

ZQSTRING BusinessView::kindParm(long offset) {
    const long first = getJRxTargetTableType() == bvrepl::kStagingTable ? kStagingCaptureSchema : kOtherCaptureSchema;
    return getParmData(first + offset);
}

int BusinessView::parmIsY(long orderNo) { return getParmData(orderNo) == ZQSTRING("Y") ? 1 : 0; }

ZQSTRING BusinessView::getJRControlServerName() { return upper(getParmData(1)); }
ZQSTRING BusinessView::getJRControlDbName() { return upper(getParmData(1)); }

sdbType BusinessView::getJRControlSubdbType() {
    return static_cast<sdbType>(enumTable::enumFromString(zqenum::sdbType, getParmData(2), 0));
}

ZQSTRING BusinessView::getJRControlUserId() { return getParmData(3); }
ZQSTRING BusinessView::getJRControlPassword() { return getParmData(4); }

ZQSTRING BusinessView::getJRControlODBCConnectString() {
    return "DSN=" + connectValue(getJRControlServerName()) + ";UID=" + connectValue(getJRControlUserId()) +
           ";PWD=" + connectValue(getJRControlPassword());
}

ZQSTRING BusinessView::getJRSubscriptionSetName() { return getParmData(5); }
ZQSTRING BusinessView::getJRApplyQual() { return getParmData(6); }
ZQSTRING BusinessView::getJREventName() { return getParmData(7); }
ZQSTRING BusinessView::getJRBlockingFactor_Text() { return getParmData(8); }

unsigned BusinessView::getJRBlockingFactor() {
    return static_cast<unsigned>(std::atoi(getParmData(8).toAscii().data()));
}

ZQSTRING BusinessView::getJREndOfPeriod_Text() { return getParmData(9); }

ZQSTRING BusinessView::getJRSourceServerName() {
    ZQRC rc;
    InformationResource* ir = getSourceIR(rc);
    return ir && rc == 0 ? upper(ir->getDbName()) : kBlank;
}

ZQSTRING BusinessView::getJRTargetServerName() {
    ZQRC rc;
    InformationResource* ir = getTargetIR(rc);
    return ir && rc == 0 ? upper(ir->getDbName()) : kBlank;
}

ZQSTRING BusinessView::getJRTargetDBMSServerName() {
    ZQRC rc;
    InformationResource* ir = getTargetIR(rc);
    if (!ir || rc != 0) return kBlank;
    const ZQSTRING name = ir->getDBMSServerName();
    const std::size_t from = name.find_first_not_of(u' ');
    if (from == ZQSTRING::npos) return ZQSTRING();
    return ZQSTRING(name.substr(from, name.find_last_not_of(u' ') - from + 1));
}

namespace {

// A value of the step's first source table, or the default.
template <class Get>
auto fromFirstSource(RelationCollection<DataResource>& inputs, Get get, decltype(get(std::declval<DataResource&>())) fallback) {
    ZQRC rc;
    DataResource* dr = inputs.getFirst(rc);
    return dr && rc == 0 ? get(*dr) : fallback;
}

}  // namespace

ZQSTRING BusinessView::getJRxSourceTableName() {
    return fromFirstSource(rel->inputs, [](DataResource& dr) { return bvrepl::doubled(bvrepl::undelimited(dr.getTableName())); }, kBlank);
}

ZQSTRING BusinessView::getJRxSourceTableSchema() {
    return fromFirstSource(rel->inputs, [](DataResource& dr) { return dr.getSchemaName(); }, kBlank);
}

unsigned BusinessView::getJRxSourceViewQual() {
    return fromFirstSource(rel->inputs, [](DataResource& dr) { return dr.getViewFlag() != 0 ? 1U : 0U; }, 0U);
}

ZQSTRING BusinessView::getJRxSourceViewQual_Text() { return ZQSTRING::number(getJRxSourceViewQual()); }

ZQSTRING BusinessView::getJRxBeforeImagePrefix() {
    return fromFirstSource(rel->inputs, [](DataResource& dr) { return dr.getBeforeImgPrefix(); }, kBlank);
}

ZQSTRING BusinessView::getJRxCDTableName() {
    return fromFirstSource(rel->inputs, [](DataResource& dr) { return bvrepl::doubled(bvrepl::undelimited(dr.getCDTableName())); }, kBlank);
}

ZQSTRING BusinessView::getJRxCDTableSchema() {
    return fromFirstSource(rel->inputs, [](DataResource& dr) { return dr.getCDTableSchema(); }, kBlank);
}

ZQSTRING BusinessView::getJRxTargetTableName() {
    ZQRC rc;
    DataResource* dr = getTargetResource(rc);
    return dr && rc == 0 ? bvrepl::doubled(bvrepl::undelimited(dr->getTableName())) : kBlank;
}

ZQSTRING BusinessView::getJRxTargetTableSchema() {
    ZQRC rc;
    DataResource* dr = getTargetResource(rc);
    return dr && rc == 0 ? dr->getSchemaName() : kBlank;
}

unsigned BusinessView::getJRxTargetTableType() {
    ZQRC rc;
    AggreFunc* instance = rel->aggreFunc.getFirst(rc);
    if (!instance || rc != 0) return 0;
    // Without an agent site the names read in their plain form, as the
    // instance gives them then.
    ZQRC siteRc;
    AgentSite* site = getAgentSite(siteRc);
    const bool trulind = site && siteRc == 0 && site->getSiteOS() == OS_TRULIND;
    const ZQSTRING program = instance->getProgramName();
    for (const Kind& k : kReplicationPrograms) {
        if (trulind ? (program == ZQSTRING(k.library) || program == ZQSTRING(k.call)) : program == ZQSTRING(k.plain))
            return k.kind;
    }
    return 0;
}

ZQSTRING BusinessView::getJRxTargetTableType_Text() { return ZQSTRING::number(getJRxTargetTableType()); }

int BusinessView::getJRxCCDComplete() { return parmIsY(10); }
int BusinessView::getJRxCCDCondensed() { return parmIsY(11); }
ZQSTRING BusinessView::getJRxCCDComplete_Text() { return getJRxCCDComplete() ? "Y" : "N"; }
ZQSTRING BusinessView::getJRxCCDCondensed_Text() { return getJRxCCDCondensed() ? "Y" : "N"; }
int BusinessView::getJRxRegisterAsExternalSource() { return parmIsY(12); }
int BusinessView::getJRxRegisterAsInternalCCD() { return parmIsY(13); }
int BusinessView::getJRxCreateUOWColumns() { return parmIsY(14); }

ZQSTRING BusinessView::getJRxTargetComplete_Text() {
    switch (getJRxTargetTableType()) {
    case 3: return getJRxCCDComplete_Text();
    case 5:
    case 6: return "N";
    default: return "Y";
    }
}

ZQSTRING BusinessView::getJRxTargetCondensed_Text() {
    switch (getJRxTargetTableType()) {
    case 3: return getJRxCCDCondensed_Text();
    case 5:
    case 6: return "A";
    default: return "Y";
    }
}

ZQSTRING BusinessView::getJRxWhereClause() {
    ZQSTRING clause;
    ZQSTRING connector;
    AttributeLink link;
    ZQRC listed = link.listFirstWhere(this);
    for (; listed == 0; listed = link.listNext()) {
        const attLinkType kind = link.getLinkType();
        if (kind == FREE_EXPRESSION) {
            ZQRC rc;
            const ZQSTRING expression = link.getRowExpression(rc);
            if (rc != 0) return ZQSTRING();
            clause += connector + expression;
        } else if (kind == JOIN || kind == EXPRESSION) {
            ZQSTRING left;
            ZQSTRING right;
            if (!operand(link, true, left) || !operand(link, false, right)) return ZQSTRING();
            clause += connector + left + link.getOperatorExp() + right;
        }
        connector = link.getUseANDSep() != 0 ? " AND " : " OR ";
    }
    if (listed == kNotFound) {
        // The GROUP BY part only after a list read to its end.
        ZQRC rc;
        const ZQSTRING groupBy = getGroupByClause(rc);
        if (rc != 0) return ZQSTRING();
        clause += " " + groupBy;
    }
    clause = bvrepl::doubled(clause);
    if (clause.find_first_not_of(u' ') == ZQSTRING::npos) return ZQSTRING();
    return clause;
}

ZQSTRING BusinessView::getCaptureSchema() { return kindParm(0); }
ZQSTRING BusinessView::getControlServerArchLevel() { return kindParm(1); }
ZQSTRING BusinessView::getSourceServerArchLevel() { return kindParm(2); }
ZQSTRING BusinessView::getControlServerCreateSubSQLV8() { return kindParm(3); }
ZQSTRING BusinessView::getSourceServerCreateSubSQLV8() { return kindParm(4); }
ZQSTRING BusinessView::getControlServerDeleteSubSQLV8() { return kindParm(5); }
ZQSTRING BusinessView::getSourceServerDeleteSubSQLV8() { return kindParm(6); }
