// The media readers' messages to the restore agent: each medium's header
// accepted or refused (the image, its sequence order, its code page, a
// database restore of a table-space image, the target check), the readers'
// start-up steps, their errors and warnings (the end of a medium: ask for
// the next one or go on with the others), the tail and their end.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "mediaaccept.h"
#include "restoredatastart.h"
#include "restorepools.h"
#include "restoreend.h"
#include "restorerun.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqlubrun.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {

// Turns the messages of the media readers into steps of the restore: go on, ask the caller, end
// that reader, or fail. sqludHandleMCMsg acts for the reader in run->current and routes by message
// kind; the first accepted header starts the data restore, while later ones release their reader.
// The outcome travels through agent->state and the error record, because the agent's loop ignores
// the returned code and leaves once the state is no longer running. The edus slots, the shared
// sequence slots and the tail's count together decide when the image is complete.
constexpr uint32_t kFn = SQLUD_FN_LOOP;

// The loop returns the sqlcode held in errorRecord, not this code, so the record has to be filled
// before or while this is called.
int32_t failed(SQLU_BAGT_CB* agent, int32_t code) {
    agent->state = SQLUD_STATE_FAILED;
    return code;
}

// Takes two probe numbers, probe and probe + 1, so call sites must leave a gap between theirs.
int32_t sendFailed(int32_t* action, SQLU_BAGT_CB* agent, uint32_t probe) {
    *action = SQLUD_ACTION_TERMINATE;
    return failed(agent, sqluSetErrName(kFn, probe, probe + 1, &agent->errorRecord, SQLUD_SQLCODE_QUEUE,
                                        SQLU_QTOKEN_WRITE));
}

// Valid only while a message is being handled: sqludReceiveMsg sets run->current by matching the
// sender's EDU id.
SQLUD_EDU_STATE& current(SQLU_BAGT_CB* agent) { return agent->rst.run->edus[agent->rst.run->current]; }

// The name of the sender's media entry.
const char* deviceOf(const SQLU_BAGT_CB* agent) {
    const SQLUD_EDU_STATE& s = agent->rst.run->edus[agent->rst.run->current];
    // mediaIndex counts from 1 and 0 means none noted, which falls back to the first entry: 3
    // gives index 2, 0 gives index 0. An index at or beyond the session count yields an empty
    // name.
    const uint32_t index = s.mediaIndex ? s.mediaIndex - 1 : 0;
    if (!agent->mediaTable || index >= agent->sessions) return "";
    return reinterpret_cast<const char*>(agent->mediaTable + uint64_t(index) * agent->mediaEntrySize +
                                         SQLU_MEDIA_NAME_AT);
}

void log(uint32_t probe, const char* text, int level) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

bool prompting(int32_t action) { return action != SQLUD_ACTION_NOPROMPT && action != SQLUD_ACTION_REDIRECT_NOPROMPT; }

bool continuing(const SQLU_BAGT_CB* agent) { return agent->rst.found != 0; }

// The image's identity, as its backup had it: the ".BRI" names the chain's
// image by its time stamp and backup id (the chain is complete when the
// table spaces carry that id again), and the history's entries of the
// image locate it by alias, kind, instance and nodes.
void takeIdentity(SQLU_BAGT_CB* agent, const sqluMediaHeaderFields& image) {
    agent->backupId = image.backupTime;
    sqluImageIdentity& id = agent->identity;
    // The alias is the request's (the set-up wrote it before any thread
    // started; the first header's acceptance checked the image's against it).
    id.backupType = image.imageKind;
    std::memcpy(id.instance, image.instance, sizeof id.instance);
    id.node = image.node;
    id.catalogNode = image.catalogNode;
    std::memcpy(id.timestamp, image.timestamp, sizeof id.timestamp);
}

// Steps 5.2.5 to 5.2.11: the first medium of the image.
int32_t firstMedium(int32_t action, SQLU_BAGT_CB* agent, const SQLU_MEDIA_HEADER_MSG* m) {
    SQLUD_RUN* run = agent->rst.run;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const uint32_t firstMc = sqludFirstMC(agent);
    // The step is kept in the first reader's slot whichever reader sent the header, and it makes
    // sqludCountActiveMCs count that slot as active.
    run->edus[firstMc].pendingStep = SQLUD_STEP_HEADER;
    agent->mediaHeader = m->mediaHeader;
    r.imageBufferSize = m->bufferSize;
    sqluMediaHeaderFields image;
    sqluGetMediaHeader(agent->mediaHeader, image);
    // Starting point for the order check in laterMedium, which expects the following medium to
    // carry this number plus one.
    run->headerSequence = uint16_t(image.sequence);
    takeIdentity(agent, image);
    // catalogInvolved may just have been cleared by mediaHeader, so the upgrade to exclusive mode
    // is asked for only when an online restore still involves the catalog. If it cannot be had,
    // the restore fails as in use, before any data is touched.
    if (agent->request.online && r.catalogInvolved && agent->engineAgent &&
        sqleUpgradeToExclusiveMode(agent->engineAgent, 2) != 0)
        return failed(agent, sqluSetErr(kFn, 50, 51, &agent->errorRecord, SQLUD_SQLCODE_IN_USE));
    run->compressed = image.compressed;
    agent->request.compress = image.compressed ? 1 : 0;  // the buffer manipulators' decompression
    uint32_t codepage = 0;
    if (const int32_t code = sqludImageCodepage(agent, &codepage)) {
        log(52, "Failed to verify code page from image during restore.\n", SQLT_LEVEL_SEVERE);
        return failed(agent, sqluSetErrInt(kFn, 53, 54, &agent->errorRecord, code, 129));
    }
    // A reference, not a copy: the conversion below changes the agent's own restore type, which
    // the table-space list's restore reads later.
    int32_t& type = agent->restore.restoreType;
    const bool tablespaceImage = image.imageKind == 3;
    if (type == 0 && tablespaceImage) {
        // The flags must equal 0x80 exactly for the conversion. Otherwise type stays 0, and the
        // image is taken only if the run's setting or the environment value allows it.
        if (r.restoreFlags == 0x80) {
            type = 4;
            run->convertedToTablespace = 1;
            agent->request.optionFlagB = 0;
            log(55, "Database restore of tablespace image detected.  Converting to tablespace restore.\n",
                SQLT_LEVEL_WARNING);
        } else {
            char value[257] = {};
            const bool allowed = run->allowTablespaceImage ||
                                 (sqloGetEnvUnCached(SQLO_ENV_RESTORE_TS_IMAGE, value, sizeof value) == 0 &&
                                  sqloStr2Flag(value) == 1);
            if (!allowed) {
                log(56, "Database restore of tablespace image detected.\nCan only restore such an image at a "
                        "tablespace level.\n",
                    SQLT_LEVEL_SEVERE);
                return failed(agent, sqluSetErr(kFn, 57, 58, &agent->errorRecord, SQLUD_WARNING_TS_IMAGE));
            }
            log(59, "Database restore of tablespace image detected.\n", SQLT_LEVEL_WARNING);
        }
    }
    // Logged after a possible conversion, so that the message names the type of restore that
    // really runs.
    if (!continuing(agent))
        sqludLogRestoreStart(type, agent->restore.incrementalBits, 0, 0, int32_t(kvtEduCurrentId()));
    // 2539 is the one nonzero result that types 5 and 6 accept. A table-space restore needs
    // exactly that result: 2539 becomes 0, and anything else, 0 included, becomes -2560. A
    // database restore keeps the result, except that 0 with a table-space image turns into the
    // warning about such an image.
    int32_t R = sqludCheckTargetDb(agent);
    if (type == 5 || type == 6) {
        if ((R != 0 && R != 2539) || continuing(agent))
            return failed(agent, sqluSetErr(kFn, 60, 61, &agent->errorRecord, SQLUD_WARNING_TYPE_CHAIN));
    } else if (!continuing(agent)) {
        if (type == 4) R = R == 2539 ? 0 : -2560;
        else if (tablespaceImage && R == 0) R = SQLUD_WARNING_TS_IMAGE;
        if (R != 0) {
            // With prompting, the data restore is not started yet. A database restore waits for
            // the caller's answer; a table-space restore fails at once, since -2560 is not a
            // question.
            if (prompting(action)) {
                if (type == 4 || R == SQLUD_WARNING_TS_IMAGE)
                    (void)sqluSetErr(kFn, 62, 63, &agent->errorRecord, R);
                agent->state = type == 4 ? SQLUD_STATE_FAILED : SQLUD_STATE_WAITING;
                return R;
            }
            // Without prompting nobody can answer: -2560 still ends a table-space restore, while
            // the table-space image warning is recorded and the restore goes on.
            run->edus[firstMc].pendingStep = SQLUD_STEP_ACCEPTED;
            if (type == 4) return failed(agent, sqluSetErr(kFn, 64, 65, &agent->errorRecord, R));
            if (R == SQLUD_WARNING_TS_IMAGE) {
                agent->errorRecord.warningAllowed = 1;
                (void)sqluSetErr(kFn, 66, 67, &agent->errorRecord, R);
            }
        }
    }
    agent->state = SQLUD_STATE_RUNNING;
    // The reader's position counted from 0: if the first reader is entry 4 and the sender is entry
    // 5, this is 1.
    r.acceptedMedia = int32_t(run->current - firstMc);
    // A failure returns before the marks below are set, so dataStarted stays 0 and the first
    // buffer manipulator does not count as initiated.
    if (const int32_t code = sqludBeginDataRestore(agent, nullptr)) return code;
    // The same two marks sqludSendTo leaves on an entry after a CONTINUE message.
    run->edus[run->current].waiting = 2;
    run->edus[run->current].lastKind = sqluKind::SQLU_CONTINUE_MSG;
    // From here laterMedium enforces the sequence order, until this step moves on.
    run->edus[sqludFirstBM()].pendingStep = SQLUD_STEP_INITIATED;
    // Sends later headers to laterMedium, and lets sqludReceiveMsg poll without waiting once no
    // reader is active.
    run->dataStarted = 1;
    run->edus[firstMc].pendingStep = SQLUD_STEP_ACCEPTED;
    return 0;
}

// The first sequence not seen yet, from 1, at most 1000 on.
int32_t firstMissing(SQLU_BAGT_CB* agent) {
    // Scans under the latch because the readers move the slots meanwhile. With slots 1 and 2 taken
    // and 3 still '0' the answer is 3; without a slot table, or with no '0' left, it is 1.
    SQLU_SEQ_SHARED* seq = agent->mediaSeq;
    if (!seq) return 1;
    int32_t found = 0;
    sqloxltcEx(&seq->seqLatch);
    for (int32_t i = 1; i < int32_t(SQLU_MEDIA_SLOTS) && !found; ++i)
        if (seq->slots[i] == '0') found = i;
    sqloxultEx(&seq->seqLatch);
    return found ? found : 1;
}

int32_t laterMedium(int32_t* action, SQLU_BAGT_CB* agent, const SQLU_MEDIA_HEADER_MSG* m, int16_t sequence) {
    SQLUD_RUN* run = agent->rst.run;
    // The order is kept while the first buffer manipulator reads the
    // initial sections (pending step 1): only the first reader's media come
    // then; once it has set up, the other readers' media come in any order.
    if (run->edus[sqludFirstBM()].pendingStep == SQLUD_STEP_INITIATED) {
        // The check begins once the counter has reached 2: then 3 is accepted, while 4 raises a
        // warning that names the device and the first missing sequence. No CONTINUE goes out on
        // that path; the caller's answer is awaited.
        if (run->headerSequence >= 2 && sequence != run->headerSequence + 1) {
            // The precision of 65 keeps the name and its terminator within the buffer, however
            // long the media entry's name is.
            char device[70], missing[12];
            std::snprintf(device, sizeof device, "%.65s", deviceOf(agent));
            std::snprintf(missing, sizeof missing, "%d", firstMissing(agent));
            agent->errorRecord.warningAllowed = 1;
            (void)sqluSetErr2Text(kFn, 70, 71, &agent->errorRecord, SQLUD_WARNING_SEQUENCE, device, missing);
            agent->state = SQLUD_STATE_WAITING;
            current(agent).lastKind = sqluKind::SQLU_WARNING_MSG;
            return SQLUD_WARNING_SEQUENCE;
        }
        // A repeated sequence 1 replaces the header and leaves the counter alone. It gets here
        // only while the counter is below 2, because the check above stops it afterwards.
        if (sequence == 1) agent->mediaHeader = m->mediaHeader;
        else ++run->headerSequence;
    }
    if (sqludSendTo(agent, run->current, sqluKind::SQLU_CONTINUE_MSG, 1) != 0) return sendFailed(action, agent, 72);
    if (sqludAllSequencesDone(agent)) run->allSequencesDone = 1;
    return 0;
}

// An accepted medium joins the session list the history entries name
// (once a sequence), before the data restore starts or a question to the
// caller returns, so that no medium of the image goes unrecorded.
int32_t recordSession(SQLU_BAGT_CB* agent, int16_t sequence) {
    const SQLUD_RUN* run = agent->rst.run;
    if (agent->rst.creating && run->edus[sqludFirstBM()].pendingStep == SQLUD_STEP_TOLD_END) return 0;
    auto** list = reinterpret_cast<SQLU_SEQ_INFO**>(&agent->seqInfo);
    // A medium offered twice, for example after a question to the caller, must not add a second
    // entry for its sequence.
    for (const SQLU_SEQ_INFO* n = *list; n; n = n->next)
        if (n->sequence == sequence) return 0;
    if (sqluLinkNextHistFileEntry(list, nullptr, sequence, int32_t(current(agent).mediaIndex)) == 0) return 0;
    agent->callerAction = SQLUD_ACTION_TERMINATE;
    return failed(agent, sqluSetErr(kFn, 90, 91, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY));
}

// Order matters here: the header is accepted first, then catalogInvolved is settled because
// firstMedium reads it, then the session is recorded, and only then may the data restore start or
// a warning be raised.
int32_t mediaHeader(int32_t* action, SQLU_BAGT_CB* agent, const uint8_t* message) {
    SQLUD_RUN* run = agent->rst.run;
    const auto* m = reinterpret_cast<const SQLU_MEDIA_HEADER_MSG*>(message);
    if (sqlumCheckMediaHeader(agent, m) != 0) {
        agent->state = SQLUD_STATE_FAILED;
        return agent->errorRecord.ca.sqlcode;
    }
    const int16_t sequence = int16_t(sqluMediaU16(m->mediaHeader, KVT_IMG_media_sequence));
    sqluMediaHeaderFields image;
    sqluGetMediaHeader(m->mediaHeader, image);
    // Only ever cleared here, never set. Outside a chain, the catalog counts as involved only for
    // a whole-database image whose database code page equals the engine's.
    if (!agent->rst.found && (image.wholeDatabase == 0 || agent->rst.dbCodepage != agent->rst.engineCodepage))
        agent->rst.catalogInvolved = 0;
    if (sqludAllSequencesDone(agent)) run->allSequencesDone = 1;
    current(agent).sequence = sequence;
    if (const int32_t code = recordSession(agent, sequence)) return code;
    // Both conditions are needed to treat this as the first medium: no data restore begun and the
    // first buffer manipulator still without a step. Such a medium must not have sequence 2 or
    // higher.
    if (!run->dataStarted && run->edus[sqludFirstBM()].pendingStep == SQLUD_STEP_NONE) {
        if (sequence >= 2) {
            char device[70];
            std::snprintf(device, sizeof device, "%.65s", deviceOf(agent));
            return failed(agent, sqluSetErrName(kFn, 80, 81, &agent->errorRecord, SQLUD_SQLCODE_FIRST_NOT_ONE, device));
        }
        return firstMedium(*action, agent, m);
    }
    return laterMedium(action, agent, m, sequence);
}

// A space condition gets its own sqlcode in place of the sender's. Otherwise the sender's sqlca is
// taken as an error, so a code that is not negative, such as 0, is recorded as an internal error.
int32_t errorMessage(int32_t* action, SQLU_BAGT_CB* agent, const uint8_t* message) {
    const auto* m = reinterpret_cast<const SQLU_ERROR_MSG*>(message);
    *action = SQLUD_ACTION_INTERNAL_TERMINATE;
    agent->state = SQLUD_STATE_FAILED;
    if (m->condition == SQLUD_WARNING_SPACE)
        return sqluSetErr(kFn, 90, 91, &agent->errorRecord, SQLUD_SQLCODE_OUT_OF_SPACE);
    return sqludTakeMessageCa(agent, m->ca, true);
}

int32_t warningMessage(int32_t* action, SQLU_BAGT_CB* agent, const uint8_t* message) {
    const auto* m = reinterpret_cast<const SQLU_WARNING_MSG*>(message);
    current(agent).warningClass = m->warningClass;
    // These four classes concern the end of a medium and are decided by how many readers are still
    // active. In the others the sqlcode decides: negative fails the restore, while 0 or positive
    // makes it wait for the caller.
    if (m->warningClass >= 95 && m->warningClass <= 98) return sqludHandleMCWarning(action, agent, message);
    const int32_t code = sqludTakeMessageCa(agent, m->ca, false);
    if (code < 0) {
        agent->state = SQLUD_STATE_FAILED;
        *action = SQLUD_ACTION_TERMINATE;
    } else {
        agent->state = SQLUD_STATE_WAITING;
    }
    return code;
}

int32_t endOfMedia(int32_t* action, SQLU_BAGT_CB* agent, const SQLU_WARNING_MSG* m, uint32_t probe) {
    (void)sqludTakeMessageCa(agent, m->ca, false);
    // Set after the sender's sqlca has been copied, since the copy would overwrite both the code
    // and the module name.
    agent->errorRecord.ca.sqlcode = SQLUD_SQLCODE_MEDIA_ENDED;
    // sqlerrp is a fixed field of eight characters without a terminator, so exactly eight bytes
    // are copied.
    std::memcpy(agent->errorRecord.ca.sqlerrp, "SQLUDRSA", 8);
    *action = SQLUD_ACTION_INTERNAL_TERMINATE;
    agent->state = SQLUD_STATE_FAILED;
    (void)probe;
    return SQLUD_SQLCODE_MEDIA_ENDED;
}

int32_t askNextMedium(SQLU_BAGT_CB* agent, uint32_t probe) {
    agent->errorRecord.warningAllowed = 1;
    (void)sqluSetErrName(kFn, probe, probe + 1, &agent->errorRecord, SQLUD_WARNING_NEXT_MEDIUM, deviceOf(agent));
    agent->state = SQLUD_STATE_WAITING;
    return SQLUD_WARNING_NEXT_MEDIUM;
}

// Only asks the reader to end. It is marked finished when its own END_OF_RESTORE message comes
// back to sqludHandleMCMsg; one already finished is not asked again.
int32_t endSender(int32_t* action, SQLU_BAGT_CB* agent, uint32_t probe) {
    SQLUD_RUN* run = agent->rst.run;
    if (run->edus[run->current].finished == 2) return 0;
    if (sqludSendTo(agent, run->current, sqluKind::SQLU_END_OF_RESTORE_MSG, 1) != 0)
        return sendFailed(action, agent, probe);
    return 0;
}

}  // namespace

int32_t sqludHandleMCWarning(int32_t* action, SQLU_BAGT_CB* agent, const uint8_t* message) {
    const auto* m = reinterpret_cast<const SQLU_WARNING_MSG*>(message);
    const int32_t cls = m->warningClass;
    if (sqludAllSequencesDone(agent)) return endSender(action, agent, 100);
    // The sender normally counts itself, so 1 means no other reader can supply what is missing.
    // The caller is then asked for a medium, unless the class is 96 or prompting is off, which
    // ends the restore.
    if (sqludCountActiveMCs(agent) <= 1) {
        if (cls != 96 && prompting(*action)) return askNextMedium(agent, 102);
        return endOfMedia(action, agent, m, 104);
    }
    // Other readers are still active, so nothing is lost by ending this one. With two active
    // readers, class 96 ends the sender and the other goes on, whereas class 95 with prompting
    // asks for another medium.
    if (cls == 95 || cls == 97) {
        if (!prompting(*action)) return endSender(action, agent, 106);
        return askNextMedium(agent, 108);
    }
    return endSender(action, agent, 110);
}

int32_t sqludHandleMCMsg(int32_t* action, SQLU_BAGT_CB* agent, const uint8_t* message, uint32_t kind) {
    SQLUD_RUN* run = agent->rst.run;
    SQLUD_EDU_STATE& sender = current(agent);
    // 1 marks that the reader has spoken and awaits an answer; sqludSendTo turns it into 2 when
    // one is sent.
    sender.waiting = 1;
    sender.lastKind = kind;
    switch (kind) {
    case sqluKind::SQLU_MEDIA_HEADER_MSG:
        return mediaHeader(action, agent, message);
    case sqluKind::SQLU_PARMSOK_MSG:
        // The equality fires once, on the last session's message: with three sessions the third
        // one releases the first reader, and that reader alone.
        if (++agent->parmsOkCount == agent->sessions &&
            sqludSendTo(agent, sqludFirstMC(agent), sqluKind::SQLU_CONTINUE_MSG, 0) != 0)
            return sendFailed(action, agent, 120);
        return 0;
    case sqluKind::SQLU_MEDIA_TYPE_MSG: {
        const auto* m = reinterpret_cast<const SQLU_MEDIA_TYPE_MSG*>(message);
        sender.deviceType = m->deviceType;
        // Two buffers with three pipe sessions are refused here, before the reader is told to
        // continue.
        if (m->deviceType == 'P' && agent->rst.bufferCount < agent->sessions) {
            log(122, "For restores from pipes, the number of buffers must be\ngreater than or equal to the number of "
                     "sessions.\n",
                SQLT_LEVEL_ERROR);
            return failed(agent, sqluSetErrName(kFn, 123, 124, &agent->errorRecord, SQLUD_SQLCODE_BAD_PARM, "buffer_num"));
        }
        if (sqludSendTo(agent, run->current, sqluKind::SQLU_CONTINUE_MSG, 1) != 0) return sendFailed(action, agent, 125);
        return 0;
    }
    case sqluKind::SQLU_ERROR_MSG:
        return errorMessage(action, agent, message);
    case sqluKind::SQLU_WARNING_MSG:
        return warningMessage(action, agent, message);
    case sqluKind::SQLU_TAIL_MSG: {
        uint32_t count = 0;
        const auto* m = reinterpret_cast<const SQLU_TAIL_MSG*>(message);
        // An unreadable tail leaves imageSequences as it was. While that is 0,
        // sqludAllSequencesDone stays false and the restore cannot be taken for complete.
        if (sqluGetTail(m->tail, sizeof m->tail, count) == 0) run->imageSequences = int32_t(count);
        if (sqludAllSequencesDone(agent)) run->allSequencesDone = 1;
        return 0;
    }
    case sqluKind::SQLU_END_OF_RESTORE_MSG:
        sender.finished = 2;
        sender.waiting = 1;
        sender.pendingStep = SQLUD_STEP_ENDED;
        if (agent->mcInitiated) --agent->mcInitiated;
        // Must follow the marks above: the ended reader has to drop out of the active count before
        // the check can tell the buffer manipulators that the restore is over.
        return sqludCheckMediaComplete(agent);
    default:
        *action = SQLUD_ACTION_INTERNAL_TERMINATE;
        return failed(agent, sqluSetErrName(kFn, 130, 131, &agent->errorRecord, SQLUD_SQLCODE_QUEUE,
                                            SQLU_QTOKEN_UNEXPECTED));
    }
}
