#include "agentsecrets.h"

#include "masking.h"

std::vector<ZQSTRING> messageSecrets(const ZQAgentMessage& message) {
    std::vector<ZQSTRING> secrets;
    for (const ZQSTRING* s : {&message.SourceDBPassword, &message.TargetDBPassword, &message.AgentPassword})
        if (!s->empty()) secrets.push_back(*s);
    return secrets;
}

ZQSTRING scrubbed(const ZQSTRING& text, const std::vector<ZQSTRING>& secrets) {
    std::u16string result = maskConnectString(text);
    for (const ZQSTRING& secret : secrets) {
        const std::u16string mask = maskText(secret);
        for (std::size_t at = result.find(secret); at != std::u16string::npos;
             at = result.find(secret, at + mask.size()))
            result.replace(at, secret.size(), mask);
    }
    return result;
}
