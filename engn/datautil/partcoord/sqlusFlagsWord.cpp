// The flags word: the load's mode adjusted, then its phases by mode.
#include "sqlusFlagsWord.h"

#include "sqluint.h"
#include "sqlusTrace.h"

namespace {

// Reduces the load's mode, placement and input settings to one word. The mode is adjusted first,
// because phasesOf looks the phases up by the adjusted mode and by the single-stream mark that the
// adjustment may set. The number of pre-partitioning sub-agents comes last, since it depends on
// the finished phases. No state is kept between calls.
const char* const kModule = "sqlusCatalogSA";
constexpr int32_t kInputCode8 = 8, kInputCode5 = 5, kActionLoadOnly = 4, kActionResume = 5;

// The phases of a mode without and with the coordinator feed; 0 for a mode
// that is not one.
uint16_t phasesOf(uint16_t mode, const sqlusFlagsInput& in, bool singleStream) {
    const bool feed = in.coordinatorFeed;
    switch (mode) {
    case SQLUS_LOAD_MODE_PARTITION_AND_LOAD:
        // The coordinator feed takes the place of pre-partitioning: 0xD0 is 0x80 + 0x40 + 0x10,
        // and 0x450 is 0x400 + 0x40 + 0x10.
        return feed ? 0x450 : 0xD0;
    case SQLUS_LOAD_MODE_PARTITION_ONLY:
        if (in.onePartition) return feed ? 0x420 : 0xA0;
        return feed ? 0x460 : 0xE0;
    case SQLUS_LOAD_MODE_ANALYZE:
        return feed ? 0x440 : 0xC0;
    case SQLUS_LOAD_MODE_LOAD_ONLY:
    case SQLUS_LOAD_MODE_LOAD_ONLY_VERIFY:
        if (!singleStream) return SQLUS_PHASE_LOAD;
        if (feed) return 0x410;
        if (in.actionCode == kActionResume && !in.anyLoadingL) return SQLUS_PHASE_LOAD;
        return 0x90;
    default:
        return 0;
    }
}

}  // namespace

sqlusFlagsResult sqlusComputeFlagsWord(const sqlusFlagsInput& in) {
    sqlusTraceScope trace(sqlusTracePoint(3110));
    sqlusFlagsResult out{};
    uint16_t mode = in.storedWord & SQLUS_MODE_MASK;
    if (in.onePartition && mode == SQLUS_LOAD_MODE_PARTITION_AND_LOAD) {
        mode = SQLUS_LOAD_MODE_LOAD_ONLY;
        out.singleStream = true;
    } else if (mode == SQLUS_LOAD_MODE_PARTITION_AND_LOAD &&
               (in.inputCode == kInputCode8 || (in.inputCode == kInputCode5 && !in.anyLoadingL))) {
        mode = SQLUS_LOAD_MODE_LOAD_ONLY;
    }
    uint16_t phases = 0;
    // Tested before the mode's range, so this action gets the load phase alone even with a stored
    // mode of 5 to 15, and no diagnostic is written.
    if (in.actionCode == kActionLoadOnly) {
        phases = SQLUS_PHASE_LOAD;
    } else if (mode > SQLUS_LOAD_MODE_ANALYZE) {
        (void)sqluReportErrToDiag("Invalid external load mode", mode, 0, __LINE__, kModule);
        out.invalidMode = true;
    } else {
        phases = phasesOf(mode, in, out.singleStream);
        // A user exit runs wherever the load reads its input itself.
        if (in.userExit && phases != SQLUS_PHASE_LOAD) phases |= SQLUS_PHASE_USER_EXIT;
    }
    if (phases & SQLUS_PHASE_PREPART) {
        out.onePerSource = in.sources > 1 && in.manyPrePartAllowed && in.mediaType != 'C';
        out.prePartAgents = out.onePerSource ? in.sources : 1;
    }
    // Stored mode 0 on a one-partition table, with no feed and an ordinary action, becomes mode 2
    // with phases 0x90, so the word is 0x92, or 0x192 with a user exit.
    out.word = uint16_t(mode | phases);
    (void)trace.exit(out.word);
    return out;
}
