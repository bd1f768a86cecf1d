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
};

// One line per fault ("QMDDIRBase.getName: threw ..."), none when every
// native of every class passed. Classes by their Java names ("kvt_zq_qmd.QMDDIRBase").
std::vector<std::string> sweepNatives(JNIEnv* env, const std::vector<std::string>& classes,
                                      const SweepOptions& options = {});
// The same on a receiver that the test made (a stored object): every
// instance native but peerInitialize and peerFinalize runs on it in turn,
// and it stays the test's.
std::vector<std::string> sweepNativesOn(JNIEnv* env, jobject receiver, const SweepOptions& options = {});

}  // namespace qmdjnitest
