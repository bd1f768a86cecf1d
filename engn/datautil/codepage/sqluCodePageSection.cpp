// The code-page section of a load request and its checks.
#include "sqluCodePageSection.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "kvtnumbers.h"
#include "sqluColumn.h"
#include "sqluFileTMod.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlucodepage.h"
#include "sqluint.h"

namespace {

// Keeps one array of numbers that says which code pages a load's request, file, data and target
// table use, and derives kinds, a class and growth factors from them. init or setFromCodepages
// fills it, sqluGetFileCodepage takes the pages from a file's pair, and checkFileCodepage settles
// the target and accepts or refuses the file's page. The remaining routines read the target
// triple: sqluCodePageError judges a column's page, getCodepage picks one by type, and
// sqluInstallNlsEnv gives the agent an environment, which sqluRestoreDbNlsEnv replaces with the
// database's.
constexpr const char* kModule = "sqluCodePage";
constexpr const char* kProbe = "SQLUCDPG";

int32_t factorOf(uint32_t source, uint32_t target) {
    return int32_t(ceil(sqluCodepageExpansionFactor(source, target)));
}

}  // namespace

int sqluCodePageSection::init(SQLO_MEM_POOL pool) {
    m_initialised = 1;
    if (const int rc = sqluCSection::init(pool)) return rc;
    memset(m_members, 0, sizeof m_members);
    // Must follow the zeroing: a factor of 0 would say that converted text needs no room, while 1
    // means no growth.
    m_members[SQLU_CP_EXPANSION_TARGET] = m_members[SQLU_CP_EXPANSION_REQUEST] = 1;
    return 0;
}

int sqluCodePageSection::iAddPart1(sqluSectionEntryList* entries) {
    // The loop variable is a reference, so each entry gets the address of the member itself. Array
    // order is travelling order, so reordering the enum changes what is sent.
    for (int32_t& m : m_members)
        if (const int rc = addEntry(entries, int32_t(sizeof m), &m)) return rc;
    return 0;
}

void sqluCodePageSection::setTriple(sqluCodePageMember first, uint32_t composed, uint32_t singleByte,
                                    uint32_t doubleByte) {
    // Relies on the enum placing both parts right after their composed page: SQLU_CP_FILE is 6, so
    // its parts go to 7 and 8.
    m_members[first] = int32_t(composed);
    m_members[first + 1] = int32_t(singleByte);
    m_members[first + 2] = int32_t(doubleByte);
}

int sqluCodePageSection::setFromCodepages(SQLO_MEM_POOL pool, uint32_t singleByte, uint32_t doubleByte) {
    if (const int rc = init(pool)) return rc;
    uint32_t composed = 0;
    // Any pair that does not compose falls back to the single-byte page here; sqluGetFileCodepage
    // does so only when the double-byte part is 1200.
    if (sqlnlsComposeCP(singleByte, doubleByte, &composed) != 0) composed = singleByte;
    for (sqluCodePageMember m : {SQLU_CP_INITIAL, SQLU_CP_REQUEST, SQLU_CP_FILE, SQLU_CP_DATA, SQLU_CP_TARGET})
        setTriple(m, composed, singleByte, doubleByte);
    m_members[SQLU_CP_FILE_KIND] = m_members[SQLU_CP_INITIAL_KIND] = sqlnlsgtds(composed, nullptr);
    m_members[SQLU_CP_FILE_CLASS] = sqluGetCodepageClass(composed, 2);
    m_members[SQLU_CP_CONVERT] = 0;
    m_members[SQLU_CP_EXPANSION_TARGET] = m_members[SQLU_CP_EXPANSION_REQUEST] = 1;
    return 0;
}

void sqluCodePageSection::describeFile(uint32_t filePage) {
    m_members[SQLU_CP_FILE_KIND] = sqlnlsgtds(filePage, nullptr);
    m_members[SQLU_CP_FILE_CLASS] = sqluGetCodepageClass(filePage, 2);
    // Reads the target page from the section, so callers must store the target triple before they
    // call this.
    m_members[SQLU_CP_EXPANSION_TARGET] = factorOf(filePage, uint32_t(m_members[SQLU_CP_TARGET]));
}

int sqluCodePageSection::checkFileCodepage(char fileType, const sqluFileTModOptions* modifiers,
                                           const SQLD_TCB* table, struct sqlca* ca) {
    const uint32_t target = table && table->codepage ? table->codepage : SQLU_DEFAULT_TARGET_CODEPAGE;
    uint32_t targetSingle = 0, targetDouble = 0;
    (void)sqlnlssplitcp2(target, 2, &targetSingle, &targetDouble);
    // Works on locals until the check has passed: the modifier's page overrides the section's file
    // page without being stored, so a refusal leaves the members as they were.
    uint32_t file = uint32_t(m_members[SQLU_CP_FILE]), fileSingle = 0, fileDouble = 0;
    const bool given = modifiers && modifiers->codePageGiven;
    if (given) file = modifiers->codePage;
    (void)sqlnlssplitcp2(file, 2, &fileSingle, &fileDouble);

    const int rc = sqlocpin(file, target, 0);
    if (rc != 0 && rc != SQLO_CP_SUBSTITUTED) {
        // Tokens: the file's code page and the initial one, each closed by 0xFF.
        char text[40];
        // Both numbers share one token: file page 1208 and initial page 819 give 4 + 1 + 3 + 1 = 9
        // bytes. Two 32-bit numbers with separators need at most 24, so n is the true length.
        const int n = snprintf(text, sizeof text, "%d%c%d%c", int(file), char(0xFF),
                               int(m_members[SQLU_CP_INITIAL]), char(0xFF));
        const char* tokens[1] = {text};
        const uint16_t lengths[1] = {uint16_t(n)};
        sqlegsca(SQLU_SQLCODE_FILE_CODEPAGE, 1, lengths, tokens, ca);
        sqluCopyProbe(ca->sqlerrp, kProbe);
        return SQLU_SQLCODE_FILE_CODEPAGE;
    }
    setTriple(SQLU_CP_TARGET, target, targetSingle, targetDouble);
    if (given) {
        setTriple(SQLU_CP_FILE, file, fileSingle, fileDouble);
        if (fileType != '3') setTriple(SQLU_CP_DATA, file, fileSingle, fileDouble);
    }
    if (rc == 0) m_members[SQLU_CP_CONVERT] = 1;
    describeFile(file);
    return 0;
}

int sqluGetFileCodepage(sqluCodePageSection* section, uint32_t singleByte, uint32_t doubleByte) {
    // The composition (and its 1200 rule) of the load's code-page block.
    sqluCodePageBlock block{};
    if (const int rc = sqluGetFileCodepage(&block, singleByte, doubleByte)) return rc;
    const uint32_t composed = block.inputCodePage;
    // The parts are stored as given even when they did not compose: if 850 with 1200 is refused,
    // the triple becomes 850, 850, 1200.
    section->setTriple(SQLU_CP_DATA, composed, singleByte, doubleByte);
    section->setTriple(SQLU_CP_FILE, composed, singleByte, doubleByte);
    section->describeFile(composed);
    section->m_members[SQLU_CP_EXPANSION_REQUEST] =
        factorOf(composed, uint32_t(section->m_members[SQLU_CP_REQUEST]));
    return 0;
}

int sqluCodePageError(const sqluCodePageSection* section, uint32_t codepage, struct sqlca* ca) {
    const auto target = uint32_t(section->member(SQLU_CP_TARGET));
    // A match with the composed page or either part will do. With target members 1208, 1208 and
    // 1200, a column in 1200 passes and one in 819 is refused.
    if (codepage == 0 || codepage == target || codepage == uint32_t(section->member(SQLU_CP_TARGET_SBCS)) ||
        codepage == uint32_t(section->member(SQLU_CP_TARGET_DBCS)))
        return 0;
    sqlegsca(SQLU_SQLCODE_COLUMN_CODEPAGE, 0, nullptr, nullptr, ca);
    char text[120];
    snprintf(text, sizeof text, "Codepage/Encoding not compatable with Target Table (souce,target) %u,%u", codepage,
             target);
    sqluReportErrToDiag(text, SQLU_SQLCODE_COLUMN_CODEPAGE, intptr_t(codepage), __LINE__, kModule);
    return SQLU_SQLCODE_COLUMN_CODEPAGE;
}

namespace {

// The environment of `target` for the agent: the database's when that is
// its code page, else the agent's alternate Unicode one (made once); the
// current one when that cannot be had.
SQLRXNLS* environmentFor(sqle_agent_privatecb* agent, uint32_t target) {
    if (agent->nls && agent->nls->codepage == target) return agent->nls;
    if (agent->database && agent->database->nls.codepage == target) return &agent->database->nls;
    if (!agent->altUnicodeNls && sqlrxiniAltUnicode(agent) != 0) return agent->nls;
    return agent->altUnicodeNls ? agent->altUnicodeNls : agent->nls;
}

// The description: the environment's fields in their order, zero-padded.
void describe(const SQLRXNLS& nls, uint8_t* out) {
    memset(out, 0, SQLU_NLS_DESCRIPTION_SIZE);
    // Copies through a moving pointer, so struct padding does not enter the description. The four
    // sizes together must stay within SQLU_NLS_DESCRIPTION_SIZE.
    uint8_t* at = out;
    memcpy(at, &nls.codepage, sizeof nls.codepage);
    at += sizeof nls.codepage;
    memcpy(at, nls.weights, sizeof nls.weights);
    at += sizeof nls.weights;
    memcpy(at, nls.dbcsCodePage, sizeof nls.dbcsCodePage);
    at += sizeof nls.dbcsCodePage;
    memcpy(at, nls.dbcsBlank, sizeof nls.dbcsBlank);
}

}  // namespace

int sqluInstallNlsEnv(const sqluCodePageSection* section, SQLU_LOAD_NLS* common, sqle_agent_privatecb* agent) {
    const auto target = uint32_t(section->member(SQLU_CP_TARGET));
    SQLRXNLS* nls = environmentFor(agent, target);
    agent->nls = nls;
    if (!nls) return 0;
    describe(*nls, common->description);
    void* block = nullptr;
    // The agent is already switched here, so a pool failure returns with the new environment
    // current and collatingSequence unchanged.
    if (const int rc = sqlogmblk(common->pool, SQLU_NLS_COLLATION_SIZE + 1, 0, &block)) return rc;
    memset(block, 0, SQLU_NLS_COLLATION_SIZE + 1);
    memcpy(block, nls->weights, sizeof nls->weights);
    common->collatingSequence = static_cast<uint8_t*>(block);
    // The second agent gets its own lookup, because its current and database environments can
    // differ from the first agent's.
    if (common->secondAgent && sqluIsPartitioned(agent)) common->secondAgent->nls = environmentFor(common->secondAgent, target);
    return 0;
}

int sqluRestoreDbNlsEnv(const sqluCodePageSection*, sqle_agent_privatecb* agent) {
    if (agent->database) agent->nls = &agent->database->nls;
    return 0;
}

uint32_t sqluColumn::getCodepage(const sqluCodePageSection* section, int32_t flag1, int32_t flag2, uint16_t type) {
    const auto target = uint32_t(section->member(SQLU_CP_TARGET));
    switch (type) {
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_VARCHAR:
    case SQLV_TYPE_LONG_VARCHAR:
    case SQLV_TYPE_CLOB:
        // With both flags clear a character column reports 0, which sqluCodePageError accepts.
        return flag1 || flag2 ? target : 0;
    case SQLV_TYPE_DATALINK:
        return target;
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC:
    case SQLV_TYPE_LONG_VARGRAPHIC:
    case SQLV_TYPE_DBCLOB:
        return uint32_t(section->member(SQLU_CP_TARGET_DBCS));
    default:
        return 0;
    }
}
