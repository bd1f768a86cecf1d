#include "systemkeywords.h"

#include "ProgParm.h"
#include "ZQSTRING.h"
#include "enumTable.h"

namespace qmd {
namespace {

// Every text is written out: none is derived from another when the set is written.
constexpr SystemKeyword kKeywords[] = {
    {.order = 1, .name = 45066, .keyword = "&STEPNAME",
     .parentName = 45090, .parent = "&PARENT.STEPNAME", .conditions = kEveryCondition},
    {.order = 2, .name = 45350, .keyword = "&PROCESSNAME",
     .parentName = 45413, .parent = "&PARENT.PROCESSNAME", .conditions = kEveryCondition},
    {.order = 3, .name = 45062, .keyword = "&COMPLETEDTS",
     .parentName = 45086, .parent = "&PARENT.COMPLETEDTS", .conditions = kEveryCondition},
    {.order = 4, .name = 45061, .keyword = "&SCHEDULETS",
     .parentName = 45085, .parent = "&PARENT.SCHEDULETS", .conditions = kEveryCondition},
    {.order = 5, .name = 45351, .keyword = "&RC",
     .parentName = 45414, .parent = "&PARENT.RC", .conditions = kFailure | kCompletion},
    {.order = 6, .name = 45352, .keyword = "&RCMESSAGE",
     .parentName = 45415, .parent = "&PARENT.RCMESSAGE", .conditions = kFailure | kCompletion},
    {.order = 7, .name = 45064, .keyword = "&NUMRETRIES",
     .parentName = 45088, .parent = "&PARENT.NUMRETRIES", .conditions = kFailure},
    {.order = 8, .name = 45059, .keyword = "&ROWCNT",
     .parentName = 45083, .parent = "&PARENT.ROWCNT", .conditions = kSuccess},
    {.order = 9, .name = 45065, .keyword = "&ROWCNTLAST",
     .parentName = 45089, .parent = "&PARENT.ROWCNTLAST", .conditions = kSuccess},
    {.order = 10, .name = 45042, .keyword = "&STMT", .parentName = 45082, .parent = "&PARENT.STMT"},
    {.order = 11, .name = 45028, .keyword = "&TDB", .parentName = 45068, .parent = "&PARENT.TDB"},
    {.order = 12, .name = 45029, .keyword = "&TUID", .parentName = 45069, .parent = "&PARENT.TUID"},
    {.order = 13, .name = 45030, .keyword = "&TPWD", .parentName = 45070, .parent = "&PARENT.TPWD"},
    {.order = 14, .name = 45031, .keyword = "&TTBN", .parentName = 45071, .parent = "&PARENT.TTBN"},
    {.order = 15, .name = 45100, .keyword = "&TARGETTABLESPACE",
     .parentName = 45101, .parent = "&PARENT.TARGETTABLESPACE"},
    {.order = 16, .name = 45102, .keyword = "&TARGETTABLEINDEX",
     .parentName = 45103, .parent = "&PARENT.TARGETTABLEINDEX"},
    {.order = 17, .name = 45027, .keyword = "&TARGETS",
     .parentName = 45067, .parent = "&PARENT.TARGETS"},
    {.order = 18, .name = 45032, .keyword = "&NSIR", .parentName = 45072, .parent = "&PARENT.NSIR"},
    {.order = 19, .name = 45034, .keyword = "&SDB", .parentName = 45074, .parent = "&PARENT.SDB"},
    {.order = 20, .name = 45035, .keyword = "&SUID", .parentName = 45075, .parent = "&PARENT.SUID"},
    {.order = 21, .name = 45036, .keyword = "&SPWD", .parentName = 45076, .parent = "&PARENT.SPWD"},
    {.order = 22, .name = 45037, .keyword = "&NSTB", .parentName = 45077, .parent = "&PARENT.NSTB"},
    {.order = 23, .name = 45038, .keyword = "&STBNS",
     .parentName = 45078, .parent = "&PARENT.STBNS"},
    {.order = 24, .name = 45033, .keyword = "&SOURCES",
     .parentName = 45073, .parent = "&PARENT.SOURCES"},
    {.order = 25, .name = 45039, .keyword = "&BE", .parentName = 45079, .parent = "&PARENT.BE"},
    {.order = 26, .name = 45041, .keyword = "&SBES", .parentName = 45081, .parent = "&PARENT.SBES"},
    {.order = 27, .name = 45040, .keyword = "&NSBE", .parentName = 45080, .parent = "&PARENT.NSBE"},
    {.order = 28, .name = 45050, .keyword = "&SCONNECT",
     .parentName = 45091, .parent = "&PARENT.SCONNECT"},
    {.order = 29, .name = 45104, .keyword = "&UDPMPUTS",
     .parentName = 45105, .parent = "&PARENT.UDPMPUTS"},
    {.order = 30, .name = 45026, .keyword = "&NP"},
    {.order = 31, .name = 45063, .keyword = "&AGENTSITE",
     .parentName = 45087, .parent = "&PARENT.AGENTSITE"},
    {.order = 32, .name = 45506, .keyword = "&TCONNECT",
     .parentName = 45506, .parent = "&PARENT.TCONNECT"},
};

// The keyword whose row marks the set as current, with the order number that marks it.
constexpr const char* kVersionKeyword = "&TARGETS";
constexpr std::int32_t kCurrentOrder = 17;

constexpr int kNoRow = 100;         // secondary code: the statement touched no row
constexpr int kDuplicateRow = -803;  // secondary code: the row exists already

bool isCurrent() {
    ProgParm marker;
    // A failed lookup counts as a set that is not current.
    return marker.retrieveZQParmData(kVersionKeyword) == 0 && marker.getOrderNo() == kCurrentOrder;
}

ZQRC deleteKeywords() {
    ProgParm any;
    ZQRC rc = any.deleteZQProgKeyEntries();
    return rc.GetSecondaryCode() == kNoRow ? ZQRC() : rc;
}

// Inserts the parameter as a new row; one that exists already counts as inserted.
ZQRC insert(ProgParm& parm) {
    ZQRC rc = parm.create(true);
    return rc.GetSecondaryCode() == kDuplicateRow ? ZQRC() : rc;
}

void markConditions(ProgParm& parm, std::uint8_t conditions) {
    if (conditions & kSuccess) parm.makeSuccessCondition();
    if (conditions & kFailure) parm.makeFailureCondition();
    if (conditions & kCompletion) parm.makeCompletionCondition();
}

// The keyword's row, then on the same object its parent form's: order
// number, keyword flag and conditions carry over.
ZQRC writeKeyword(const SystemKeyword& k) {
    ProgParm parm;
    ZQRC rc = parm.setName(enumTable::NLSLoadResString(k.name));
    if (rc == 0) rc = parm.setOrderNo(k.order);
    if (rc == 0) rc = parm.setParmData(k.keyword);
    if (rc == 0) rc = parm.setZQProgKey(true);
    if (rc != 0) return rc;
    markConditions(parm, k.conditions);
    if (rc = insert(parm); rc != 0 || !k.parent) return rc;
    rc = parm.setName(enumTable::NLSLoadResString(k.parentName));
    if (rc == 0) rc = parm.setParmData(k.parent);
    if (rc == 0) rc = insert(parm);
    return rc;
}

}  // namespace

std::span<const SystemKeyword> systemKeywords() { return kKeywords; }

}  // namespace qmd

ZQRC createZQKeyProgParmsZQPs() {
    using namespace qmd;
    if (isCurrent()) return ZQRC();
    if (ZQRC rc = deleteKeywords(); rc != 0) return rc;
    for (const SystemKeyword& k : kKeywords)
        if (ZQRC rc = writeKeyword(k); rc != 0) return rc;
    return ZQRC();
}
