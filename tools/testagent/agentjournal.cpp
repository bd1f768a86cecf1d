#include "agentjournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "agentsecrets.h"
#include "commandcodes.h"
#include "masking.h"

namespace {

long long microseconds(auto now) {
    return std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
}

void appendEscaped(std::string& line, const std::string& value) {
    for (char c : value) {
        switch (c) {
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\\': line += "\\\\"; break;
            default: line += c;
        }
    }
}

}  // namespace

AgentJournal::AgentJournal(const std::string& path) {
    if (!path.empty())
        fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

AgentJournal::~AgentJournal() {
    if (fd_ >= 0) close(fd_);
}

void AgentJournal::write(std::string_view event, const Fields& fields) {
    if (fd_ < 0) return;
    std::string line(event);
    line += "\tmono=" + std::to_string(microseconds(std::chrono::steady_clock::now()));
    line += "\twall=" + std::to_string(microseconds(std::chrono::system_clock::now()));
    for (const auto& [key, value] : fields) {
        line += '\t' + key + '=';
        appendEscaped(line, value.toAscii());
    }
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    // One write per line: appends of the agent's threads never mix.
    if (::write(fd_, line.data(), line.size()) < 0) return;
}

void AgentJournal::received(std::string_view event, const ZQAgentMessage& m) {
    const std::vector<ZQSTRING> secrets = messageSecrets(m);
    const auto text = [&secrets](const ZQSTRING& s) { return scrubbed(s, secrets); };
    // Texts that hold passwords without a key to find them by: masked whole.
    const auto hidden = [](const ZQSTRING& s) { return maskText(s); };
    const auto count = [](std::size_t n) { return ZQSTRING::number(static_cast<long>(n)); };
    write(event, {{"command", ZQSTRING::number(m.GetCommand())},
                  {"code", ZQSTRING::number(m.GetSubCommand())},
                  {"name", ZQSTRING(std::string(agentCommandName(m.GetSubCommand())))},
                  {"request", ZQSTRING::number(m.GetIsRequest())},
                  {"reply", ZQSTRING::number(m.GetReplyNeeded())},
                  {"step", text(m.GetBVName())},
                  {"edition", ZQSTRING::number(static_cast<long>(m.GetBENumber()))},
                  {"stmt1", text(m.GetSQLStmt1())},
                  {"stmt2", m.carriesSecretStatement2() ? hidden(m.GetSQLStmt2()) : text(m.GetSQLStmt2())},
                  {"input", count(m.InputDataList.entries())},
                  {"output", count(m.OutputDataList.entries())},
                  {"tables", count(m.TableList.entries())},
                  {"jrtables", count(m.JRTableList.entries())},
                  {"primarykeys", count(m.PrimaryKeyList.entries())},
                  {"foreignkeys", count(m.ForeignKeyList.entries())},
                  {"bonames", count(m.GetBONameList().entries())},
                  {"filter", ZQSTRING::number(m.GetFilterFlag())},
                  {"file", text(m.SourceFileName)},
                  {"binary", ZQSTRING::number(m.SourceBinaryFlag)},
                  {"ftpserver", text(m.SourceFTPServer)},
                  {"filetype", ZQSTRING::number(m.FlatFileType)},
                  {"fileflag", ZQSTRING::number(m.FlatFileFlag)},
                  {"createtype", ZQSTRING::number(m.TransformerCreateType)},
                  {"rowsrequested", ZQSTRING::number(m.GetDataRowsRequested())},
                  {"fetchcount", ZQSTRING::number(static_cast<long>(m.SourceFetchCount))},
                  {"deleteedition", ZQSTRING::number(m.EditionToDelete)},
                  {"source", text(m.SourceDBConnectString)},
                  {"sourceuser", text(m.SourceDBUserid)},
                  {"target", text(m.TargetDBConnectString)},
                  {"targetuser", text(m.TargetDBUserid)},
                  {"system", text(m.SystemCommand)},
                  {"program", text(m.UDPName)},
                  {"function", text(m.UDPFunction)},
                  {"programtype", ZQSTRING::number(m.UDPType)},
                  {"programargs", hidden(m.UDPArgs)},
                  {"pid", ZQSTRING::number(m.ProcessId)},
                  {"module", text(m.AgentModuleName)},
                  {"path", text(m.AgentPath)},
                  {"arguments", text(m.AgentArguments)},
                  {"agentuser", text(m.AgentUserid)}});
}
