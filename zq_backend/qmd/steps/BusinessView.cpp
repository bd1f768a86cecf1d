// The step as an object: construction with its defaults, long values and
// relation collections, the setters and getters, the status and step-type
// texts.
#include "BusinessView.h"

#include "AggreFunc.h"
#include "AttributeLink.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "Map.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "TrigFunc.h"
#include "ZQConfiguration.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

// Registration is a side effect of initializing this constant, so it runs during static
// initialization. The constructor's mention of it only marks it as used; nothing tests the value.
const bool registered = DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType);

constexpr std::size_t kContactChars = 64;

// The configured text of component QMD under key; a failed lookup gives
// the empty text and is not reported.
ZQSTRING configuredText(const char* key) {
    ZQRC unread;
    return ZQConfiguration::getValueString(COMP_QMD, key, unread);
}

// The configuration keys of the step types' display texts, by step type.
const char* stepTypeKey(int stepType) {
    switch (stepType) {
        case 1: return "KVTJWV_UDPGROUP";
        case 2: return "KVTKWB_UDPGROUP";
        case 3: return "KVTXJW_UDPGROUP";
        case 4: return "ZQP_STATS_GROUP";
        case 5: return "KVT_OLD_KVTPROGRAMS";
        case 6: return "ESS_BAS_GROUP";
        case 7: return "FILE_GROUP";
        case 8: return "UDPGROUP_SQL";
        case 9: return "WARE_TRAMS";
        case 10: return "REPLICATION_GROUP";
        case 11: return "USERDEFINED_GROUP";
        case 14: return "SAP_GROUP";
        case 15: return "WEB_GROUP";
        // Types without a key, such as 12, 13 and 16, end here. getStepTypeStr answers 16 itself
        // and turns null into the empty text without a configuration lookup.
        default: return nullptr;
    }
}

// The configuration keys of the national-language status texts.
constexpr const char* kStatusKeys[] = {"BV_Development", "BV_Test", "BV_Production"};

// Casts to the member's own type, so integer and enumeration members share one helper. There is no
// range check and the answer is success every time; the caller passes a value that the member can
// hold.
template <class Field, class Value>
ZQRC assign(Field& field, Value value) {
    field = static_cast<Field>(value);
    return ZQRC();
}

}  // namespace

// The arguments after the step are the relation name, the step's end of it (0 source, 1 target),
// the kind of object at the other end, and 1 where at most one link is allowed. Two members may
// therefore share a name: preTo and preFrom read BV_PRECASCADE_TO_BV from opposite ends. C++
// initializes members in the order the struct declares them, not in the order of this list, so a
// new collection belongs at the same place in both.
BusinessView::Relations::Relations(BusinessView* s)
    : aliases(s, "BV_TO_BVAlias", 0, BVAliasType, 0),
      schedules(s, "BV_TO_Schedule", 0, BVScheduleType, 0),
      inputs(s, "BV_TO_Input_DR", 0, DataResourceType, 0),
      cubes(s, "BV_TO_OLAPCube", 0, OLAPCubeType, 0),
      output(s, "BV_TO_Output_DR", 0, DataResourceType, 1),
      maps(s, "BV_TO_Map", 1, MapType, 0),
      links(s, "BV_TO_AttLink_Rel", 1, AttributeLinkType, 0),
      agentSite(s, "BV_TO_AgentSite", 1, AgentSiteType, 1),
      childTo(s, "BV_TO_ChildBV", 0, BusinessViewType, 0),
      childFrom(s, "BV_TO_ChildBV", 1, BusinessViewType, 0),
      preTo(s, "BV_PRECASCADE_TO_BV", 0, BusinessViewType, 0),
      preFrom(s, "BV_PRECASCADE_TO_BV", 1, BusinessViewType, 0),
      postTo(s, "BV_POSTCASCADE_TO_BV", 0, BusinessViewType, 0),
      postFrom(s, "BV_POSTCASCADE_TO_BV", 1, BusinessViewType, 0),
      postFailTo(s, "BV_POSTCAS_TO_BVFAIL", 0, BusinessViewType, 0),
      postFailFrom(s, "BV_POSTCAS_TO_BVFAIL", 1, BusinessViewType, 0),
      aggreFunc(s, "BV_TO_AggregFunc", 0, AggreFuncType, 1),
      security(s, "BV_TO_Security", 0, BVSecurityType, 0),
      trigFunc(s, "BV_TO_TrigFunc", 0, TrigFuncType, 1),
      triggeredFrom(s, "BV_TO_TriggeredFrom", 0, TrigFuncType, 0),
      managed(s, "BV_TO_UDPManagedDR", 0, DataResourceType, 0),
      sourceIR(s, "BV_TO_SourceIR", 0, InformationResourceType, 1),
      subjects(s, "COLL_TO_BV", 1, SubjectType, 0),
      managedCascade(s, "BV_TO_UDPManagedDRC", 0, DataResourceType, 0),
      updateGroup(s, "BV_TO_UpdateSG", 0, SecurityGroupType, 1),
      targetIR(s, "BV_TO_TargetIR", 0, InformationResourceType, 1),
      triggeredFromFail(s, "BV_TO_TrigFromFail", 0, TrigFuncType, 0),
      // A step is in at most one process and follows at most one process each
      // way: linking it to another process takes it from the first.
      process(s, "Process_TO_BV", 1, ProcessType, 1),
      processSuccess(s, "Process_TO_BVPOSTCAS", 1, ProcessType, 1),
      processFailure(s, "Process_TO_BVPOSTCAF", 1, ProcessType, 1),
      notifyUsers(s, "BV_NOTIFY_USERS", 0, ZQUserType, 0),
      notifyGroups(s, "BV_NOTIFY_GROUPS", 0, SecurityGroupType, 0),
      // Any number: a step may read one table under several correlations.
      correlations(s, "BV_TO_Correlation", 0, DRCorrelationType, 0),
      hidden(s, "BV_TO_Hidden_DR", 0, DataResourceType, 0) {}

BusinessView::BusinessView() : row(newRecord()), rel(std::make_unique<Relations>(this)) {
    (void)registered;
    // Must precede the count at the end, which uses it as index. The destructor decrements the
    // slot of the same type, so the type has to stay unchanged for the object's life.
    type = BusinessViewType;
    longDescription.setName("BVLDesc");
    // These names are the keys by which getLongText finds a text. A new long text needs an entry
    // here and in the loop there, or it cannot be found by name.
    const std::pair<DIRString*, const char*> texts[] = {
        {&createStmt, "BVcreate"},   {&selectStmt, "BVselect"},         {&insertStmt, "BVinsert"},
        {&deleteStmt, "BVdelete"},   {&alterStmt, "BValter"},           {&groupByClause, "BVgroupBy"},
        {&euiJoinXY, "BVEUIJoinXY"}, {&fromPartOfSelect, "BVfrompart"}, {&updateStmt, "BVupdate"},
    };
    for (const auto& [text, textName] : texts) {
        text->setName(textName);
        text->setOwner(this);
    }
    // Named apart from the table because it is a DIRBinary, not a DIRString. getLongText does not
    // search it, so asking there for BLOBDATA gives the not-found failure.
    blobData.setName("BLOBDATA");
    blobData.setOwner(this);
    ++instCounter[type];
}

BusinessView::~BusinessView() {
    rel.reset();  // the collections leave the base's registry before it goes
    --instCounter[type];
}

BVRecord BusinessView::newRecord() {
    BVRecord r;
    r.stepSubType = configuredText("GENERIC_SQL");
    return r;
}

// The old collections go first, so that they have left the base's registry before the new ones
// enter it; assigning the new set directly would have both registered for a moment. Collection
// pointers handed out earlier, for example by getMapList, dangle after this call.
void BusinessView::renewRelations() {
    rel.reset();
    rel = std::make_unique<Relations>(this);
}

// --- setters -------------------------------------------------------------------------

ZQRC BusinessView::setName(const ZQSTRING& text) {
    // The limit counts bytes of the converted text, while setContact counts characters. Text that
    // isStorableText refuses gets the same too-long code, and the held name then stays. An empty
    // name is not refused for its length; validateAttributes answers it with 3801.
    if (text.toAscii().size() > kNameBytes || !qmd::isStorableText(text)) return qmd::failure(qmd::kTooLong, kBVModule);
    name = text;
    return ZQRC();
}

ZQRC BusinessView::setContact(const ZQSTRING& text) {
    // Exactly 64 characters pass and 65 are refused, leaving the held contact as it was.
    if (text.length() > kContactChars || !qmd::isStorableText(text))
        return qmd::failure(qmd::kTooLong, kBVModule, "BusinessView::setContact", {"contact", kBVClass});
    row.contact = text;
    return ZQRC();
}

ZQRC BusinessView::setStatus(statusEnum value) {
    // Only a real change moves the previous status. Development set to Test records Development;
    // setting Test again keeps that record, where an unconditional assignment would overwrite it
    // with Test.
    if (value != row.status) previousStatus = row.status;
    row.status = value;
    return ZQRC();
}

// The version is narrowed to 16 bits before it is stored, so only -32768 to 32767 arrive
// unchanged.
ZQRC BusinessView::setVersion(int value) { return assign(row.version, static_cast<std::int16_t>(value)); }
ZQRC BusinessView::setTraceLevel(int value) { return assign(row.traceLevel, value); }
ZQRC BusinessView::setEnableTrace(int value) { return assign(row.enableTrace, value); }
ZQRC BusinessView::setPrimaryKeyNew(int value) { return assign(row.primaryKeyNew, value); }
ZQRC BusinessView::setForeignKeyNew(int value) { return assign(row.foreignKeyNew, value); }
ZQRC BusinessView::setCommitDelete(int value) { return assign(row.commitDelete, value); }
ZQRC BusinessView::setCommitRowCount(long value) { return assign(row.commitRowCount, value); }
ZQRC BusinessView::setSelectDistinct(int value) { return assign(row.selectDistinct, value); }
ZQRC BusinessView::setGroupBy(int value) { return assign(row.groupBy, value); }
ZQRC BusinessView::setHaving(int value) { return assign(row.having, value); }
ZQRC BusinessView::setHasSchedules(int value) { return assign(row.schedulesFlag, value); }
ZQRC BusinessView::setHasMultiDRLink(int value) { return assign(row.multiDRLinkFlag, value); }
ZQRC BusinessView::setDataNotPresentBehavior(DNPBehavior value) { return assign(row.dataNotPresent, value); }
ZQRC BusinessView::setSQLWarningBehavior(SQLWBehavior value) { return assign(row.sqlWarning, value); }
ZQRC BusinessView::setByRequestSchedule(int value) { return assign(row.byRequestSchedule, value); }
ZQRC BusinessView::setDependencyFlag(int value) { return assign(row.dependencyFlag, value); }
ZQRC BusinessView::setRetryInterval(long value) { return assign(row.retryInterval, value); }
ZQRC BusinessView::setRetryCount(long value) { return assign(row.retryCount, value); }
ZQRC BusinessView::setCreateTarTab(int value) { return assign(row.createTarTab, value); }
ZQRC BusinessView::setAutoGenSelectStmt(int value) { return assign(row.autoGenSelectStmt, value); }
ZQRC BusinessView::setUserGenUpdateStmt(int value) { return assign(row.userGenUpdateStmt, value); }
ZQRC BusinessView::setAutoGenCreateStmt(int value) { return assign(row.autoGenCreateStmt, value); }
ZQRC BusinessView::setGrantToPublic(int value) { return assign(row.grantToPublic, value); }

ZQRC BusinessView::setProgFuncId(const DIRId& value) {
    row.progFuncId = value.toString();
    return ZQRC();
}

void BusinessView::setBVType(std::uint32_t value) {
    // The value is stored signed and getBVType casts it back, so a kind such as 0x20000 reads back
    // unchanged, while 0 reads back as 2.
    row.bvType = static_cast<std::int32_t>(value == 0 ? 2 : value);
}

ZQRC BusinessView::setEUIJoinXY(const ZQSTRING& text) {
    // An empty text leaves the held layout alone and still answers success, so this setter cannot
    // clear it.
    euiJoinXY.setValue(text);
    return ZQRC();
}

// --- getters ---------------------------------------------------------------------------

DataResource* BusinessView::getOutputDataResource(ZQRC& rc) { return rel->output.getFirst(rc); }
// The object returned belongs to its collection; it must not be deleted by the caller or used
// after renewRelations.
AggreFunc* BusinessView::getAggreFunc(ZQRC& rc) { return rel->aggreFunc.getFirst(rc); }
TrigFunc* BusinessView::getTrigFunc(ZQRC& rc) { return rel->trigFunc.getFirst(rc); }
SecurityGroup* BusinessView::getUpdateSecurityGroup(ZQRC& rc) { return rel->updateGroup.getFirst(rc); }
Process* BusinessView::getProcess(ZQRC& rc) { return rel->process.getFirst(rc); }
Process* BusinessView::getProcessNotificationSuccess(ZQRC& rc) { return rel->processSuccess.getFirst(rc); }
Process* BusinessView::getProcessNotificationFailure(ZQRC& rc) { return rel->processFailure.getFirst(rc); }

DIRId BusinessView::getProgFuncId() const {
    DIRId value;
    // The temporary from toAscii lives until the end of this statement, which keeps the pointer
    // valid during the call. Storing the pointer in a variable first would leave it dangling.
    value.setValue(row.progFuncId.toAscii().c_str());
    return value;
}

namespace {

// A retry member that a NULL column left at -99 takes the configured value.
long retryValue(std::int32_t& member, const char* key, ZQRC& rc) {
    // member refers to the step's row, so the configured number replaces the mark there. With
    // RETRY_COUNT configured as 3, the first getRetryCount turns -99 into 3 and later calls return
    // 3 without a lookup. For any other held value rc is left as it came.
    if (member == bvcol::kRetryFromConfiguration)
        member = ZQConfiguration::getValueInt(COMP_QMD, key, rc);
    return member;
}

}  // namespace

long BusinessView::getRetryInterval(ZQRC& rc) { return retryValue(row.retryInterval, "RETRY_INTERVAL", rc); }
long BusinessView::getRetryCount(ZQRC& rc) { return retryValue(row.retryCount, "RETRY_COUNT", rc); }

ZQSTRING BusinessView::getEUIJoinXY() {
    ZQRC unread;
    // The read's result is dropped here; getLongText with BVEUIJoinXY returns the same text and
    // reports a failure.
    return euiJoinXY.getValue(unread);
}

ZQSTRING BusinessView::getLongText(const char* textName, ZQRC& rc) {
    for (DIRString* text : {&createStmt, &selectStmt, &insertStmt, &deleteStmt, &alterStmt, &groupByClause,
                            &euiJoinXY, &fromPartOfSelect, &updateStmt})
        if (ZQSTRING(text->getName()) == ZQSTRING(textName)) return text->getValue(rc);
    rc = qmd::failure(qmd::kNotFound, kBVModule, "BusinessView::getLongText", {kBVClass, textName});
    return ZQSTRING();
}

// --- texts -------------------------------------------------------------------------------

ZQSTRING BusinessView::getStepTypeStr() {
    // Answered before the key lookup, because this type has a fixed text and no configuration key.
    if (row.populationType == 16) return "Hidden";
    const char* key = stepTypeKey(row.populationType);
    return key ? configuredText(key) : ZQSTRING();
}

ZQSTRING BusinessView::statusEnumToString(statusEnum value, int nls) {
    // Also guards the array index below. The 0 that statusEnumFromString gives for an unknown text
    // comes out as None, with or without nls.
    if (value < Development || value > Production) return "None";
    // The index relies on the three states being numbered 1 to 3: Test, as 2, takes entry 1,
    // BV_Test.
    return nls ? configuredText(kStatusKeys[value - 1]) : bvcol::statusText(value);
}

BusinessView::statusEnum BusinessView::statusEnumFromString(const ZQSTRING& text, int nls) {
    if (!nls) return static_cast<statusEnum>(bvcol::statusFromText(text));
    // Reverses that index, so a match at i = 2 gives 3, Production. If two states are configured
    // with the same text, the earlier one wins.
    for (int i = 0; i < 3; ++i)
        if (text == configuredText(kStatusKeys[i])) return static_cast<statusEnum>(i + 1);
    return static_cast<statusEnum>(0);
}
