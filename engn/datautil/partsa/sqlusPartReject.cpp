// Rejected records of the partitioning sub-agent: their count, their
// message and their copy in the dump file.
#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqlusPartitioningSA.h"
#include "sqlz.h"

namespace {

// Counts each rejected record, writes a message for it and, when a dump file is open, copies the
// record there; also ends the sub-agent and writes the result files. openDumpFile has to succeed
// before anything is dumped, and handleRejectedRow then takes whole records. A record in pieces is
// dumped by repeated calls of dumpRejectedRow, which share lastDumped to decide on the closing
// delimiter. Failures of the dump file go through dumpFileError, which also fills the sub-agent's
// sqlca.
int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, SQLUS_PARTSA_MODULE);
    return rc;
}

}  // namespace

// -3508 with "DUMPFILE", the reason and the name, into the message file and
// the sub-agent's sqlca; the name is cut so that the three tokens fit.
static int dumpFileError(sqlusPartSA* sa, int32_t reason) {
    char reasonText[12];
    snprintf(reasonText, sizeof reasonText, "%d", reason);
    char name[SQLUS_DUMP_TOKENS_BYTES];
    // With a one-digit reason 10 bytes are taken off: 8 for DUMPFILE, 1 for the digit and 1 more.
    // snprintf cuts the name to this room, its end included.
    const size_t room = SQLUS_DUMP_TOKENS_BYTES - strlen("DUMPFILE") - strlen(reasonText) - 1;
    snprintf(name, room, "%s", sa->dumpName);
    const char* tokens[3] = {"DUMPFILE", reasonText, name};
    (void)sa->message(SQLUS_RC_DUMPFILE, 3, tokens, "PARTAGNT");
    // An error already in the sqlca is kept; only success or a warning is overwritten.
    if (sa->ca.sqlcode >= 0) sqlegsca(SQLUS_RC_DUMPFILE, 3, nullptr, tokens, &sa->ca);
    return SQLUS_RC_DUMPFILE;
}

int sqlusPartSA::openDumpFile(const char* name, uint32_t openFlags, uint32_t mode) {
    snprintf(dumpName, sizeof dumpName, "%s", name ? name : "");
    // Rejected rows are the table's data: never written through a link.
    if (int rc = sqloopenp(dumpName, openFlags | SQLO_OPEN_NO_LINK, mode, &dumpFile);
        rc != 0 && rc != int(SQLO_FILE_EXISTED)) {
        dumpFile = -1;
        report("Failed to open dumpfile.", rc, __LINE__);
        return dumpFileError(this, 1);
    }
    // Set before the truncation, so that finish closes the file even if that step fails.
    dumpFileOpen = 1;
    // A file that was already there is accepted above and emptied here, so old rows do not mix
    // with this load's.
    if (int rc = sqlonewsize(dumpFile, 0, 0)) {
        report("Failed to truncate dumpfile.", rc, __LINE__);
        return dumpFileError(this, 3);
    }
    // -1 equals no byte value and stands for nothing written yet in the current record.
    lastDumped = -1;
    return 0;
}

int sqlusPartSA::dumpFailure(const char* text, int rc) {
    report(text, rc, __LINE__);
    report("Error writing to dumpfile", SQLUS_RC_DUMPFILE, __LINE__);
    return dumpFileError(this, 3);
}

int sqlusPartSA::dumpRejectedRow(const uint8_t* record, uint32_t length, bool addDelimiter) {
    size_t written = 0;
    if (length > 0) {
        const int rc = sqlowrite(dumpFile, record, length, &written);
        // A short write without an error code counts as a failure too and is given -1.
        if (rc != 0 || written != length) return dumpFailure("Error writing record to dumpfile", rc ? rc : -1);
        // Kept across calls: if the last piece of a record is empty, the delimiter decision still
        // rests on the byte the piece before it ended with.
        lastDumped = record[length - 1];
    }
    // Records of a fixed length are dumped without a delimiter.
    const bool bare = inputKindWord == SQLUS_INPUT_KIND_RECORDS && recordLength > 0;
    // A record that brought its own delimiter gets no second one, while an empty record still
    // gives a line of its own.
    if (addDelimiter && !bare && lastDumped != recordDelimiter) {
        const int rc = sqlowrite(dumpFile, &recordDelimiter, 1, &written);
        if (rc != 0 || written != 1) return dumpFailure("Error writing linefeed char to dumpfile", rc ? rc : -1);
        lastDumped = recordDelimiter;
    }
    // The next record starts afresh.
    if (addDelimiter) lastDumped = -1;
    return 0;
}

void sqlusPartSA::reportRejected(int32_t reason) {
    // The count is 64-bit: printed whole, the first rejected record is 1.
    char reasonText[12], count[24];
    snprintf(reasonText, sizeof reasonText, "%d", reason);
    snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(rejected));
    const char* tokens[2] = {reasonText, count};
    (void)message(SQLUS_MSG_REJECTED, 2, tokens, "PARTAGNT");
}

// The record is counted before it is reported, so the number in the message includes it. Without a
// dump file this still counts and reports. A nonzero return means the dump failed, and it ends the
// partitioning loop.
int sqlusPartSA::handleRejectedRow(const uint8_t* record, uint32_t length, int32_t reason) {
    ++rejected;
    reportRejected(reason);
    if (!dumpFileOpen) return 0;
    if (int rc = dumpRejectedRow(record, length, reason != SQLUS_REJECT_INCOMPLETE))
        return report("dumpRejectedRow failed", rc, __LINE__);
    return 0;
}

// Each step runs whatever the earlier ones gave, and the first failure is returned. The open flags
// and initialised are cleared on the way, so a second call does not close or end the same things
// again.
int sqlusPartSA::finish() {
    int result = releaseKind();
    if (dumpFileOpen) {
        if (int rc = sqloclose(dumpFile)) {
            (void)sqluReportErrToDiag("Failed to close dumpfile file", rc, 0, __LINE__, SQLUS_PARTSA_MODULE);
            (void)sqluReportErrToDiag(dumpName, rc, 0, __LINE__, SQLUS_PARTSA_MODULE);
            if (result == 0) result = rc;
        }
        dumpFileOpen = 0;
        dumpFile = -1;
    }
    // Does nothing when the loop has already freed the generated columns; needed when the loop
    // never ran.
    if (int rc = freeGenCol(); rc != 0 && result == 0) result = rc;
    if (msgFile.open) {
        (void)sqloclose(msgFile.handle);
        msgFile.open = 0;
        msgFile.handle = -1;
    }
    if (initialised) {
        if (int rc = request.term(); rc && !result) result = rc;
        if (int rc = reply.term(); rc && !result) result = rc;
        replySection = nullptr;
        if (int rc = commonFinish(nullptr); rc && !result) result = rc;
        initialised = 0;
    }
    return result;
}

int sqlusPartSA::writeResultFiles() {
    // In modes 2 and 3 no result file is written.
    if (options.mode == 2 || options.mode == 3) return 0;
    const bool analyse = options.mode == SQLUS_MODE_ANALYZE;
    // The map file is written only when analysing and only if one was named; the distribution file
    // is written whenever it was named.
    const int rc = buckets.writeFiles(analyse && options.mapFile, options.distFile != nullptr, outputs,
                                      options.mapFile, options.distFile, options.readableByAll, &ca);
    return rc;
}
