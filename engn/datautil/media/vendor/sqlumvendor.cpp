// The media controller's use of a vendor library: opening an object
// (sqluvint), moving one buffer (sqluvput, sqluvget), ending the object
// (sqluvend), claiming the next object of a restore, and the report and
// mapping of the library's results to the engine's codes. After a signal
// inside the library the controller never calls it again.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sqlt.h"
#include "sqlumedia.h"

// Opens, fills, reads and ends a library's objects for one controller block. These paths share one
// pattern: refuse when libUnsafe is set, make the guarded call, note a signal, then turn the
// result into an engine code with b->reason as its detail. Opening sets devInited and, for the two
// restore actions, claims a sequence number that later selects the object to read. A failed
// transfer ends the object at once and clears devInited, so a later sqlumVendorEnd does not end it
// again. The next sequence number is shared between controllers and changes only under its latch.
int32_t sqlumLoadVendorLibrary(sqlumciblkh* b);

namespace {

constexpr uint32_t kFunction = SQLUM_FN_VENDOR;
constexpr int32_t kReasonUnexpected = KVT_VENDOR_UNEXPECTED;

// Tells which value ends up in b->reason: the one the library gave in its return structure, or the
// bare result of the entry point.
enum class Reason { LIBRARY, RESULT };
struct Mapping {
    int32_t code;
    Reason reason;
};

Mapping mappingOf(int result) {
    switch (result) {
// Each row of the table becomes one case, so two rows with the same value do not compile, and the
// rule column must name a member of Reason.
#define KVT_VENDOR_RESULT(name, value, engine, rule, meaning) \
    case value: return {engine, Reason::rule};
#include "vendorresults.def"
#undef KVT_VENDOR_RESULT
    default: return {SQLUM_VENDOR_FAILED, Reason::RESULT};
    }
}

// The names must be registered before sqltGetIdentiferStrings looks one up. The once flag keeps
// controllers on several threads from registering them twice.
void registerEntryNames() {
    static const sqlt_identifier kNames[] = {{SQLUM_FN_SQLUVINT, "sqluvint"}, {SQLUM_FN_SQLUVGET, "sqluvget"},
                                             {SQLUM_FN_SQLUVPUT, "sqluvput"}, {SQLUM_FN_SQLUVEND, "sqluvend"},
                                             {SQLUM_FN_SQLUVDEL, "sqluvdel"}};
    static std::once_flag once;
    std::call_once(once, [] { sqltRegisterIdentifiers(kNames, sizeof kNames / sizeof kNames[0]); });
}

// The library may not be called again: -2079 with reason 30.
int32_t unsafe(sqlumciblkh* b) {
    b->reason = kReasonUnexpected;
    return SQLUM_VENDOR_FAILED;
}

// Notes a signal of the last guarded call.
void noteSignal(sqlumciblkh* b) {
    // Asking also clears the thread's flag, so this has to follow each guarded call directly; a
    // flag left standing would be charged to a later call. libUnsafe is only ever set here, not
    // reset.
    if (sqlumVendorCallInterrupted()) b->libUnsafe = 1;
}

// A library that moved more than it was asked to: its failure, reason 30.
int32_t overrun(sqlumciblkh* b, const SQLU_VENDOR_DATA& data, const char* entry) {
    const uint32_t lengths[2] = {data.requested, data.actual};
    sqlt_logerr_str(SQLUM_COMPONENT, kFunction, 40, entry, lengths, sizeof lengths, SQLT_LEVEL_ERROR);
    b->reason = kReasonUnexpected;
    return SQLUM_VENDOR_FAILED;
}

// Ends the object after a failed transfer (action 0 keeps what it holds).
void endAfterFailure(sqlumciblkh* b, void* handle, int32_t action) {
    // The result of this end call is dropped, so the code and reason of the transfer that failed
    // are what the caller sees.
    if (!b->libUnsafe && b->vend && handle) {
        SQLU_VENDOR_RETURN rc{};
        (void)sqlumCallSqluvend(b->vend, action, handle, &b->vendorOut, &rc);
        noteSignal(b);
    }
    // Cleared even when the library could not be called, so that sqlumVendorEnd finds nothing left
    // to end.
    b->vendorHandle = nullptr;
    b->devInited = 0;
}

// The class 'A' rule for a transfer's reason.
void storageManagerReason(sqlumciblkh* b, const SQLU_VENDOR_RETURN& rc) {
    // For example, a description of "412 157" leaves 157 in b->reason under the LIBRARY rule, and
    // the structure's own code then replaces it. This must run after sqlumVendorError, which sets
    // the reason.
    if (b->deviceClass() == 'A' && b->reason == 157) b->reason = rc.code;
}

}  // namespace

// Logs the failure, sets b->reason and returns the engine's code. The reason is settled in steps,
// each overriding the one before: the library's code, the number parsed from the description for
// class 'A', and last the bare result where the table says RESULT.
int32_t sqlumVendorError(const SQLU_VENDOR_RETURN* rc, sqlumciblkh* b, int32_t result, uint32_t function) {
    registerEntryNames();
    char entry[9];
    sqltGetIdentiferStrings(function, entry);
    char text[640];
    std::snprintf(text, sizeof text,
                  "Vendor error: rc = %d returned from function %.8s.\nReturn_code structure from vendor library %.256s:\n\n",
                  result, entry, b->module.name);
    sqlt_logerr_str(SQLUM_COMPONENT, kFunction, 50, text, rc, sizeof *rc, SQLT_LEVEL_ERROR);
    b->reason = rc->code;
    if (b->deviceClass() == 'A') {
        // The extra byte guarantees a terminator for sscanf even when the library filled the whole
        // field.
        char description[sizeof rc->description + 1] = {};
        std::memcpy(description, rc->description, sizeof rc->description);
        int line = 0, code = 0;
        const bool both = std::sscanf(description, "%d %d", &line, &code) == 2;
        b->reason = both ? code : 0;
        if (result == KVT_VENDOR_BAD_LEVEL) {
            // The codes 121 and 23 still become the reason but get no log line of their own.
            sqlt_logerr_str(SQLUM_COMPONENT, kFunction, 51,
                            "Unsupported KWF client API version detected.  Please \nrefer to the KVT manuals for the "
                            "supported version.",
                            nullptr, 0, SQLT_LEVEL_ERROR);
        } else if (both && code != 121 && code != 23) {
            std::snprintf(text, sizeof text, "Error in vendor support code at line: %d rc: %d", line, code);
            sqlt_logerr_str(SQLUM_COMPONENT, kFunction, 52, text, nullptr, 0, SQLT_LEVEL_ERROR);
        }
    }
    const Mapping m = mappingOf(result);
    if (m.reason == Reason::RESULT) b->reason = result;
    return m.code;
}

// Gives this controller the next object of the restore, or SQLUM_NO_FILE_LEFT. A count of 0 means
// the library named no total, so only the media maximum limits the claim. With a count of 3, a
// next number of 3 is claimed and 4 is stored; the following caller sees 3 < 4 and gets none.
int32_t sqlumVendorClaimSeq(sqlumciblkh* b, const SQLU_VENDOR_INIT_OUT* out) {
    const int32_t count = out && out->objects ? out->objects->objectCount : 0;
    // Reading and advancing the number must happen under one hold of the latch, or two controllers
    // could claim the same object.
    sqluTakeSeqLatch(&b->seq);
    const int32_t next = *b->seq.nextSeqNum;
    int32_t rc = SQLUM_NO_FILE_LEFT;
    if (next >= 1 && next <= int32_t(KVT_IMG_MAX_MEDIA) && (count == 0 || count >= next)) {
        b->claimedSeq = next;
        *b->seq.nextSeqNum = int16_t(next + 1);
        rc = 0;
    }
    sqluReleaseSeqLatch(&b->seq);
    return rc;
}

int32_t sqlumInitVendorDevice(sqlumciblkh* b) {
    if (b->libUnsafe) return unsafe(b);
    if (!b->libLoaded)
        if (int32_t rc = sqlumLoadVendorLibrary(b)) return rc;
    if (int32_t rc = sqlumBuildVendorInfo(b)) {
        sqlumTraceCondition(b, 60, "Media controller -- fail to init vendor device. vendor rc = %d", rc);
        return rc;
    }
    SQLU_VENDOR_RETURN rc{};
    // Emptied before every open, so that a handle or object list from an earlier object cannot be
    // taken for this one's.
    b->vendorOut = SQLU_VENDOR_INIT_OUT{};
    const int result = sqlumCallSqluvint(b->vint, b->vendorIn, &b->vendorOut, &rc);
    noteSignal(b);
    // The session limit result counts as opened here: the handle is kept and the object has to be
    // ended like any other.
    if (result != KVT_VENDOR_OK && result != KVT_VENDOR_SESSION_LIMIT) {
        b->vendorHandle = nullptr;
        return sqlumVendorError(&rc, b, result, SQLUM_FN_SQLUVINT);
    }
    b->devInited = 1;
    b->vendorHandle = b->vendorOut.handle;
    b->sessionCount = b->vendorOut.objects ? b->vendorOut.objects->objectCount : 0;
    // When the claim finds no object left, devInited is already set, so sqlumVendorEnd still ends
    // the session just opened.
    if (b->action == SQLU_ACTION_RESTORE || b->action == SQLU_ACTION_LOAD_COPY_RESTORE)
        return sqlumVendorClaimSeq(b, &b->vendorOut);
    return 0;
}

// On success *length becomes the number of bytes the library took, which may be fewer than were
// asked. On failure it is unchanged and the object has been ended.
int32_t sqlumVendorWrite(sqlumciblkh* b, void* handle, void* buffer, uint32_t* length) {
    if (b->libUnsafe) return unsafe(b);
    SQLU_VENDOR_DATA data{0, *length, 0, buffer};
    SQLU_VENDOR_RETURN rc{};
    int result = sqlumCallSqluvput(b->vput, handle, &data, &rc);
    noteSignal(b);
    // The buffer is offered a second time once, with the count and return structure emptied first.
    // A second request to send again is handled as an error.
    if (result == KVT_VENDOR_SEND_AGAIN && !b->libUnsafe) {
        data.actual = 0;
        rc = SQLU_VENDOR_RETURN{};
        result = sqlumCallSqluvput(b->vput, handle, &data, &rc);
        noteSignal(b);
    }
    int32_t code;
    if (result == KVT_VENDOR_OK && data.actual <= data.requested) {
        *length = data.actual;
        return 0;
    }
    code = result == KVT_VENDOR_OK ? overrun(b, data, "sqluvput moved more than asked")
                                   : sqlumVendorError(&rc, b, result, SQLUM_FN_SQLUVPUT);
    // The end of the medium keeps the object with what it holds.
    const bool keep = result == KVT_VENDOR_OBJECT_LAST || result == KVT_VENDOR_WARNING || result == KVT_VENDOR_MEDIA_FULL;
    storageManagerReason(b, rc);
    endAfterFailure(b, handle, keep ? SQLU_VENDOR_END_KEEP : SQLU_VENDOR_END_ABANDON);
    return code;
}

// Returns 0 for data with more to come, SQLUM_OBJECT_LAST for the final piece and
// SQLUM_OBJECT_ENDED when there was nothing. In these three cases the object stays open for
// sqlumVendorEnd; any other outcome ends it here.
int32_t sqlumVendorRead(sqlumciblkh* b, void* handle, void* buffer, uint32_t* length) {
    if (b->libUnsafe) return unsafe(b);
    // A load claims no sequence number: it reads the image's first object
    // (an object number below 0 names none).
    const int32_t chosen = b->claimedSeq > 0 ? b->claimedSeq : 1;
    // The library counts objects from 0 and the claim from 1: claimed number 3 asks for object 2,
    // and no claim asks for object 0.
    SQLU_VENDOR_DATA data{chosen - 1, *length, 0, buffer};
    SQLU_VENDOR_RETURN rc{};
    int result = sqlumCallSqluvget(b->vget, handle, &data, &rc);
    noteSignal(b);
    // Checked before the result, since a count beyond the buffer must not reach the caller
    // whatever the library returned.
    if (data.actual > data.requested) {
        const int32_t code = overrun(b, data, "sqluvget moved more than asked");
        endAfterFailure(b, handle, SQLU_VENDOR_END_ABANDON);
        *length = 0;
        return code;
    }
    if (data.actual != 0) {
        *length = data.actual;
        // More data together with bytes is a normal read. The same result with no bytes stays as
        // it is and ends as an error below.
        if (result == KVT_VENDOR_MORE_DATA) result = KVT_VENDOR_OK;
        else if (result != KVT_VENDOR_OK) sqltData(kFunction, 70, sizeof data, &data);
    }
    switch (result) {
    case KVT_VENDOR_OK: return 0;
    case KVT_VENDOR_OBJECT_EMPTY:
        b->reason = 0;
        *length = 0;
        return SQLUM_OBJECT_ENDED;
    case KVT_VENDOR_OBJECT_LAST:
        b->reason = 0;
        *length = data.actual;
        return SQLUM_OBJECT_LAST;
    default: break;
    }
    const int32_t code = sqlumVendorError(&rc, b, result, SQLUM_FN_SQLUVGET);
    storageManagerReason(b, rc);
    endAfterFailure(b, handle, result == KVT_VENDOR_WARNING ? SQLU_VENDOR_END_KEEP : SQLU_VENDOR_END_ABANDON);
    *length = 0;
    return code;
}

// Does nothing but reset the session count when no object is open, so calling it after a failed
// transfer or twice is harmless.
int32_t sqlumVendorEnd(sqlumciblkh* b, void* handle, SQLU_VENDOR_INIT_OUT* out, int32_t action) {
    int32_t code = 0;
    if (b->devInited) {
        if (b->libUnsafe) {
            code = unsafe(b);
        } else {
            SQLU_VENDOR_RETURN rc{};
            const int result = sqlumCallSqluvend(b->vend, action, handle, out, &rc);
            noteSignal(b);
            if (result == KVT_VENDOR_OK) {
                // Only a successful end moves on to the next object, whose media header then has
                // to be set up afresh.
                ++b->seqIndex;
                b->mediaHeaderInited = 0;
            } else {
                code = sqlumVendorError(&rc, b, result, SQLUM_FN_SQLUVEND);
            }
        }
        // Also cleared after a failed end, so the same handle is not passed to the library again.
        b->devInited = 0;
        b->vendorHandle = nullptr;
    }
    b->sessionCount = 0;
    return code;
}
