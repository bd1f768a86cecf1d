// ZQabsJob: the base of every job that the server runs. The kernel turns a
// request into one job, validates it on its own thread, registers it in the
// job table (ZQJobTable) and runs it on a thread of its own: StartJobThread
// calls Execute, the fixed run sequence around the subclass's Run, and then
// hands the job to ZQKernel::CompleteJob, which destroys it there.
//
// Execute, in order: the job-start record (for "PopProcess" the process
// form; otherwise the step named by the job is read for its group type and
// process, and the record is sent whether or not it could be read); a
// request whose edition number is 0 takes the job's, so that the reply names
// it; the job's own queue on port 0 (a port of the services file's range
// TKL_MIN..TKL_MAX when there is one) with backlog 1000, whose port becomes
// the port of address; Run; the job leaves the job table and answers the
// requester (NfyDone); the queue is closed; the job-end record. A queue that
// cannot be opened is 7153 and Run is not called; a failed Run is 7251 with
// Run's own code as the result; a queue that cannot be closed is 7155 and
// leaves the result alone.
//
// A job carries the step (or process) name and the edition number that the
// request names, the requester's reply channel (owned, null when no reply was
// asked for), its own queue and address, the agent it holds (never owned),
// the id of the thread that runs it (0 until that thread sets it) and the
// conflict-wait flag: set by the kernel when it started the job without
// registering it, because the job waits out a conflict and registers itself
// once it may run.
//
// The job table reads a job's kind, step name and edition number, and calls
// the new job's CheckConflict with each running job while it holds its
// mutex; the kernel's cancel calls Cancel the same way, on the kernel's
// thread, while the job may be running on its own.
//
// The services that a Run calls (agent, edition record, edition retention)
// run on the job's thread; every metadata call they make holds the metadata
// lock (DIRBase::semaphore).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "BusinessView.h"
#include "DispatchReads.h"
#include "ZQAddress.h"
#include "ZQBusinessEdition.h"
#include "ZQLIST.h"
#include "ZQMessageQ.h"
#include "ZQRC.h"
#include "ZQRequest.h"
#include "ZQSTRING.h"

class AgentSite;
class ZQDBAgent;

// The kind numbers of the job classes and their short names (the job type of
// the job records and token 1 of their reports). Kinds 8 and 23 are not used.
struct JobKindName {
    int kind;
    const char* shortName;
    const char* className;
};

inline constexpr JobKindName kJobKinds[] = {
    {.kind = 0, .shortName = "PopBusEd", .className = "ZQPopulateBEJob"},
    {.kind = 1, .shortName = "PopBusView", .className = "ZQPopulateTreeJob"},
    {.kind = 2, .shortName = "RepBusEd", .className = "ZQReplaceBEJob"},
    {.kind = 3, .shortName = "RepBusView", .className = "ZQReplaceTreeJob"},
    {.kind = 4, .shortName = "PrgBusEd", .className = "ZQPurgeBEJob"},
    {.kind = 5, .shortName = "CrBusViewTbl", .className = "ZQPromoteBVJob"},
    {.kind = 6, .shortName = "ActBusViewSched", .className = "ZQActivateBVJob"},
    {.kind = 7, .shortName = "SuspBusViewSch", .className = "ZQSuspendBVJob"},
    {.kind = 9, .shortName = "DrpBusViewTbl", .className = "ZQPurgeBVJob"},
    {.kind = 10, .shortName = "GrntBusViewPriv", .className = "ZQGrantJob"},
    {.kind = 11, .shortName = "AddBusViewAl", .className = "ZQAddAliasJob"},
    {.kind = 12, .shortName = "RemBusViewAl", .className = "ZQRemoveAliasJob"},
    {.kind = 13, .shortName = "ImpTblNams", .className = "ZQImportTableNameJob"},
    {.kind = 14, .shortName = "ImpColDat", .className = "ZQImportColumnDataJob"},
    {.kind = 14, .shortName = "ImpColDat", .className = "ZQImportColumnInfoJob"},
    {.kind = 15, .shortName = "QryRowCnt", .className = "ZQQueryRowCountJob"},
    {.kind = 16, .shortName = "AltBusViewTbl", .className = "ZQAlterBVJob"},
    {.kind = 17, .shortName = "ImpForKys", .className = "ZQImportForeignKeyJob"},
    {.kind = 18, .shortName = "ImpPrimKy", .className = "ZQImportPrimaryKeyJob"},
    {.kind = 19, .shortName = "SampDat", .className = "ZQSampleDataJob"},
    {.kind = 20, .shortName = "GetDBInf", .className = "ZQGetDatabaseReleaseJob"},
    {.kind = 21, .shortName = "ExecDDL", .className = "ZQExecDDLJob"},
    {.kind = 22, .shortName = "ViewFil", .className = "ZQViewFileJob"},
    {.kind = 24, .shortName = "ImpJRTblNams", .className = "ZQImportJRTableNamesJob"},
    {.kind = 25, .shortName = "AltTgtTbl", .className = "ZQAlterTableJob"},
    {.kind = 26, .shortName = "InstTransf", .className = "ZQInstallTransformerJob"},
    {.kind = 27, .shortName = "ImpSAPBONams", .className = "ZQImportSAPBONamesJob"},
    {.kind = 28, .shortName = "ImpSAPBONams", .className = "ZQImportSAPBODetailsJob"},
    {.kind = 29, .shortName = "ImpYXNDataImps", .className = "ZQImportYXNDataJob"},
    {.kind = 30, .shortName = "ImpCapSchema", .className = "ZQImportCaptureSchemasJob"},
    {.kind = 31, .shortName = "ActProcessScheds", .className = "ZQActivateProcessJob"},
    {.kind = 32, .shortName = "DeactivateProcJob", .className = "ZQDeactivateProcessJob"},
    {.kind = 33, .shortName = "PopProcess", .className = "ZQPopulateProcessJob"},
    {.kind = 34, .shortName = "DeleteJRSubscriptionJob", .className = "ZQDeleteJRSubscriptionJob"},
};

// The short name of a kind; "" for a kind without a job class.
constexpr const char* jobShortName(int kind) {
    for (const JobKindName& k : kJobKinds)
        if (k.kind == kind) return k.shortName;
    return "";
}

// The kinds and short names that the kernel and Execute look for.
namespace jobkind {
inline constexpr int kPopulateEdition = 0;
inline constexpr int kPopulateTree = 1;
inline constexpr int kReplaceEdition = 2;
inline constexpr int kReplaceTree = 3;
inline constexpr int kPopulateProcess = 33;
inline constexpr const char* kPopulateTreeName = jobShortName(kPopulateTree);
inline constexpr const char* kReplaceTreeName = jobShortName(kReplaceTree);
inline constexpr const char* kPopulateProcessName = jobShortName(kPopulateProcess);
}  // namespace jobkind

class ZQabsJob {
    // The default agent sites that GatherBusinessEditionData attached to
    // steps: a step refers to its site without owning it, so they live as
    // long as the job, and are destroyed after step (declared before it).
    std::vector<std::unique_ptr<AgentSite>> attachedSites;

public:
    // The editions that a population replaces: copies, owned by the caller.
    using EditionList = ZQLIST<ZQBusinessEdition>;

    // The step types of GetEditionsToBeDeleted that keep the step's own
    // maximum of editions; 1 to 6 keep one.
    static constexpr int kStepTypeOwnMaximum = 0;
    static constexpr int kStepTypeOwnMaximumToo = 0x20000;
    static constexpr int kStepTypeProcess = 6;
    // The step group type whose steps run on the default agent site when
    // they have none.
    static constexpr int kDefaultSiteGroupType = 12;

    // address: the job's own address (the kernel's host, port 0); request:
    // the requester's reply channel, owned by the job, null when no reply
    // was asked for.
    ZQabsJob(const ZQAddress& address, const ZQSTRING& name, int editionNumber, ZQRequest* request);
    // Closes the queue when it was opened and not closed by Execute (7155
    // when that fails); a queue that was never opened (a job refused at its
    // validation, or whose thread never started) is left alone. Neither
    // releases the agent nor touches the job table.
    virtual ~ZQabsJob();
    // The server never copies a job; AssignmentOperator is the copy there is.
    ZQabsJob(const ZQabsJob&) = delete;
    ZQabsJob& operator=(const ZQabsJob&) = delete;

    // Copies name, edition number, step, edition record, address, agent and
    // thread id from other (nothing when it is this job). The step is read
    // again by the other step's id, so that no related object is shared;
    // when that read fails the step stays as it was. The request is never
    // taken: this job keeps its own reply channel, so that no request is
    // owned, answered or deleted twice.
    virtual ZQabsJob& AssignmentOperator(const ZQabsJob& other);
    // True when both jobs run on the same thread (equal thread ids).
    virtual bool EqualityTest(const ZQabsJob& other) const;
    // Whether the job may start; the base lets every job start.
    virtual ZQRC Validate();
    // The run sequence above, on the job's own thread; the job's result.
    virtual ZQRC Execute();
    // Asks the running job to stop. The base cannot stop a job: it reports
    // 7300 (token 1 the short name) and returns that code.
    virtual ZQRC Cancel();
    // The end of a job whose Execute ended by an exception: leaves the job
    // table and answers the requester with result, which it returns. An
    // exception in either step ends it there (one while leaving the table
    // skips the answer).
    virtual ZQRC HandleAbnormalEndOfJob(ZQRC result);
    // Whether this new job may run beside the running one: success when it
    // may, else the reported conflict. The base finds no conflict.
    virtual ZQRC CheckConflict(ZQabsJob& running);
    // The class's kind number (kJobKinds; kinds need not be unique).
    virtual int GetJobKind() const = 0;
    // The job type written in the job records and given as token 1.
    virtual ZQSTRING GetShortName() const;

    // The address of the agent the job holds, for another thread (the row
    // count's query, under the job table's mutex); none while it holds
    // none. It is set once the agent is taken and cleared before the agent
    // is given back, so a reader never touches an agent being released.
    std::optional<ZQAddress> GetAgentAddress() const;

    const ZQSTRING& getName() const { return name; }
    int getEditionNumber() const { return editionNumber; }
    // The status of the job's edition, for another job's conflict check: the
    // one field of the record that may be read while the job's thread runs.
    std::int32_t editionStatus() const { return edition.getStatus(); }
    // Set by the job's thread when it starts; read by others meanwhile.
    unsigned getThreadId() const { return threadId.load(); }
    void setThreadId(unsigned id) { threadId.store(id); }
    // The reads kept for the dispatch the job belongs to (DispatchReads):
    // given by the kernel before the job is validated, never changed once
    // it runs, so that the kernel may read it while the job runs. Execute
    // reads through it from its start until the job leaves the dispatch
    // (leaveDispatch, endDispatch) and ends it when it ends itself.
    void setDispatchReads(std::shared_ptr<DispatchReads> reads) { dispatchReads = std::move(reads); }
    const std::shared_ptr<DispatchReads>& getDispatchReads() const { return dispatchReads; }
    // The port of the job's own queue once it is open (0 before), for
    // another thread.
    std::uint32_t queuePort() const { return openPort.load(); }
    // The conflict-wait flag.
    bool getRegisterLater() const { return registerLater; }
    void setRegisterLater(bool later) { registerLater = later; }

protected:
    // The job's work, called by Execute with the queue open; its code 0 for
    // success, else the failure that the requester gets.
    virtual ZQRC Run() = 0;

    // This thread reads the database again from here on: before a wait
    // (the dispatch's other threads still use the keep).
    void leaveDispatch() { dispatchScope.reset(); }
    // The dispatch is over (its agent has started): the keep ends for all.
    void endDispatch();

    // --- agent ---------------------------------------------------------------------------
    // Starts an agent on site for the job, polled on the job's queue, with
    // the step's kernel step type, data-not-present and SQL-warning
    // behaviours and its agent trace level (-1 unless its trace is enabled)
    // as start values; it becomes agent. No site: 7354. A failure of the
    // pool is reported as 7350 and returned with the pool's code.
    ZQRC GetAgentForJob(AgentSite* site);
    // Gives agent back: the polling stops and the agent is shut down and
    // destroyed; agent is null afterwards. A failure of the pool is reported
    // as 7351 and returned with the pool's code. Without an agent: success.
    ZQRC ReleaseAgentForJob();

    // --- edition record -------------------------------------------------------------------
    // Fills the edition record from the step: step name and id, retries and
    // their delay (7010, 7011), source (none is no failure; a sub-type of 120
    // stands for the source's real database type; else 7018), target table
    // id, target (none is no failure; else 7019), agent site, step type,
    // group type and process (7354 without a readable site). A step of
    // group type 12 without an agent site is given the default site first.
    // The given step must not outlive the job (the site it was given does not).
    ZQRC GatherBusinessEditionData(ZQBusinessEdition& record, BusinessView& forStep);

    // --- edition retention (the job's step) ------------------------------------------------
    // Appends the completed editions (4, 12) that the coming population
    // replaces: none for a step that is not persistent; beyond the newest
    // (keep - 1), keep being the step's maximum of editions for step types 0
    // and 0x20000 and 1 for types 1 to 6; for type 6 the editions of the
    // process named by the job. Another type: 7039 with the type as edition
    // number; a failed query: 7060.
    ZQRC GetEditionsToBeDeleted(EditionList& editions, int stepType);
    // Starts the purge of each listed edition in order (saving its status,
    // status 10); stops at the first failure (7055) and returns the last result.
    ZQRC MarkEditionsToBeDeleted(EditionList& editions);
    // After the population: success deletes each listed edition (7056 for
    // one that cannot be, and on with the next); failure gives each back the
    // status it had when it was marked, whatever the step type (7055, and
    // on). The result of the last edition handled; success for none.
    ZQRC CleanUpEditionTable(const ZQRC& populationResult, int stepType, EditionList& editions);

    int queueDestroyed = 0;
    ZQSTRING name;
    int editionNumber;
    BusinessView step;
    ZQBusinessEdition edition;
    std::unique_ptr<ZQRequest> request;
    ZQMessageQ queue;
    ZQAddress address;
    ZQDBAgent* agent = nullptr;
    std::atomic<unsigned> threadId{0};
    bool registerLater = false;
    ZQSTRING processName;
    int stepGroupType = 0;

private:
    // Execute's steps.
    void recordStart();
    void recordEnd();
    // Opens the queue and runs Run: the result of either.
    ZQRC openQueueAndRun();
    void closeQueue(const char* method, const ZQSTRING& jobType);
    // The default site, attached to the step (GatherBusinessEditionData).
    void attachDefaultSite(BusinessView& forStep);
    bool isProcessJob() const;

    // Whether Create succeeded: only an opened queue is closed.
    bool queueOpened = false;
    std::atomic<std::uint32_t> openPort{0};
    std::shared_ptr<DispatchReads> dispatchReads;
    // Execute's use of dispatchReads on the job's thread.
    std::optional<DispatchReads::Scope> dispatchScope;
    // The copy of the agent's address that GetAgentAddress gives.
    mutable std::mutex agentAddressMutex;
    std::optional<ZQAddress> agentAddressCopy;
};
