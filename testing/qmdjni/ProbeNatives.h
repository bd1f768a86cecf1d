// Test support: the natives of the probe class QmdjniProbe (its Java half
// beside this file), one per native kind of the Java binding over the
// counting ProbeTarget, each one line over the kinds as the library's are,
// in the probe's own handle table. Not in libqmdjni.so: the test host and
// the benchmark register them with the virtual machine.
#pragma once

#include <jni.h>

// Registers every native of QmdjniProbe; false with the virtual machine's
// error pending when the class or one of its methods is missing.
bool registerProbeNatives(JNIEnv* env);
