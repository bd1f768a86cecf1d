// What the tests of the program natives share: groups, types, definitions,
// parameters and triggered programs made and stored through the natives as
// the GUI makes them, freed when the test ends, and counts of the rows
// they leave in the control database.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "businessviewtesting.h"

namespace qmdjnitest {

// The related-object natives of a program instance answer "none" with
// "peer" 0, which the sweep takes for a fault (QmdjniTrigProg tests them).
inline const std::vector<std::string> kInstancePeerZero{"getBusinessView", "getProgFunc", "getProgTypeObj",
                                                        "getUDPGrouping"};

class ProgramNativesTest : public StepNativesTest {
protected:
    void TearDown() override;

    // Freed (peerFinalize of QMDDIRBase) when the test ends.
    jobject kept(jobject wrapper);
    jobject newGroup();
    jobject newType();
    jobject newDefinition();
    jobject newParm();
    jobject newBase();
    jobject newInstance();
    jobject newTrigger();

    jobject storedGroup(const char* name, jint ordering, bool builtIn);
    jobject storedType(const char* name, jlong number, const char* delimiter);
    // A definition with its program name, stored, then put into the group and
    // given the type (either may be null).
    jobject storedDefinition(const char* name, jobject group, jobject type);
    // A new parameter, not stored.
    jobject parm(jlong orderNo, const char* data, jint dataType = 2);
    // A triggered program of the definition on the stored step, its step
    // relation written as the step writes it.
    jobject storedTrigger(jobject definition, jobject step);
    jobject idCopy(jobject object);

    long long count(const char* table, const std::string& where = "");
    // The parameter rows that the relation links to the owner.
    long long linkedParms(const char* relation, jobject owner);
    // The values of the parameters linked to the owner, in the order of their ids.
    std::vector<std::string> linkedValues(const char* relation, jobject owner);

private:
    std::vector<jobject> kept_;
};

}  // namespace qmdjnitest
