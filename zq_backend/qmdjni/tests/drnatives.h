// What the tests of the QMDDataResource natives share: the natives by their
// short names, wrappers and Vectors made as the GUI makes them, and stored
// sources, tables and files of the test's control database for them to
// work on.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "DataResource.h"
#include "InformationResource.h"
#include "dirtesting.h"
#include "kvt_zq_qmd_QMDDataResource.h"

// A native of QMDDataResource by its method's name (its short JNI name).
#define DR(name) Java_kvt_1zq_1qmd_QMDDataResource_##name

namespace qmdjnitest {

class DrFixture : public DirFixture<JvmControlDbTest> {
protected:
    void TearDown() override;

    // A new QMDDataResource that owns a new table definition, finalised at the end.
    jobject newTable();
    // A new java/util/Vector of the objects, its size and element i.
    jobject vectorOf(const std::vector<jobject>& elements);
    int sizeOf(jobject vector);
    jobject elementAt(jobject vector, int i);
    // A new QMDDIRId of a table wrapper's id (owning, finalised at the end).
    jobject idOfTable(jobject table);

    // A stored source or target, owned by the fixture; its tables made under it.
    InformationResource& source(const char* name, dbaseType kind = IR_DBTYPE_KVT_FAMILY, int isWarehouse = 0);
    // A stored table of the owner ("schema.table", or a file's name), its id.
    std::string storeTable(InformationResource& owner, const char* name, int viewFlag = 0);
    // A QMDDataResource (owning) of the stored table, loaded by its id.
    jobject loaded(const std::string& id);
    // The names of the tables that the cursor holds from the first result
    // on, each step's result read (and freed), and the code that ended the walk.
    std::vector<std::string> walk(jobject cursor, jobject first, jobject (*next)(JNIEnv*, jobject), int* end = nullptr);

private:
    std::vector<jobject> made_;
    std::vector<std::unique_ptr<InformationResource>> owners_;
};

}  // namespace qmdjnitest
