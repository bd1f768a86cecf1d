// The passwords that an agent message carries and texts scrubbed of them:
// nothing that the test agent or its daemon writes (journal, output, a
// reply's system message) shows a password of a request.
#pragma once

#include <vector>

#include "ZQAgentMessage.h"
#include "ZQSTRING.h"

// The source, target and agent passwords of the message that are not empty.
std::vector<ZQSTRING> messageSecrets(const ZQAgentMessage& message);

// The text with every "PWD=" value masked (maskConnectString) and every
// occurrence of a secret masked as the runtime masks texts (maskText).
ZQSTRING scrubbed(const ZQSTRING& text, const std::vector<ZQSTRING>& secrets);
