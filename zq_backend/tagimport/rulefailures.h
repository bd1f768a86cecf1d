// What the import rules of every type share in their failures: a library
// result that is not success is thrown as it is, and a relation target that
// a rule does not handle is import error 13227.
#pragma once

#include "DIRBase.h"
#include "ZQRC.h"

// Throws rc when it is not success.
void throwIfFailed(const ZQRC& rc);
// The same, with a listing's end (3142) as no failure.
void throwUnlessEnd(const ZQRC& rc);

// 13227 ("EUIZQOBJ", method: the rule's name), tokens the class names of
// the source's and the target's types.
[[noreturn]] void unhandledTarget(const char* rule, DIRBase::objectType source, DIRBase::objectType target);
