#include "rulefailures.h"

#include "tagcodes.h"

void throwIfFailed(const ZQRC& rc) {
    if (rc != 0) throw rc;
}

void throwUnlessEnd(const ZQRC& rc) {
    if (rc != 0 && !DIRBase::isNotFound(rc)) throw rc;
}

void unhandledTarget(const char* rule, DIRBase::objectType source, DIRBase::objectType target) {
    throw tagFailure(tagcode::kRelationTarget, tagcode::kObjModule, rule,
                     {DIRBase::objectTypeToString(source), DIRBase::objectTypeToString(target)});
}
