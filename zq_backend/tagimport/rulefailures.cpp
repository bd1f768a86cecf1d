/*
 * Ends a rule's relation handling by throwing, so a switch default that calls it needs no break.
 */
#include "rulefailures.h"


void unhandledTarget(const char* rule, DIRBase::objectType source, DIRBase::objectType target) {
    throw tagFailure(tagcode::kRelationTarget, tagcode::kObjModule, rule,
                     {DIRBase::objectTypeToString(source), DIRBase::objectTypeToString(target)});
}
