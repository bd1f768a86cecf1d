// What the import rules of every type share in their failures: a library
// result that is not success is thrown as it is (throwIfFailed and
// throwUnlessEnd, tagcodes.h), and a relation target that a rule does not
// handle is import error 13227.
#pragma once

#include "DIRBase.h"
#include "ZQRC.h"
#include "tagcodes.h"

// 13227 ("EUIZQOBJ", method: the rule's name), tokens the class names of
// the source's and the target's types.
[[noreturn]] void unhandledTarget(const char* rule, DIRBase::objectType source, DIRBase::objectType target);
