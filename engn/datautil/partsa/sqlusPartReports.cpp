// The partitioning sub-agent's start and end reports in its message file,
// and the run of the loop between them.
#include <stdio.h>
#include <string.h>

#include "sqlotime.h"
#include "sqluNodeArray.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartCache.h"
#include "sqlusRecordReader.h"
#include "sqlusPartitioningSA.h"

namespace {

// Writes the messages that frame a partitioning run and drives the run between them.
// runPartitioning takes the start time, reports the settings, runs the loop, writes the result
// files if it succeeded, then takes the end time and reports duration, rate and output counts. The
// reports only read the sub-agent's state, and a message that cannot be written does not stop the
// run.
const char* const kStartProbe = "PARTSABN";
const char* const kEndProbe = "PARTSAED";

// Holds a number as text for a message token. The token points into the object, so it must live
// until the message call is done. 24 bytes are enough for a signed 64-bit number; the format must
// be one for long long.
struct Number {
    explicit Number(const char* format, long long v) { snprintf(text, sizeof text, format, v); }
    char text[24];
};

// A delimiter as the start report shows it: itself when printable, else
// "\x" and two hexadecimal digits (always for an EBCDIC family).
void delimiterText(uint8_t c, bool hexOnly, char* out, size_t room) {
    // A tab, for instance, appears as \x09, which needs 5 of the callers' 8 bytes.
    if (!hexOnly && c >= 0x20 && c < 0x7F) snprintf(out, room, "%c", c);
    else snprintf(out, room, "\\x%02x", c);
}

void timeText(uint64_t seconds, char* out) {
    // If the time cannot be formatted, the plain count of seconds is shown, so the token is not
    // empty.
    if (sqlotims(uint32_t(seconds), 0, out, 0) != 0) snprintf(out, SQLO_TIME_TEXT_SIZE, "%llu", (unsigned long long)seconds);
}

}  // namespace

void sqlusPartSA::startReport() {
    char when[SQLO_TIME_TEXT_SIZE] = {};
    timeText(startTime, when);
    const Number part("%lld", node);
    const char* start[3] = {"PARTITION", part.text, when};
    (void)message(27903, 3, start, kStartProbe);
    const bool delimited = inputKindFlags & SQLUS_INPUT_DELIMITED;
    // The delimited bit is tested first and gives 1, cursor input gives 3 and everything else 0.
    const Number kind("%lld", delimited ? 1 : (inputKindFlags & SQLUS_INPUT_CURSOR) ? 3 : 0);
    const char* kindToken = kind.text;
    (void)message(27950, 1, &kindToken, kStartProbe);
    const char* modeToken = options.mode == SQLUS_MODE_ANALYZE ? "ANALYZE" : "PARTITION";
    (void)message(27914, 1, &modeToken, kStartProbe);
    // Two places wide with at least one digit: 5 keys show as a blank and a 5.
    const Number keysCount("%2.1lld", keyCount);
    const char* countToken = keysCount.text;
    (void)message(27920, 1, &countToken, kStartProbe);
    for (uint32_t j = 0; j < keyCount; ++j) {
        const sqlusPartCacheEntry& k = keys[j];
        const Number name("%lld", k.columnNumber), index("%lld", j), length("%lld", k.length),
            position("%lld", k.position), type("%lld", k.sqlType);
        // A key without a known name is shown by its column number.
        const char* t[5] = {keyNames && keyNames[j] ? keyNames[j] : name.text, index.text, length.text,
                            position.text, type.text};
        (void)message(27921, 5, t, kStartProbe);
    }
    if (options.newline) (void)message(delimited || recordLength == 0 ? 27951 : 27952, 0, nullptr, kStartProbe);
    if (!delimited && recordLength > 0) {
        // The message shows one more than recordLength: 80 is reported as 81.
        const Number length("%lld", recordLength + 1);
        const char* t = length.text;
        (void)message(27907, 1, &t, kStartProbe);
    }
    const Number trace("%lld", options.traceCount);
    // Input that is not delimited has no delimiters to show, so its report ends with the trace
    // count.
    if (!delimited) {
        const char* t = trace.text;
        (void)message(27909, 1, &t, kStartProbe);
        return;
    }
    const bool hexOnly = codePageFamily == 6 || codePageFamily == 7 || codePageFamily == 8;
    char stringDelimiter[8], columnDelimiter[8], point[8];
    delimiterText(delimiters.stringDelimiter, hexOnly, stringDelimiter, sizeof stringDelimiter);
    delimiterText(delimiters.columnDelimiter, hexOnly, columnDelimiter, sizeof columnDelimiter);
    delimiterText(decimalPoint, hexOnly, point, sizeof point);
    const char* t[4] = {stringDelimiter, columnDelimiter, point, trace.text};
    (void)message(27910, 4, t, kStartProbe);
}

void sqlusPartSA::endReport() {
    char when[SQLO_TIME_TEXT_SIZE] = {};
    timeText(endTime, when);
    const Number part("%lld", node);
    const char* end[3] = {"PARTITION", part.text, when};
    (void)message(27935, 3, end, kEndProbe);
    // A clock that was set back during the run gives 0 and not a huge unsigned difference.
    const uint64_t elapsed = endTime > startTime ? endTime - startTime : 0;
    // 3725 seconds are shown as 1, 2 and 5: 3725 / 3600 is 1, 62 minutes modulo 60 are 2, and 5
    // seconds remain.
    const Number hours("%2.1lld", (long long)(elapsed / 3600)), minutes("%2.1lld", (long long)(elapsed / 60 % 60)),
        seconds("%2.1lld", (long long)(elapsed % 60));
    const char* hms[3] = {hours.text, minutes.text, seconds.text};
    (void)message(27936, 3, hms, kEndProbe);
    char rate[24];
    // A run of less than a second is divided by 1, so 500 records give a rate of 500. Rejected
    // records count as well.
    snprintf(rate, sizeof rate, "%llu", (unsigned long long)(recordsRead / (elapsed ? elapsed : 1)));
    const char* rateToken = rate;
    (void)message(27937, 1, &rateToken, kEndProbe);
    const uint32_t n = outputs ? outputs->count() : 0;
    for (uint32_t l = 0; l < n; ++l) {
        const Number number("%lld", outputs->nodeAt(int32_t(l)));
        // Stream slot l belongs to output l. When analysing without streams, each output is listed
        // with 0.
        const uint64_t fills = streams && l < streams->slotCount() ? streams->slot(l)->fillCount : 0;
        char count[24];
        snprintf(count, sizeof count, "%llu", (unsigned long long)fills);
        const char* t[2] = {number.text, count};
        (void)message(27939, 2, t, kEndProbe);
    }
}

int sqlusPartSA::runPartitioning() {
    uint32_t now = 0;
    (void)sqlogmt(&now);
    startTime = now;
    startReport();
    int result = partitionLoop();
    // Reaching the end of the data is how a good loop ends, so it becomes 0 here. Any other code
    // skips the result files, but the end report is written all the same.
    if (result == SQLUS_RR_END_OF_DATA) result = 0;
    if (result == 0) result = writeResultFiles();
    (void)sqlogmt(&now);
    endTime = now;
    endReport();
    return result;
}
