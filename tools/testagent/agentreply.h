// How the test agent and its daemon answer a request: the message (a copy
// of the request) with the result, no password (nor the argument string or
// the password file that carry them), IsRequest 0, sent to the
// request's origin port on the host it came from, whatever address the
// request names, so that no peer can aim an answer at a third host. A
// scripted fault marks it as a request instead, addressed the same way.
#pragma once

#include <string>

#include "ZQAgentMessage.h"
#include "ZQRC.h"

// The send's result.
ZQRC sendAnswer(ZQAgentMessage& answer, const ZQRC& result, const std::string& sender, bool asRequest);
