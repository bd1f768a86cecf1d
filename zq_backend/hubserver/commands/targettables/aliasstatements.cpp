/*
 * Walks a step's aliases under the metadata lock, gathering one statement from each, and
 * separately turns the outcome into log entries and a return code. AliasWalk carries the outcome
 * between the two, so the walk itself logs nothing.
 */
#include "aliasstatements.h"

#include "BVAlias.h"
#include "BusinessView.h"
#include "DIRBase.h"
#include "kernelreport.h"
#include "servercodes.h"

AliasWalk collectAliasStatements(BusinessView& step, AliasStatement which, const ZQSTRING* onlyName,
                                 std::vector<ZQSTRING>& statements) {
    AliasWalk walk;
    const ZQRC locked = DIRBase::sync("collectAliasStatements", [&] {
        RelationCollection<BVAlias>* aliases = step.getBVAliasList();
        ZQRC rc;
        bool found = false;
        for (BVAlias* alias = aliases->getFirst(rc); alias && rc == 0; alias = aliases->getNext(rc)) {
            // Skipped aliases still advance the loop, since continue runs getNext.
            if (onlyName && alias->getName() != *onlyName) continue;
            ZQRC made;
            const ZQSTRING statement =
                which == AliasStatement::Create ? alias->sync_getCreateStmt(made) : alias->sync_getDropStmt(made);
            if (made != 0) {
                // With aliases A, B and C where B fails, statements gains A's text, walk names B,
                // and C is never asked. The lambda returns success because the failure travels in
                // walk.
                walk = {.failure = AliasWalk::Statement, .rc = made, .alias = alias->getName()};
                return ZQRC();
            }
            statements.push_back(statement);
            if (onlyName) {
                found = true;
                break;
            }
        }
        // The read error is tested before the missing name: a walk cut short cannot tell whether
        // the alias exists.
        if (!found && rc != 0)
            walk = {.failure = AliasWalk::Relation, .rc = rc, .alias = {}};
        else if (onlyName && !found)
            walk.failure = AliasWalk::NotFound;
        return ZQRC();
    });
    // A failure of the lock itself counts as an unreadable relation, but does not replace an
    // outcome the walk already recorded.
    if (locked != 0 && walk.failure == AliasWalk::None)
        walk = {.failure = AliasWalk::Relation, .rc = locked, .alias = {}};
    return walk;
}

ZQRC reportAliasWalk(const AliasWalk& walk, AliasStatement which, const char* method, const ZQSTRING& typeName,
                     const ZQSTRING& stepName, int editionNumber, const ZQSTRING& onlyName) {
    ZQRC rc = walk.rc;
    const ZQSTRING at(method);
    switch (walk.failure) {
        case AliasWalk::None: return ZQRC();
        case AliasWalk::NotFound:
            logKernelError(rc, at, srvcode::kAliasNotFound, stepName, editionNumber, {typeName, onlyName});
            return rc;
        // Logs the failed alias, then breaks out to the general entry below, so a failed CREATE
        // gives 7032 followed by 7031.
        case AliasWalk::Statement:
            logQMDError(rc, at,
                        which == AliasStatement::Create ? srvcode::kAliasCreateNotMade : srvcode::kAliasDropNotMade,
                        stepName, editionNumber, {typeName, walk.alias});
            break;
        case AliasWalk::Relation: break;
    }
    logQMDError(rc, at, srvcode::kAliasesNotRead, stepName, editionNumber, {typeName});
    return rc;
}
