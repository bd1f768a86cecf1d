// The catalog step's shared services.
#include "sqlucatutil.h"

#include <string.h>

#include "sqluint.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

// Bits 24 to 30 must equal 11 and the sign bit is masked off, so 0x8B0F0000 counts (0x8B & 0x7F is
// 11), while 0x8B0F0003 is the one code of that class kept out.
bool memoryClass(int32_t code) { return ((uint32_t(code) >> 24) & 0x7F) == 11 && uint32_t(code) != 0x8B0F0003u; }

void setProbe(struct sqlca* ca, const char* probe) {
    memset(ca->sqlerrp, ' ', sizeof ca->sqlerrp);
    memcpy(ca->sqlerrp, probe, strnlen(probe, sizeof ca->sqlerrp));
}

}  // namespace

int sqluCatRule(struct sqle_agent_privatecb* agent, struct sqlca* ca, const char* probe, int32_t code,
                const char* text, const char* source, int line) {
    // A code of 0 with a negative SQLCODE passes this test: it is not mapped, but it is still
    // logged and returned.
    if (code == 0 && ca->sqlcode >= 0) return 0;
    if (code != 0) sqluMapReasonCode(agent, ca, probe, code);
    // Read after the mapping, which may have changed the SQLCODE; a memory-class code gives -3011
    // whatever the sqlca then holds.
    const int result = code != 0 && memoryClass(code) ? -3011 : ca->sqlcode < 0 ? ca->sqlcode : 0;
    (void)sqluReportErrToDiag(text, result, intptr_t(code), line, source);
    return result;
}

int sqluCatSqlca(struct sqlca* ca, int32_t sqlcode, const char* probe, std::initializer_list<const char*> tokens) {
    const char* texts[8] = {};
    uint16_t lengths[8] = {};
    int n = 0;
    for (const char* t : tokens) {
        if (n == 8) break;
        texts[n] = t;
        lengths[n] = uint16_t(strlen(t));
        ++n;
    }
    sqlegsca(sqlcode, n, lengths, texts, ca);
    // The probe goes in last, so it is what sqlerrp holds on return.
    setProbe(ca, probe);
    return sqlcode;
}

int sqluCatPartitionedInstance(void) { return sqlz_krcbp && sqlz_krcbp->instanceType == SQLZ_INSTANCE_PARTITIONED; }

int sqluIsLongOrLobType(int32_t type) {
    return type == 260 || type == 514 || type == 264 || type == 265 || type == 515 || type == 517;
}
