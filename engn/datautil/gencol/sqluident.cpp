// The identity value manager: set-up and end, the agent's side (serve and
// post) and the single-value path. The formatter's side is in
// sqluidentrows.cpp.
#include "sqluident.h"

#include <cstdio>
#include <cstring>

#include "sqlca.h"
#include "sqlucatutil.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlv.h"

namespace {

// Hands out identity values drawn from the table's sequence, with a cache and a refill descriptor
// for each formatter. After construct and sqluIdentityInit, the agent answers a refill request in
// sqluIdentityServe, which draws a range into the refill descriptor and posts the formatter's
// wait/post area. sqluIdentityPost posts all existing areas at once, and sqluIdentityGenerateOne
// draws a single value without any wait. While the sequence code runs, the caller's sqlca stands
// in for the agent's, so its errors reach the caller.
constexpr const char* kProbe = "SQLUIDEN";
constexpr const char* kModule = "sqluident";

// The code goes to the diagnostic log and result goes back to the caller; for a failed allocation
// these are 0 and SQLU_SQLCODE_NO_MEMORY.
int failed(const char* text, int32_t result, int32_t code, int line) {
    sqluReportErrToDiag(text, code, 0, line, kModule);
    return result;
}

// The caller's sqlca in place of the agent's for the duration of a step.
class SqlcaInPlace {
public:
    // Both pointers are needed: if either is null, constructor and destructor do nothing and the
    // agent's sqlca stays in use.
    SqlcaInPlace(sqle_agent_privatecb* agent, sqlca* ca) : agent_(agent), ca_(ca) {
        if (agent_ && ca_) {
            saved_ = agent_->ca;
            agent_->ca = *ca_;
        }
    }
    // The agent's sqlca is copied out before the saved one is put back; the other order would lose
    // the step's outcome.
    ~SqlcaInPlace() {
        if (agent_ && ca_) {
            *ca_ = agent_->ca;
            agent_->ca = saved_;
        }
    }
    // A copy would run the destructor twice, and the second run would overwrite the caller's sqlca
    // with the agent's restored one.
    SqlcaInPlace(const SqlcaInPlace&) = delete;
    SqlcaInPlace& operator=(const SqlcaInPlace&) = delete;

private:
    sqle_agent_privatecb* agent_;
    sqlca* ca_;
    sqlca saved_{};
};

// The descriptor is cleared first, so whatever range it held is lost and the identity fields have
// to be set afterwards.
void initDesc(sqluident* m, SQLD_SEQ* d) {
    sqluIdentityInitSeqDesc(d);
    d->identityRef = m->identityRef;
    d->one = 1;
    std::memcpy(d->identitySeq, m->identitySeq, sizeof d->identitySeq);
}

int initEntry(sqluident* m, sqluIdentityEntry* e) {
    initDesc(m, &e->cache);
    initDesc(m, &e->refill);
    e->firstRequest = 1;
    e->wanted = 0;
    e->waitPost = nullptr;
    if (!m->waitPost) return 0;
    void* area = nullptr;
    if (sqlogmblk(m->pool, sizeof(SQLO_WAITPOST_AREA), 0, &area) != 0 || !area)
        return failed("Identity mgr: error allocating wait/post area.", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
    std::memset(area, 0, sizeof(SQLO_WAITPOST_AREA));
    e->waitPost = static_cast<SQLO_WAITPOST_AREA*>(area);
    if (int rc = sqloInitEDUWaitPost(e->waitPost, 0)) {
        (void)sqlofmblkEx(e->waitPost);
        // The block is already freed; the null keeps termEntry from terminating and freeing it
        // again.
        e->waitPost = nullptr;
        return failed("Identity mgr: error initializing wait/post area.", SQLU_IDENTITY_WAIT_ERROR, rc, __LINE__);
    }
    // Here the area is already initialised, so on failure it stays in the entry for
    // sqluIdentityTerm to release.
    if (int rc = sqloResetIPCWaitPost(e->waitPost))
        return failed("Identity mgr: error setting wait/post area.", SQLU_IDENTITY_WAIT_ERROR, rc, __LINE__);
    return 0;
}

int termEntry(sqluIdentityEntry* e) {
    if (!e->waitPost) return 0;
    int result = 0;
    // The area is freed even when its termination fails; the error is only carried to the return
    // value.
    if (int rc = sqloTermEDUWaitPost(e->waitPost))
        result = failed("Identity mgr: error releasing wait/post resources.", SQLU_IDENTITY_WAIT_ERROR, rc, __LINE__);
    (void)sqlofmblkEx(e->waitPost);
    e->waitPost = nullptr;
    return result;
}

// Returns null for an inactive manager or an index out of range: with formatterCount 4, indexes 0
// to 3 pass, while -1 and 4 do not.
sqluIdentityEntry* entryOf(sqluident* m, int32_t formatter) {
    if (!m || !m->active || !m->entries || formatter < 0 || uint32_t(formatter) >= m->formatterCount)
        return nullptr;
    return &m->entries[formatter];
}

}  // namespace

// A failure of a step: the reason code into the sqlca by the standard rule
// and the step's text to the diagnostic log; the SQLCODE, else the code.
int sqluIdentityRule(sqle_agent_privatecb* agent, sqlca* ca, int32_t code, const char* text, int line) {
    if (!ca) {
        sqluReportErrToDiag(text, code, 0, line, kModule);
        return code;
    }
    const int rc = sqluCatRule(agent, ca, kProbe, code, text, kModule, line);
    // If the rule yields 0, the original code is returned, so a non-zero failure code never turns
    // into success.
    return rc != 0 ? rc : code;
}

// Must run before sqluIdentityInit, which leaves entries unset for an inactive manager. The zeroed
// fields also let sqluIdentityTerm return 0 on a manager that was never initialised.
sqluident* sqluident::construct() {
    std::memset(this, 0, sizeof *this);
    identityColumn = -1;
    return this;
}

extern "C" void sqluIdentityInitSeqDesc(SQLD_SEQ* d) {
    std::memset(d, 0, sizeof *d);
    sqldSeqInitDesc(d);  // four DECIMAL(31,0) values, flags 2, in the descriptor's own areas
}

extern "C" int sqluIdentityInit(sqluident* m, sqlucacb* load, SQLO_MEM_POOL pool, int32_t waitPost,
                                uint32_t formatterCount, int32_t identityColumn, int32_t identityRef,
                                const uint8_t* identitySeq) {
    m->pool = pool;
    m->load = load;
    m->waitPost = waitPost;
    m->identityColumn = identityColumn;
    m->identityRef = identityRef;
    m->active = identityRef > 0 ? 1 : 0;
    // Set before anything is allocated, so that sqluIdentityTerm also cleans up after an init that
    // fails halfway.
    m->initialised = 1;
    if (!m->active) return 0;
    if (identitySeq) std::memcpy(m->identitySeq, identitySeq, sizeof m->identitySeq);
    m->formatterCount = formatterCount;
    void* block = nullptr;
    const size_t bytes = sizeof(sqluIdentityEntry) * (formatterCount ? formatterCount : 1);
    if (sqlogmblk(pool, bytes, 0, &block) != 0 || !block)
        return failed("Identity mgr: error allocating array of formatter caches.", SQLU_SQLCODE_NO_MEMORY, 0,
                      __LINE__);
    // Entries that the loop below does not reach need a null waitPost. If entry 1 of 4 fails,
    // sqluIdentityTerm still walks all four and skips 2 and 3.
    std::memset(block, 0, bytes);
    m->entries = static_cast<sqluIdentityEntry*>(block);
    for (uint32_t f = 0; f < formatterCount; ++f)
        if (int rc = initEntry(m, &m->entries[f])) return rc;
    return 0;
}

extern "C" int sqluIdentityTerm(sqluident* m) {
    if (!m || !m->initialised) return 0;
    int result = 0;
    if (m->entries) {
        for (uint32_t f = 0; f < m->formatterCount; ++f) {
            const int rc = termEntry(&m->entries[f]);
            // The first failure is the one returned, but the loop goes on so that every entry is
            // released.
            if (rc < 0 && result == 0) result = rc;
        }
        (void)sqlofmblkEx(m->entries);
        m->entries = nullptr;
    }
    m->initialised = 0;
    return result;
}

extern "C" int sqluIdentityServe(void* manager, sqle_agent_privatecb* agent, int32_t formatter, sqlca* ca) {
    auto* m = static_cast<sqluident*>(manager);
    sqluIdentityEntry* e = entryOf(m, formatter);
    if (!e) return sqluIdentityRule(agent, ca, SQLD_INTERNAL_ERROR, "Identity mgr: no such formatter.", __LINE__);
    SqlcaInPlace inPlace(agent, ca);
    // The draw is for everything still owed. With wanted at 500 and delivered still 500 after the
    // call, nothing remains owed; were delivered 300, the subtraction below would leave 200.
    e->refill.wanted = e->wanted;
    e->refill.delivered = e->wanted;
    e->refill.flags = e->firstRequest ? SQLD_SEQ_FIRST_LOAD_RANGE : SQLD_SEQ_RANGE;
    e->firstRequest = 0;
    if (int rc = sqldSeqGenerate(agent, &e->refill)) {
        e->refill.delivered = 0;
        // The error goes into the agent's sqlca because inPlace copies that one over ca on return;
        // written straight to ca it would be overwritten.
        return sqluIdentityRule(agent, agent ? &agent->ca : ca, rc, "Error requesting identity values.", __LINE__);
    }
    e->wanted -= e->refill.delivered;
    // The post comes last, once the refill range and the owed count are final, because it may wake
    // the formatter waiting to read them.
    if (e->waitPost)
        if (int rc = sqloPostIPCWaitPost(e->waitPost, 0))
            return sqluIdentityRule(agent, agent ? &agent->ca : ca, rc, "Error posting formattering.", __LINE__);
    return 0;
}

extern "C" int sqluIdentityPost(void* manager, int32_t reason) {
    auto* m = static_cast<sqluident*>(manager);
    if (!m || !m->active || !m->entries) return 0;
    // A waiter is posted 1 for an interrupt and 0 for any other reason, the same 0 that
    // sqluIdentityServe posts after a successful draw.
    const int32_t code = reason == SQLU_IDENTITY_INTERRUPT_CODE ? 1 : 0;
    int result = 0;
    for (uint32_t f = 0; f < m->formatterCount; ++f) {
        SQLO_WAITPOST_AREA* area = m->entries[f].waitPost;
        if (!area) continue;
        if (int rc = sqloPostIPCWaitPost(area, code)) {
            sqluReportErrToDiag("Error posting wait/post area.", rc, f, __LINE__, kModule);
            // One failed post does not stop the loop, so the other formatters are still posted.
            if (result == 0) result = SQLU_IDENTITY_WAIT_ERROR;
        }
    }
    return result;
}

extern "C" int sqluIdentityGenerateOne(sqluident* m, sqle_agent_privatecb* agent, int32_t formatter,
                                       sqlz_value* value, sqlca* ca) {
    sqluIdentityEntry* e = entryOf(m, formatter);
    if (!e) return sqluIdentityRule(agent, ca, SQLD_INTERNAL_ERROR, "Identity mgr: no such formatter.", __LINE__);
    // The entry's cache descriptor, unless it holds values of a batch's
    // range still to hand out: then one of the caller's own.
    SQLD_SEQ own;
    SQLD_SEQ& d = e->cache.remaining > 0 ? own : e->cache;
    initDesc(m, &d);
    d.flags = SQLD_SEQ_ONE_VALUE;
    d.wanted = 1;
    int rc = 0;
    {
        // This scope closes before the error check, so the agent's sqlca is copied to ca first and
        // sqluIdentityRule then adds to it.
        SqlcaInPlace inPlace(agent, ca);
        rc = sqldSeqGenerate(agent, &d);
    }
    if (rc) return sqluIdentityRule(agent, ca, rc, "Error calling sqldSeqGenerate.", __LINE__);
    // The value is converted from the descriptor's own area to the type the caller set in value.
    // This has to finish before returning, as d may be the local descriptor.
    sqlz_value first = d.values[SQLD_SEQ_FIRST];
    first.data = d.areas[SQLD_SEQ_FIRST];
    if ((rc = sqlvcnum(&first, value)) != 0) return sqluIdentityRule(agent, ca, rc, "Error converting identity value.", __LINE__);
    d.remaining = 0;  // the value is handed out; the cache holds no others
    return 0;
}
