// The coordinator's side of the user exit: the status block it owns and
// names to the requests by id, the pipes the user's file transfer command
// writes into, and the user exit group's request filled from the load.
#include "sqlusCoordUserExit.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "LdReqDesc.h"
#include "sqloinst.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluPartFileNames.h"
#include "sqluPipe.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusCoordRefs.h"
#include "sqlusBufferFormat.h"
#include "sqlusGroupKinds.h"
#include "sqlusSARouter.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusUserExitSA.h"

namespace {

const char* const kModule = "sqlusMPPCoordinator";

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// The entries of the names section's list after the command: directory,
// host, transfer pipe, input count, then that many input names
// (sqluPartFileNames.h); empty when the list is not whole.
std::vector<std::string> namesAfterCommand(const sqluPartFileNames* names) {
    std::vector<std::string> entries;
    const char* at = names->nameList;
    const char* const end = at ? at + names->nameListLength : nullptr;
    auto next = [&] {
        if (!at || at >= end) return false;
        const size_t n = strnlen(at, size_t(end - at));
        entries.emplace_back(at, n);
        at += n + 1;
        return true;
    };
    for (int i = 0; i < 5; ++i)
        if (!next()) return {};
    const long count = strtol(entries[4].c_str(), nullptr, 10);
    for (long i = 0; i < count; ++i)
        if (!next()) return {};
    entries.erase(entries.begin());
    return entries;
}

// Where the pipe layer keeps a pipe name: its last component in the run
// folder, so the command (another process) opens the FIFO by that path.
std::string pipePath(const std::string& name) {
    char folder[SQLU_MEDIA_TEXT] = {};
    if (kvtQueueRunFolder(folder, sizeof folder) != 0) return name;
    const size_t last = name.find_last_of("/\\");
    return std::string(folder) + "/" + (last == std::string::npos ? name : name.substr(last + 1));
}

// The argument text: the list's entries joined by blanks, the transfer
// pipe as the FIFO's path; an empty directory is the load's temporary
// path (or "."), an empty host "nohost", so that every argument keeps its
// position.
std::string argumentText(const sqlusMPPCoordinator* c, const sqluPartFileNames* names) {
    std::vector<std::string> args = namesAfterCommand(names);
    if (args.size() < 4) return "";
    if (args[0].empty()) {
        const char* temp = c->request->loadParms->tempPath;
        args[0] = temp && temp[0] ? temp : ".";
    }
    if (args[1].empty()) args[1] = SQLU_MPP_NOHOST;
    args[2] = pipePath(args[2]);
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

// The names section and its pipes, made once for the load.
int buildPipes(sqlusMPPCoordinator* c) {
    if (c->userExitNames) return 0;
    LdReqDesc* d = c->request;
    sqluLoadParms* p = d->loadParms;
    sqluCSection* made = nullptr;
    if (int rc = sqlusNewSection<sqluPartFileNames>(c->pool, &made))
        return report("Failed to allocate the user exit's names", rc, __LINE__);
    c->userExitNames = static_cast<sqluPartFileNames*>(made);
    sqluPartFileNamesSource source;
    source.inputs = p->media[0];
    source.mppInput = p->mppInput;
    source.tempFilesPath = p->tempPath[0] ? p->tempPath : nullptr;
    source.poolId = c->catalog ? uint16_t(c->catalog->poolId) : 0;
    source.objectId = c->catalog ? uint16_t(c->catalog->objectId) : 0;
    source.pool = c->pool;
    if (int rc = sqluBuildPartFileNames(&source, c->userExitNames, c->agent, &c->userExitPipes))
        return report("Failed to create the user exit's pipes", rc, __LINE__);
    return 0;
}

}  // namespace

int sqlusCoordUserExitInit(sqlusMPPCoordinator* c) {
    if (int rc = sqlusUserExitStatusInit(&c->userExit))
        return report("Failed to initialize the user exit status", rc, __LINE__);
    c->userExitRef = sqlusRegisterRef(SQLUS_REF_USEREXIT_STATUS, &c->userExit);
    if (c->userExitRef == 0) {
        (void)sqlusUserExitStatusTerm(&c->userExit);
        return report("Failed to register the user exit status", SQLUS_RC_NO_MEMORY, __LINE__);
    }
    return 0;
}

int sqlusCoordUserExitTerm(sqlusMPPCoordinator* c) {
    int first = 0;
    sqluFreePipeObject(c->userExitPipes);
    c->userExitPipes = nullptr;
    if (c->userExitNames) first = sqlusFreeSection(c->userExitNames);
    c->userExitNames = nullptr;
    if (c->userExitRef == 0) return first;
    sqlusReleaseRef(c->userExitRef);
    c->userExitRef = 0;
    if (int rc = sqlusUserExitStatusTerm(&c->userExit); rc && !first) first = rc;
    return first;
}

int sqlusCoordUserExitInterrupt(sqlusMPPCoordinator* c) {
    return c->userExitRef ? sqlusUserExitInterrupt(&c->userExit) : SQLO_PROCESS_NOT_FOUND;
}

sqluMediaSection* sqlusCoordUserExitMedia(const sqlusMPPCoordinator* c) {
    return c->userExitNames && c->userExitPipes ? &c->userExitNames->pipes : nullptr;
}

int sqlusNewUserExitRequest(sqlusMPPCoordinator* c, sqlusGroupRecord*, sqluCSection** section) {
    *section = nullptr;
    const sqluMppLoadInput* mpp = c->request && c->request->loadParms ? c->request->loadParms->mppInput : nullptr;
    if (!mpp || mpp->textLengths[SQLU_MPP_TEXT_COMMAND] <= 1 || !c->request->loadParms->media[0])
        return report("No file transfer command for the user exit", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    if (int rc = buildPipes(c)) return rc;
    if (int rc = sqlusNewSection<sqlusUserExitReq>(c->pool, section)) return rc;
    auto* r = static_cast<sqlusUserExitReq*>(*section);
    r->statusRef = c->userExitRef;
    if (int rc = r->setCommand(mpp->texts[SQLU_MPP_TEXT_COMMAND]))
        return report("Failed to set the file transfer command", rc, __LINE__);
    if (int rc = r->setText(argumentText(c, c->userExitNames).c_str()))
        return report("Failed to set the file transfer command's arguments", rc, __LINE__);
    return 0;
}
