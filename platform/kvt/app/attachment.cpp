#include "attachment.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

#include "contexts.h"
#include "directories.h"
#include "recordtext.h"
#include "instancecontrol.h"
#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqloinst.h"

namespace kvt::app {

namespace {

// How long a node may take to answer: a log-on with a password may wait on
// the system's authentication.
constexpr int32_t kReplyWait = 60000;


void putU16(std::vector<unsigned char>& body, size_t value) {
    body.push_back(static_cast<unsigned char>(value & 0xFF));
    body.push_back(static_cast<unsigned char>(value >> 8));
}
void putU32(std::vector<unsigned char>& body, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<unsigned char>(value >> shift));
}

// The name of a node entry's protocol, for the communication error.
std::string protocolName(const std::string& code) {
    static const char* const kNames[] = {"APPC", "NETBIOS", "APPN", "TCPIP", "CPIC", "IPXSPX", "LOCAL", "NPIPE", "SOCKS"};
    const size_t at = code.empty() ? std::size(kNames) : std::stoul(code);
    return at < std::size(kNames) ? kNames[at] : code;
}

Outcome commError(const std::string& instance) { return Outcome(SQLE_RC_COMM_ERROR, {"LOCAL", instance}); }

// The instance a node name names: a LOCAL entry of the current instance's
// node directory, else an instance under the root of that name, whatever
// the case of its letters.
Outcome instanceOfNode(const char* node, std::string& instance) {
    if (!node || !*node) {
        char current[SQLO_INSTANCE_NAME_SIZE];
        if (sqlogins(current) != 0) return Outcome(SQLE_RC_NO_INSTANCE);
        instance = current;
        return Outcome();
    }
    std::optional<std::string> name = directoryName(node);
    if (!name) return Outcome(SQLE_RC_INVALID_NAME, {node});
    std::optional<inst::InstanceLayout> layout;
    inst::DirEntry entry;
    if (currentLayout(layout) == 0 && !findInDirectory(nodeDirectory(*layout, false), *name, entry).failed()) {
        if (entry.get("protocol") != std::to_string(SQLE_PROTOCOL_LOCAL))
            return Outcome(SQLE_RC_COMM_ERROR, {protocolName(entry.get("protocol")), *name});
        instance = entry.get("instance");
        return inst::InstanceLayout::make("/", instance) ? Outcome() : Outcome(SQLE_RC_NODE_NOT_FOUND, {*name});
    }
    const char* root = nullptr;
    std::vector<std::string> names;
    if (sqloGetEnvInternal(SQLO_ENV_INSTROOT, &root) == 0 && root && inst::listInstances(root, names) == 0)
        for (const std::string& candidate : names)
            if (directoryName(candidate.c_str()) == name) {
                instance = candidate;
                return Outcome();
            }
    return Outcome(SQLE_RC_NODE_NOT_FOUND, {*name});
}

// The ATTACH body: {u16 length, user, u16 length, password}.
Outcome attachBody(const char* user, const char* password, std::vector<unsigned char>& body) {
    std::optional<std::string> who = boundedText(user, KVT_CHANNEL_MAX_USER);
    if (!who) return badParameter("user");
    const size_t secret = password ? strnlen(password, KVT_CHANNEL_MAX_PASSWORD + 1) : 0;
    if (secret > KVT_CHANNEL_MAX_PASSWORD) return badParameter("password");
    body.reserve(4 + who->size() + secret);  // no reallocation leaves a copy of the password behind
    putU16(body, who->size());
    body.insert(body.end(), who->begin(), who->end());
    putU16(body, secret);
    body.insert(body.end(), password, password + secret);
    return Outcome();
}

Outcome attach(const char* node, const char* user, const char* password) {
    const std::shared_ptr<ClientContext> context = currentContext();
    std::string instance;
    if (Outcome outcome = instanceOfNode(node, instance); outcome.code != 0) return outcome;
    std::vector<unsigned char> body;
    Outcome outcome = attachBody(user, password, body);
    int connection = -1;
    if (!outcome.failed() && kvtChannelConnect(instance.c_str(), context->attachNode(), &connection) != 0)
        outcome = Outcome(SQLE_RC_NOT_STARTED);
    if (!outcome.failed()) outcome = exchange(connection, KVT_CHANNEL_ATTACH, body, instance);
    explicit_bzero(body.data(), body.size());
    if (outcome.failed()) {
        if (connection >= 0) kvtChannelClose(connection);
        return outcome;
    }
    Attachment& state = context->attachment;
    std::lock_guard<std::mutex> lock(state.mutex);
    dropAttachment(state);
    state.connection = connection;
    state.instance = instance;
    return outcome;
}

Outcome detach() {
    const std::shared_ptr<ClientContext> context = currentContext();
    Attachment& state = context->attachment;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.connection < 0) return Outcome(SQLE_RC_NOT_ATTACHED);
    Outcome outcome = exchange(state.connection, KVT_CHANNEL_DETACH, {}, state.instance);
    dropAttachment(state);
    // A node that ended the attachment already leaves nothing to detach.
    return outcome.code == SQLE_RC_COMM_ERROR ? Outcome() : outcome;
}

Outcome forceOnNode(const std::string& instance, int node, int viaAttachment, const std::vector<unsigned char>& body) {
    int connection = viaAttachment;
    if (connection < 0 && kvtChannelConnect(instance.c_str(), node, &connection) != 0) return Outcome(SQLE_RC_NOT_STARTED);
    Outcome outcome = exchange(connection, KVT_CHANNEL_FORCE, body, instance);
    if (connection != viaAttachment) kvtChannelClose(connection);
    return outcome;
}

}  // namespace

Outcome exchange(int connection, uint32_t kind, const std::vector<unsigned char>& body, const std::string& instance,
                 std::vector<unsigned char>* extra) {
    // A node that forced the attachment off has closed after its FORCED
    // frame: the send fails, and that frame, still waiting, is the answer.
    const bool sent = kvtChannelSend(connection, kind, body.data(), static_cast<uint32_t>(body.size())) == 0;
    unsigned char reply[KVT_CHANNEL_MAX_BODY];
    uint32_t got = 0, length = 0;
    const int rc = kvtChannelReceive(connection, &got, reply, sizeof reply, &length, sent ? kReplyWait : 0);
    if (!sent && (rc != 0 || got != KVT_CHANNEL_FORCED)) return commError(instance);
    const bool sized = extra && got == kind ? length >= KVT_SQLCA_SIZE : length == KVT_SQLCA_SIZE;
    if (rc != 0 || !sized || (got != kind && got != KVT_CHANNEL_FORCED)) return commError(instance);
    if (extra) extra->assign(reply + KVT_SQLCA_SIZE, reply + length);
    sqlca ca;
    kvtSqlcaFromBytes(reply, &ca);
    return Outcome::of(ca);
}

std::string attachedInstance() {
    const std::shared_ptr<ClientContext> context = currentContext();
    Attachment& state = context->attachment;
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.instance;
}

Outcome forceAttachments(int32_t count, const uint32_t* attachments) {
    if (count != SQLE_FORCE_ALL && (count < 0 || (count > 0 && !attachments))) return badParameter("count");
    std::vector<unsigned char> body;
    putU32(body, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) putU32(body, attachments[i]);
    const std::shared_ptr<ClientContext> context = currentContext();
    Attachment& state = context->attachment;
    std::lock_guard<std::mutex> lock(state.mutex);
    std::optional<inst::InstanceLayout> layout;
    if (state.instance.empty() ? currentLayout(layout) : inst::InstanceLayout::named(state.instance, layout))
        return Outcome(SQLE_RC_NO_INSTANCE);
    std::vector<inst::NodeService> services;
    if (int32_t rc = inst::nodeServices(*layout, services)) return fromReason(rc);
    Outcome outcome(SQLE_RC_NOT_STARTED);
    for (const inst::NodeService& service : services) {
        const int via = service.node == 0 ? state.connection : -1;
        Outcome answer = forceOnNode(layout->name(), service.node, via, body);
        // The instance runs when any node answers; the first failure of a running node stands.
        if (answer.code != SQLE_RC_NOT_STARTED && (outcome.code == SQLE_RC_NOT_STARTED || !outcome.failed()))
            outcome = answer;
    }
    return outcome;
}

Outcome forceAllOf(const inst::InstanceLayout& layout) {
    std::vector<unsigned char> body;
    putU32(body, static_cast<uint32_t>(SQLE_FORCE_ALL));
    std::vector<inst::NodeService> services;
    if (int32_t rc = inst::nodeServices(layout, services)) return fromReason(rc);
    Outcome outcome(SQLE_RC_NOT_STARTED);
    for (const inst::NodeService& service : services) {
        Outcome answer = forceOnNode(layout.name(), service.node, -1, body);
        if (answer.code != SQLE_RC_NOT_STARTED && (outcome.code == SQLE_RC_NOT_STARTED || !outcome.failed()))
            outcome = answer;
    }
    return outcome;
}

}  // namespace kvt::app

using kvt::app::report;

extern "C" KVT_EXPORT int sqleatin_api(const char* node, const char* user, const char* password, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::attach(node, user, password); });
}

extern "C" KVT_EXPORT int sqleatin(const char*, const char*, const char*, struct sqlca*)
    __attribute__((alias("sqleatin_api")));

extern "C" KVT_EXPORT int sqleatcp_api(const char* node, const char* user, const char* password,
                                       const char* newPassword, struct sqlca* ca) {
    return report(ca, [&] {
        if (newPassword && *newPassword) return kvt::app::badParameter("newPassword");
        return kvt::app::attach(node, user, password);
    });
}

extern "C" KVT_EXPORT int sqledtin_api(struct sqlca* ca) {
    return report(ca, [] { return kvt::app::detach(); });
}

extern "C" KVT_EXPORT int sqledtin(struct sqlca*) __attribute__((alias("sqledtin_api")));

extern "C" KVT_EXPORT int sqlefrce_api(int32_t count, const uint32_t* attachments, uint16_t, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::forceAttachments(count, attachments); });
}
