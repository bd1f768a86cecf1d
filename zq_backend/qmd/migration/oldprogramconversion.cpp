// The old program rows into program definitions: each row not marked yet
// becomes "User Defined Program N  (ZQ Migrated)" of the chosen agent site
// and program group, with the standard parameters and the type of its
// program kind; the step that it populated gets an instance of it, the step
// that triggered it a triggered program; then the row is marked.
#include <algorithm>
#include <memory>
#include <string>

#include "AggreFunc.h"
#include "BusinessView.h"
#include "OwnedList.h"
#include "ProgFunc.h"
#include "ProgMig.h"
#include "ProgType.h"
#include "TrigFunc.h"
#include "UDPGrouping.h"
#include "migrationnames.h"
#include "oldprograms.h"
#include "parmlistbuilder.h"
#include "releasethreeparts.h"
#include "controlsql.h"
#include "textbinding.h"

namespace {

using qmd::msg;
using qmd::ParmRow;

// The keyword parameters, in the order appended.
constexpr ParmRow kKeywordParms[] = {
    {.order = 2, .name = msg(45028), .data = "&TDB"},   {.order = 3, .name = msg(45029), .data = "&TUID"},
    {.order = 4, .name = msg(45036), .data = "&TPWD"},  {.order = 5, .name = msg(45031), .data = "&TTBN"},
    {.order = 6, .name = msg(45039), .data = "&BE"},    {.order = 7, .name = msg(45034), .data = "&SDB"},
    {.order = 8, .name = msg(45035), .data = "&SUID"},  {.order = 9, .name = msg(45036), .data = "&SPWD"},
    {.order = 10, .name = msg(45038), .data = "&STBNS"},
};
// The count of the parameters after it, appended last.
constexpr ParmRow kNineParms[] = {{.order = 1, .name = msg(45026), .data = "9"}};
constexpr ParmRow kTenParms[] = {{.order = 1, .name = msg(45026), .data = "10"}};

// What marks an old row as converted, and how the mark is written.
constexpr const char* kMark = "ZQ MIGRATED";
constexpr const char* kWrittenMark = " ZQ MIGRATED ";

// The names of the converted definitions: the head, the number, the tail.
constexpr const char* kNameHead = "User Defined Program ";
constexpr const char* kNameTail = "  (ZQ Migrated)";

ZQRC appendUserParms(ZQLIST<ProgParm*>* list, const ZQSTRING& userParms) {
    auto parm = std::make_unique<ProgParm>();
    ZQRC rc = parm->setName("Users parameters");
    if (rc == 0) rc = parm->setOrderNo(11);
    if (rc == 0) rc = parm->setParmData(userParms);
    if (rc != 0) return rc;
    list->append(parm.release());
    return rc;
}

// The highest N of a definition named as the conversion names them: a run
// that follows a failed one numbers its definitions after those it made.
ZQRC highestConverted(qmd::MigrationSteps& steps, long& highest) {
    highest = 0;
    ZQSTRING sql;
    ZQRC rc = steps.sql(std::string("SELECT name FROM {progfunc2} WHERE uniqueKey = 'ProgFunc' AND name LIKE '") +
                            kNameHead + "%" + kNameTail + "'",
                        sql);
    qmd::Statement cursor(steps.connection());
    if (rc == 0) rc = cursor.prepare(sql);
    const std::u16string head = ZQSTRING(kNameHead), tail = ZQSTRING(kNameTail);
    while (rc == 0 && cursor.fetch(rc) == 1) {
        ZQSTRING name;
        bool isNull = false;
        rc = readWideData(cursor, 1, name, isNull);
        const std::u16string& n = name;
        if (rc != 0 || n.size() <= head.size() + tail.size()) continue;
        const std::u16string digits = n.substr(head.size(), n.size() - head.size() - tail.size());
        if (digits.size() > 9 || digits.find_first_not_of(u"0123456789") != std::u16string::npos) continue;
        highest = std::max(highest, std::stol(std::string(digits.begin(), digits.end())));
    }
    return rc;
}

// The old row's step instance or triggered program, of the definition: on
// the first step that the row populated, else on the first that triggered
// it, with the steps it was triggered from.
ZQRC instantiate(ProgMig& row, ProgFunc& definition) {
    ZQRC rc;
    BusinessView* populated = row.getBusinessViewAGFN(rc);
    if (rc != 0) return rc;
    BusinessView* triggering = populated ? nullptr : row.getBusinessViewTRIG(rc);
    if (rc != 0) return rc;
    BusinessView* related = populated ? populated : triggering;
    if (!related) return rc;
    BusinessView step;
    DIRId stepId = related->getDIRId();
    if (rc = step.retrieveId(stepId); rc != 0) return rc;
    if (populated) {
        AggreFunc instance;
        return step.createBVAggreFunc(&instance, &definition);
    }
    TrigFunc trigger;
    if (rc = step.createTrigFunc(&trigger, &definition); rc != 0) return rc;
    RelationCollection<BusinessView>* from = row.getTriggeredBVList();
    ZQRC read;
    for (BusinessView* s = from->getFirst(read); s && read == 0; s = from->getNext(read))
        if (rc = trigger.addTriggeredBV(s); rc != 0) return rc;
    return ZQRC();
}

// The type of the row's program kind, each stored type of that number.
ZQRC typeByKind(const ProgMig& row, ProgFunc& definition) {
    ProgType type;
    return qmd::eachListed(type, type.listFirst(), [&row, &definition](ProgType& listed) {
        return listed.getProgNum() == row.getProgType() ? definition.setProgTypeObj(&listed) : ZQRC();
    });
}

ZQRC define(ProgMig& row, long number, AgentSite& site, UDPGrouping& group, ProgFunc& definition) {
    ZQRC rc = definition.setName(ZQSTRING(kNameHead + std::to_string(number) + kNameTail));
    // Older writers counted the description's characters, not its bytes.
    if (rc == 0) rc = definition.setShortDescription(qmd::fitText(row.getShortDescription(), "", DIRBase::kShortDescriptionBytes));
    if (rc == 0) rc = definition.setUserid(row.getUserid());
    if (rc == 0) rc = definition.setFuncName(row.getFuncName());
    if (rc == 0) rc = definition.setProgramName(row.getName());
    if (rc == 0) rc = definition.setContact(" ");
    if (rc == 0) rc = definition.create(true);
    OwnedList<ProgParm> parms;
    if (rc == 0) rc = populateProgParmList(&parms, row.getProgParms());
    if (rc == 0) rc = definition.setProgParmList(&parms);
    if (rc == 0) rc = definition.insertAgentSite(&site);
    if (rc == 0) rc = definition.setUDPGrouping(&group);
    if (rc == 0) rc = typeByKind(row, definition);
    return rc;
}

// The row's description with the mark, cut first on a character boundary
// where both would not fit its column.
ZQSTRING marked(const ZQSTRING& description) {
    return qmd::fitText(description, kWrittenMark, DIRBase::kShortDescriptionBytes);
}

ZQRC convert(ProgMig& row, long number, AgentSite& site, UDPGrouping& group) {
    ProgFunc definition;
    ZQRC rc = define(row, number, site, group, definition);
    if (rc == 0) rc = instantiate(row, definition);
    if (rc == 0) rc = row.setShortDescription(marked(row.getShortDescription()));
    return rc == 0 ? row.update() : rc;
}

}  // namespace

ZQRC populateProgParmList(ZQLIST<ProgParm*>* list, const ZQSTRING& userParms) {
    ZQRC rc = qmd::buildParmList(kKeywordParms, list);
    if (rc == 0 && !userParms.empty()) rc = appendUserParms(list, userParms);
    if (rc != 0) return rc;
    return qmd::buildParmList(userParms.empty() ? std::span<const ParmRow>(kNineParms) : kTenParms, list);
}

namespace qmd {

ZQRC convertOldProgramRows(MigrationSteps& steps, AgentSite& site, UDPGrouping& group) {
    long number = 0;
    if (ZQRC rc = highestConverted(steps, number); rc != 0) return rc;
    ProgMig row;
    return eachListed(row, row.listFirst(&steps.connection(), steps.prefix()), [&](ProgMig& listed) {
        if (listed.getShortDescription().contains(ZQSTRING(kMark))) return ZQRC();
        return convert(listed, ++number, site, group);
    });
}

}  // namespace qmd
