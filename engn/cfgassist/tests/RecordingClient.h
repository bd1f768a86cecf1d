// The administration server's client as the tests see it: a recording
// cfgClient in place of the class library's, which answers forwarded
// requests from a script and keeps what each request carried (its task,
// its data and the attach record).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cfgprofile.h"

namespace cfgatest {

// One answer of the server: the result, the sqlcode its sqlca gets (0 for
// a failure the server reported in its texts only), its message and help
// texts, and what it writes into the request's data.
struct ScriptedReply {
    int rc = 0;
    int32_t sqlcode = 0;
    std::string message{};
    std::string help{};
    std::function<void(void* data)> fill{};
};

struct ForwardedCall {
    int task = 0;
    void* data = nullptr;
    cfgAttachDasInfo attach{};
};

class RecordingClient {
public:
    static RecordingClient& instance();

    // Forgets the script and the calls.
    void reset();
    // The next requests' answers, in order; without one a request answers 0.
    void script(ScriptedReply reply) { m_replies.push_back(std::move(reply)); }
    const std::vector<ForwardedCall>& calls() const { return m_calls; }

    // What cfgClient does: records the call and answers it.
    int answer(int task, void* data, const cfgAttachDasInfo* attach, cfgString* message, cfgString* help,
               struct sqlca* ca);

private:
    std::deque<ScriptedReply> m_replies;
    std::vector<ForwardedCall> m_calls;
};

}  // namespace cfgatest
