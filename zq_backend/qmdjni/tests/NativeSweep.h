// The host's driver of the sweep over a bound class's natives
// (java/NativeSweep.java): every native called on a fresh receiver with
// neutral arguments, none of which may throw or return a wrapper that breaks
// the ownership rules. The -Xcheck:jni log of the calls is the host's to
// check, as for every test. The tests of each bound class add a Sweep test
// of it to one of their suites:
//
//   TEST_F(QmdjniDirBase, Sweep) {
//       EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDIRBase"}, {.copies = {"getDIRId"}}),
//                   testing::IsEmpty());
//   }
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace qmdjnitest {

struct SweepOptions {
    // The natives whose object results are owned copies (kind E), by method name.
    std::vector<std::string> copies;
    // The natives left out, by method name.
    std::vector<std::string> skipped;
    // The receiver of every native but peerInitialize and peerFinalize (a
    // stored object, which the sweep does not finalize); null: fresh ones.
    jobject receiver = nullptr;
};

// One line per fault ("QMDDIRBase.getName: threw ..."), none when every
// native of every class passed. Classes by their Java names ("kvt_zq_qmd.QMDDIRBase").
std::vector<std::string> sweepNatives(JNIEnv* env, const std::vector<std::string>& classes,
                                      const SweepOptions& options = {});

}  // namespace qmdjnitest
