// The relation names of the program catalogue, written once: the program
// definitions and instances (owners, as source) and their parameters
// (targets), and the module and class names the failures carry.
#pragma once

#include "DIRBase.h"

namespace progrel {

inline constexpr const char* kParmOfDefinition = "ProgParm_TO_ProgFunc";
inline constexpr const char* kParmOfTrigFunc = "ProgParm_TO_TrigFunc";
// No underscore between TO and AggreFunc: the stored rows carry it so.
inline constexpr const char* kParmOfAggreFunc = "ProgParm_TOAggreFunc";

// The parameter relation of an owner of that kind (17, 14, 13); the empty
// text for any other kind.
inline const char* parmRelationOf(DIRBase::objectType ownerKind) {
    switch (ownerKind) {
        case DIRBase::ProgFuncType: return kParmOfDefinition;
        case DIRBase::TrigFuncType: return kParmOfTrigFunc;
        case DIRBase::AggreFuncType: return kParmOfAggreFunc;
        default: return "";
    }
}

}  // namespace progrel
