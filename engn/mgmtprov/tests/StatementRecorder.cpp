/*
 * Turns the CLI's statement recording on for the life of one object and reads the recorded texts
 * back. The recording belongs to the CLI and not to the object, so of two recorders alive together
 * the later one clears the earlier one's statements, and the first to end stops both. executed()
 * works on the list that texts() builds.
 */
#include "StatementRecorder.h"

#include <cstring>

#include "kvtsqlcli.h"

namespace mgmtprovtest {

StatementRecorder::StatementRecorder() {
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
}

StatementRecorder::~StatementRecorder() {
    kvtcliRecordStatements(0);
    kvtcliResetRecordedStatements();
}

std::vector<std::string> StatementRecorder::texts() const {
    // Asked first without a buffer for the count, then again to fill the records.
    std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
    records.resize(kvtcliRecordedStatements(records.data(), records.size()));
    std::vector<std::string> out;
    for (const kvtcli_recorded_statement& r : records)
        if (std::strcmp(r.call, "SQLPrepare") == 0 || std::strcmp(r.call, "SQLExecDirect") == 0)
            out.push_back(std::string(r.call) + ": " + r.text);
    return out;
}

std::vector<std::string> StatementRecorder::executed() const {
    std::vector<std::string> out;
    // "SQLExecDirect: " is 15 characters long, and substr(15) leaves the bare statement.
    for (const std::string& t : texts())
        if (t.rfind("SQLExecDirect: ", 0) == 0) out.push_back(t.substr(15));
    return out;
}

void StatementRecorder::clear() { kvtcliResetRecordedStatements(); }

}  // namespace mgmtprovtest
