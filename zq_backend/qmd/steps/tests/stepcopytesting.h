// What the tests of a step's copies share: the way to the copy's private
// parts (the deep copy's clean-up and primary-key copy), which the step
// opens to StepCopyAccess alone.
#pragma once

#include "BusinessView.h"
#include "DataResource.h"

struct StepCopyAccess {
    static ZQRC deleteCopiedBV(BusinessView& bv, ZQRC& rc) { return bv.deleteCopiedBV(rc); }
    static ZQRC copyPrimaryKeys(BusinessView& bv, DataResource* srcres, DataResource* tarres,
                                const ZQSTRING& newirname, const ZQSTRING& newdrname) {
        return bv.copyPrimaryKeys(srcres, tarres, newirname, newdrname);
    }
};
