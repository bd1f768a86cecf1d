// What the tests of the persistence-base and correlation natives share:
// wrappers made and owned as the GUI makes them, the records they return,
// and stored objects of the control database for them to work on.
#pragma once

#include <jni.h>

#include <string>
#include <utility>
#include <vector>

#include "JvmHost.h"
#include "ZQSTRING.h"

namespace qmdjnitest {

// A frame of local references per test; the helpers over ZQRC results.
template <class Base>
class DirFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        ASSERT_EQ(this->jenv->PushLocalFrame(1024), JNI_OK);
        framed_ = true;
    }
    void TearDown() override {
        if (framed_) this->jenv->PopLocalFrame(nullptr);
        Base::TearDown();
    }

    // A new wrapper of the class made an owner by its peerInitialize.
    jobject owner(const char* className, void (*peerInitialize)(JNIEnv*, jobject)) {
        jobject wrapper = this->allocWrapper(className);
        peerInitialize(this->jenv, wrapper);
        return wrapper;
    }
    jobject newRc();
    // The code (and domain) of a ZQRC wrapper; a result is freed once read.
    int codeOf(jobject rc);
    int domainOf(jobject rc);
    int resultCode(jobject rc);
    std::string text(jstring s) { return s ? ZQSTRING(this->unitsOf(s)).toAscii() : std::string("(null)"); }
    jstring jstr(const ZQSTRING& s) { return this->javaString(s); }
    // A wrapper of class className ("flags" 0) with the handle of another's
    // object: a QMDBusinessView of a step that a QMDDIRBase holds.
    jobject aliasAs(const char* className, jobject wrapper);
    // A new owning QMDDIRId of the text, and the id of a metadata wrapper.
    jobject idWrapper(const std::string& value);
    std::string idOf(jobject object);
    // The stored object of the id and kind, owned by the result (retrieveIdBase).
    jobject retrieve(const std::string& id, int kind);
    // A java launcher's command line for a test program of the binding on
    // the test's control database (its data source, prefix and user before
    // the arguments), and the variables it runs under: the database password
    // in QMDJNI_DB_PASSWORD, the launcher's own, then these.
    std::vector<std::string> javaProgram(const char* mainClass, const std::vector<std::string>& arguments);
    std::vector<std::pair<std::string, std::string>> javaVariables(
        const std::vector<std::pair<std::string, std::string>>& more = {});

private:
    bool framed_ = false;
};

// A stored source and table ("ZQJNI.T1"), and a step row, on the test's
// control database, committed; their ids. Steps load as the library's
// BusinessView (the persistence base's test classes claim their kind).
struct StoredObjects {
    std::string source;
    std::string table;
    std::string step;
};
StoredObjects storeTableAndStep(qmdtest::QmdDatabase& db, const char* tableName = "ZQJNI.T1",
                                const char* stepId = "B000000071");

}  // namespace qmdjnitest
