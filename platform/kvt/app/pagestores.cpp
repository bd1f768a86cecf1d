#include "pagestores.h"

#include <cstring>
#include <vector>

#include "attachment.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "recordtext.h"
#include "sqle.h"

namespace kvt::app {

namespace {

void putText(std::vector<unsigned char>& body, const char* text, size_t length) {
    body.push_back(static_cast<unsigned char>(length & 0xFF));
    body.push_back(static_cast<unsigned char>(length >> 8));
    body.insert(body.end(), text, text + length);
}
void putText(std::vector<unsigned char>& body, const std::string& text) { putText(body, text.data(), text.size()); }

// One request on a connection of its own to node 0.
Outcome onNode(const inst::InstanceLayout& current, uint32_t kind, std::vector<unsigned char>& body,
               std::vector<unsigned char>* extra = nullptr) {
    int connection = -1;
    Outcome outcome(SQLE_RC_NOT_STARTED);
    if (kvtChannelConnect(current.name().c_str(), 0, &connection) == 0) {
        outcome = exchange(connection, kind, body, current.name(), extra);
        kvtChannelClose(connection);
    }
    explicit_bzero(body.data(), body.size());
    return outcome;
}

}  // namespace

Outcome createOnNode(const inst::InstanceLayout& current, const PageCreate& request, int& number) {
    std::vector<unsigned char> body;
    for (const std::string* text : {&request.name, &request.alias, &request.path, &request.codeSet, &request.territory})
        putText(body, *text);
    std::vector<unsigned char> extra;
    Outcome outcome = onNode(current, KVT_CHANNEL_CREATEDB, body, &extra);
    if (outcome.failed()) return outcome;
    if (extra.size() != 4) return Outcome(SQLE_RC_COMM_ERROR, {"LOCAL", current.name()});
    number = extra[0] | extra[1] << 8 | extra[2] << 16 | extra[3] << 24;
    return outcome;
}

Outcome dropOnNode(const inst::InstanceLayout& current, const std::string& name, const std::string& path) {
    std::vector<unsigned char> body;
    putText(body, name);
    putText(body, path);
    return onNode(current, KVT_CHANNEL_DROPDB, body);
}

Outcome logonBody(const std::string& alias, const char* user, const char* password, std::vector<unsigned char>& body) {
    std::optional<std::string> who = boundedText(user, KVT_CHANNEL_MAX_USER);
    if (!who) return badParameter("user");
    const size_t secret = password ? strnlen(password, KVT_CHANNEL_MAX_PASSWORD + 1) : 0;
    if (secret > KVT_CHANNEL_MAX_PASSWORD) return badParameter("password");
    body.clear();
    body.reserve(6 + alias.size() + who->size() + secret);  // no reallocation leaves a copy of the password behind
    putText(body, alias);
    putText(body, *who);
    putText(body, password ? password : "", secret);
    return Outcome();
}

Outcome databaseStateOnNode(const inst::InstanceLayout& current, uint32_t kind, const std::string& alias,
                            const char* user, const char* password) {
    std::vector<unsigned char> body;
    if (kind == KVT_CHANNEL_DEACTIVATE) {
        putText(body, alias);
    } else if (Outcome bad = logonBody(alias, user, password, body); bad.failed()) {
        return bad;
    }
    return onNode(current, kind, body);
}

Outcome quiesceOnNode(const inst::InstanceLayout& current, const std::string& alias, bool immediate, bool force,
                      int32_t& open) {
    open = 0;
    std::vector<unsigned char> body;
    putText(body, alias);
    const unsigned flags = (immediate ? 1u : 0u) | (force ? 2u : 0u);
    body.push_back(static_cast<unsigned char>(flags));
    body.push_back(0);
    Outcome outcome = onNode(current, KVT_CHANNEL_QUIESCE, body);
    if (outcome.code == SQLE_RC_NOT_STARTED) return Outcome();
    if (!outcome.failed() && outcome.reply) open = outcome.reply->sqlerrd[2];
    return outcome;
}

}  // namespace kvt::app
