// What the tests of the step natives share: steps made and stored through
// the natives as the GUI makes them, and what a step is tied to (a
// warehouse with a source and a target table, conditions, relationship
// rows) stored through the library on the test's control database.
#pragma once

#include <jni.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "DataResource.h"
#include "InformationResource.h"
#include "dirtesting.h"

namespace qmdjnitest {

// The step natives that give an owning copy per call (for the sweeps).
inline const std::vector<std::string> kStepCopies{"getCreationTS", "getProgFuncId", "getJREndOfPeriod"};
// Those that answer "no process" with a wrapper of "peer" 0, which the sweep
// takes for a fault (QmdjniStepStorage tests them, refused receivers too).
inline const std::vector<std::string> kStepPeerZero{"getProcessNotificationSuccess",
                                                    "getProcessNotificationFailure"};

class StepNativesTest : public DirFixture<JvmControlDbTest> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new QMDBusinessView that owns a new step.
    jobject newStep();
    // A new step of the name, stored through setName and create.
    jobject storedStep(const char* name);
    // The step of the id loaded into a new owning wrapper by retrieveId.
    jobject loadedStep(const std::string& id);
    void finalize(jobject step);
    jclass stepClass() { return findClass("kvt_zq_qmd/QMDBusinessView"); }
    // The live steps of the process (the library's instance counter).
    jint liveSteps();

    // A stored warehouse with the tables "S.SRC" (columns A and B) and
    // "T.TGT" (column K), made once per test; the step reads the first and
    // writes the second once tie() has run.
    void makeTables();
    void tie(jobject step);
    // A QMDDataResource of the stored table, for the natives' table
    // arguments: loaded by retrieveIdBase, freed when the test ends.
    jobject tableWrapper(const DataResource& table);
    // A condition of the step whose row expression names the table's column.
    std::string condition(jobject step, const char* rowExpression);
    void relate(const char* relation, const std::string& source, const std::string& target);
    void exec(const std::string& sql);

    // Vectors: made of wrappers, and read as their elements and their ids.
    jobject vectorOf(std::initializer_list<jobject> elements);
    std::vector<jobject> elements(jobject vector);
    std::vector<std::string> idsIn(jobject vector);
    // The comment of a ZQRC wrapper ("invalid native handle" for a refused call).
    std::string commentOf(jobject rc);

    std::unique_ptr<InformationResource> warehouse;
    std::unique_ptr<DataResource> source, target;

private:
    std::vector<jobject> loaded_;
};

}  // namespace qmdjnitest
