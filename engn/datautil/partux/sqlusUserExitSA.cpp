// The user exit sub-agent: its request and reply, its run, its end, its
// entries in the router's and the coordinator's tables.
#include "sqlusUserExitSA.h"

#include <string.h>

#include "sqluCSerializableMedia.h"
#include "sqlusBufferFormat.h"
#include "sqlusCoordRefs.h"
#include "sqlusCoordUserExit.h"
#include "sqlusGroupKinds.h"
#include "sqlusCoordGroups.h"
#include "sqlusSARouter.h"
#include "sqluSectionLinks.h"
#include "sqluUExt.h"
#include "sqluint.h"

namespace {

const char* const kModule = "sqlusUserExitSA";

// Logs the code and hands it back, so that a caller can log and return in one statement. The line
// is a parameter because __LINE__ in here would name this function and not the place of the
// failure.
int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

}  // namespace

// ------------------------------------------------------------ request

int sqlusUserExitReq::init(SQLO_MEM_POOL pool) {
    // Nothing is freed here, so text must not hold a block when init is called.
    text = nullptr;
    command = nullptr;
    commandLink = nullptr;
    textLength = value = statusRef = 0;
    return sqluCTwoPartSection::init(pool);
}

int sqlusUserExitReq::iInitMembers(SQLO_MEM_POOL pool) {
    return sqluAddChildLink(this, pool, &command, &commandLink);
}

// Frees the text alone, since the command belongs to its link. textLength is left as it is on
// purpose: iPreparePart2 calls this after the length has arrived and iAddPart2 still needs it.
int sqlusUserExitReq::iTermMembers() {
    if (text) (void)sqlofmblkEx(text);
    text = nullptr;
    return 0;
}

void sqlusUserExitReq::iResetMembers() {
    (void)iTermMembers();
    textLength = value = statusRef = 0;
}

// The length travels in the first part because iPreparePart2 needs it to size the buffer that the
// second part fills.
int sqlusUserExitReq::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &textLength)) return rc;
    if (int rc = addEntry(list, 4, &value)) return rc;
    return addEntry(list, 4, &statusRef);
}

int sqlusUserExitReq::iPreparePart2(uint32_t) {
    // The length is the sender's word: bounded before it sizes anything.
    const int32_t length = textLength;
    // A negative length has to be refused before the cast to size_t below, which would turn it
    // into a huge size.
    if (length < 0 || length > SQLUS_USEREXIT_MAX_TEXT) return report("Invalid argument text length", -2038, __LINE__);
    (void)iTermMembers();
    void* block = nullptr;
    // One byte more than the text, and cleared: for a length of 5 the sixth byte stays 0 and ends
    // the string, whatever arrives. A length of 0 gives an empty string, not null.
    if (sqlogmblk(pool(), size_t(length) + 1, SQLO_MEM_CLEAR, &block) != 0 || !block) return SQLUS_RC_NO_MEMORY;
    text = static_cast<char*>(block);
    return 0;
}

int sqlusUserExitReq::iAddPart2(sqluSectionEntryList* list) {
    return textLength > 0 && text ? addEntry(list, textLength, text) : 0;
}

// A text that is too long is refused before the old one is freed, so the old one stays. The source
// must not point into the current text, which is gone before the copy. Null counts as empty.
int sqlusUserExitReq::setText(const char* source) {
    const size_t length = source ? strlen(source) : 0;
    if (length > SQLUS_USEREXIT_MAX_TEXT) return -2038;
    (void)iTermMembers();
    void* block = nullptr;
    if (sqlogmblk(pool(), length + 1, SQLO_MEM_CLEAR, &block) != 0 || !block) return SQLUS_RC_NO_MEMORY;
    text = static_cast<char*>(block);
    if (length) memcpy(text, source, length);
    textLength = int32_t(length);
    return 0;
}

int sqlusUserExitReq::setCommand(const char* path) {
    // A path as long as the field is refused too, because its closing zero has to fit and
    // commandPath looks for it there.
    if (!path || strlen(path) >= SQLU_MEDIA_TEXT) return -2038;
    if (!commandLink) return SQLUS_RC_NO_MEMORY;  // before init
    // Owned by its link, as a received one is: the request's end frees it.
    if (int rc = sqluOwnedChild(pool(), commandLink, &command)) return rc;
    if (int rc = command->initList('C', 1)) return rc;
    memcpy(command->entry(0) + SQLU_MEDIA_NAME_OFFSET, path, strlen(path) + 1);
    return 0;
}

// Gives null unless the section holds exactly one entry of the expected width. sqluUExt takes a
// null command as one that cannot be started and ends with -2038.
const char* sqlusUserExitReq::commandPath() const {
    if (!command || command->count != 1 || sqluMediaSection::strideOf(command->mediaType) != SQLU_MEDIA_TEXT + 4)
        return nullptr;
    const char* path = reinterpret_cast<const char*>(command->entry(0) + SQLU_MEDIA_NAME_OFFSET);
    // A received name ends inside its field, or there is none.
    return memchr(path, 0, SQLU_MEDIA_TEXT) ? path : nullptr;
}

// ------------------------------------------------------------ sub-agent

int sqlusUserExitSA::run() {
    // The sub-agent's own status block serves when the request names none. With a reference the
    // shared block is used, through which an interrupt of the load can reach the child.
    status = &ownStatus;
    if (request.statusRef != 0) {
        void* shared = nullptr;
        if (int rc = sqlusResolveRef(request.statusRef, SQLUS_REF_USEREXIT_STATUS, &shared))
            return report("Invalid user exit status reference", rc, __LINE__);
        status = static_cast<sqlusUserExitStatus*>(shared);
    }
    // Blocks until the command has ended; the code then goes into the reply as well as to the
    // caller.
    result = sqluUExt(request.commandPath(), request.text, status, &ca);
    reply.word = result;
    return result;
}

// Every step runs even if an earlier one failed, and the first error is the one returned. Only the
// sub-agent's own status block is ended here, not a shared one that run() resolved.
int sqlusUserExitSA::finish() {
    int first = sqlusUserExitStatusTerm(&ownStatus);
    if (int rc = request.term(); rc && !first) first = rc;
    if (int rc = reply.term(); rc && !first) first = rc;
    // Cleared before the common end, so that no pointer to the ended reply is left.
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    return first;
}

int sqlusUserExitSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                           sqlusSubAgent** subAgent) {
    // The pointer is handed out before the steps that can fail, so after an error the caller still
    // holds the object.
    auto* sa = sqlusNewSubAgent<sqlusUserExitSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sqlusUserExitStatusInit(&sa->ownStatus)) return rc;
    if (int rc = sa->commonInit(kind ? kind->threadName : "kvtlurex", pool, agent, &sa->request, nullptr)) return rc;
    if (int rc = sa->reply.init(pool)) return report("Failed to initialize user exit reply", rc, __LINE__);
    sa->replySection = &sa->reply;
    return 0;
}

// ------------------------------------------------------------ group kind

namespace {

// There is no start reply: the coordinator gets a single word at the end, the result that run()
// stores in the reply. The group table is given this object's address, so it has to have static
// storage.
const sqlusGroupKind kUserExitGroup = {
    .newRequest = &sqlusNewUserExitRequest,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<sqlusWordSection>,
};

// The kind's sections in the coordinator's group table.
const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_USER_EXIT, &kUserExitGroup), true);

}  // namespace
