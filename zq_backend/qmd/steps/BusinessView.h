// BusinessView: a warehouse step, one row of the control table
// prefix.BUSINESSVIEW (object kind 1), registered for retrieval by kind: the
// definition of how one target table is filled from source tables. The
// step owns its ten long values (nine texts and the bytes "BLOBDATA"), its
// 34 relation collections (and the objects they load) and its result
// lists. Files:
//
//   BusinessView.cpp  construction, the relation collections, setters and
//                     getters, the status and step-type texts
//   BVRecord.h        the stored fields of a step with their defaults
//   bvcolumns.*       the row's columns (the row buffer BVBuffer)
//   bvload.cpp        buildSelect/populate (the one row loader of the step
//                     table), retrieve, retrieveId
//   bvstore.cpp       validateAttributes, create, the long values
//   bvupdate.cpp      update with its atomic flag, rename and status carry
//   bvrename.cpp      checkBVRunning and the renames in the run history
//   bvtarget.cpp      the target and source lookups and the target getters
//   bvversion.cpp     getNextVersion
//   bvdelete.cpp      destroyId, isInUse, isRecursive and the removals of
//                     what a step owns
//   bvaliases.cpp     createBVAlias, destroyBVAlias
//   bvsinglelinks.cpp the single links: target table, sources, update group
//   bvagentsite.cpp   the agent site and the agent sites that suit the step
//   bvlists.cpp       the list frame, listFirst, listNext and the lists
//   bvnotifylists.cpp the notification steps a step or process cascades to
//   bvrelationlists.cpp the lists through one relation (cascades, triggers,
//                     tables, update group, warehouse source)
//   bvprocesslists.cpp the root steps of a process, its cascades and exclusions
//   bvownedobjects.cpp, bvprograminstance.cpp, bvtablelinks.cpp,
//   bvcascadelinks.cpp, bvlinkgates.cpp: the links written one row at a
//                     time: owned objects, the program instance, source,
//                     hidden and cube tables, managed tables and cascades
//   bvsourcechecks.cpp what depends on a source table: conditions, maps, keys
//   bvatomicflag.cpp  names in SQL literals and the check for runnable maps
//   bvdatetokens.cpp  the texts and values of the date tokens
//   bveditions.cpp    the step's edition rows and current edition
//   bvrepl*.cpp, bvapplycommand.cpp  a replication step's settings, the
//                     statements of its subscription and the apply command
//   bvvalidate.cpp, bvhigheststatus.cpp, bvpromotionchecks.cpp,
//   bveditorcascades.cpp: the checks before a step is stored, imported or
//                     promoted, and the cascades as the process editor shows them
//   bvcascadewalk.cpp the walk of a step's cascades either way
//   bvthreaded.cpp    the server's sync_ entries
//   bvcopycore.cpp, bvforeignkeycopy.cpp, bvdeepcopy.cpp: what every deep
//                     copy shares, the step's own create statement, the
//                     foreign keys of a copied target table, the deep copies
//
// Not thread-safe; threaded callers use the sync_ entries, which hold
// DIRBase::semaphore.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "BVRecord.h"
#include "BVScheduleList.h"
#include "DIRBase.h"
#include "DIRBinary.h"
#include "DIRString.h"
#include "ListFrame.h"
#include "OwnedList.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQPSORTEDLIST.h"
#include "ZQRC.h"
#include "bvtypes.h"
#include "enumTable.h"

class AgentSite;
class Attribute;
class AggreFunc;
class Attribute;
class AttributeLink;
class BVAlias;
class BVSchedule;
class BVSecurity;
class DataResource;
class DRCorrelation;
class ForeignKey;
class InformationResource;
class Map;
class OLAPCube;
class Process;
class ProgFunc;
class SearchCriteria;
class SecurityGroup;
class Subject;
class TrigFunc;
class ZQUser;
struct BVBuffer;
enum sdbType : std::int32_t;
struct MultiMap_t;

class BusinessView : public DIRBase {
public:
    // The step's enumerations (bvtypes.h), as its own members.
    using statusEnum = bvenum::statusEnum;
    static constexpr statusEnum Development = bvenum::Development;
    static constexpr statusEnum Test = bvenum::Test;
    static constexpr statusEnum Production = bvenum::Production;
    using TOKENS = bvenum::TOKENS;
    static constexpr TOKENS cur_mm = bvenum::cur_mm;
    static constexpr TOKENS cur_month = bvenum::cur_month;
    static constexpr TOKENS cur_dd = bvenum::cur_dd;
    static constexpr TOKENS cur_yy = bvenum::cur_yy;
    static constexpr TOKENS cur_yyyy = bvenum::cur_yyyy;
    static constexpr TOKENS cur_mmyy = bvenum::cur_mmyy;
    static constexpr TOKENS cur_qtryy = bvenum::cur_qtryy;
    static constexpr TOKENS cur_qtr = bvenum::cur_qtr;
    static constexpr TOKENS cur_ddmmyy = bvenum::cur_ddmmyy;
    static constexpr TOKENS cur_mmddyy = bvenum::cur_mmddyy;
    static constexpr TOKENS cur_edtn = bvenum::cur_edtn;
    static constexpr TOKENS cur_yyyy_mm_dd = bvenum::cur_yyyy_mm_dd;
    static constexpr TOKENS cur_yyyymmdd = bvenum::cur_yyyymmdd;
    static constexpr TOKENS cur_yy_mm_dd = bvenum::cur_yy_mm_dd;
    static constexpr TOKENS cur_mmddyyyy = bvenum::cur_mmddyyyy;
    static constexpr TOKENS cur_ddmmyyyy = bvenum::cur_ddmmyyyy;
    using relationType = bvenum::relationType;
    static constexpr relationType PreToPost = bvenum::PreToPost;
    static constexpr relationType PreFromPostFrom = bvenum::PreFromPostFrom;
    static constexpr relationType PostToPre = bvenum::PostToPre;
    static constexpr relationType PostFromPreFrom = bvenum::PostFromPreFrom;
    using DNPBehavior = bvenum::DNPBehavior;
    using SQLWBehavior = bvenum::SQLWBehavior;

    BusinessView();
    ~BusinessView() override;
    BusinessView(const BusinessView&) = delete;
    BusinessView& operator=(const BusinessView&) = delete;

    // --- the row (bvload.cpp, bvstore.cpp, bvupdate.cpp) ---------------------------
    // The one row format of the step table: buildSelect adds the 36 columns
    // to a select, bound to buffer; populate loads a fetched row into the
    // step (NULL columns as a new step has them, the retry columns -99) and
    // marks it valid. Every loader of step rows uses these two.
    ZQRC buildSelect(DIRSelect& select, BVBuffer& buffer);
    // A new row buffer for those two, for a caller that knows the buffer by
    // name only (the Java binding); freed through RowBufferFree.
    struct RowBufferFree {
        void operator()(BVBuffer* buffer) const;
    };
    using RowBuffer = std::unique_ptr<BVBuffer, RowBufferFree>;
    static RowBuffer newRowBuffer();
    void populate(BVBuffer& buffer);
    // The step of the name (of the id); 3142 when there is none, and the
    // object keeps what it held. retrieveId of the step already held keeps
    // its loaded collections; any other load makes them anew.
    ZQRC retrieve(const ZQSTRING& name);
    ZQRC retrieveId(DIRId& ID);
    // A new row with its long values; 3801/3802 from validateAttributes,
    // 3105 for a name that another step has. isNew 0 keeps the step's id.
    ZQRC create(int isNew);
    // Writes the loaded step back (3104 while not valid, 3119 when the row
    // changed since it was read): the atomic flag recomputed, a rename
    // refused with 3846 while an edition of a Test or Production step runs,
    // the long values, a status change carried to the target and managed
    // tables, a rename carried to the maps and, in Test and Production, to
    // the edition, statistics and log tables.
    ZQRC update();
    // 3801 for an empty name, 3802 for a step kind other than 0 to 5,
    // 0x10000 and 0x20000.
    ZQRC validateAttributes();
    ZQRC sync_retrieve(const ZQSTRING& name);
    ZQRC sync_retrieveId(DIRId& ID);
    ZQRC sync_update();

    // --- deletion and use checks (bvdelete.cpp) --------------------------------------
    // Deletes the step of the id: with destroyRel, first its cascade links
    // from other steps, schedules, notification steps (each step once),
    // maps, aliases, column links, correlations, programs, long values and
    // relation rows; then its row and the history row of the deletion.
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // Success for a stored or loaded step, else 3104.
    ZQRC isInUse();
    // 1 when the step is its own direct neighbour in the cascade collections
    // that settype chooses (3 to 6); 0 otherwise.
    int isRecursive(relationType settype);

    // --- what the step owns (bvdelete.cpp, bvaliases.cpp) ------------------------------
    // The step's maps with their input and output column links, expressions
    // and "BV_TO_Map" rows, by five set deletions; none of them is a failure
    // for finding no row. A failure ends it, what ran before staying done.
    ZQRC removeMapObjects();
    // The cascade rows of other steps to this one (no row is success).
    ZQRC removePreCascadeFromEntries();
    ZQRC removePostCascadeFromEntries();
    ZQRC removePostCascadeFromFailEntries();
    // The step's correlations with their relation rows.
    ZQRC destroyCorrelations();
    // A new alias of the stored step, with its "BV_TO_BVAlias" row (3106
    // for none, 3104 while the step is not valid); and its removal.
    ZQRC createBVAlias(BVAlias* alias);
    ZQRC destroyBVAlias(BVAlias* alias) const;

    // --- objects that exist only for the step (bvownedobjects.cpp) ----------------------------
    // Each create stores the caller's new object (it then carries its id)
    // and writes its relation row; each delete removes the object by id with
    // its relation rows, then the step's row to it (none is success) and the
    // object from the step's collection. 3104 while the step is not stored
    // (also for no schedule to createBVSchedule), 3106 for no object. In
    // Production (3705) conditions cannot be added, and conditions,
    // schedules and the triggered program cannot be deleted. A schedule
    // sets schedulesFlag, its deletion recomputes it; both update the step.
    ZQRC createBVSchedule(BVSchedule* newSchedule);
    ZQRC deleteBVSchedule(BVSchedule* oldSchedule);
    ZQRC createMap(Map* newMap);
    ZQRC destroyMap(Map* oldMap);
    ZQRC createAttributeLink(AttributeLink* newLink);
    ZQRC destroyAttributeLink(AttributeLink* oldLink);
    // The triggered program made from the definition; it replaces the
    // step's earlier link (the earlier instance's row stays).
    ZQRC createTrigFunc(TrigFunc* newTrigFunc, ProgFunc* progFunc);
    ZQRC destroyTrigFunc(TrigFunc* oldTrigFunc);

    // --- the program that populates the step (bvprograminstance.cpp) ---------------------------
    // Makes the step a program step: the instance made from the definition
    // and linked ("BV_TO_AggregFunc", replacing an earlier link), ProgFuncId,
    // and from the definition's group the population type and EUIJoinXY
    // (the instance's name); the programs "zqpnotes" (12) and the three
    // publication programs (13) put the step into Production with an empty
    // EUIJoinXY. Then the step's update. Failures carry the comment
    // "BusinessView::createBVAggreFunc"; what was stored before stays.
    ZQRC createBVAggreFunc(AggreFunc* newAggreFunc, ProgFunc* progFunc);
    // Back to an SQL step (3705 outside Development and Test): the instance
    // deleted with its rows, population type 8, ProgFuncId unset, EUIJoinXY
    // the configured "GENERIC_SQL"; then the step's update.
    ZQRC destroyAggreFunc(AggreFunc* oldAggreFunc);
    // 1 when the step has a "BV_TO_AggregFunc" row (read anew; a failed read in rc).
    int hasUDP(ZQRC& rc);

    // --- source tables, hidden tables and cubes (bvtablelinks.cpp) -------------------------------
    // 3104 while not stored, 3106 for no table or cube; adding one linked
    // already gives 3102, removing one not linked is success. A step in a
    // process takes as source only a table of its first process (3840).
    ZQRC insertSourceResource(DataResource* newDR);
    // Also deletes the step's conditions (when links holds any), column
    // maps (when maps holds any) and correlations that refer to the table,
    // in that order, before the link; either list may be null.
    ZQRC removeSourceResource(DataResource* oldDR, ZQLIST<AttributeLink*>* links, ZQLIST<Map*>* maps);
    ZQRC insertHiddenDR(DataResource* newDR);
    ZQRC removeHiddenDR(DataResource* oldDR);
    // Deletes every hidden-table row of the step, then forgets every loaded
    // relation (as listNext does): pointers the step handed out before are
    // invalid afterwards.
    ZQRC removeAllHiddenDRs();
    ZQRC insertOLAPCube(OLAPCube* newCube);
    ZQRC removeOLAPCube(OLAPCube* oldCube);

    // --- program-managed tables and cascades (bvcascadelinks.cpp) --------------------------------
    // One row each, the step as source: 3104 while not stored, 3106 for no
    // object (the removes too), 3102 for a link held already except that the
    // two post-cascade adds answer 0; a remove without a row is success.
    // removePostCascadeToBVFail refuses outside Development and Test (3705).
    ZQRC insertUDPManagedDR(DataResource* newDR);
    ZQRC insertUDPManagedDRCascade(DataResource* newDR);
    ZQRC removeUDPManagedDR(DataResource* oldDR);
    ZQRC removeUDPManagedDRCascade(DataResource* oldDR);
    ZQRC insertPreCascadeToBV(BusinessView* pcBVP);
    ZQRC removePreCascadeToBV(BusinessView* oldBV);
    ZQRC insertPostCascadeToBV(BusinessView* pcBVP);
    ZQRC insertPostCascadeToBVFail(BusinessView* pcBVP);
    ZQRC removePostCascadeToBV(BusinessView* pcBVP);
    ZQRC removePostCascadeToBVFail(BusinessView* pcBVP);

    // --- the find dialog's searches (bvfind.cpp) ------------------------------------------------
    // The steps that meet the conditions (AndSeparator not 0: all, else any
    // of them; text compared without regard to case, caseSensitive is not
    // used; none: every step) within the process, or the subject's
    // processes (null: within any process), in name order. Without a
    // process, each found step comes once per process that holds it (of
    // the subject's), that process loaded into retProcess by its search
    // (Process::listFirstByStepFind, listNextByStepFind); listNextByFindInfo
    // goes on with both and answers the process search's code. 3142 when
    // nothing is found, 3104 for a process or subject never stored; a
    // refused condition (3792 to 3800, 3803, 3808, 3809) opens no list.
    ZQRC listFirstByFindProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                Process* iprocess, Process& retProcess);
    ZQRC listFirstByFindSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                Subject* isub, Process& retProcess);
    ZQRC listNextByFindInfo(Process& retProcess);
    // Does nothing: success.
    ZQRC listFirstByFind(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive);

    // --- relation edits of the administration GUI (bvrelationedits.cpp) ------------------------
    // 3104 while the step is not stored, 3106 for no object (the removes
    // too). The unconditional cascade is the pair of success and failure
    // cascades to the step (a half held already completes it, code 0); a
    // notified user or group held already gives 3102; a remove without a
    // row is success.
    ZQRC insertPostCascadeToBVUnconditional(BusinessView* pcBVP);
    ZQRC removePostCascadeToBVUnconditional(BusinessView* pcBVP);
    ZQRC insertNotificationUser(ZQUser* srcUser);
    ZQRC removeNotificationUser(ZQUser* oldUser);
    ZQRC insertNotificationSecurityGroup(SecurityGroup* srcSecurityGroup);
    ZQRC removeNotificationSecurityGroup(SecurityGroup* oldSecurityGroup);
    // A step in Development only (3705): the warehouse source once the step
    // has no source table (3841), the warehouse target once it has no
    // target table (3842); the target table unless a step in Production
    // reads it (3837), with its maps' output links and the rows that make
    // this step another's child.
    ZQRC removeSourceIR();
    ZQRC removeTargetIR();
    ZQRC removeTargetResource();

    // --- target and sources (bvtarget.cpp) ----------------------------------------------
    // The target table; null with 0 when there is none, 3104 while not valid.
    DataResource* getTargetResource(ZQRC& rc);
    // "BV_TO_TargetIR", else the owner of the target table, else the owner of
    // the first table the step's program manages; 3713 for none.
    InformationResource* getTargetIR(ZQRC& rc);
    // "BV_TO_SourceIR", else the owner of the first source table; 3714 for neither.
    InformationResource* getSourceIR(ZQRC& rc);
    // The agent site on which the step runs (relation "BV_TO_AgentSite",
    // the site as source); null with 0 when it has none; 3104 while the
    // step is not stored.
    AgentSite* getAgentSite(ZQRC& rc);
    // Recomputes the atomic flag (0 only for a source and target in one
    // database without connect strings and no commit count) and updates
    // the step when it changed.
    ZQRC adjustAtomicFlag();
    // The step kind as the kernel takes it: 0x10000 added when the warehouse
    // does not create the target, or there is none.
    std::uint32_t getBVTypeKernel();
    // The target's properties; the defaults while not valid or without target.
    int getCreateTarTab();
    int getAutoGenCreateStmt();
    int getMaxEditions();
    int getGrantToPublic();
    int isPersistent();
    long getLastColSeqNmCreate();
    long getLastColSeqNmAlter();
    // Write the number into the target's row (nothing without a valid step
    // and a target).
    ZQRC setLastColSeqNmCreate(long value);
    ZQRC setLastColSeqNmAlter(long value);

    // --- single links and the agent site (bvsinglelinks.cpp, bvagentsite.cpp) ---------------
    // Each writes its relation row at once, replacing the step's earlier one
    // (linking the object held already keeps it): 3104 while the step is
    // not stored, 3106 for no object, 3103 for one without an id. A step in
    // a process takes as target only a table of its first process by name
    // (3840).
    ZQRC setTargetResource(DataResource* trgtRes);
    ZQRC setSourceIR(InformationResource* srcIR);
    ZQRC setTargetIR(InformationResource* trIR);
    ZQRC setUpdateSG(SecurityGroup* sg);
    ZQRC setAgentSite(AgentSite* newagst);
    // The agent sites that both the source and the target warehouse source
    // know, in the source's order, in a list the step keeps (refilled by
    // each call; the sites belong to the sources' collections). 3104 while
    // not stored or without a source or target; a lookup's failure with the
    // comment "BusinessView::getAvailableAgentSites".
    ZQLIST<AgentSite*>* getAvailableAgentSites(ZQRC& rc);
    // The getters under DIRBase::semaphore, for the server.
    DataResource* sync_getTargetResource(ZQRC& rc);
    InformationResource* sync_getTargetIR(ZQRC& rc);
    InformationResource* sync_getSourceIR(ZQRC& rc);
    AgentSite* sync_getAgentSite(ZQRC& rc);

    // --- the run history (bvrename.cpp) ----------------------------------------------------
    // 1 while an edition of the step runs (status 2, 3, 9 or 10); failures in rc.
    int checkBVRunning(ZQRC& rc);
    ZQRC updateEditionTableBVName();
    ZQRC updateStatisticsTableBVName();
    ZQRC updateLogmsgsTableBVName();
    // The secondary return code and the system message of the newest log
    // row of the step's name and the edition (bvrunhistory.cpp); 0 or the
    // empty text with 3768 when there is none, other read failures as they came.
    long getRC2Logmsgs(long bvedtn, ZQRC& rc);
    ZQSTRING getRC2SystemMsgLogmsgs(long bvedtn, ZQRC& rc);
    // The name with every single quote doubled, pairs included.
    ZQSTRING getNameSingleQALL(const ZQSTRING& text);

    // --- names and texts ----------------------------------------------------------------
    // The next free version of the step's name family (bvversion.cpp).
    int getNextVersion(ZQRC& rc);
    ZQSTRING getStepTypeStr();
    static ZQSTRING statusEnumToString(statusEnum value, int nls);
    static statusEnum statusEnumFromString(const ZQSTRING& text, int nls);

    // --- setters: the object only; the row is written by create and update ----------------
    ZQRC setName(const ZQSTRING& text);
    ZQRC setContact(const ZQSTRING& text);
    ZQRC setStatus(statusEnum value);
    ZQRC setVersion(int value);
    ZQRC setTraceLevel(int value);
    ZQRC setEnableTrace(int value);
    ZQRC setPrimaryKeyNew(int value);
    ZQRC setForeignKeyNew(int value);
    ZQRC setCommitDelete(int value);
    ZQRC setCommitRowCount(long value);
    ZQRC setSelectDistinct(int value);
    ZQRC setGroupBy(int value);
    ZQRC setHaving(int value);
    ZQRC setHasSchedules(int value);
    ZQRC setHasMultiDRLink(int value);
    ZQRC setDataNotPresentBehavior(DNPBehavior value);
    ZQRC setSQLWarningBehavior(SQLWBehavior value);
    ZQRC setByRequestSchedule(int value);
    ZQRC setDependencyFlag(int value);
    ZQRC setRetryInterval(long value);
    ZQRC setRetryCount(long value);
    ZQRC setCreateTarTab(int value);
    ZQRC setAutoGenSelectStmt(int value);
    ZQRC setUserGenUpdateStmt(int value);
    ZQRC setAutoGenCreateStmt(int value);
    ZQRC setGrantToPublic(int value);
    ZQRC setProgFuncId(const DIRId& value);
    // Ignored: the column carries the data-not-present behaviour, and the
    // maximum of editions is the target table's.
    ZQRC setMustHaveData(int) { return ZQRC(); }
    ZQRC setMaxEditions(int) { return ZQRC(); }
    void makePersistent() { row.persistentFlag = 1; }
    void makeTransient() { row.persistentFlag = 0; }
    void makeAtomic() { row.atomicFlag = 1; }
    void makeComposite() { row.atomicFlag = 0; }
    // 0 is stored as 2.
    void setBVType(std::uint32_t value);
    // 1 only for the value 1.
    void setExternallyPopulated(int value) { row.externPopulated = value == 1 ? 1 : 0; }

    // --- the long values (an empty text leaves the held text alone) --------------------------
    ZQRC setEUIJoinXY(const ZQSTRING& text);
    void setCreateStmt(const ZQSTRING& text) { createStmt.setValue(text); }
    void setSelectStmt(const ZQSTRING& text) { selectStmt.setValue(text); }
    void setInsertStmt(const ZQSTRING& text) { insertStmt.setValue(text); }
    void setDeleteStmt(const ZQSTRING& text) { deleteStmt.setValue(text); }
    void setAlterStmt(const ZQSTRING& text) { alterStmt.setValue(text); }
    void setGroupByClause(const ZQSTRING& text) { groupByClause.setValue(text); }
    void setFromPartOfSelect(const ZQSTRING& text) { fromPartOfSelect.setValue(text); }
    void setUpdateStmt(const ZQSTRING& text) { updateStmt.setValue(text); }
    // The join layout text, read on first use (a failed read is not reported).
    ZQSTRING getEUIJoinXY();
    // A long text by its name ("BVcreate", "BVselect", ...) as stored or
    // set, read on first use; a failed read or an unknown name in rc.
    ZQSTRING getLongText(const char* textName, ZQRC& rc);
    // The binary value "BLOBDATA" (bvbinary.cpp): read from the control
    // database once, on first use (rc the read's result, 0 when held
    // already); the bytes stay the step's, null when none is stored. A set
    // keeps a copy in memory, seen at once by the gets; the step's next
    // create or update writes it.
    const unsigned char* getBLOBDATA(ZQRC& rc);
    long getBLOBDATALength(ZQRC& rc);
    ZQRC setBLOBDATA(long length, const void* newBLOBDATA);

    // --- getters of the step's own properties ------------------------------------------------
    int isStored() const { return valid; }
    int isValid() const { return valid; }
    int getStatus() const { return row.status; }
    int isInDevelopment() const { return row.status == Development; }
    int isInTest() const { return row.status == Test; }
    int isInProduction() const { return row.status == Production; }
    int getVersion() const { return row.version; }
    ZQSTRING getContact() const { return row.contact; }
    TimeStamp getCreationTS() const { return row.createTs; }
    int isAtomic() const { return row.atomicFlag; }
    int getExternallyPopulated() const { return row.externPopulated != 0; }
    DNPBehavior getDataNotPresentBehavior() const { return row.dataNotPresent; }
    SQLWBehavior getSQLWarningBehavior() const { return row.sqlWarning; }
    int getByRequestSchedule() const { return row.byRequestSchedule; }
    int getAutoGenSelectStmt() const { return row.autoGenSelectStmt; }
    int getGrantToPublicBVOnly() const { return row.grantToPublic; }
    // The configured RETRY_INTERVAL / RETRY_COUNT in place of a NULL column.
    long getRetryInterval(ZQRC& rc);
    long getRetryCount(ZQRC& rc);
    int getCreateTarTabBVOnly() const { return row.createTarTab; }
    // The step's own persistence flag, whatever its target table holds.
    int isPersistentBVOnly() const { return row.persistentFlag; }
    std::uint32_t getBVType() const { return static_cast<std::uint32_t>(row.bvType); }
    int getSelectDistinct() const { return row.selectDistinct; }
    int getGroupBy() const { return row.groupBy; }
    int getHaving() const { return row.having; }
    ZQSTRING getStepSubType() const { return row.stepSubType; }
    int getAutoGenCreateStmtBVOnly() const { return row.autoGenCreateStmt; }
    int getPrimaryKeyNew() const { return row.primaryKeyNew; }
    int getForeignKeyNew() const { return row.foreignKeyNew; }
    int getCommitDelete() const { return row.commitDelete; }
    long getCommitRowCount() const { return row.commitRowCount; }
    int getStepType() const { return row.populationType; }
    DIRId getProgFuncId() const;
    int hasSchedules() const { return row.schedulesFlag; }
    int hasMultiDRLink() const { return row.multiDRLinkFlag; }
    int getMultiDRLinkFlag() const { return row.multiDRLinkFlag; }
    int getUserGenUpdateStmt() const { return row.userGenUpdateStmt; }
    int getTraceLevel() const { return row.traceLevel; }
    int getEnableTrace() const { return row.enableTrace; }
    int getDependencyFlag() const { return row.dependencyFlag; }
    // The step's own maximum of editions: always 0 (the target table's counts).
    int getMaxEditionsBVOnly() const { return 0; }
    int getCascadeCondition() const { return cascadeCondition; }
    statusEnum getPreviousStatus() const { return static_cast<statusEnum>(previousStatus); }

    // Recomputes the multiple-link flag from the step's correlations, in
    // its row and here: 1 exactly when a source table of the step has more
    // than one correlation in it (bvcorrelations.cpp).
    ZQRC adjustMultiDRLink();

    // --- copies of a step (bvcopycore.cpp, bvforeignkeycopy.cpp) ----------------------------
    // "BVcreate" as stored; a step that generates it has it generated first
    // into the text in memory (nothing read from the target table). A
    // failed generation stays in rc and the stored text is returned.
    ZQSTRING getCreateStmtBVOnly(ZQRC& rc);
    // The foreign keys of srcres given to the new table tarres (the table
    // newdrname, "schema.table", of the source or target newirname): keys
    // of the same names referring to the same parent keys, their column
    // pairs on tarres's columns of the same names. 3775 for an old key
    // without pairs, once its copy is stored; 3142 for a column name that
    // tarres lacks; 3106 without either table. Nothing stored is undone.
    ZQRC copyForeignKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                         const ZQSTRING& newdrname);
    // The deep copies (bvdeepcopy.cpp), made on a new, empty step that
    // becomes the copy: the source's values and links under newBVName in
    // Development, then a new target table newTargetDRName in newIR with
    // copies of the old one's columns, keys and maps (deepCopy); the maps
    // without output columns (deepCopyNoTargetKeepMaps); or, for a source
    // without target table, the copy filed under newSubject
    // (deepCopyNoTarget); the copy's atomic flag last. Checks first, with
    // method "BusinessView::deepCopy": 3716 for a missing argument or empty
    // name, 3717 for a source not stored, 3713 for deepCopy's source without
    // target table or warehouse (deepCopyNoTarget's with a target table),
    // 3101 for the source's own table in its own warehouse. Each is one unit
    // inside the caller's unit of work: a copy that fails after writing
    // anything leaves nothing (its failure with the comment
    // "BusinessView::deepCopy" from the copy core, else
    // "BusinessView::deleteCopiedBV"). Nothing commits.
    ZQRC deepCopy(BusinessView* src, const ZQSTRING& newTargetDRName, InformationResource* newIR,
                  const ZQSTRING& newBVName);
    ZQRC deepCopyNoTargetKeepMaps(BusinessView* src, const ZQSTRING& newBVName);
    ZQRC deepCopyNoTarget(BusinessView* src, const ZQSTRING& newBVName, Subject* newSubject);

    // --- relation collections ---------------------------------------------------------------
    // The first objects of single-target collections (BusinessView.cpp).
    RelationCollection<BVAlias>* getBVAliasList() { return &rel->aliases; }
    // The step's schedules (relation "BV_TO_Schedule", the step as source).
    RelationCollection<BVSchedule>* getBVScheduleList() { return &rel->schedules; }
    RelationCollection<DataResource>* getInputDataResourceList() { return &rel->inputs; }
    RelationCollection<OLAPCube>* getOLAPCubeList() { return &rel->cubes; }
    DataResource* getOutputDataResource(ZQRC& rc);
    RelationCollection<Map>* getMapList() { return &rel->maps; }
    RelationCollection<AttributeLink>* getAttributeLinkList() { return &rel->links; }
    RelationCollection<BusinessView>* getPreCascadeToBVList() { return &rel->preTo; }
    RelationCollection<BusinessView>* getPreCascadeFromBVList() { return &rel->preFrom; }
    RelationCollection<BusinessView>* getPostCascadeToBVList() { return &rel->postTo; }
    RelationCollection<BusinessView>* getPostCascadeFromBVList() { return &rel->postFrom; }
    RelationCollection<BusinessView>* getPostCascadeToBVListFail() { return &rel->postFailTo; }
    RelationCollection<BusinessView>* getPostCascadeFromBVListFail() { return &rel->postFailFrom; }
    AggreFunc* getAggreFunc(ZQRC& rc);
    RelationCollection<BVSecurity>* getBVSecurityList() { return &rel->security; }
    TrigFunc* getTrigFunc(ZQRC& rc);
    RelationCollection<TrigFunc>* getTriggeredFromList() { return &rel->triggeredFrom; }
    RelationCollection<DataResource>* getUDPManagedOutputDRList() { return &rel->managed; }
    RelationCollection<DataResource>* getUDPManagedOutputDRListCascade() { return &rel->managedCascade; }
    SecurityGroup* getUpdateSecurityGroup(ZQRC& rc);
    RelationCollection<TrigFunc>* getTriggeredFromListFail() { return &rel->triggeredFromFail; }
    Process* getProcess(ZQRC& rc);
    Process* getProcessNotificationSuccess(ZQRC& rc);
    Process* getProcessNotificationFailure(ZQRC& rc);
    // The step's process, the processes it follows on success and on
    // failure (at most one each), and the subjects that hold it.
    RelationCollection<Process>* getProcessList() { return &rel->process; }
    RelationCollection<Process>* getPostCascadeProcessList() { return &rel->processSuccess; }
    RelationCollection<Process>* getPostCascadeFailProcessList() { return &rel->processFailure; }
    RelationCollection<Subject>* getSubjectList() { return &rel->subjects; }
    // The step's correlations (any number: a source table may be there twice).
    RelationCollection<DRCorrelation>* getCorrelationList() { return &rel->correlations; }

    // The step's schedules in run order (bvscheduleorder.cpp), in a list
    // that the step keeps and owns, filled anew by each call; rc the read's
    // result (the schedules read before a failure stay in the list).
    ZQLIST<BVSchedule*>* getBVScheduleListOrdered(ZQRC& rc);
    // The same under DIRBase::semaphore, for the server.
    ZQLIST<BVSchedule*>* sync_getBVScheduleListOrdered(ZQRC& rc);

    // --- the list frame (bvlists.cpp) -------------------------------------------------------
    // The object is the cursor of one list of steps at a time. A listFirst
    // member opens its list and loads the first step (3142 when there is
    // none, with the tokens "BusinessView" and the name held before, and
    // the object as it was); listNext loads the next (3142 with method
    // "BusinessView::ListNext" closes the list; 3116 without a list).
    // Every loaded row starts from a new step's state: fields, long texts
    // and relation collections. A failed opening (its comment "Called from "
    // and the member) or first fetch leaves the list as it failed (listNext
    // fails again); the next listFirst replaces it.
    // Every step, in the database's order.
    ZQRC listFirst();
    ZQRC listNext();
    ZQRC sync_listNext();
    // The steps that fill the table ("BV_TO_Output_DR"); 3106 for none.
    ZQRC listFirstByTargetDR(DataResource* targetDR);
    // The notification steps (their program of program type 6) that the
    // step (the process) cascades to on success only, on failure only, and
    // on both (bvnotifylists.cpp), steps of system processes included;
    // 3484 for no step or process.
    ZQRC listFirstNotificationBVSuccess(BusinessView* parentBV);
    ZQRC listFirstNotificationBVFail(BusinessView* parentBV);
    ZQRC listFirstNotificationBVUnconditional(BusinessView* parentBV);
    ZQRC listFirstNotificationBVSuccessProcess(Process* iprocess);
    ZQRC listFirstNotificationBVFailProcess(Process* iprocess);
    ZQRC listFirstNotificationBVUnconditionalProcess(Process* iprocess);
    // By a column's id:
    // the steps owning a condition whose first (second) column it is, and
    // the steps whose output table has a foreign key with a pair whose
    // primary-key column it is. By a table the step reads and a column
    // name, matched literally and case-sensitively: the steps with a
    // condition's row expression, a map's expression or (without generated
    // SELECT) their own SELECT holding the name; 3104 without a table.
    ZQRC listFirstByJoinAttr1(DIRId& attrId);
    ZQRC listFirstByJoinAttr2(DIRId& attrId);
    ZQRC listFirstByForeignKey(DIRId& attrId);
    ZQRC listFirstBySourceDR(DataResource* srcDR, const ZQSTRING& attrName);
    ZQRC listFirstByMapLiteral(DataResource* srcDR, const ZQSTRING& attrName);
    ZQRC listFirstManualSelect(DataResource* srcDR, const ZQSTRING& attrName);
    // --- lists through one relation (bvrelationlists.cpp) ------------------------------------
    // The steps that parentBV cascades to (From: that cascade to it) by a
    // success row (Fail: a failure row), an unconditional cascade's pair
    // included; the steps that the triggered program starts (on failure);
    // the steps reading a table that childBV fills; the steps without a
    // program instance; the steps reading, filling or managing the table
    // (by status text); the steps of the update group, reading the table,
    // of the warehouse source (by name). 3106 for no object.
    ZQRC listFirstByPostCascade(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFrom(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFail(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFromFail(BusinessView* parentBV);
    ZQRC listFirstByTriggeredList(TrigFunc* asscTrig);
    ZQRC listFirstByTriggeredListFail(TrigFunc* asscTrig);
    ZQRC listFirstByParent(BusinessView* childBV);
    ZQRC listFirstNoAggreFunc();
    ZQRC listFirstByDR(DataResource* dr);
    ZQRC listFirstBySG(DIRId& sgID);
    ZQRC listFirstSourceDR(DIRId& drID);
    ZQRC listFirstSourceIR(DIRId& irID);

    // --- lists by the logged-on user's rights (bvrightslists.cpp) -----------------------------
    // The steps that use a table of a source or target (by its name), one
    // table, or write a table of a target, divided by what the logged-on
    // user may do: read (through the target's groups holding the user
    // function "UFBVDefinitions") but not update, update (through the
    // step's update group), or not read. 3484 for no argument, 3834 with
    // nobody logged on, the failure of the user function's lookup; the
    // three by source or target name close their list on a failed first
    // fetch. listFirstTargetIRRead tests no readability; listFirstTargetIR-
    // NoAuth lists every step using the target's tables when none of the
    // user's groups may write to it, and none otherwise.
    ZQRC listFirstIRRead(InformationResource* inputIR);
    ZQRC listFirstDRRead(DataResource* inputDR);
    ZQRC listFirstTargetIRRead(InformationResource* targetir);
    ZQRC listFirstIRUpdate(InformationResource* inputIR);
    ZQRC listFirstDRUpdate(DataResource* inputDR);
    ZQRC listFirstTargetIRUpdate(InformationResource* targetir);
    ZQRC listFirstIRNoAuth(InformationResource* inputIR);
    ZQRC listFirstDRNoAuth(DataResource* inputDR);
    ZQRC listFirstTargetIRNoAuth(InformationResource* targetir);

    // --- lists by rights over a subject's and a table's steps (bvsubjectrights.cpp) -------------
    // The steps of a subject that the logged-on user may not update
    // (Read) or may update (Update); the steps that read a table (Source)
    // or fill it (Target) that the user may not read through their target
    // nor reach through a subject (NoAuth), may read but not update (Read),
    // and all of them whatever the user (Update; the Target list also the
    // steps whose program manages the table). 3484 for no table, 3834 with
    // nobody logged on (not asked by the two Update lists by table), the
    // failure of the lookup of the user function "UFBVDefinitions".
    ZQRC listFirstBySubjectRead(DIRId& collId);
    ZQRC listFirstBySubjectUpdate(DIRId& collId);
    ZQRC listFirstDRNoAuthSource(DataResource* inputDR);
    ZQRC listFirstDRNoAuthTarget(DataResource* inputDR);
    ZQRC listFirstDRReadSource(DataResource* inputDR);
    ZQRC listFirstDRReadTarget(DataResource* inputDR);
    ZQRC listFirstDRUpdateSource(DataResource* inputDR);
    ZQRC listFirstDRUpdateTarget(DataResource* inputDR);

    // --- lists by rights over a column's steps (bvcolumnrights.cpp) ---------------------------------
    // The steps with a map that reads the column (Source) or that fill the
    // column's table (Target): those the logged-on user may not read through
    // their target (NoAuth), may read but not update (Read), may update
    // (Update). 3484 for no column, 3834 with nobody logged on, the failure
    // of the lookup of the user function "UFBVDefinitions".
    ZQRC listFirstAttrNoAuthSource(Attribute* inputA);
    ZQRC listFirstAttrNoAuthTarget(Attribute* inputA);
    ZQRC listFirstAttrReadSource(Attribute* inputA);
    ZQRC listFirstAttrReadTarget(Attribute* inputA);
    ZQRC listFirstAttrUpdateSource(Attribute* inputA);
    ZQRC listFirstAttrUpdateTarget(Attribute* inputA);

    // --- lists by target and the ends of the data flow (bvtargetlists.cpp) ---------------------
    // The steps writing or managing a table of the target, once per such
    // relation row (by name); the steps writing a table of the target that
    // no step reads (Top and Bottom are one list); the steps of a subject
    // that write no table that a step reads. 3484 for no argument.
    ZQRC listFirstTargetIR(InformationResource* targetir);
    ZQRC listFirstTop(InformationResource* targetir);
    ZQRC listFirstBottom(InformationResource* targetir);
    ZQRC listFirstTopBySubject(Subject* subjectInput);

    // --- lists by a related object (bvobjectlists.cpp) -----------------------------------------
    // The steps of a subject, of a process (by name), related to a cube,
    // populated or triggered by an instance of a program, whose target has
    // a foreign key to the primary key, whose program manages the table,
    // that hide the table; the children of a step: the other steps that
    // write or manage a table the step reads. 3484 for no object.
    ZQRC listFirstBySubject(DIRId& collId);
    ZQRC listFirstByProcess(DIRId& processId);
    ZQRC listFirstByOLAPCube(DIRId& id);
    ZQRC listFirstByUDP(DIRId& UDPId);
    ZQRC listFirstByPrimaryKey(DIRId& PrimaryKeyId);
    ZQRC listFirstByUDPManagedDR(DataResource* UDPManagedDR);
    ZQRC listFirstByHiddenDR(DataResource* hiddenDR);
    ZQRC listFirstChildBV(BusinessView* parentBV);

    // --- the data flow of a process (bvdataflow.cpp) ------------------------------------------
    // Appends to the three lists, row by row, the relations of the process's
    // steps: dataFlag 1 the tables they read (relation number "1"), write
    // ("2") and have their program manage ("3"); 2 the cascades leaving or
    // entering the process's steps, on success ("4"), on failure ("5") or
    // both ("6"), never to a notification or metadata publication step; 3
    // both kinds. The lists are never cleared; the i-th entries of the three
    // lists make one relation (source id, target id, number). 3106 for a
    // missing list and a failure for any other dataFlag, both before any
    // statement; a failed fetch keeps the rows appended before it.
    static ZQRC findRelationships(DIRId& ProcessID, long dataFlag, ZQLIST<ZQSTRING>* sourceIDList,
                                  ZQLIST<ZQSTRING>* targetIDList, ZQLIST<ZQSTRING>* relationNameFlag);
    // The steps of the process that read no table any step writes and
    // cascade to no step (bottom), that write no table any step reads and
    // are cascaded to by no step (top). 3484 for no process.
    ZQRC listFirstBottomByProcess(Process* iprocess);
    ZQRC listFirstTopByProcess(Process* iprocess);

    // --- further lists (bvfurtherlists.cpp) -----------------------------------------------------
    // Steps in no process; steps of a user-defined program group whose
    // program has a parameter that is exactly "&STMT"; steps with
    // pre-cascades, and the pre-cascades of a step; steps in more than one
    // subject (by relation rows); steps that write the table as target or
    // by their program, ordered by the state's text; steps whose SELECT is
    // generated; steps that run no program, naming no program definition
    // (SQLInsert) or one (SQLUpdate); steps that run on the agent site,
    // without notification and metadata publication steps. The lists by an
    // object answer none with 3484 before any statement, leaving an open
    // list as it was.
    ZQRC listFirstNOProcess();
    ZQRC listFirstUDPSelect();
    ZQRC listFirstBVsHavingPreCascades();
    ZQRC listFirstByPreCascade(BusinessView* parentBV);
    ZQRC listFirstMultiple();
    ZQRC listFirstByTargetUDP(DataResource* dr);
    ZQRC listFirstNoSelect();
    ZQRC listFirstSQLInsert();
    ZQRC listFirstSQLUpdate();
    ZQRC listFirstByAgentSiteExclude(AgentSite* as);

    // --- steps made from triggered programs (bvtriggermigration.cpp) ---------------------------
    // The steps "<parent> - <program>" that run a program and that the
    // parent, named by the text before the first " - ", cascades to on
    // success: one row per program, parent and step. The row's program
    // instance and parent ids stay in the list's row buffer. The list is
    // its own: continued by listNextTrigFuncMigrated only (3116 while it is
    // not open, whatever other list the step holds), not by listNext.
    ZQRC listFirstTrigFuncMigrated();
    ZQRC listNextTrigFuncMigrated();

    // --- candidates (bvcandidates.cpp) ----------------------------------------------------------
    // The steps that the GUI offers as cascades of this one: updatable by
    // the logged-on user, persistent, in Development or Test, not this
    // step and not linked with it by a cascade either way. The same list
    // the step owns on every call and path, refilled; 3104 unstored, 3834
    // with nobody logged on; a failed fetch with the steps before it.
    ZQLIST<BusinessView*>* getAvailableCascade(ZQRC& rc);
    // The steps writing a table of the warehouse (of any warehouse on the
    // same database, sub-type and host), less, for a stored parent, the
    // parent, its cascades either way, the steps writing its sources and
    // those reading its target. 3484 for no argument.
    ZQRC listFirstAvailableChildBV(BusinessView* parentBV, InformationResource* targetIR);
    ZQRC listFirstAvailableChildBVPhysical(BusinessView* parentBV, InformationResource* targetIR);

    // --- authority (bvauthority.cpp) ------------------------------------------------------------
    // The logged-on user's read and update flags: both through the step's
    // update group; read through a group that may write to the step's
    // target warehouse or, without one, that is given a subject holding
    // the step. The named user's update flag: through a group to which the
    // step's process is given. The forms with rc return the step's update
    // group (owned by its collection).
    ZQRC getAuthority(int& readFlag, int& updateFlag);
    SecurityGroup* getAuthority(int& readFlag, int& updateFlag, ZQRC& rc);
    ZQRC getAuthority(const ZQSTRING& userId, int& readFlag, int& updateFlag);
    SecurityGroup* getAuthority(const ZQSTRING& userId, int& readFlag, int& updateFlag, ZQRC& rc);
    ZQRC sync_getAuthority(const ZQSTRING& userId, int& readFlag, int& updateFlag);
    // The group becomes the step's update group (3104 unstored or no group).
    ZQRC giveReadUpdateLoggedOnUser(SecurityGroup* sg);
    ZQRC giveBVUpdateNoTar(SecurityGroup* sg);
    // text with every occurrence of the one-character text find replaced
    // by replacement.
    static ZQSTRING getNameReplaceString(const ZQSTRING& text, const ZQSTRING& find,
                                         const ZQSTRING& replacement);

    // === the step's SQL: what the server hands to its agents ==================================
    // Statement getters always give a text: an empty one on a failure (a
    // single blank for ALTER) with the failure in rc. Every name pasted into
    // a statement passes qmd::generatedName (3122 otherwise); map
    // expressions, literals, row expressions and the stored SELECT, FROM and
    // GROUP BY texts are the designer's SQL and go in as written.

    // --- the target table's statements (bvsqltarget.cpp) ---------------------------------------
    // The target's CREATE TABLE (stored or generated), a fresh CREATE TABLE,
    // its unique index and its ALTER TABLE; empty (one blank) without target.
    ZQSTRING getCreateStmt(ZQRC& rc);
    ZQSTRING genAutoCreateStmt(ZQRC& rc);
    ZQSTRING getCreateIndexStmt(ZQRC& rc);
    ZQSTRING getAlterTableStmt(ZQRC& rc);
    // The edition clean-up, generated into "BVdelete" and stored: every row,
    // or for a step kind that keeps editions the rows of "&cur_edtn".
    ZQSTRING getDeleteStmt(ZQRC& rc);
    ZQSTRING genDropStmt(ZQRC& rc);
    // The GRANT statements on the target (and the children's targets) for
    // the users of the step's programs and PUBLIC, in that order; with a
    // failure, the statements gathered before it.
    ZQLIST<ZQSTRING> getGrantStatementList(ZQRC& rc);
    // After the target was created (altered): its column numbers and key
    // flags brought up to date and written; failures end the work silently.
    void createTableSuccessful();
    void alterTableSuccessful();
    // Foreign-key clauses of the target for a CREATE TABLE, and for an ALTER
    // TABLE (the keys that still need one; comma 0 starts with a blank).
    ZQRC addForeignKeys(DataResource* target, ZQSTRING& stmt);
    ZQRC addForeignKeysAlter(DataResource* target, ZQSTRING& stmt, int comma);

    // --- SELECT and INSERT (bvsqlselect.cpp) ---------------------------------------------------
    // The stored texts "BVselect", "BVfrompart" and "BVgroupBy".
    ZQSTRING getSelectStmt(ZQRC& rc) { return selectStmt.getValue(rc); }
    ZQSTRING getFromPartOfSelect(ZQRC& rc) { return fromPartOfSelect.getValue(rc); }
    ZQSTRING getGroupByClause(ZQRC& rc) { return groupByClause.getValue(rc); }
    // The step's maps by sequence number (equal numbers in collection
    // order), in a list the step keeps; the maps belong to "BV_TO_Map".
    ZQPSORTEDLIST<Map>* getSortedMapList(ZQRC& rc);
    // The select list over the target's columns, then the stored FROM part.
    ZQSTRING genAutoSelectStmt(ZQRC& rc);
    // The INSERT, generated into "BVinsert" at every call: an atomic step's
    // VALUES form, a composite step's INSERT ... SELECT.
    ZQSTRING getInsertStmt(ZQRC& rc);

    // --- the FROM part (bvsqlfrom.cpp) -------------------------------------------------------------
    // " FROM " with the unjoined tables, the merged joins, WHERE, GROUP BY
    // and HAVING, from the step's tables and conditions.
    ZQSTRING generateFromPartOfSelect(ZQRC& rc);
    // The GROUP BY list generated into "BVgroupBy"; one blank on failure.
    ZQSTRING getGeneratedGroupByClause(ZQRC& rc);

    // --- UPDATE and the older SELECT (bvsqlupdate.cpp) -----------------------------------------
    // "BVupdate": regenerated and stored unless the user wrote it.
    ZQSTRING getUpdateStmt(ZQRC& rc);
    // The UPDATE of a composite step's target from its sources; empty for an atomic step.
    ZQSTRING genUpdateStmt(ZQRC& rc);
    // The subselect of the UPDATE correlated with the target row T; where
    // receives the stored FROM part's WHERE on, values the literal list.
    ZQSTRING genAutoSelectStmtUpdate(ZQRC& rc, ZQSTRING& where, int& hasAttributeMap, ZQSTRING& values);
    // A whole SELECT in one pass, for the control-database migration.
    ZQSTRING genAutoSelectStmtOLD(ZQRC& rc);

    // --- tokens (bvtokens.cpp) -----------------------------------------------------------------------
    // inStr with every "&token" replaced for the run at tokenTS with edition
    // bvEdtn (sample values when viewing; Quotes 0 strips a quoted value's
    // apostrophes). Any failure gives an empty text. Never traces the texts:
    // program parameters pass through here.
    ZQSTRING tokenize(TimeStamp tokenTS, std::int32_t bvEdtn, const ZQSTRING& inStr, ZQRC& rc,
                      int viewing, int Quotes);
    ZQSTRING getTokenizedDeleteStmt(TimeStamp tokenTS, std::int32_t bvEdtn, ZQRC& rc);
    // The INSERT, or for step kind 5 the UPDATE.
    ZQSTRING getTokenizedInsertStmt(TimeStamp tokenTS, std::int32_t bvEdtn, ZQRC& rc);
    ZQSTRING getTokenizedSelectStmt(TimeStamp tokenTS, std::int32_t bvEdtn, ZQRC& rc);
    ZQSTRING getTokenizedSelectViewing(ZQRC& rc);
    ZQSTRING getTokenizedSelectViewingStmt(const ZQSTRING& inputSelectStmt, ZQRC& rc);
    // The SQL type and length of a token's value ("&cur_mm", ...); outputs
    // untouched for a text that is no token.
    static ZQRC getTOKENDataTypeLen(const ZQSTRING& enumStr, ZQSTRING& ODBCDataType, long& DTypeLen);
    static ZQRC getTOKENDataTypeLen(const ZQSTRING& enumStr, ZQSTRING& ODBCDataType, long& DTypeLen,
                                    int& isTextTok);

    // --- entries of the server's job threads (bvthreaded.cpp) ------------------------------------
    // The plain members under DIRBase::semaphore; without the lock the
    // member is not called and the result is empty (rc holds the failure).
    void sync_alterTableSuccessful();
    void sync_createTableSuccessful();
    ZQSTRING sync_getAlterTableStmt(ZQRC& rc);
    ZQSTRING sync_getCreateStmt(ZQRC& rc);
    // A copy of the statements, made under the lock.
    ZQLIST<ZQSTRING> sync_getGrantStatementList(ZQRC& rc);
    ZQPSORTEDLIST<Map>* sync_getSortedMapList(ZQRC& rc);
    // The server's further entries (bvthreaded.cpp, which tells how each
    // form reports a lock failure): the plain member, under the lock.
    ZQRC sync_listFirstByTargetDR(DataResource* targetDR);
    ZQRC sync_listFirstByPostCascade(BusinessView* parentBV);
    ZQRC sync_listFirstByPostCascadeFail(BusinessView* parentBV);
    ZQRC sync_listFirstByTriggeredList(TrigFunc* asscTrig);
    ZQRC sync_listFirstByTriggeredListFail(TrigFunc* asscTrig);
    ZQRC sync_setStatus(statusEnum value);
    long sync_getRetryCount(ZQRC& rc);
    long sync_getRetryInterval(ZQRC& rc);
    AggreFunc* sync_getAggreFunc(ZQRC& rc);
    std::uint32_t sync_getBVTypeKernel();
    int sync_getCreateTarTab();
    int sync_getMaxEditions();
    int sync_isPersistent();
    ZQSTRING sync_getTokenizedDeleteStmt(const TimeStamp& tokenTS, std::int32_t bvEdtn, ZQRC& rc);
    ZQSTRING sync_getTokenizedInsertStmt(const TimeStamp& tokenTS, std::int32_t bvEdtn, ZQRC& rc);
    ZQSTRING sync_getTokenizedSelectStmt(const TimeStamp& tokenTS, std::int32_t bvEdtn, ZQRC& rc);
    ZQSTRING sync_getTokenizedSelectViewingStmt(const ZQSTRING& inputSelectStmt, ZQRC& rc);

    // --- the cascade walk (bvcascadewalk.cpp) ---------------------------------------------------
    // The steps linked to parentBV by a cascade either way, one level deep,
    // each with its cascade condition (getCascadeCondition): 1, 2, 3 for a
    // step that parentBV starts on success, on failure, on both; 4, 5, 6
    // for a step that starts parentBV so. A step linked both ways comes
    // twice. Notification steps never come, metadata publication steps
    // only when filterPublication is 0 (the one-argument form filters
    // them). No order. 3104 for no parent (an open list stays as it was);
    // 3142 at the end, which closes the list. Every loaded row starts from
    // a new step's state, as in the list frame. Only listNextAllCascades
    // reads on in the walk, and it reads on in no other list (3116).
    ZQRC listFirstAllCascades(BusinessView* parentBV);
    ZQRC listFirstAllCascades(BusinessView* parentBV, int filterPublication);
    ZQRC listNextAllCascades();

    // --- what depends on a source table (bvsourcechecks.cpp) ---------------------------------------
    // Each source check replaces its list of copies (the step's until the
    // next run of the check or the step's end): 3770 when where conditions
    // of the step use a column of the table or name it, 3769 when
    // "Attribute" or "Literal" maps of the step read it; else 0 or the
    // listing's failure. The key checks compare the output columns of the
    // maps that the last checkTargetCols found with the target table's
    // primary key (3789) and foreign keys (3790, the keys hit copied into
    // their list); 0 without target or key.
    ZQRC checkWhereStmt(DataResource* srcRes);
    ZQRC checkTargetCols(DataResource* srcRes);
    ZQRC checkPrimaryKey();
    ZQRC checkForeignKeys();
    // The copies the checks hold, as the last run of each left them.
    const ZQLIST<AttributeLink*>& getFoundConditions() const { return checkedLinks; }
    const ZQLIST<Map*>& getFoundMaps() const { return checkedMaps; }
    const ZQLIST<ForeignKey*>& getFoundForeignKeys() const { return checkedForeignKeys; }
    // The step's list of logged-on steps, emptied; the list is the step's
    // and the steps are not the list's. rc is left as it came.
    ZQLIST<BusinessView*>* getBVLoggedOnUserList(ZQRC& rc);

    // --- names in SQL literals and runnable maps (bvatomicflag.cpp) --------------------------------
    // name with every lone single quote doubled and every pair kept, so
    // that it can stand between single quotes, and a prepared name stays
    // as it is. Reads nothing of the step.
    static ZQSTRING getNameSingleQ(const ZQSTRING& name);
    using DIRBase::getNameSingleQ;
    // 1 when the step has a map that it can run: "Attribute" or "Literal",
    // and for a step that is not atomic "Token" as well; 0 when it has
    // none, or on a failure (then in rc). The promotion check calls it
    // after adjustAtomicFlag.
    int checkMapsOK(ZQRC& rc);

    // --- the date tokens by name (bvdatetokens.cpp) -------------------------------------------------
    // The token texts in the enumeration's order: listFirstTOKENS restarts
    // the step's own listing at "&cur_mm"; listNextTOKENS gives the next,
    // an empty text after the last or on a step whose listing never started.
    ZQSTRING listFirstTOKENS();
    ZQSTRING listNextTOKENS();
    // The text of a value (of two texts the first; empty for a value
    // without one), and the value of a text, exact; kNoToken for no token.
    static ZQSTRING TOKENSToString(TOKENS ienum);
    static TOKENS TOKENSFromString(const ZQSTRING& enumString);
    static constexpr std::int32_t kNoToken = bvenum::kNoToken;

    // --- the step's edition rows (bveditions.cpp) ---------------------------------------------------
    // Every edition row of the step (by its name) records the new target:
    // its database name, sub-type and definition name; 3106 for none. No
    // row is success.
    ZQRC updateEditionTable(InformationResource* newWarehouseIR);
    // Deletes the step's edition rows; no row is success.
    ZQRC deleteEditionTable();
    // Of the step of the id, the edition in status 4 with the latest
    // scheduled time (those without one last); 0 with 3768 (token 1 this
    // object's name) when there is none, 0 with the failure when the
    // read fails.
    std::uint32_t getCurrentEdition(DIRId bvid, ZQRC& rc);
    // The step that fills the table ("schema.table", or a table with an
    // empty schema) of a source or target of the database; the unset id
    // with 3767 when none does, with the failure when the read fails.
    DIRId getBVId(const ZQSTRING& db_name, const ZQSTRING& target_table_name, ZQRC& rc);

    // --- replication steps (bvreplparms.cpp, bvreplsubscription.cpp, bvreplregistration.cpp,
    // bvreplscripts.cpp, bvapplycommand.cpp, bvreplsync.cpp) ---------------------------------
    // A replication step's program (staging table, point in time, base and
    // change aggregate, user copy) is run by an outside apply program from
    // rows of its own control tables; the step only builds the texts. The
    // settings are read afresh at every call and nothing reports an error:
    // a missing value gives " " (texts), 0 (numbers, flags, kind), -1 (the
    // subtype) or "N" (the staging-table flag texts). No password, and no
    // text that holds one, is ever traced or put in a failure record.
    ZQSTRING getJRControlServerName();
    ZQSTRING getJRControlDbName();
    sdbType getJRControlSubdbType();
    ZQSTRING getJRControlUserId();
    // In clear: never trace it.
    ZQSTRING getJRControlPassword();
    unsigned getJRControlCodePage() { return 0; }
    // "DSN=...;UID=...;PWD=..." (a value holding ";", "{" or "}" in ODBC
    // braces): never trace it.
    ZQSTRING getJRControlODBCConnectString();
    ZQSTRING getJRSubscriptionSetName();
    ZQSTRING getJRApplyQual();
    ZQSTRING getJREventName();
    ZQSTRING getJRBlockingFactor_Text();
    unsigned getJRBlockingFactor();
    ZQSTRING getJREndOfPeriod_Text();
    TimeStamp getJREndOfPeriod() { return TimeStamp(); }  // the time of the call
    ZQSTRING getJRSourceServerName();
    ZQSTRING getJRTargetServerName();
    ZQSTRING getJRTargetDBMSServerName();
    ZQSTRING getJRxSourceTableName();
    ZQSTRING getJRxSourceTableSchema();
    unsigned getJRxSourceViewQual();
    ZQSTRING getJRxSourceViewQual_Text();
    ZQSTRING getJRxBeforeImagePrefix();
    ZQSTRING getJRxCDTableName();
    ZQSTRING getJRxCDTableSchema();
    ZQSTRING getJRxTargetTableName();
    ZQSTRING getJRxTargetTableSchema();
    // The target kind: 3 staging table, 4 point in time, 5 base aggregate,
    // 6 change aggregate, 8 user copy, 0 not a replication step.
    unsigned getJRxTargetTableType();
    ZQSTRING getJRxTargetTableType_Text();
    int getJRxCCDComplete();
    int getJRxCCDCondensed();
    ZQSTRING getJRxCCDComplete_Text();
    ZQSTRING getJRxCCDCondensed_Text();
    int getJRxRegisterAsExternalSource();
    int getJRxRegisterAsInternalCCD();
    int getJRxCreateUOWColumns();
    ZQSTRING getJRxTargetComplete_Text();
    ZQSTRING getJRxTargetCondensed_Text();
    // The where conditions and GROUP BY clause as the subscription's
    // predicate, single quotes doubled; empty when there is nothing.
    ZQSTRING getJRxWhereClause();
    // Numbered by the target kind (staging table 15 to 21, else 10 to 16).
    ZQSTRING getCaptureSchema();
    ZQSTRING getControlServerArchLevel();
    ZQSTRING getSourceServerArchLevel();
    ZQSTRING getControlServerCreateSubSQLV8();
    ZQSTRING getSourceServerCreateSubSQLV8();
    ZQSTRING getControlServerDeleteSubSQLV8();
    ZQSTRING getSourceServerDeleteSubSQLV8();
    // The subscription rows on the control server: set, member, event and
    // one row per target column (and the unit-of-work columns).
    ZQSTRING getCreateJRSubsSetSQL();
    ZQSTRING getCreateJRSubsMemberSQL();
    ZQSTRING getCreateJRSubsEventSQL();
    ZQSTRING getCreateJRSubsColsSQL();
    // The column name without one pair of enclosing double quotes, its
    // single quotes doubled; both forms go to the trace above level 3.
    ZQSTRING removeDelimiters(const ZQSTRING& name);
    // The rows on the source server: pruning control and registration.
    ZQSTRING getCreateJRPruneControlSQL();
    ZQSTRING getCreateJRRegisterTableSQL();
    // The scripts of the create, delete and activate subscription commands,
    // built here for a server at level "0201", else the stored texts.
    ZQSTRING getCheckJRApplyQualSQL();
    ZQSTRING getCheckJREventNameSQL();
    ZQSTRING getCreateJRSubscriptionSQL();
    ZQSTRING getCreateJRControlSubscriptionSQL();
    ZQSTRING getCreateJRSourceSubscriptionSQL();
    ZQSTRING getCheckJRSubscriptionSQL();
    ZQSTRING getDeleteJRSubscriptionSQL();
    ZQSTRING getDeleteJRControlSubscriptionSQL();
    ZQSTRING getDeleteJRSourceSubscriptionSQL();
    ZQSTRING getActivateJRSubscriptionSQL();
    ZQSTRING getRunJRSubscriptionSQL();
    // The apply program's command line (empty when it cannot be built
    // safely) and its password text (" " when there is none; it holds
    // passwords in clear: never trace it).
    ZQSTRING getRunJRSubscriptionCommand();
    ZQSTRING getRunJRSubscriptionPWFile();
    // The server's entries: each under DIRBase::semaphore (the empty value
    // when the lock cannot be taken).
    ZQSTRING sync_getJRControlODBCConnectString();
    sdbType sync_getJRControlSubdbType();
    ZQSTRING sync_getJRControlDbName();
    ZQSTRING sync_getJRControlUserId();
    ZQSTRING sync_getJRControlPassword();
    unsigned sync_getJRControlCodePage();
    unsigned sync_getJRxTargetTableType();
    ZQSTRING sync_getCreateJRControlSubscriptionSQL();
    ZQSTRING sync_getCreateJRSourceSubscriptionSQL();
    ZQSTRING sync_getDeleteJRControlSubscriptionSQL();
    ZQSTRING sync_getDeleteJRSourceSubscriptionSQL();
    ZQSTRING sync_getActivateJRSubscriptionSQL();
    ZQSTRING sync_getRunJRSubscriptionSQL();
    ZQSTRING sync_getRunJRSubscriptionCommand();
    ZQSTRING sync_getRunJRSubscriptionPWFile();
    // --- validation of relations and the highest state (bvvalidate.cpp, bvhigheststatus.cpp) --------
    // The step's relations before it is stored or imported: 3726 for a
    // transient target table with schedules, 3301 for a warehouse target
    // that is no warehouse, 3807 for a source table on another database,
    // host or sub-type than the step's warehouse source (skipped for
    // population type 11). No warehouse source or target is success.
    ZQRC validateRelationships();
    // The most advanced state among the steps that write or manage the
    // table: Development when none; stops at the first step in Production.
    // A failed list is left in rc with the state found before it.
    static statusEnum getHighestStatus(DataResource* dr, ZQRC& rc);

    // --- promotion checks (bvpromotionchecks.cpp) ---------------------------------------------------
    // Whether the step may move to the state; code 0 allows it, nothing
    // changes the state here (validateGeneral may store the atomic flag).
    // Test to Production: 3766 for a persistent target that nothing
    // starts, the general checks, 3726 for a transient target in cascades
    // or schedules or a step started on success only or failure only that
    // has a transient target.
    ZQRC validateDevToTest();
    ZQRC validateTestToProduction();
    ZQRC validateProductionToTest();
    ZQRC validateTestToDev();
    // 3757 (tokens: the step whose consumer is in Production, that
    // consumer) when a step that reads this step's output, directly or
    // further downstream, is in Production.
    ZQRC validateParentProduction();

    // --- process-editor cascade lists (bveditorcascades.cpp) ----------------------------------------
    // The steps that parentBV starts (From: that start parentBV) on success
    // only, on failure only, unconditionally (both rows), without the
    // steps of a process of type 2 or 3; 3484 for no step.
    ZQRC listFirstByPostCascadeGUI(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFromGUI(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFailGUI(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFromFailGUI(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeUnconditionalGUI(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFromUnconditionalGUI(BusinessView* parentBV);

    // --- process-scoped cascade and exclusion lists (bvprocesslists.cpp) ---------------------------
    // The root steps of a process: its steps in Production that no step of
    // the process cascades to and that fill or manage no transient table of
    // a source other than a flat file on the LAN. The steps outside the
    // process linked to one of its steps by a cascade either way, by name.
    // The steps of parentBV's process that it cascades to by a success
    // (failure) row, and the other steps of its process writing a table
    // that it reads. Notification and publication steps are left out but
    // from the root and child lists. 3484 for no object; 3142 without a
    // statement for a step in no process.
    ZQRC listFirstRootByProcessProd(Process* iprocess);
    ZQRC listFirstCascadeExcludeByProcess(DIRId& processId);
    ZQRC listFirstByPostCascadeExclude(BusinessView* parentBV);
    ZQRC listFirstByPostCascadeFailExclude(BusinessView* parentBV);
    ZQRC listFirstChildBVExclude(BusinessView* parentBV);

    // --- copy and move (bvcopy.cpp, bvmove.cpp) -------------------------------------------------------
    // Copies src's values into this step, in memory only: name, short and
    // long description, the stored settings, the long texts and the binary
    // value; not the id, creation time, column counters, key flags, program
    // id or links. All or nothing: a failed read of src (with the comment
    // "BusinessView::Copy") leaves this step as it was. 3165 without src.
    ZQRC copy(BusinessView* src);
    // Moves the step's target table to the warehouse and makes it the
    // step's target warehouse and the source warehouse of the steps that
    // read the table ("BV_TO_ChildBV"), their atomic flags recomputed, then
    // this step's. 3104 while not stored. All or nothing, inside the
    // caller's unit of work: a failure part-way undoes what the call wrote
    // (failures of the parts carry the comment "BusinessView::move").
    ZQRC move(InformationResource* newWarehouseIR);

    // --- columns and maps in bulk (bvbulkcopy.cpp, bvtargetcolumnmaps.cpp, bvliteralmaps.cpp) ------
    // New ids come as one block of the control database's allocator. Each
    // call is one unit inside the caller's unit of work: on a failure
    // nothing of it stays. Nothing commits.
    // The columns of the table srcdrid copied to the stored table trgdrid
    // (warehouse-definition name irname, name drname: "schema.table" or a
    // bare table) by one INSERT ... SELECT, each linked to it; a table
    // without columns gives the no-data failure.
    ZQRC CopyAttributes(const ZQSTRING& irname, const ZQSTRING& drname, DIRId& srcdrid, DIRId& trgdrid);
    // The maps of the step srcbvid copied to the stored step newbvid (named
    // newbvname) by one INSERT ... SELECT, with their step links, the input
    // columns of the Attribute maps and the expressions; with copyTarget
    // each copy's output column is the column of the old output column's
    // name in the table newdrname of newirname (found for no map: the
    // no-data failure). A step without maps gives the no-data failure.
    ZQRC CopyMaps(const ZQSTRING& newbvname, const ZQSTRING& oldbvname, const ZQSTRING& newirname,
                  const ZQSTRING& newdrname, DIRId& srcbvid, DIRId& newbvid, bool copyTarget);
    // The new columns of tarAList stored on targetDR, this step's maps of
    // mapList (the i-th fills the i-th column; srcAList holds the input
    // columns of its Attribute maps in order) and a literal map per column
    // for every other step that writes the table; while a writer is in
    // Test, the table's CREATE and ALTER sequence numbers. 3104 unstored,
    // 3106 for no table, 3774 for a step in Test whose target is of
    // sub-type 4.
    ZQRC createTargetAttrsMaps(DataResource* targetDR, ZQLIST<Attribute*>* tarAList, ZQLIST<Map*>* mapList,
                               ZQLIST<DIRId>* srcAList);
    // A literal map per column of targetDR that the step must fill (not the
    // edition column, a ROWID, or one that its CREATE TABLE declares WITH
    // DEFAULT or IDENTITY), numbered 1, 2, ... in column order, in one
    // statement; 0 and nothing written without a column to map. 3104
    // unstored, 3106 for no table.
    ZQRC createMapsTar(DataResource* targetDR);

private:
    // --- the copy's private parts (bvcopy.cpp, bvprimarykeycopy.cpp) -------------------------------
    // Deletes this copy with everything it owns (the outcome is not
    // reported) and gives back a copy of rc with the comment
    // "BusinessView::deleteCopiedBV": the clean-up of a copy that failed.
    ZQRC deleteCopiedBV(ZQRC& rc);
    // A primary key of the same name on the stored new table tarres over
    // its columns named as srcres's key columns (looked up in newirname and
    // newdrname), in the same order, with new ids from the allocator. The
    // called operations' failures as they come; 3106 without a table.
    ZQRC copyPrimaryKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                         const ZQSTRING& newdrname);
    friend struct StepCopyAccess;  // the copies' tests reach the private parts through it

    // The bulk map writers (bvbulkmaps.cpp, bvmaprelations.cpp): the rows of
    // new maps four to a statement, then their expressions, step links and
    // column links. The writers take the maps' new ids by position (ids);
    // a map is marked stored only when all of its rows are written. None of
    // them commits.
    ZQRC createMaps(ZQLIST<Map*>* mapList, ZQLIST<DIRId>* srcAList, ZQLIST<Attribute*>* tarAList);
    // createMaps without marking the maps: their ids and the time written,
    // for a caller that marks them once its own unit holds.
    ZQRC writeMaps(ZQLIST<Map*>* mapList, ZQLIST<DIRId>* srcAList, ZQLIST<Attribute*>* tarAList,
                   std::vector<DIRId>& ids, TimeStamp& written);
    // Marks the maps stored under the ids, as written by this step at written.
    void markMapsCreated(ZQLIST<Map*>* mapList, const std::vector<DIRId>& ids, const TimeStamp& written);
    ZQRC BindMapParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId, Map* inputMap, const char* newid,
                          std::int32_t bindNum, MultiMap_t* multiMap, SQL_TIMESTAMP_STRUCT& updateTs);
    ZQRC BVMapExpCreate(ZQLIST<Map*>* mapList, const std::vector<DIRId>& ids);
    ZQRC BVMapRelCreate();
    ZQRC MapTarAttrRelCreate(const std::vector<DIRId>& tarAIdList, const std::vector<DIRId>& tarMList);
    ZQRC MapSrcAttrRelCreate(ZQLIST<DIRId>* srcAList, const std::vector<DIRId>& srcMList);
    // The maps' rows under the ids, at most rowsPerStatement to a statement.
    ZQRC insertMapRows(ZQLIST<Map*>& maps, const std::vector<DIRId>& ids, const ZQSTRING& updateId,
                       SQL_TIMESTAMP_STRUCT& updateTs, std::size_t rowsPerStatement);
    // Replication (bvreplparms.cpp): the text of the program instance's
    // parameter of the order number, " " when there is none; the number of
    // a parameter whose place the target kind decides (offset 0 to 6 from
    // the capture schema).
    ZQSTRING getParmData(long orderNo);
    ZQSTRING kindParm(long offset);
    // The flag parameter 10 to 14 is exactly "Y".
    int parmIsY(long orderNo);
    // The list frame (bvlists.cpp). A list: its method ("BusinessView::
    // listFirst..."), the text of its trace lines, the condition after the
    // table name, the ids bound as parameters 1 to n and a text bound after
    // them.
    struct ListQuery {
        const char* method;
        const char* signature;
        ZQSTRING where;
        std::vector<DIRId> ids = {};
        const ZQSTRING* text = nullptr;
        // Ids and texts bound in this order after the ids and the text,
        // for lists whose parameters mix the two.
        std::vector<std::variant<DIRId, ZQSTRING>> parms = {};
        // A failed first fetch closes the list (else it stays as it failed).
        bool closeOnFailure = false;
        // The caller wrote the enter line already: its checks follow it.
        bool entered = false;
        // A failed buildSelect or SELECT gets the method's bare name as
        // comment; else, as a failed binding, "Called from " and the name.
        bool bareComment = false;
        // The exit line only after a loaded row.
        bool exitOnlyWithRow = false;
        // The comment of a failed opening in place of "Called from " and
        // the method (bareComment still holds for buildSelect and SELECT).
        const char* comment = nullptr;
        // For a list of the steps at one end of this relation's rows whose
        // other end is ids[0] (ownerIsTarget: as the rows' target): inside a
        // dispatch's keep, an object whose links show no such row gives the
        // empty list without a statement (RelationCollectionBase::knownUnlinked).
        const char* throughRelation = nullptr;
        int ownerIsTarget = 0;
        // The caller told from the dispatch's kept links that the statement
        // finds no row: the empty list without a statement.
        bool knownEmpty = false;
    };
    ZQRC openList(const ListQuery& query);
    // A list of the frame by one object (bvrelationlists.cpp): "BusinessView::"
    // and the member as method, the member and the argument's text as
    // signature, the object's id bound times times; a null object gives
    // nullCode before any statement, and an open list stays as it was.
    // comment replaces "Called from " and the method on a failed opening.
    // throughRelation and ownerIsTarget: as in ListQuery.
    ZQRC listByObject(const DIRBase* object, int nullCode, const char* member, const char* argument,
                      const ZQSTRING& where, int times = 1, const char* comment = nullptr,
                      const char* throughRelation = nullptr, int ownerIsTarget = 0);
    // listByObject of the steps at the listed end ("source" or "target") of
    // the relation's rows whose other end is the object.
    ZQRC listThroughRelation(const DIRBase* object, const char* member, const char* argument, const char* listed,
                             const char* relation);
    // The same by an id, by name, the exit line only after a loaded row.
    ZQRC listByIdByName(DIRId& id, const char* member, const char* argument, const char* relation);
    // The process-scoped lists of a step (bvprocesslists.cpp): the step's
    // (first) process, then the list with the step's id (twice) and the
    // process's; a failed lookup of the process with or without the
    // comment "Called from " and the method.
    ZQRC stepProcessList(BusinessView* parentBV, const char* member, const ZQSTRING& where, bool stepTwice,
                         bool withComment);
    // The promotion checks' parts (bvpromotionchecks.cpp): the general
    // checks, and the consumer walk that skips a step already visited.
    ZQRC validateGeneral();
    ZQRC validateParentProductionRec(std::vector<DIRId>& visited);
    void closeList();
    ZQRC byName(const ZQSTRING& steps, DataResource* srcDR, const ZQSTRING& attrName,
                const char* method);
    // The list state: the row buffer, and the list whose select binds it
    // (declared after it, so that the statement goes first). A list whose
    // opening failed stays as it failed: listNext gives that failure again
    // until another list opens or the list closes.
    std::unique_ptr<BVBuffer> listBuffer;
    qmd::ListCursor list;
    ZQRC failedOpening;
    // "No listing" for method without a list, the failure of a failed opening.
    ZQRC checkListOpen(const char* method) const;
    // The lists with a statement of their own rather than the frame's
    // select: the cascade walk (bvcascadewalk.cpp) and the steps made from
    // triggered programs (bvtriggermigration.cpp). Each keeps its own
    // statement, row buffer and, for the walk, the cascade condition's slot
    // (bvownlist.h), from its first call to its end; only its own next
    // reads on in it, so that no next loads a row of another list's
    // statement. Opening any list closes every other (closeList closes all).
    struct OwnList;
    struct EndOwnList {
        void operator()(OwnList* l) const;
    };
    std::unique_ptr<OwnList, EndOwnList> cascadeWalk;
    std::unique_ptr<OwnList, EndOwnList> migratedList;
    // The reset of the step before each further row of a list, shared with
    // listNext; a row of the walk loaded into the step.
    void startNextRow();
    int loadCascadeRow(ZQRC& rc);

    // Single links (bvsinglelinks.cpp): the step's one row of the relation
    // to object; withinProcess checks the table against the step's process.
    ZQRC linkSingle(RelationCollectionBase& links, DIRBase* object, const char* operation,
                    bool withinProcess = false);
    // Passes when the step is in no process or its first process by name
    // holds the table; else 3840 with the operation's name.
    ZQRC checkProcessTable(const DIRId& table, const char* operation);
    // The result lists that the step hands out and owns with their objects,
    // refilled by each call of their filler (the available agent sites are
    // links only): the available cascade steps and the empty list of a
    // failed search for them, the steps of the logged-on user, the column
    // links of the where check, the maps of the target-column and key checks
    // and the foreign keys of the key check. Their fillers come with the
    // step's checks and cascades.
    ZQLIST<AgentSite*> availableAgentSites;
    OwnedList<BusinessView> availableCascade;
    OwnedList<BusinessView> noCascade;
    ZQLIST<BusinessView*> loggedOnUserSteps;
    OwnedList<AttributeLink> checkedLinks;
    OwnedList<Map> checkedMaps;
    OwnedList<ForeignKey> checkedForeignKeys;

    // The 34 relation collections, in the order they register with the step.
    struct Relations {
        explicit Relations(BusinessView* s);
        RelationCollection<BVAlias> aliases;
        RelationCollection<BVSchedule> schedules;
        RelationCollection<DataResource> inputs;
        RelationCollection<OLAPCube> cubes;
        RelationCollection<DataResource> output;
        RelationCollection<Map> maps;
        RelationCollection<AttributeLink> links;
        RelationCollection<AgentSite> agentSite;
        RelationCollection<BusinessView> childTo;
        RelationCollection<BusinessView> childFrom;
        RelationCollection<BusinessView> preTo;
        RelationCollection<BusinessView> preFrom;
        RelationCollection<BusinessView> postTo;
        RelationCollection<BusinessView> postFrom;
        RelationCollection<BusinessView> postFailTo;
        RelationCollection<BusinessView> postFailFrom;
        RelationCollection<AggreFunc> aggreFunc;
        RelationCollection<BVSecurity> security;
        RelationCollection<TrigFunc> trigFunc;
        RelationCollection<TrigFunc> triggeredFrom;
        RelationCollection<DataResource> managed;
        RelationCollection<InformationResource> sourceIR;
        RelationCollection<Subject> subjects;
        RelationCollection<DataResource> managedCascade;
        RelationCollection<SecurityGroup> updateGroup;
        RelationCollection<InformationResource> targetIR;
        RelationCollection<TrigFunc> triggeredFromFail;
        RelationCollection<Process> process;
        RelationCollection<Process> processSuccess;
        RelationCollection<Process> processFailure;
        RelationCollection<ZQUser> notifyUsers;
        RelationCollection<SecurityGroup> notifyGroups;
        RelationCollection<DRCorrelation> correlations;
        RelationCollection<DataResource> hidden;
    };

    // The gates of a link member, in this order: 3104 while the step is not
    // stored, 3106 (the member's short name) for no object, and with
    // changeable 3705 outside Development and Test.
    struct LinkGate {
        const char* method;
        const char* shortName;
        bool changeable = false;
    };
    ZQRC checkLink(const void* object, const LinkGate& gate) const;
    // checkLink, the process check of the table when withinProcess, then
    // the row (addDB).
    ZQRC addLink(RelationCollectionBase& links, DIRBase* object, const LinkGate& gate,
                 bool withinProcess = false);
    // checkLink, then the row deleted (none is success) and the object
    // forgotten (destroyDB).
    ZQRC removeLink(RelationCollectionBase& links, DIRBase* object, const LinkGate& gate);
    // The find (bvfind.cpp): the condition's text, and its IN and range terms.
    ZQSTRING buildFindInfoBase(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive, ZQRC& rc);
    ZQRC buildWhereIn(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx, ZQSTRING& whereClause);
    ZQRC buildWhereBetween(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx, ZQSTRING& whereClause);
    struct StepFind {
        const char* method;
        const char* signature;
        ZQLIST<SearchCriteria*>* findList;
        int andSeparator;
        DIRBase* within;  // the process or subject searched; null: any process
        bool withinStored;
        bool subject;
    };
    ZQRC openFind(const StepFind& find, Process& retProcess);
    // The open find lists (step, process) pairs, and the caller's process
    // object runs the processes' search beside it.
    bool findPaired = false;

    // The relation edits (bvrelationedits.cpp): stored and in Development;
    // the removal of the warehouse source (source) or target.
    ZQRC checkDevelopmentEdit(const char* method) const;
    ZQRC removeWarehouseLink(bool source);

    // The defaults of a new step (the subtype text from the configuration).
    static BVRecord newRecord();
    // Forgets the loaded collections: the next use reads them anew.
    void renewRelations();
    // The long values in the order they are stored and removed.
    ZQRC storeLongValues(const char* method);
    ZQRC removeLongValues();
    // Fetches one row of the prepared select into the step: 1 with a row,
    // 0 at the end or on a failure in rc (bvload.cpp).
    int loadRow(DIRSelect& select, ZQOdbcCursor& cursor, BVBuffer& buffer, ZQRC& rc);
    // The same for the next row of an open list whose statement binds the buffer.
    int loadRow(qmd::ListCursor& rows, BVBuffer& buffer, ZQRC& rc);
    // fetch() fetches the row, its common columns into the step.
    template <class Fetch>
    int loadFetched(BVBuffer& buffer, Fetch&& fetch);
    // Binds to the buffer the common columns as result columns first to
    // first + 4 and the step's 36 columns after them, in the order of
    // selectColumns; buildSelect's failure with the comment method.
    ZQRC bindRow(ZQOdbcCursor& cursor, BVBuffer& buffer, unsigned first, const char* method);
    // The next row of the list of steps made from triggered programs
    // (bvtriggermigration.cpp); at its end the list is closed and the
    // answer is 3142 with method.
    ZQRC loadMigratedRow(const char* method);
    // The long description and the long values are read again on next use.
    void unloadLongValues();
    // update's parts (bvupdate.cpp).
    ZQRC computeAtomicFlag(int& atomic, const char* comment);
    ZQRC checkRename();
    // The row and what follows from it, run inside update's savepoint.
    ZQRC writeBack(const char* method);
    ZQRC carryStatus();
    ZQRC carryRename();
    // A target getter's answer: the target's value, or the default.
    template <class Get>
    auto fromTarget(Get get, decltype(get(std::declval<DataResource&>())) fallback);
    // destroyId without revisiting a step deleted in the same call.
    static ZQRC destroyOnce(DIRId& ID, int destroyRel, std::vector<DIRId>& visited);
    // What the loaded step owns and its relation rows (destroyId with destroyRel).
    ZQRC destroyOwned(std::vector<DIRId>& visited);

    // --- the copy core and the deep copies (bvcopycore.cpp, bvdeepcopy.cpp) ---
    // src's values under newBVName in Development, stored as a new step with
    // src's agent site, program and triggered program (with their
    // parameters), managed, source and hidden tables, triggered steps,
    // conditions and schedules made anew. 3110 before anything is stored; a
    // later failure leaves nothing of the copy and carries the comment
    // "BusinessView::deleteCopiedBV".
    ZQRC commonCopy(BusinessView* src, const ZQSTRING& newBVName);
    ZQRC copyLinks(BusinessView* src);
    ZQRC copyAttributeLink(AttributeLink& link);
    // The copy core, then add, then the atomic flag: one savepoint's work.
    template <class Add>
    ZQRC copyAsOneUnit(BusinessView* src, const ZQSTRING& newBVName, Add add);
    // deepCopy's new target table with its columns, keys and maps.
    ZQRC copyTarget(BusinessView* src, DataResource& oldTable, const ZQSTRING& newTargetDRName,
                    InformationResource* newIR);
    // src's maps for this copy, when it has any (CopyMaps).
    ZQRC copyMapsOf(BusinessView* src, const ZQSTRING& irname, const ZQSTRING& drname, bool copyTarget);

    // --- the step's SQL (bvsql*.cpp, bvtokens.cpp) ---
    ZQRC genDeleteStmt();
    ZQRC genAlterStmt();
    ZQSTRING getBVEditionColName(ZQRC& rc);
    ZQRC genInsertStmt();
    ZQRC genGroupByClause();
    // The value of the token whose name follows position offset (the "&")
    // of text, and how many characters after the "&" it takes.
    ZQRC substituteToken(const ZQSTRING& text, std::size_t offset, TimeStamp tokenTS, std::int32_t bvEdtn,
                         int viewing, ZQSTRING& value, std::size_t& consumed);
    // A stored statement, tokenized; the getter's name added to a failure.
    template <class Take>
    ZQSTRING tokenizedStatement(Take take, TimeStamp tokenTS, std::int32_t bvEdtn, int viewing,
                                const char* method, ZQRC& rc);

    BVRecord row;
    int valid = 0;
    int previousStatus = Development;
    int renamed = 0;
    ZQSTRING previousName;
    int cascadeCondition = 0;
    DIRString createStmt;
    DIRString selectStmt;
    DIRString insertStmt;
    DIRString deleteStmt;
    DIRString alterStmt;
    DIRString groupByClause;
    DIRString euiJoinXY;
    DIRBinary blobData;
    DIRString fromPartOfSelect;
    DIRString updateStmt;
    std::unique_ptr<Relations> rel;
    BVScheduleList orderedSchedules;
    ZQPSORTEDLIST<Map> sortedMaps{64};
    // Where listFirstTOKENS and listNextTOKENS stand; a listing never
    // started is past its end.
    enumIterator tokensPosition;
};
