// The load's message writer as the input readers use it: a message into an
// sqlca and, when asked, as one 136-byte record into the load message file.
#include <cstring>

#include "sqlofile.h"
#include "sqlolatch.h"
#include "sqlt.h"
#include "sqluint.h"

extern "C" int sqlulWriteMsgRecord(SQLO_FHANDLE file, SQLO_LATCH* latch, sqlca* ca) {
    sqlofica(ca);
    // The record is the sqlca's own 136 bytes, its fields at their offsets.
    unsigned char record[sizeof(sqlca)];
    std::memcpy(record, ca, sizeof record);
    if (latch) (void)sqloxltcEx(latch);
    size_t written = 0;
    const int rc = sqlowrite(file, record, sizeof record, &written);
    if (latch) (void)sqloxultEx(latch);
    if (rc == 0 && written == sizeof record) return 0;
    (void)sqluReportErrToDiag("sqlowrite failed!", rc, static_cast<intptr_t>(written), __LINE__, "sqlulmsg");
    return SQLU_SQLCODE_MSGFILE_WRITE;
}

extern "C" int sqlulumw(sqlucacb* cb, int32_t number, int32_t tokenCount, const uint16_t* tokenLengths,
                        const char* const* tokens, const char* routine, sqlca* ca, int32_t writeFlag) {
    // A warning never overwrites the caller's sqlca: it is built in a scratch one.
    sqlca scratch;
    sqlca* target = (number < 0 && ca) ? ca : &scratch;
    sqloinca(target);
    target->sqlcode = number;
    sqluCopyProbe(target->sqlerrp, routine);
    if (tokenCount > 0 && tokenLengths && tokens) sqluPutSqlcaTokens(target, tokenCount, tokenLengths, tokens);
    if (!cb || !writeFlag || !cb->agentBlock || !cb->agentBlock->msgFileOpen) return 0;
    sqlulacb* agent = cb->agentBlock;
    return sqlulWriteMsgRecord(agent->msgFile, &agent->msgFileLatch, target);
}
