// The values of the parameter tokens that tell what the runs of a step
// left behind: the steps that feed it and their editions, its statistics,
// the schedule and completion stamps, agent site and retries of its
// editions, its process, and what the log holds for the parent step's
// edition. The token's step is chosen as for the definition tokens; the
// e-mail notification program run without a parent step takes its stamps
// and process name from the process that the step follows.
#include "BusinessView.h"
#include "Process.h"
#include "UDPInstance.h"
#include "qmdfailure.h"
#include "runhistory.h"
#include "udpinstancemodule.h"

namespace {

// The kind number of the e-mail notification program.
constexpr ProgramType kNotificationKind = static_cast<ProgramType>(6);
// The edition rows of a process's notification runs.
constexpr long kProcessEditionType = 6;
constexpr long kProcessStepGroupType = 17;
// The widest agent-site name of an edition row.
constexpr std::size_t kSiteNameChars = 80;

// The first process of the collection: its name into name; false without.
bool firstProcess(RelationCollection<Process>* processes, ZQRC& rc, ZQSTRING& name) {
    Process* process = processes->getFirst(rc);
    if (rc != 0 || !process) return false;
    name = process->getName();
    return true;
}

// The step's current edition; false when it has none (rc back to 0) or the
// read failed (the failure in rc).
bool currentEdition(BusinessView& step, ZQRC& rc, long& edition) {
    edition = runhistory::currentEdition(step.getDIRId(), rc);
    if (rc == qmd::kNoEdition) rc = ZQRC();
    return rc == 0 && edition != 0;
}

// A count of the step's statistics row, "0" without row or value.
ZQSTRING statistic(BusinessView& step, const char* column, ZQRC& rc) {
    runhistory::Query query;
    const ZQSTRING statistics = query.table("statistics");
    query.prepare(ZQSTRING("SELECT ") + column + " FROM " + statistics + " where bvname = ? ").text(step.getName());
    long long value = 0;
    bool found = false;
    rc = query.first(value, found);
    return rc == 0 ? ZQSTRING::number(static_cast<long>(value)) : ZQSTRING();
}

}  // namespace

ZQSTRING UDPInstance::getNSBE(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    std::vector<DIRId> feeding;
    rc = runhistory::feedingSteps(step->getDIRId(), feeding);
    return rc == 0 ? ZQSTRING::number(static_cast<long>(feeding.size())) : ZQSTRING();
}

ZQSTRING UDPInstance::getSBES(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    std::vector<DIRId> feeding;
    if (rc = runhistory::feedingSteps(step->getDIRId(), feeding); rc != 0) return ZQSTRING();
    ZQRC ignored;  // the substitution has read the delimiter already
    const ZQSTRING delimiter = delimiterOfRun(ignored);
    ZQSTRING value;
    ZQSTRING separator;
    for (const DIRId& id : feeding) {
        const long edition = runhistory::currentEdition(id, rc);
        // The list ends at the first feeding step without current edition.
        if (rc == qmd::kNoEdition) rc = ZQRC();
        if (rc != 0 || edition == 0) break;
        value += separator + ZQSTRING::number(edition);
        separator = delimiter;
    }
    return value;
}

ZQSTRING UDPInstance::getROWCNT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    return step ? statistic(*step, "totalrowcountb", rc) : ZQSTRING();
}

ZQSTRING UDPInstance::getROWCNTLAST(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    return step ? statistic(*step, "lastexecrowsb", rc) : ZQSTRING();
}

bool UDPInstance::notificationProcess(BusinessView* pbv, ZQRC& rc, bool preferFailure, ZQSTRING& process) {
    if (pbv) return false;
    if (getProgType(rc) != kNotificationKind || rc != 0) return false;
    BusinessView* own = getBusinessView(rc);
    // An instance whose step cannot be reached has no process.
    if (rc != 0 || !own) return false;
    const bool success = firstProcess(own->getPostCascadeProcessList(), rc, process);
    if (rc != 0 || (success && !preferFailure)) return success;
    const bool failure = firstProcess(own->getPostCascadeFailProcessList(), rc, process);
    return rc == 0 && (success || failure);
}

ZQSTRING UDPInstance::editionStamp(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc, bool completed) {
    const char* column = completed ? "COMPLETEDTS" : "schedulets";
    TimeStamp stamp;  // the getter's start moment stands for a stamp not delivered
    ZQSTRING process;
    if (notificationProcess(pbv, rc, true, process)) {
        runhistory::Query query;
        const ZQSTRING edition = query.table("edition");
        query
            .prepare(ZQSTRING("SELECT ") + column + " FROM " + edition +
                     " where bvtype = ? and stepgrouptype = ? and processname = ?" + runhistory::newestFirst(column))
            .number(kProcessEditionType)
            .number(kProcessStepGroupType)
            .text(process);
        bool found = false;
        rc = query.first(stamp, found);
        return stamp.toStringKVT();
    }
    if (rc != 0) return ZQSTRING();
    BusinessView* step = tokenStep(tok, pbv, rc);
    long current = 0;
    if (!step || !currentEdition(*step, rc, current)) return ZQSTRING();
    runhistory::Query query;
    const ZQSTRING edition = query.table("edition");
    query.prepare(ZQSTRING("SELECT ") + column + " FROM " + edition + " where businessviewid = ? and editionnumber = ? ")
        .id(step->getDIRId())
        .number(current);
    bool found = false;
    rc = query.first(stamp, found);
    if (rc == 0 && !found)
        rc = qmd::failure(qmd::kNoEdition, udpinstance::kModule,
                          completed ? "UDPInstance::getCOMPLETEDTS" : "UDPInstance::getSCHEDULETS", {name});
    return stamp.toStringKVT();
}

ZQSTRING UDPInstance::getSCHEDULETS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return editionStamp(tok, pbv, rc, false);
}

ZQSTRING UDPInstance::getCOMPLETEDTS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    return editionStamp(tok, pbv, rc, true);
}

ZQSTRING UDPInstance::getAGENTSITE(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step) return ZQSTRING();
    // The newest edition row by schedule time names the site that ran last.
    runhistory::Query query;
    const ZQSTRING edition = query.table("edition");
    query.prepare("SELECT agentsitename FROM " + edition + " where businessviewid = ?" + runhistory::newestFirst("schedulets"))
        .id(step->getDIRId());
    ZQSTRING site;
    bool found = false;
    rc = query.first(site, kSiteNameChars, found);
    return rc == 0 ? site : ZQSTRING();
}

ZQSTRING UDPInstance::getNUMRETRIES(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    BusinessView* step = tokenStep(tok, pbv, rc);
    long current = 0;
    if (!step || !currentEdition(*step, rc, current)) return ZQSTRING();
    runhistory::Query query;
    const ZQSTRING edition = query.table("edition");
    query.prepare("SELECT NUMBEROFRETRIES FROM " + edition + " where businessviewid = ? and editionnumber = ? ")
        .id(step->getDIRId())
        .number(current);
    long long retries = 0;
    bool found = false;
    rc = query.first(retries, found);
    return rc == 0 ? ZQSTRING::number(static_cast<long>(retries)) : ZQSTRING();
}

ZQSTRING UDPInstance::getPROCESSNAME(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc) {
    ZQSTRING process;
    if (notificationProcess(pbv, rc, false, process)) return process;
    if (rc != 0) return ZQSTRING();
    BusinessView* step = tokenStep(tok, pbv, rc);
    if (!step || !firstProcess(step->getProcessList(), rc, process)) return ZQSTRING();
    return process;
}

ZQSTRING UDPInstance::getRC(const ZQSTRING&, BusinessView* pbv, long, long parentbvEdtn, ZQRC& rc) {
    if (!pbv) return "0";
    return ZQSTRING::number(runhistory::logReturnCode(pbv->getName(), parentbvEdtn, rc));
}

ZQSTRING UDPInstance::getRCMESSAGE(const ZQSTRING&, BusinessView* pbv, long, long parentbvEdtn, ZQRC& rc) {
    if (!pbv) return ZQSTRING();
    return runhistory::logSystemMessage(pbv->getName(), parentbvEdtn, rc);
}
