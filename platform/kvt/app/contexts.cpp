// The client API's contexts: a registry of live contexts by number, the
// thread's current one, and the default context of threads without one.
#include "contexts.h"

#include <thread>
#include <unordered_map>

#include "kvtchannel.h"
#include "kvtexport.h"
#include "outcome.h"
#include "sqle.h"

namespace kvt::app {

namespace {

struct Live {
    std::shared_ptr<ClientContext> context;
    std::thread::id owner;  // the thread it is current on; none when it is current nowhere
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<uint64_t, Live> contexts;
    uint64_t next = 1;  // never 0 (no context), never handed out twice
};

Registry& registry() {
    // Never destroyed: threads may end their contexts while the process exits.
    static Registry* const theRegistry = new Registry;
    return *theRegistry;
}

// The thread's current context; the slot gives it up when the thread ends.
struct CurrentSlot {
    uint64_t id = 0;
    std::shared_ptr<ClientContext> context;
    ~CurrentSlot() {
        if (!id) return;
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (auto it = r.contexts.find(id); it != r.contexts.end()) it->second.owner = {};
    }
};
thread_local CurrentSlot current;

uint64_t idOf(const void* ctx) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ctx)); }
void* valueOf(uint64_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

Outcome attachTo(uint64_t id) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.contexts.find(id);
    if (it == r.contexts.end()) return Outcome(SQLE_RC_CTX_NOT_VALID);
    if (current.id) return Outcome(SQLE_RC_THREAD_HAS_CTX);
    if (it->second.owner != std::thread::id()) return Outcome(SQLE_RC_CTX_IN_USE);
    it->second.owner = std::this_thread::get_id();
    current.id = id;
    current.context = it->second.context;
    return Outcome();
}

Outcome detachFrom(uint64_t id) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!id || current.id != id) return Outcome(SQLE_RC_CTX_NOT_VALID);
    if (auto it = r.contexts.find(id); it != r.contexts.end()) it->second.owner = {};
    current.id = 0;
    current.context.reset();
    return Outcome();
}

Outcome begin(void** ctx, int32_t options) {
    if (!ctx) return badParameter("ctx");
    uint64_t id;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        id = r.next++;
        r.contexts.emplace(id, Live{std::make_shared<ClientContext>(), {}});
    }
    *ctx = valueOf(id);
    if (options == SQL_CTX_CREATE_ONLY) return Outcome();
    Outcome outcome = attachTo(id);
    if (outcome.failed()) {  // not made current: not made at all
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().contexts.erase(id);
        *ctx = nullptr;
    }
    return outcome;
}

Outcome end(void** ctx, int32_t options) {
    if (!ctx) return badParameter("ctx");
    const uint64_t id = idOf(*ctx);
    if (id && current.id == id && options == SQL_CTX_END_ALL) detachFrom(id);
    std::shared_ptr<ClientContext> ended;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.contexts.find(id);
        if (it == r.contexts.end()) return Outcome(SQLE_RC_CTX_NOT_VALID);
        if (it->second.owner != std::thread::id()) return Outcome(SQLE_RC_CTX_IN_USE);
        ended = std::move(it->second.context);
        r.contexts.erase(it);
    }
    *ctx = nullptr;
    // Its attachment ends with the last reference (ClientContext's destructor), outside the registry's lock.
    return Outcome();
}

Outcome checkSettings(const sqle_conn_setting* settings, uint16_t count) {
    if (count && !settings) return badParameter("settings");
    for (uint16_t i = 0; i < count; ++i)
        if (settings[i].type < 1 || settings[i].type > SQL_MAX_CONN_SETTING) return badParameter("settings");
    return Outcome();
}

Outcome writeSettings(const sqle_conn_setting* settings, uint16_t count) {
    if (Outcome outcome = checkSettings(settings, count); outcome.failed()) return outcome;
    std::shared_ptr<ClientContext> context = currentContext();
    std::lock_guard<std::mutex> lock(context->settingsMutex);
    for (uint16_t i = 0; i < count; ++i) context->settings[settings[i].type] = settings[i].value;
    return Outcome();
}

Outcome readSettings(sqle_conn_setting* settings, uint16_t count) {
    if (Outcome outcome = checkSettings(settings, count); outcome.failed()) return outcome;
    std::shared_ptr<ClientContext> context = currentContext();
    std::lock_guard<std::mutex> lock(context->settingsMutex);
    for (uint16_t i = 0; i < count; ++i) settings[i].value = context->settings[settings[i].type];
    return Outcome();
}

}  // namespace

ClientContext::~ClientContext() { dropAttachment(attachment); }

int ClientContext::attachNode() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    const uint16_t node = settings[SQL_ATTACH_NODE];
    return node == SQL_NODE_NOT_SET ? 0 : node;
}

std::shared_ptr<ClientContext> currentContext() {
    if (current.context) return current.context;
    static const std::shared_ptr<ClientContext>* const defaultContext =
        new std::shared_ptr<ClientContext>(std::make_shared<ClientContext>());
    return *defaultContext;
}

void dropAttachment(Attachment& state) {
    if (state.connection >= 0) kvtChannelClose(state.connection);
    state.connection = -1;
    state.instance.clear();
}

}  // namespace kvt::app

using kvt::app::report;

extern "C" KVT_EXPORT int sqleBeginCtx(void** ctx, int32_t options, void*, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::begin(ctx, options); });
}

extern "C" KVT_EXPORT int sqleEndCtx(void** ctx, int32_t options, void*, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::end(ctx, options); });
}

extern "C" KVT_EXPORT int sqleAttachToCtx(void* ctx, void*, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::attachTo(kvt::app::idOf(ctx)); });
}

extern "C" KVT_EXPORT int sqleDetachFromCtx(void* ctx, void*, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::detachFrom(kvt::app::idOf(ctx)); });
}

extern "C" KVT_EXPORT int sqleGetCurrentCtx(void** ctx, void*, struct sqlca* ca) {
    return report(ca, [&] {
        if (!ctx) return kvt::app::badParameter("ctx");
        *ctx = kvt::app::valueOf(kvt::app::current.id);
        return kvt::app::current.id ? kvt::app::Outcome() : kvt::app::Outcome(SQLE_RC_NO_CURRENT_CTX);
    });
}

extern "C" KVT_EXPORT int sqlesetc_api(const struct sqle_conn_setting* settings, uint16_t count, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::writeSettings(settings, count); });
}

extern "C" KVT_EXPORT int sqleqryc_api(struct sqle_conn_setting* settings, uint16_t count, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::readSettings(settings, count); });
}
