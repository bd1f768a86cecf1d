// InstanceAttachment: attaching to an instance under a client-API context
// and detaching again, with the outcome in the caller's exception object.
#include "JavaText.h"
#include "com_jqz_kvt_common_objmodels_dbobjs_InstanceAttachment.h"
#include "javacontexts.h"
#include "sqle.h"
#include "sqlectx.h"
#include "sqlo.h"
#include "sqlt.h"
#include "toolsapi.h"

namespace {

using namespace toolsjni;

// The trace probes of openAttachment: the sqlca after the settings, after the attach.
constexpr uint32_t kSettingsProbe = 20;
constexpr uint32_t kAttachProbe = 30;
// The node number that leaves the client settings as they are.
constexpr jint kNoNode = -1;

bool traceWanted(uint32_t bits) { return (SQLT_TRACE_WORD(kTraceWord) & bits) != 0; }

void traceSqlca(uint32_t probe, const sqlca& ca) {
    if (traceWanted(SQLT_TRACE_DATA | SQLT_TRACE_ALL)) sqltData(kOpenAttachmentId, probe, sizeof ca, &ca);
}

// Applies the attach and connect node settings; the settings call's answer.
int setNode(jint nodeNumber, sqlca* ca) {
    const auto node = static_cast<uint16_t>(nodeNumber);
    const sqle_conn_setting settings[] = {{SQL_ATTACH_NODE, node}, {SQL_CONNECT_NODE, node}};
    const int rc = sqlesetc_api(settings, 2, ca);
    traceSqlca(kSettingsProbe, *ca);
    return rc;
}

// The context that a Java number names: null for 0, and for a number that
// names no live context (the sqlca then says SQLE_RC_CTX_NOT_VALID).
bool contextOfNumber(jlong number, void** ctx, sqlca* ca) {
    *ctx = nullptr;
    if (number == 0) return true;
    *ctx = contextOf(number);
    if (!*ctx) setSqlcode(ca, SQLE_RC_CTX_NOT_VALID);
    return *ctx != nullptr;
}

}  // namespace

JNIEXPORT jlong JNICALL Java_com_jqz_kvt_common_objmodels_dbobjs_InstanceAttachment_openAttachment(
    JNIEnv* env, jobject, jstring nodeName, jstring user, jstring password, jint nodeNumber, jlong context,
    jboolean switchOnly, jobject exception) {
    sqlca ca;
    if (toolsInitApi(&ca) != 0) {
        // The client API cannot start: its outcome goes to Java as any other.
        sqlofica(&ca);
        toolsSetSqlca(env, exception, &ca);
        return context;
    }
    if (traceWanted(SQLT_TRACE_ENTRY | SQLT_TRACE_ALL)) sqltEntry(kOpenAttachmentId);
    jlong result = context;
    {
        // The password's UTF-8 form is wiped when these go, before Java sees the outcome.
        const jni::Utf8Chars node(env, nodeName), who(env, user), secret(env, password);
        sqloinca(&ca);
        void* ctx = nullptr;
        const bool begins = context == 0 && !switchOnly;
        if (contextOfNumber(context, &ctx, &ca)) {
            const int rc = toolsUseContext(&ctx, !switchOnly, &ca);
            // A refusal that no call put into the sqlca (-1: no context to switch to) still reaches Java.
            if (rc != 0 && ca.sqlcode == 0) ca.sqlcode = rc;
            if (rc == 0 && !switchOnly) {
                const int settings = nodeNumber != kNoNode ? setNode(nodeNumber, &ca) : 0;
                if (settings == 0 && ca.sqlcode == 0) {
                    sqleatin_api(node.c_str(), who.c_str(), secret.c_str(), &ca);
                    traceSqlca(kAttachProbe, ca);
                }
            }
            if (begins && ctx) {
                result = rc == 0 ? contextHandle(ctx) : 0;
                // A context that Java cannot hold (it could not be made current, or the table is full) is ended.
                if (result == 0) {
                    sqlca ended;
                    sqleEndCtx(&ctx, SQL_CTX_END_ALL, nullptr, &ended);
                    if (rc == 0) setSqlcode(&ca, SQLE_RC_CTX_NOT_VALID);
                }
            }
        }
        sqlofica(&ca);
    }
    toolsSetSqlca(env, exception, &ca);
    if (traceWanted(SQLT_TRACE_EXIT | SQLT_TRACE_ALL)) sqltExit(kOpenAttachmentId, ca.sqlcode);
    return result;
}

JNIEXPORT void JNICALL Java_com_jqz_kvt_common_objmodels_dbobjs_InstanceAttachment_closeAttachment(
    JNIEnv* env, jobject, jlong context, jobject exception) {
    sqlca ca;
    toolsInitApi(&ca);
    sqloinca(&ca);
    void* ctx = nullptr;
    if (contextOfNumber(context, &ctx, &ca)) {
        const int rc = toolsUseContext(&ctx, false, &ca);
        if (rc != 0 && ca.sqlcode == 0) ca.sqlcode = rc;  // context 0: -1, as openAttachment answers it
        if (rc == 0) {
            sqledtin_api(&ca);
            // A context whose attach failed holds no attachment: it is ended all the same (kept,
            // Java could never end it), and the detach's answer is what Java hears.
            const bool notAttached = ca.sqlcode == SQLE_RC_NOT_ATTACHED;
            if (ca.sqlcode == 0 || notAttached) {
                sqlca step;
                sqleDetachFromCtx(ctx, nullptr, &step);
                if (step.sqlcode == 0) {
                    void* ending = ctx;
                    // The outcome of the ending is not reported: the context is detached and
                    // Java's number is spent either way.
                    sqleEndCtx(&ending, SQL_CTX_END_ALL, nullptr, &step);
                    retireContext(ctx);
                    if (!notAttached) sqloinca(&ca);
                } else if (!notAttached) {
                    ca = step;
                }
            }
        }
    }
    sqlofica(&ca);
    toolsSetSqlca(env, exception, &ca);
}
