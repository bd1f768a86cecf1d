// The restore agent's check of a medium's header message: the verdict of
// sqlumJudgeMediaHeader reported once into the agent's error record.
#include "mediaaccept.h"
#include "sqluint.h"

namespace {
constexpr uint32_t kFunction = 1124, kTraceProbe = 10, kLogProbe = 20;
}

int32_t sqlumCheckMediaHeader(SQLU_BAGT_CB* agent, const SQLU_MEDIA_HEADER_MSG* message) {
    sqlumVerdict verdict;
    const int32_t code = sqlumJudgeMediaHeader(agent, &message->mediaHeader, verdict);
    if (code == 0) return 0;
    SQLU_ERR_REC& record = agent->errorRecord;
    for (int32_t i = 0; i < verdict.tokenCount; ++i) sqluSetErrToken(i, verdict.tokens[i], &record);
    const int32_t reported = sqluSetError(kFunction, verdict.tokenCount, code, &record, kLogProbe, kTraceProbe);
    // The tokens were joined into the record's sqlca; their texts go with the verdict.
    for (int32_t i = 0; i < verdict.tokenCount; ++i) record.tokens[i] = nullptr, record.tokenLengths[i] = 0;
    return reported;
}
