// The generated-column section's SELECT, its prepare against an external
// reference table and the section's load into an agent's SQL context.
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "sqldlob.h"
#include "sqlr.h"
#include "sqlocp.h"
#include "sqluCGenColSection.h"
#include "sqluColumn.h"
#include "sqluRefTable.h"
#include "sqlucatutil.h"
#include "sqluint.h"

namespace {

constexpr const char* kSource = "sqluGenColPrepare";
constexpr const char* kProbe = "SQLUGEN";
constexpr int32_t kNoMemory = SQLU_SQLCODE_NO_MEMORY;

// Writes `name` in double quotes, each '"' inside it doubled.
char* quoted(char* at, const char* name, int32_t length) {
    *at++ = '"';
    for (int32_t i = 0; i < length; ++i) {
        if (name[i] == '"') *at++ = '"';
        *at++ = name[i];
    }
    *at++ = '"';
    return at;
}

int32_t quotes(const char* name, int32_t length) {
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) n += name[i] == '"';
    return n;
}

// A column's code page; none without the load's code pages.
uint16_t codePageOf(const sqluCodePageSection* codePages, int32_t cp1, int32_t cp2, int32_t type) {
    return codePages ? uint16_t(sqluColumn::getCodepage(codePages, cp1, cp2, uint16_t(type))) : 0;
}

int rule(sqle_agent_privatecb* agent, sqlca* ca, int32_t code, const char* text, int line) {
    return sqluCatRule(agent, ca, kProbe, code, text, kSource, line);
}

// The section areas of the SQL contexts: what each agent's loaded section
// is known by, and the last section loaded under each number, which the
// agents that take sections from a sibling context copy.
struct SectionAreas {
    std::mutex mutex;
    std::map<const sqle_agent_privatecb*, std::array<int32_t, SQLU_GENCOL_SECTION_ID_WORDS>> byAgent;
    std::map<int32_t, std::array<int32_t, SQLU_GENCOL_SECTION_ID_WORDS>> bySection;
};
SectionAreas& areas() {
    static SectionAreas a;
    return a;
}

}  // namespace

int sqluCGenColSection::buildSelect(const char* table, int32_t tableLength, const char* schema, int32_t schemaLength,
                                    sqlca* ca) {
    if (tableLength < 0 || schemaLength < 0 || (tableLength && !table) || (schemaLength && !schema))
        return sqluCatSqlca(ca, SQLU_SQLCODE_SYSTEM_ERROR, kProbe, {"buildSelect"});
    // The text's size with its quotes, blanks and commas, plus one byte for
    // every quote a name doubles.
    int64_t size = 7 + 5 + int64_t(schemaLength) + tableLength + 28 + quotes(table, tableLength) +
                   quotes(schema, schemaLength);
    for (int32_t i = 0; i < defs.columnCount; ++i) {
        const char* name = defs.columns[i].name;
        const int32_t n = int32_t(strnlen(name, sizeof defs.columns[i].name));
        size += n + 4 + quotes(name, n);
    }
    if (size > SQLU_GENCOL_MAX_TEXT || allocText(int32_t(size)) != 0)
        return sqluCatSqlca(ca, kNoMemory, "SQLUGENC", {});
    char* at = text;
    std::memcpy(at, "SELECT ", 7);
    at += 7;
    for (int32_t i = 0; i < defs.columnCount; ++i) {
        const char* name = defs.columns[i].name;
        at = quoted(at, name, int32_t(strnlen(name, sizeof defs.columns[i].name)));
        if (i + 1 < defs.columnCount) *at++ = ',';
        *at++ = ' ';
    }
    std::memcpy(at, "FROM ", 5);
    at = quoted(at + 5, schema, schemaLength);
    *at++ = '.';
    at = quoted(at, table, tableLength);
    *at++ = 0;
    textLength = int32_t(at - text);
    return 0;
}

namespace {

// The prepare's frame: what it changes in the agent's SQL context, given
// back on every path.
struct Prepare {
    sqle_agent_privatecb* agent;
    sqlca* ca;
    sqlca* contextSqlca;
    sqluRefTable* created = nullptr;
    ~Prepare() { agent->uc.ca = contextSqlca; }
};

int registerReferences(Prepare& p, const sqluCGenColDefs& defs, const char* table, int32_t tableLength,
                       const char* schema, int32_t schemaLength, const int32_t* cp1, const int32_t* cp2,
                       const sqluCodePageSection* codePages) {
    sqluRefTable* t = sqluRefTableOf(p.agent);
    if (!t) {
        t = p.created = new (std::nothrow) sqluRefTable;
        if (!t) {
            (void)sqluReportErrToDiag("GenColMgr: error creating external reference table.", kNoMemory, 0, __LINE__,
                                      kSource);
            return sqluCatSqlca(p.ca, kNoMemory, "SQLUGENC", {});
        }
        sqluRefTableRegister(p.agent, t);
    }
    for (int32_t i = 0; i < defs.refCount; ++i) {
        const sqluGenColInfoRef& r = defs.refs[i];
        auto* e = new (std::nothrow) sqluRefTableEntry;
        const char* parts[4] = {r.name, table, schema, ""};
        const int32_t lengths[4] = {int32_t(strnlen(r.name, sizeof r.name)), tableLength, schemaLength, 0};
        if (!e || e->key.set(parts, lengths, 0) != 0) {
            delete e;
            return rule(p.agent, p.ca, SQLO_NO_MEMORY, "Error registering external variable.", __LINE__);
        }
        e->registerOrder = i;
        e->type = r.type;
        e->attribute28 = r.attrB;
        e->maxLength = r.maxLength;
        e->scale = r.scale;
        e->attribute12 = r.attrA;
        const int32_t c = r.columnIndex;
        e->codePage = codePageOf(codePages, cp1 && c >= 0 ? cp1[c] : 0, cp2 && c >= 0 ? cp2[c] : 0, r.type);
        t->insert(e);
    }
    return 0;
}

int runPrepare(Prepare& p, const char* text, int32_t textLength, int32_t sectionNumber, SQLE_UC_INTERFACE* after) {
    sqle_agent_privatecb* agent = p.agent;
    const SQLE_UC_INTERFACE saved = agent->uc;
    SQLE_UC_INTERFACE& uc = agent->uc;
    std::memset(&uc, 0, sizeof uc);
    static const SQLR_UC_CALLBACKS noop{nullptr, sqluGenSectionNoop, nullptr, nullptr, nullptr};
    int32_t statementLength = textLength > 0 ? textLength - 1 : 0;
    int rc = sqlu_build_UCintfc(agent, nullptr, nullptr, 9, nullptr, nullptr, nullptr, nullptr, &sectionNumber, p.ca,
                                &uc, nullptr, nullptr, const_cast<char*>(text), &statementLength, nullptr);
    if (rc == 0) rc = kvtUCSetRequest(&uc, 9, text, uint32_t(statementLength), &noop);
    if (rc != 0) {
        agent->uc = saved;
        return rule(agent, p.ca, rc, "Error building internal request structure.", __LINE__);
    }
    sqloinca(p.ca);
    uc.ca = p.ca;
    rc = sqlrr_prepare(&uc);
    *after = uc;
    agent->uc = saved;
    agent->uc.state |= after->state;
    agent->uc.flags |= after->flags;
    return rc;
}

}  // namespace

int sqluCGenColSection::prepare(sqle_agent_privatecb* agent, int32_t partitioned, int32_t sectionNumber,
                                const char* table, int32_t tableLength, const char* schema, int32_t schemaLength,
                                const int32_t* cpAttr1, const int32_t* cpAttr2,
                                const sqluCodePageSection* codePages, sqlca* ca) {
    if (defs.columnCount == 0) return 0;  // nothing is generated: no section
    if (!agent || !text) return sqluCatSqlca(ca, SQLU_SQLCODE_SYSTEM_ERROR, kProbe, {"prepare"});
    const sqlca callerSqlca = *ca;
    Prepare p{agent, ca, agent->uc.ca};
    int rc = registerReferences(p, defs, table, tableLength, schema, schemaLength, cpAttr1, cpAttr2, codePages);
    if (rc == 0) {
        SQLE_UC_INTERFACE after{};
        const int call = runPrepare(p, text, textLength, sectionNumber, &after);
        if (call != 0 || ca->sqlcode < 0) {
            rc = rule(agent, ca, call, "Error preparing section.", __LINE__);
        } else if (after.state & SQLE_UC_STATE_RDS_ROLLBACK) {
            (void)sqluReportErrToDiag("rc == 0, sqlcode >= 0, but RDS attempted rollback.", SQLU_SQLCODE_SYSTEM_ERROR,
                                      0, __LINE__, kSource);
            (void)sqluLogErrData("kvtUCintfcOut", &after, sizeof after, 1);
            rc = sqluCatSqlca(ca, SQLU_SQLCODE_SYSTEM_ERROR, kProbe, {"rollback inconsistency"});
        } else if ((rc = sqluGenSectionLoad(agent, partitioned ? 1 : 0, sectionNumber, ca)) != 0) {
            (void)sqluReportErrToDiag("Problem loading section.", rc, 0, __LINE__, kSource);
        } else {
            sqluGenSectionArea(agent, sectionId);
        }
    }
    if (p.created) {
        (void)p.created->clear();
        delete p.created;
        sqluRefTableRegister(agent, nullptr);
    }
    if (callerSqlca.sqlcode > 0 && ca->sqlcode == 0) *ca = callerSqlca;
    return rc;
}

// ------------------------------------------------------------ section load

void sqluGenSectionArea(const sqle_agent_privatecb* agent, int32_t* words) {
    SectionAreas& a = areas();
    std::lock_guard<std::mutex> g(a.mutex);
    const auto it = a.byAgent.find(agent);
    if (it == a.byAgent.end()) std::memset(words, 0, sizeof(int32_t) * SQLU_GENCOL_SECTION_ID_WORDS);
    else std::memcpy(words, it->second.data(), sizeof(int32_t) * SQLU_GENCOL_SECTION_ID_WORDS);
}

void sqluGenSectionReset() {
    SectionAreas& a = areas();
    std::lock_guard<std::mutex> g(a.mutex);
    a.byAgent.clear();
    a.bySection.clear();
}

// The section area's words: the section number, the loaded mark, the
// subsections and the second indicator (this engine runs a generated-column
// section as one subsection, so both stay 0).
enum { kWordSection, kWordLoaded, kWordSubsections, kWordIndicator };

extern "C" void sqluGenSectionSetInfo(sqle_agent_privatecb* agent, int32_t kind) {
    (void)agent;
    (void)kind;  // the context's attributes are the area itself here
}

extern "C" int sqluGenSectionLoad(sqle_agent_privatecb* agent, int32_t kind, int32_t sectionNumber, sqlca* ca) {
    if (!agent) return sqluCatSqlca(ca, SQLU_SQLCODE_SYSTEM_ERROR, kProbe, {"sqluGenSectionLoad"});
    SectionAreas& a = areas();
    std::array<int32_t, SQLU_GENCOL_SECTION_ID_WORDS> area{};
    {
        std::lock_guard<std::mutex> g(a.mutex);
        if (kind == 2) {
            // A formatter's data formatter takes the section its load's
            // coordinator loaded: the sibling context.
            const auto it = a.bySection.find(sectionNumber);
            if (it == a.bySection.end()) {
                (void)sqluReportErrToDiag("Error loading section at coordinator.", sectionNumber, kind, __LINE__,
                                          kSource);
                return sqluCatSqlca(ca, SQLU_SQLCODE_SYSTEM_ERROR, kProbe, {"sqluGenSectionLoad"});
            }
            area = it->second;
        } else {
            area[kWordSection] = sectionNumber;
            area[kWordLoaded] = 1;
            a.bySection[sectionNumber] = area;
        }
        a.byAgent[agent] = area;
    }
    sqluGenSectionSetInfo(agent, kind);
    if (area[kWordSubsections] > 0 || area[kWordIndicator] != 0)
        return sqluCatSqlca(ca, SQLU_SQLCODE_SYSTEM_ERROR, kProbe, {"Unexpected load gencol section."});
    return 0;
}

int sqluGenSectionLoadAtNode(const sqluCGenColSection* section, sqle_agent_privatecb* agent, int32_t sectionNumber,
                             int32_t kind, sqlca* ca) {
    SectionAreas& a = areas();
    {
        // The shipped id becomes the node's own, its first word cleared for
        // the load to fill.
        std::lock_guard<std::mutex> g(a.mutex);
        auto& area = a.byAgent[agent];
        std::memcpy(area.data(), section->sectionId, sizeof section->sectionId);
        area[kWordSection] = 0;
    }
    const int rc = sqluGenSectionLoad(agent, kind, sectionNumber, ca);
    if (rc != 0) (void)sqluReportErrToDiag("Error loading section.", rc, 0, __LINE__, kSource);
    return rc;
}

// ----------------------------------------------------- callbacks and LOBs

extern "C" int sqluNoBuffer(void*, void** out) {
    if (out) *out = nullptr;
    return 1;
}

extern "C" int sqluGenSectionNoop(void*) { return 0; }

extern "C" int sqluGenColInput(void*, void*) {
    // The data formatter's bind-in takes the request once it is built.
    (void)sqluReportErrToDiag("sqluGenColInput", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__, kSource);
    return SQLU_SQLCODE_SYSTEM_ERROR;
}

// The 52-byte input descriptor of a LOB value: the piece list's 8 bytes
// (count 1, the code page), its one 40-byte piece header (the length as
// the value's and the piece's, padded to 4 at byte 8, the code page, kind
// 5 inline, the instance code page at byte 20) and the two table
// attributes at 48 and 50.
extern "C" int sqluGenColumnDesc(sqle_agent_privatecb* agent, uint16_t tableAttr1, uint16_t tableAttr2,
                                 int32_t cpAttr1, int32_t cpAttr2, int32_t length, uint16_t type,
                                 const void* codePages, uint8_t* out) {
    (void)agent;
    std::memset(out, 0, SQLU_GENCOL_CSO_SIZE);
    const uint16_t cp = codePageOf(static_cast<const sqluCodePageSection*>(codePages), cpAttr1, cpAttr2, type);
    const uint32_t n = uint32_t(length < 0 ? 0 : length > SQLU_XLD_LONG_LENGTH ? SQLU_XLD_LONG_LENGTH : length);
    const uint32_t padded = (n + 3) & ~3u;
    const int32_t count = 1;
    const uint8_t kind = SQLLF_CSO_INLINE;
    const uint32_t instance = sqloGetACP();
    std::memcpy(out + 0, &count, 4);
    std::memcpy(out + 4, &cp, 2);
    std::memcpy(out + 8 + 0, &n, 4);
    std::memcpy(out + 8 + 8, &padded, 4);
    std::memcpy(out + 8 + 12, &n, 4);
    std::memcpy(out + 8 + 20, &instance, 4);
    std::memcpy(out + 8 + 28, &cp, 2);
    std::memcpy(out + 8 + 32, &kind, 1);
    std::memcpy(out + 48, &tableAttr1, 2);
    std::memcpy(out + 50, &tableAttr2, 2);
    return 0;
}
