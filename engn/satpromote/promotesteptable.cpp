/*
 * Hands out one shared, changeable table of the steps, built on first use.
 */
#include "promotecall.h"

namespace satpromote {

PromoteSteps defaultPromoteSteps() {
    // The values fill the PromoteSteps fields by position, so both orders must match.
    return {readPromoteParameters,  preparePromotion,
            promoteRegistrations,   promoteSubscriptionSet,
            promoteAppVersionAndForeignKeys, runMemberLoop,
            generateObjectDdl};
}

PromoteSteps& promoteSteps() {
    static PromoteSteps steps = defaultPromoteSteps();
    return steps;
}

}  // namespace satpromote
