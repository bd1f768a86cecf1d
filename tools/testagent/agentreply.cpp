#include "agentreply.h"

ZQRC sendAnswer(ZQAgentMessage& answer, const ZQRC& result, const std::string& sender, bool asRequest) {
    answer.SourceDBPassword.clear();
    answer.TargetDBPassword.clear();
    answer.AgentPassword.clear();
    // Nor the texts that carry passwords of programs and the apply program.
    answer.UDPArgs.clear();
    if (answer.carriesSecretStatement2()) answer.SetSQLStmt2(ZQSTRING());
    answer.SetRC(result);
    if (!sender.empty()) answer.SetOrigInetAddr(ZQSTRING(sender));
    if (asRequest) {
        answer.SetDestQueueHost(answer.GetOrigInetAddr());
        answer.SetDestQueuePort(answer.GetOriginQueuePort());
    }
    answer.SetIsRequest(asRequest ? 1 : 0);
    return answer.Send();
}
