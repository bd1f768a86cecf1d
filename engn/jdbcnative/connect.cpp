// The connect, disconnect and release steps of UWConnection's natives over
// the client layer (sqleuc.h) and the product's XA switch.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "jdbcconnect.h"
#include "connections.h"
#include "kvtxa.h"
#include "sqlectx.h"
#include "sqlo.h"
#include "sqlt.h"

namespace jdbcnative {

namespace {

// Opens a connection by local alias, by host and service or through XA, reads what the server
// reported, and later disconnects and frees it. A connect builds a record and hands out its handle
// before the layer or the XA switch is asked to connect, so that a refusal can still be read from
// the record's sqlca. Until the handle is out, a failure frees the record through dropUnhanded;
// afterwards the record stays until jdbcFreeConnection. The record's state decides whether a
// disconnect is allowed, and its XA marker whether the interface block is its own to free.
constexpr uint32_t kTraceContextRefused = 0x19A0000A;
// The terminating zero counts, so the longest open string has 399 characters.
constexpr std::size_t kXaOpenSize = 400;

// The field needs limit + 1 bytes, and text must not be null. With limit 8, a name of 14
// characters keeps its first 8 and the zero goes to index 8.
void cutInto(char* field, std::size_t limit, const char* text) {
    const std::size_t n = strnlen(text, limit);
    std::memcpy(field, text, n);
    field[n] = 0;
}

// The name is filled up with blanks to kRemoteDatabase characters and a longer one is cut; the
// field needs one more byte for the zero.
void blankPadded(char* field, const char* text) {
    std::memset(field, ' ', kRemoteDatabase);
    std::memcpy(field, text, strnlen(text, kRemoteDatabase));
    field[kRemoteDatabase] = 0;
}

// A null user or password leaves its field and length as they were. The lengths are taken from the
// cut copies, so they match what the fields hold.
void putCredentials(SQLEUC_ATTRIBUTES& a, const char* user, const char* password) {
    if (user) {
        cutInto(a.user, kUserMax, user);
        a.userLength = uint32_t(std::strlen(a.user));
    }
    if (password) {
        cutInto(a.password, kPasswordMax, password);
        a.passwordLength = uint32_t(std::strlen(a.password));
    }
    a.codePages[0] = 1208;
    a.codePages[1] = 1208;
    a.codePages[2] = 1200;
}

// Releases what a failed connect obtained when no handle was handed out.
int dropUnhanded(SQLEUC_CONNECTION* record, int result) {
    if (record) {
        // The layer's handle is given back before the block's memory, since the layer is passed
        // that block.
        if (record->interfaceBlock) {
            (void)sqleUCfreeConHandle(record->interfaceBlock);
            freeBlock(record->interfaceBlock);
            record->interfaceBlock = nullptr;
        }
        freeConnectionRecord(record);
    }
    return result;
}

// Steps 9 to 11 of a local or remote connect, after the handle is out.
int connectAndRead(SQLEUC_CONNECTION* record) {
    SQLEUC_IFBLOCK* block = record->interfaceBlock;
    (void)sqleUCappConnect(block, &record->ca, record, nullptr);
    // This stands for a refused connect; after a successful one the attribute read decides the
    // result.
    int result = kRefused;
    // A positive sqlcode is a warning, so the connection stands.
    if (record->ca.sqlcode >= 0) {
        record->state = SQLEUC_CONNECTED;
        ServerAttributes ignored;
        result = jdbcGetServerAttributes(ignored, record);
    } else if (block) {
        block->flags &= ~1u;
        (void)sqleUCfreeConHandle(block);
        freeBlock(block);
        // The record outlives this failure because Java already holds its handle. The cleared
        // pointer keeps jdbcFreeConnection from freeing the block again, and the cleared local
        // keeps the attribute read below off freed memory.
        record->interfaceBlock = nullptr;
        block = nullptr;
    }
    // Only a refusal whose SQLSTATE is still five blanks is passed on here; a state the layer has
    // set is left alone.
    if (result == kRefused && std::memcmp(record->ca.sqlstate, "     ", 5) == 0) sqlofica(&record->ca);
    if (block && block->attributes) record->appContext = block->attributes->appContext;
    return result;
}

// A new record with an interface block prepared by the layer (mode 0).
int newConnectedRecord(SQLEUC_CONNECTION*& record) {
    // The record goes out through the reference even when a later step fails, so the caller can
    // pass it to dropUnhanded. No connection to a database is made here yet.
    record = newConnectionRecord();
    if (!record) return kNoMemory;
    record->interfaceBlock = static_cast<SQLEUC_IFBLOCK*>(newBlock(SQLEUC_IFBLOCK_SIZE));
    if (!record->interfaceBlock) return kNoMemory;
    new (record->interfaceBlock) SQLEUC_IFBLOCK();
    sqloinca(&record->ca);
    if (sqleUCgetConHandle(&record->interfaceBlock, &record->ca, SQLEUC_MODE_CONNECT, nullptr) != 0) {
        // The layer gave no handle for this block, so only the memory is freed. Clearing the
        // pointer keeps dropUnhanded from treating the block as a prepared one.
        freeBlock(record->interfaceBlock);
        record->interfaceBlock = nullptr;
        return kRefused;
    }
    return kConnected;
}

bool hasSeparator(const char* value) { return value && std::strpbrk(value, ",=") != nullptr; }

}  // namespace

// A comma or equals sign in a value would be read as the start of another keyword, so such values
// are refused. User and password go in only when both are present and not empty: SAMPLE with a
// user but no password gives DB=SAMPLE,TPM=JTA.
bool xaOpenString(const char* database, const char* user, const char* password, char* out, std::size_t size) {
    if (hasSeparator(database) || hasSeparator(user) || hasSeparator(password)) return false;
    const bool both = user && *user && password && *password;
    const int n = both ? std::snprintf(out, size, "DB=%s,UID=%s,PWD=%s,TPM=JTA", database, user, password)
                       : std::snprintf(out, size, "DB=%s,TPM=JTA", database ? database : "");
    // snprintf returns the length the whole text needs, without the zero, so a result equal to
    // size already means that it was cut.
    return n >= 0 && std::size_t(n) < size;
}

// Besides filling out, this resets the request bookkeeping and sets the request start back to the
// buffer's beginning, which is why the connects call it even though they drop the values. A
// missing link in the chain of records gives kNoMemory.
int jdbcGetServerAttributes(ServerAttributes& out, SQLEUC_CONNECTION* record) {
    SQLEUC_IFBLOCK* block = record ? record->interfaceBlock : nullptr;
    SQLEUC_UCINTFC* u = block ? block->clientInterface : nullptr;
    SQLEUC_REPLY* r = u ? u->replyState : nullptr;
    SQLEUC_CMNMGR* m = r ? r->cmnMgrSlot : nullptr;
    SQLEUC_ATTRIBUTES* a = block ? block->attributes : nullptr;
    if (!m || !a || !r->requestDescriptor) return kNoMemory;
    r->word568 = 0;
    for (uint32_t& w : r->bookkeeping) w = 0;
    r->requestDescriptor->waiting = 0;
    r->word1036 = r->word792;
    r->requestStart = r->requestDescriptor->start;

    const bool sp = record->spFlag != 0;
    jint* v = out.values;
    // level20 is reported in at most one of entries 0, 17 and 18: bit 0x100 is asked first, then
    // 0x4, then 0x10. Flags of 0x14 put it in entry 17 and leave the other two at 0.
    v[0] = (r->flags & 0x100) ? r->level20 : 0;
    v[1] = r->level22, v[2] = r->level24, v[3] = r->level26, v[4] = r->level30;
    v[5] = a->attribute1664;
    v[6] = a->serverCodePages[1], v[7] = a->serverCodePages[0], v[8] = a->serverCodePages[2];
    v[9] = jint(sp ? r->contextWord : r->attributeWord716);
    v[10] = jint(sp ? r->contextWord : a->attributeWord16);
    v[11] = (a->value5904 == 0xFFFF && a->word5900 == 0) ? 0 : 1;
    v[12] = u->nestingLevel;
    v[13] = r->level32, v[14] = r->level34, v[15] = r->level36, v[16] = r->level28;
    v[17] = (!(r->flags & 0x100) && (r->flags & 0x4)) ? r->level20 : 0;
    v[18] = (!(r->flags & 0x100) && !(r->flags & 0x4) && (r->flags & 0x10)) ? r->level20 : 0;
    // The values are already written at this point, so out is complete only when kConnected is
    // returned.
    if (!m->server) return kNoMemory;
    out.serverFlag = m->server->serverFlag;
    out.cmnMgr = cmnMgrHandle(record, &r->cmnMgrSlot);
    out.strings[0].assign(a->serverString0, strnlen(a->serverString0, 29));
    out.strings[1].assign(a->serverString1, strnlen(a->serverString1, 255));
    // This string is taken as 8 bytes whatever they hold, while the others end at the first zero
    // or at their limit.
    out.strings[2].assign(a->serverString2, 8);
    out.strings[3].assign(a->serverString3, strnlen(a->serverString3, 35));
    return kConnected;
}

int jdbcConnectLocal(const char* alias, const char* user, const char* password, jlong* handle) {
    *handle = 0;
    SQLEUC_CONNECTION* record = nullptr;
    if (const int rc = newConnectedRecord(record)) return dropUnhanded(record, rc);
    record->localMarker = 1;
    record->aliasCopy = copyText(alias ? alias : "");
    if (!record->aliasCopy) return dropUnhanded(record, kNoMemory);
    // The copies are made only for values that were given, so a null pointer in the record means
    // that none was passed.
    if (user && !(record->userCopy = copyText(user))) return dropUnhanded(record, kNoMemory);
    if (password && !(record->passwordCopy = copyText(password))) return dropUnhanded(record, kNoMemory);
    SQLEUC_ATTRIBUTES& a = *record->interfaceBlock->attributes;
    putCredentials(a, user, password);
    cutInto(a.alias, kAliasMax, alias ? alias : "");
    record->interfaceBlock->optionRecord->word248 = 0;
    record->spFlag = 0;
    *handle = connectionHandle(record);
    if (!*handle) return dropUnhanded(record, kNoMemory);
    // From here on the record is not dropped on failure, since the handle now names it.
    return connectAndRead(record);
}

// host and service must not be null, unlike database, which becomes all blanks, and user and
// password, which are skipped.
int jdbcConnectRemote(const char* database, const char* user, const char* password, const char* host,
                      const char* service, jlong* handle) {
    *handle = 0;
    SQLEUC_CONNECTION* record = nullptr;
    if (const int rc = newConnectedRecord(record)) return dropUnhanded(record, rc);
    record->targetRecord = static_cast<SQLEUC_TARGET*>(newBlock(sizeof(SQLEUC_TARGET)));
    if (!record->targetRecord) return dropUnhanded(record, kNoMemory);
    SQLEUC_IFBLOCK& block = *record->interfaceBlock;
    // The database name goes into both the interface block and the target record, padded in the
    // same way.
    blankPadded(block.databaseName, database ? database : "");
    putCredentials(*block.attributes, user, password);
    block.optionRecord->word248 = 0;
    SQLEUC_TARGET& t = *record->targetRecord;
    t.kind = '1';
    t.version = 2;
    cutInto(t.host, sizeof t.host - 1, host);
    cutInto(t.service, sizeof t.service - 1, service);
    t.marker = '0';
    t.ff = 0xFF;
    blankPadded(t.database, database ? database : "");
    record->spFlag = 0;
    *handle = connectionHandle(record);
    if (!*handle) return dropUnhanded(record, kNoMemory);
    return connectAndRead(record);
}

int jdbcConnectXA(const char* database, const char* user, const char* password, int rmid, jlong* handle) {
    *handle = 0;
    SQLEUC_CONNECTION* record = newConnectionRecord();
    if (!record) return kNoMemory;
    char open[kXaOpenSize];
    if (!xaOpenString(database, user, password, open, sizeof open)) {
        // No escape exists for ',' and '=' in the open string, and it has 400 bytes.
        sqloinca(&record->ca);
        // No call has failed at this point, so the sqlca is filled in by hand, and the handle
        // still goes out to let Java read it.
        record->ca.sqlcode = -1;
        std::memcpy(record->ca.sqlstate, "42615", 5);
        std::snprintf(record->ca.sqlerrmc, sizeof record->ca.sqlerrmc, "xa_open");
        record->ca.sqlerrml = int16_t(std::strlen(record->ca.sqlerrmc));
        record->state = SQLEUC_FAILED;
        *handle = connectionHandle(record);
        return *handle ? kRefused : dropUnhanded(record, kNoMemory);
    }
    *handle = connectionHandle(record);
    if (!*handle) {
        explicit_bzero(open, sizeof open);
        return dropUnhanded(record, kNoMemory);
    }
    const int rc = kvtxa_switch.xa_open_entry(open, rmid, TMNOFLAGS);
    // The open string can carry the password in plain text. Unlike a plain memset, explicit_bzero
    // is not optimised away.
    explicit_bzero(open, sizeof open);
    record->spFlag = 0;
    if (rc == 0) {
        record->xaMarker1 = 0;
        // This marker tells jdbcFreeConnection that the interface block belongs to the thread.
        record->xaMarker2 = 1;
        record->localMarker = 1;
        // The record gets no block of its own: it takes the one that is current for the calling
        // thread after the XA open.
        SQLEUC_THREAD* thread = sqleucThreadRecord();
        record->interfaceBlock = thread ? thread->currentInterfaceBlock : nullptr;
        if (record->interfaceBlock) {
            record->ca = record->interfaceBlock->ca;
            record->state = SQLEUC_CONNECTED;
            ServerAttributes ignored;
            if (jdbcGetServerAttributes(ignored, record) == kConnected) return kConnected;
        }
    } else {
        record->state = SQLEUC_FAILED;
    }
    // A refused open, a thread without a block and a failed attribute read all end here. The sqlca
    // found for this rmid replaces the one in the record.
    kvtxa_info info{};
    info.rmid = rmid;
    sqlca ca{};
    (void)kvtXaGetInfo(KVTXA_VERSION, &info, &ca);
    record->ca = ca;
    return kRefused;
}

int jdbcDisconnect(SQLEUC_CONNECTION* record, int rmid, bool xa) {
    // A second disconnect gets -1, because the first has already moved the state on.
    if (record->state != SQLEUC_CONNECTED) return -1;
    if (cApplicationEnvironmentInited == 1) jdbcBindContext(record);
    // The state changes before the layer is called, so a reset that fails still leaves the record
    // disconnected; a failed XA close marks it as failed instead.
    record->state = SQLEUC_DISCONNECTED;
    if (record->spFlag) return 0;
    if (!xa) {
        sqlca ca{};
        return sqleUCappConnectReset(record->interfaceBlock, &ca, 1, nullptr);
    }
    if (kvtxa_switch.xa_close_entry(nullptr, rmid, TMNOFLAGS) != 0) {
        record->state = SQLEUC_FAILED;
        return -1;
    }
    return 0;
}

int jdbcFreeConnection(SQLEUC_CONNECTION* record, bool xa) {
    int result = 0;
    // An XA connection borrows its thread's interface block: never freed here.
    if (!record->spFlag && !xa && !record->xaMarker2 && record->interfaceBlock) {
        // The result of this call is returned, but the block and the record are freed whatever it
        // is.
        result = sqleUCfreeConHandle(record->interfaceBlock);
        freeBlock(record->interfaceBlock);
        record->interfaceBlock = nullptr;
    }
    freeConnectionRecord(record);
    return result;
}

void jdbcBindContext(SQLEUC_CONNECTION* record) {
    SQLEUC_IFBLOCK* b = record->interfaceBlock;
    SQLEUC_THREAD* s = sqleucThreadRecord();
    const uint64_t self = uint64_t(syscall(SYS_gettid));
    SQLEUC_CONTEXT* context = b && b->attributes ? b->attributes->appContext : nullptr;
    // A context owned by another thread is not taken over: the refusal is traced if tracing is on,
    // and the thread's current block stays as it was.
    if (context && (context->flags & SQLEUC_CTX_OWNED) && context->ownerThread != self) {
        if (SQLT_TRACE_WORD(208) & 0x84) {
            uint32_t ids[2] = {uint32_t(context->ownerThread), uint32_t(self)};
            sqltData2(kTraceContextRefused, 999, sizeof ids[0], &ids[0], sizeof ids[1], &ids[1]);
        }
        return;
    }
    if (!b) return;
    if (s && !(s->contextFlags & 0x10000)) {
        (void)sqleAttachToMasterCtxInternal(false);
        // The attach may have changed which record belongs to the thread, so it is read again
        // before the comparison below.
        s = sqleucThreadRecord();
    }
    // A thread whose record is already the block's own needs no attach. If the attach fails,
    // neither the callback nor the thread's pointers are touched.
    if (s != b->staticData && sqleAttachCtx(context) != 0) return;
    SQLEUC_UCINTFC* u = b->clientInterface;
    SQLEUC_THREAD* x = b->staticData;
    if (u && x && u->callbackRow != 0) {
        u->callbackRow = 0;
        u->connectionWord = x->connectionValue;
        // The remainder keeps the column inside the callback table's row.
        u->callback = CallbackArray[0][u->callbackColumn % SQLEUC_CALLBACK_COLUMNS];
    }
    // The calling thread's context acts on this block from now on.
    if (s) {
        s->currentInterfaceBlock = b;
        s->currentClientInterface = u;
    }
}

}  // namespace jdbcnative
