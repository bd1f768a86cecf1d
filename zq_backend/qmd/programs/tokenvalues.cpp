// The values of the parameter tokens that describe a step's definition:
// the number of program parameters, the target and source resources, the
// tables, the SELECT statement, the managed and hidden tables and the
// name. Each reads the token's step (the parent step for the "PARENT."
// form); a step that is not there gives the empty value with rc 0. The
// values hold passwords in clear: none is traced or put in a failure.
#include <memory>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "UDPInstance.h"
#include "parmtokens.h"
#include "qmdfailure.h"

namespace {

bool isCode(const ZQRC& rc, int code) { return rc == code; }

// value, after the separator unless it is the first of a list.
ZQSTRING joinedBy(const ZQSTRING& separator, const ZQSTRING& value, bool first) {
    return first ? value : ZQSTRING(separator + value);
}

// The resource of a target or source token; "no such resource" is the
// empty value, not a failure.
InformationResource* resourceOf(BusinessView& step, bool target, ZQRC& rc) {
    InformationResource* ir = target ? step.getTargetIR(rc) : step.getSourceIR(rc);
    if (isCode(rc, target ? qmd::kNoTargetSource : qmd::kNoSourceSource)) rc = ZQRC();
    return rc == 0 ? ir : nullptr;
}

// text between double quotes unless it begins or ends with one.
ZQSTRING inDoubleQuotes(const ZQSTRING& text) {
    if (!text.empty() && (text.front() == u'"' || text.back() == u'"')) return text;
    return "\"" + text + "\"";
}

bool enclosedIn(const ZQSTRING& text, char16_t quote) {
    return text.size() >= 2 && text.front() == quote && text.back() == quote;
}

// The table-space clause of the step's target table; false without one.
bool tableSpaceClause(BusinessView& step, ZQRC& rc, ZQSTRING& clause) {
    DataResource* table = step.getTargetResource(rc);
    if (rc != 0 || !table) return false;
    clause = table->getKVTTableNameSpace();
    return true;
}

constexpr std::u16string_view kIndexIn = u" INDEX IN ";

}  // namespace

BusinessView* UDPInstance::tokenStep(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    if (parmtokens::isParentForm(tok)) return pbv;
    BusinessView* own = getBusinessView(rc);
    return rc == 0 ? own : nullptr;
}

ZQSTRING UDPInstance::getNP(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return "0";
    AggreFunc* program = step->getAggreFunc(rc);
    if (rc != 0 || !program) return "0";
    const int parms = program->getProgParmsList()->entries(rc);
    if (rc != 0 || parms < 1) return "0";
    return ZQSTRING::number(parms - 1);
}

ZQSTRING UDPInstance::fourValues(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc,
                                 std::initializer_list<Getter> getters) {
    ZQRC ignored;  // the substitution has read the delimiter already
    const ZQSTRING delimiter = delimiterOfRun(ignored);
    ZQSTRING value;
    bool first = true;
    for (Getter getter : getters) {
        const ZQSTRING part = (this->*getter)(tok, pbv, rc);
        if (rc != 0) return ZQSTRING();
        value += joinedBy(delimiter, part, first);
        first = false;
    }
    return value;
}

ZQSTRING UDPInstance::getTARGETS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return fourValues(tok, pbv, rc,
                      {&UDPInstance::getTDB, &UDPInstance::getTUID, &UDPInstance::getTPWD, &UDPInstance::getTTBN});
}

ZQSTRING UDPInstance::getSOURCES(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return fourValues(tok, pbv, rc,
                      {&UDPInstance::getSDB, &UDPInstance::getSUID, &UDPInstance::getSPWD, &UDPInstance::getSTBNS});
}

ZQSTRING UDPInstance::resourceValue(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc, bool target,
                                    ZQSTRING (*field)(const InformationResource&), const char* parentKeyword) {
    if (parentKeyword && parmtokens::isParentForm(tok)) {
        // A parent's user id or password reaches a program only while the
        // catalogue holds its keyword.
        auto keywords = std::make_unique<ProgParm>();
        bool held = false;
        for (rc = keywords->listFirstZQKeysParent(); rc == 0 && !held; rc = keywords->listNext())
            held = keywords->getParmData() == ZQSTRING(parentKeyword);
        if (isCode(rc, qmd::kNotFound)) rc = ZQRC();
        if (!held) return "...";
    }
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    InformationResource* ir = resourceOf(*step, target, rc);
    return ir ? field(*ir) : ZQSTRING();
}

namespace {

ZQSTRING dbName(const InformationResource& ir) { return ir.getDbName(); }
ZQSTRING userId(const InformationResource& ir) { return ir.getUserId(); }
ZQSTRING password(const InformationResource& ir) { return ir.getPassword(); }

}  // namespace

ZQSTRING UDPInstance::getTDB(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return resourceValue(tok, pbv, rc, true, dbName, nullptr);
}
ZQSTRING UDPInstance::getTUID(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return resourceValue(tok, pbv, rc, true, userId, "&PARENT.TUID");
}
ZQSTRING UDPInstance::getTPWD(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return resourceValue(tok, pbv, rc, true, password, "&PARENT.TPWD");
}
ZQSTRING UDPInstance::getSDB(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return resourceValue(tok, pbv, rc, false, dbName, nullptr);
}
ZQSTRING UDPInstance::getSUID(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return resourceValue(tok, pbv, rc, false, userId, "&PARENT.SUID");
}
ZQSTRING UDPInstance::getSPWD(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return resourceValue(tok, pbv, rc, false, password, "&PARENT.SPWD");
}

ZQSTRING UDPInstance::getTTBN(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    DataResource* table = step->getTargetResource(rc);
    if (rc == 0 && !table) table = step->getUDPManagedOutputDRList()->getFirst(rc);
    return rc == 0 && table ? table->getName() : ZQSTRING();
}

ZQSTRING UDPInstance::getNSIR(const ZQSTRING&, BusinessView*, ZQRC&) { return "1"; }

ZQSTRING UDPInstance::getNSTB(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    const int tables = step->getInputDataResourceList()->entries(rc);
    return rc == 0 ? ZQSTRING::number(tables) : ZQSTRING();
}

ZQSTRING UDPInstance::getSTBNS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    ZQRC ignored;  // the substitution has read the delimiter already
    const ZQSTRING delimiter = delimiterOfRun(ignored);
    AgentSite* site = siteOf(*step, rc);
    if (rc != 0) return ZQSTRING();
    // Without an agent site the quotes stay, as on every site but system 4.
    const bool unquoteFlatFiles = site && site->getSiteOS() == OS_TRULIND;
    auto table = std::make_unique<DataResource>();
    ZQSTRING value;
    bool first = true;
    for (rc = table->listFirstByBVSourceMultiLinkTables(step); rc == 0;
         rc = table->listNextByBVSourceMultiLinkTables()) {
        ZQSTRING name = table->getName();
        // Only a quoted name on such a site asks for the table's resource.
        if (unquoteFlatFiles && enclosedIn(name, u'"')) {
            InformationResource* ir = table->getInformationResource(rc);
            if (rc != 0) return value;
            if (ir && ir->getDbType() == IR_DBTYPE_FLATFILE) name = name.subString(1, name.size() - 2);
        }
        for (int n = 0; n < table->getSourceLinkCount(); ++n, first = false)
            value += joinedBy(delimiter, name, first);
    }
    if (isCode(rc, qmd::kNotFound)) rc = ZQRC();
    return value;
}

ZQSTRING UDPInstance::getSTMT(const ZQSTRING& tok, const TimeStamp& tokenTS, long bvEdtn, BusinessView* pbv,
                              long pbvEdtn, ZQRC& rc) {
    const bool parent = parmtokens::isParentForm(tok);
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    // A failure of the statement stays in rc; the text it gave goes on.
    return quotedSTMT(
        step->getTokenizedSelectStmt(tokenTS, static_cast<std::int32_t>(parent ? pbvEdtn : bvEdtn), rc));
}

ZQSTRING UDPInstance::quotedSTMT(std::u16string statement) {
    for (char16_t& c : statement)
        if (c == u'\n') c = u' ';
    if (enclosedIn(statement, u'"')) statement = statement.substr(1, statement.size() - 2);
    return "\"" + getNameSingleDQ(statement) + "\"";
}

ZQSTRING UDPInstance::getSCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    InformationResource* ir = resourceOf(*step, false, rc);
    return ir ? inDoubleQuotes(ir->getODBCConnectString(0)) : ZQSTRING();
}

ZQSTRING UDPInstance::getTCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    // Unlike the other target tokens, a step without target resource fails.
    InformationResource* ir = step->getTargetIR(rc);
    return rc == 0 && ir ? inDoubleQuotes(ir->getODBCConnectString(0)) : ZQSTRING();
}

ZQSTRING UDPInstance::getBVNAME(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    return step ? step->getName() : ZQSTRING();
}

ZQSTRING UDPInstance::getTargetTableSpace(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    ZQSTRING clause;
    if (!step || !tableSpaceClause(*step, rc, clause)) return ZQSTRING();
    const std::size_t at = clause.find(kIndexIn);
    return at == std::u16string::npos ? clause : clause.subString(0, at);
}

ZQSTRING UDPInstance::getTargetTableIndexSpace(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    ZQSTRING clause;
    if (!step || !tableSpaceClause(*step, rc, clause)) return ZQSTRING();
    const std::size_t at = clause.find(kIndexIn);
    return at == std::u16string::npos ? ZQSTRING() : clause.subString(at + kIndexIn.size());
}

ZQSTRING UDPInstance::getProgramManagedOutputResources(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    RelationCollection<DataResource>* managed = step->getUDPManagedOutputDRList();
    if (managed->entries(rc) == 0 || rc != 0) return ZQSTRING();
    ZQRC ignored;  // the substitution has read the delimiter already
    const ZQSTRING delimiter = delimiterOfRun(ignored);
    ZQSTRING value;
    bool first = true;
    for (DataResource* table = managed->getFirst(rc); rc == 0 && table; table = managed->getNext(rc), first = false)
        value += joinedBy(delimiter, table->getName(), first);
    return value;
}

ZQSTRING UDPInstance::getHIDDENDRS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    auto table = std::make_unique<DataResource>();
    ZQSTRING value;
    const char* separator = "";
    // The list's end and its failures end the walk and are not reported.
    for (ZQRC listed = table->listFirstHiddenBV(step); listed == 0; listed = table->listNext()) {
        value += separator + ZQSTRING::number(table->getDataImportId()) + "," + table->getName();
        separator = ";";
    }
    return value;
}

ZQSTRING UDPInstance::getSAPCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    InformationResource* ir = step->getSourceIR(rc);
    if (rc != 0 || !ir) return ZQSTRING();
    const ZQSTRING text = ir->getSAPConnectString();
    std::u16string length = ZQSTRING::number(static_cast<long>(text.size()));
    if (length.size() < 5) length.insert(0, 5 - length.size(), u'0');
    return ZQSTRING(length) + text;
}

ZQSTRING UDPInstance::getWEBCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    // The logon parameters of the web-traffic source, taken as SAPCONNECT
    // takes its source.
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    InformationResource* ir = step->getSourceIR(rc);
    return rc == 0 && ir ? ir->getYXNLogonParm() : ZQSTRING();
}
