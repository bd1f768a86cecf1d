// The kinds of metadata objects: their texts, their live-object counts and
// the registry through which DIRBase::retrieveIdBase makes an object of a
// kind without depending on the classes. Each class registers itself.
#include <mutex>

#include "DIRBase.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// The class name of each kind, by value.
constexpr const char* kKindTexts[DIRBase::kKinds] = {
    "None",           "BusinessView",   "BVAlias",         "BVSchedule",
    "InformationResource", "DataResource", "Attribute",    "SecurityGroup",
    "Map",            "ZQUser",         "BVSecurity",      "PIN",
    "AgentSite",      "AggreFunc",      "TrigFunc",        "AttributeLink",
    "UserFunction",   "ProgFunc",       "ProgParm",        "UDPGrouping",
    "ProgType",       "CustomCalender", "CalenderDate",    "PrimaryKey",
    "ForeignKey",     "KeyMap",         "Subject",         "FindAttributeKVT",
    "SearchCriteria", "Process",        "StarSchema",      "OLAPCube",
    "DRCorrelation",
};

bool inRange(int kind) { return kind >= 1 && kind < DIRBase::kKinds; }

// Kinds whose objects are never loaded by id: no class stands behind them.
bool hasClass(int kind) {
    return inRange(kind) && kind != DIRBase::PINType && kind != DIRBase::SearchCriteriaType;
}

struct KindEntry {
    DIRBase::KindFactory create = nullptr;
    DIRBase::KindLoader load = nullptr;
};

struct Registry {
    std::mutex mutex;
    KindEntry entries[DIRBase::kKinds];
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

ZQSTRING DIRBase::objectTypeToString(int kind) {
    return ZQSTRING(inRange(kind) ? kKindTexts[kind] : kKindTexts[NoType]);
}

DIRBase::objectType DIRBase::objectTypeFromString(const ZQSTRING& text) {
    for (int kind = 1; kind < kKinds; ++kind)
        if (text == ZQSTRING(kKindTexts[kind])) return static_cast<objectType>(kind);
    return NoType;
}

unsigned DIRBase::getInstCounter(int kind) {
    return kind >= 0 && kind < kKinds ? instCounter[kind].load() : 0;
}

bool DIRBase::registerKind(objectType kind, KindFactory create, KindLoader load) {
    if (!hasClass(kind) || !create || !load) return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries[kind] = {create, load};
    return true;
}

DIRBase* DIRBase::retrieveIdBase(DIRId& wanted, objectType kind, ZQRC& rc) {
    QmdTrace trace("DIRBase::retrieveIdBase");
    KindEntry entry;
    if (hasClass(kind)) {
        std::lock_guard<std::mutex> lock(registry().mutex);
        entry = registry().entries[kind];
    }
    if (!entry.create) {
        // Only these members change: a comment or tokens the caller set stay.
        rc.SetCode(qmd::kInvalidKind);
        rc.SetDomain(ZQRC::WhsQMD);
        rc.SetMethodName("DIRBase::RetrieveIdBase");
        stampOrigin(rc, moduleOrigin(qmd::kObjectsModule));
        rc.SetSystemMessage("Invalid Datatype");
        return nullptr;
    }
    DIRBase* object = entry.create();
    object->state = Read;
    rc = entry.load(*object, wanted);
    return object;
}
