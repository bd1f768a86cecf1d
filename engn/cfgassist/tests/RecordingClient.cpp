// The recording cfgClient: the test programs define it, so the library's
// forwarded requests reach it instead of the class library's.
#include "RecordingClient.h"

#include "sqlo.h"

namespace cfgatest {

RecordingClient& RecordingClient::instance() {
    static RecordingClient client;
    return client;
}

void RecordingClient::reset() {
    m_replies.clear();
    m_calls.clear();
}

int RecordingClient::answer(int task, void* data, const cfgAttachDasInfo* attach, cfgString* message,
                            cfgString* help, struct sqlca* ca) {
    ForwardedCall call;
    call.task = task;
    call.data = data;
    if (attach) call.attach = *attach;
    m_calls.push_back(call);
    ScriptedReply reply;
    if (!m_replies.empty()) {
        reply = std::move(m_replies.front());
        m_replies.pop_front();
    }
    if (ca) {
        sqloinca(ca);
        ca->sqlcode = reply.sqlcode;
    }
    if (message) *message = reply.message.c_str();
    if (help) *help = reply.help.c_str();
    if (reply.fill) reply.fill(data);
    return reply.rc;
}

}  // namespace cfgatest

int cfgClient(int task, void* data, const cfgAttachDasInfo* attach, cfgString* message, cfgString* help,
              struct sqlca* ca) {
    return cfgatest::RecordingClient::instance().answer(task, data, attach, message, help, ca);
}
