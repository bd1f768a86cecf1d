// The record of a process: its fields, collections and long values, and the
// checks on it.
#include "Process.h"

#include "ZQConfiguration.h"
#include "procmodule.h"
#include "processcolumns.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

// Initialised when the program loads, which registers the kind before main uses it; the
// constructor names the constant so that it counts as used.
const bool registered = DIRBase::registerKind<Process>(DIRBase::ProcessType);

using rowcol::Form;

// The order must follow the proccol constants, because populateProxy picks the captured values by
// those indexes.
constexpr rowcol::Spec kSpecs[proccol::kCount] = {
    {.name = "SubjectName", .form = Form::Text, .width = 80},
    {.name = "contact", .form = Form::Text, .width = Process::kContactUnits},
    {.name = "processType", .form = Form::Integer},
    {.name = "scheduleActivated", .form = Form::Small},
};

}  // namespace

namespace proccol {

// The span stays valid for the whole run, since it views a static array.
std::span<const rowcol::Spec> specs() { return kSpecs; }

// Built anew on each call, so it follows the prefix configured at that moment.
ZQSTRING table() { return ZQConfiguration::getPrefix() + ".Process"; }

}  // namespace proccol

// A subject holds a process at most once; every other side may hold many.
// The process may follow, and be followed by, any number of processes.
Process::Process()
    : subjectRel(this, "COLL_TO_Process", 1, SubjectType, 1),
      stepRel(this, "Process_TO_BV", 0, BusinessViewType, 0),
      tableRel(this, "Process_TO_DR", 0, DataResourceType, 0),
      stepSuccessRel(this, "Process_TO_BVPOSTCAS", 0, BusinessViewType, 0),
      stepFailureRel(this, "Process_TO_BVPOSTCAF", 0, BusinessViewType, 0),
      scheduleRel(this, "Process_TO_BVSchedul", 0, BVScheduleType, 0),
      groupRel(this, "Process_TO_SG", 0, SecurityGroupType, 0),
      processSuccessRel(this, "Process_TO_PRPOSTCAS", 0, ProcessType, 0),
      processFailureRel(this, "Process_TO_PRPOSTCAF", 0, ProcessType, 0),
      followedOnFailureRel(this, "Process_TO_PRPOSTCAF", 1, ProcessType, 0),
      followedOnSuccessRel(this, "Process_TO_PRPOSTCAS", 1, ProcessType, 0) {
    (void)registered;
    type = ProcessType;
    longDescription.setName("ProcessDesc");
    graphicsData.setName("graphicsData");
    graphicsData.setOwner(this);
    guiPositions.setName("GUIPositions");
    guiPositions.setOwner(this);
    // Needs type to be set already; the destructor lowers the same counter, so type must not
    // change during the object's life.
    ++instCounter[type];
}

Process::~Process() {
    // Closed first, while the row buffer and the id bound to the open statement still exist.
    closeList();
    --instCounter[type];
}

ZQRC Process::setSubjectName(const ZQSTRING& input) {
    subjectName = input;
    return ZQRC();
}

ZQRC Process::setContact(const ZQSTRING& input) {
    // 64 units pass and 65 are refused, before the member is touched.
    if (input.size() > kContactUnits || !qmd::isStorableText(input)) return qmd::failure(qmd::kTooLong, kProcessModule);
    contact = input;
    return ZQRC();
}

ZQRC Process::setProcessType(long input) {
    processType = input;
    return ZQRC();
}

// The object keeps the full int until it is loaded again: 40000 is stored in 16 bits and comes
// back as -25536.
ZQRC Process::setScheduleActivated(int input) {
    scheduleActivated = input;
    return ZQRC();
}

ZQRC Process::setGraphicsData(long length, const void* newGraphicsData) {
    graphicsData.setData(length, newGraphicsData);
    return ZQRC();
}

long Process::getGraphicsDataLength(ZQRC& rc) { return graphicsData.getLength(rc); }

const void* Process::getGraphicsData(ZQRC& rc) { return graphicsData.getData(rc); }

ZQRC Process::isInUse() {
    constexpr const char* kMethod = "Process::isInUse";
    if (!stored) return qmd::failure(qmd::kNotStored, kProcessModule, kMethod);
    ZQRC rc;
    const int steps = stepRel.entries(rc);
    if (rc == 0 && steps > 0) return qmd::failure(qmd::kObjectInUse, kProcessModule, kMethod);
    // A failed count is returned as its own error, so a non-zero result does not by itself mean
    // that the process has steps.
    return rc;
}

int Process::validateTimeStamp() {
    // The row is read into a second object, so this one keeps its unsaved changes and its open
    // list.
    Process row;
    DIRId ID = id;
    // A row that cannot be read is compared as if written just now.
    const TimeStamp storedTs = row.retrieveId(ID) == 0 ? row.getUpdateTs() : TimeStamp();
    return storedTs == updateTs ? 1 : 0;
}

ZQRC Process::validateAttributes() {
    if (name.empty())
        return qmd::failure(qmd::kNoNameGiven, kProcessModule, "Process::validateAttributes");
    return ZQRC();
}

ZQRC Process::addColumnsSelect(DIRSelect& sparm, ProcessTableColumns& data) {
    if (ZQRC rc = data.addTo(sparm); rc != 0) return rc.AddComment("Process::addColumnsSelect");
    return ZQRC();
}

// Covers only the four columns of kSpecs; the id, name and update time stamp are not set here.
void Process::populateProxy(const ProcessTableColumns& data) {
    const rowcol::Values v = data.capture();
    subjectName = rowcol::text(v[proccol::SubjectName], subjectName);
    contact = rowcol::text(v[proccol::contact], contact);
    processType = rowcol::number(v[proccol::processType], processType);
    // A smallint, widened with its sign.
    scheduleActivated = static_cast<int>(rowcol::number(v[proccol::scheduleActivated], scheduleActivated));
}

void Process::takeRow(const ProcessTableColumns& data) {
    populateProxy(data);
    stored = 1;
    // One object is reused for row after row of a list, so without these calls it could show the
    // long values of the process before.
    longDescription.unload();
    graphicsData.unload();
    guiPositions.unload();
}
