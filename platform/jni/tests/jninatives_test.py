#!/usr/bin/env python3
"""The natives check refuses the natives that the compiler and the linker
would let pass, in a small tree:

    jninatives_test.py <cmake/jninatives.py>

A source that defines a declared native without including its header, a
source that defines a Java_ function that no header declares, and a declared
native missing from the export list are each reported, and nothing is
written; a tree without faults gets the source that takes each native's
address. With --only, the header of a class that is gone (javac leaves it in
the folder) is not read: its natives are neither required nor referenced.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

HEADER = ('#include <jni.h>\n'
          'JNIEXPORT jint JNICALL Java_p_Q_count\n  (JNIEnv *, jobject);\n'
          'JNIEXPORT void JNICALL Java_p_Q_peerFinalize\n  (JNIEnv *, jobject);\n')
GOOD = ('#include "p_Q.h"\n'
        'extern "C" JNIEXPORT jint JNICALL Java_p_Q_count(JNIEnv*, jobject) { return 0; }\n'
        'extern "C" JNIEXPORT void JNICALL Java_p_Q_peerFinalize(JNIEnv*, jobject) {}\n')
STALE = 'JNIEXPORT void JNICALL Java_p_Gone_run\n  (JNIEnv *, jobject);\n'
CASES = {
    'good': ({'good.cpp': GOOD}, 'Java_p_Q_count Java_p_Q_peerFinalize', []),
    'stale header left out': ({'--only=p_Q.h': None, 'good.cpp': GOOD}, 'Java_p_Q_count Java_p_Q_peerFinalize', []),
    'faults': ({
        'unchecked.cpp': 'extern "C" void Java_p_Q_count(JNIEnv*, jobject) {}\n',
        'misnamed.cpp': '#include "p_Q.h"\nextern "C" void Java_p_Q_peerFinalise(JNIEnv*, jobject) {}\n',
    }, 'Java_p_Q_count', [
        '{root}/unchecked.cpp: defines Java_p_Q_count without including "p_Q.h", which declares it',
        '{root}/misnamed.cpp: Java_p_Q_peerFinalise is declared by no Java class (a native method of that name'
        ' and signature, then its header)',
        'p_Q.h: Java_p_Q_peerFinalize is missing from the export list',
    ]),
}


def run_case(checker, sources, exports, expected):
    with tempfile.TemporaryDirectory() as root:
        Path(root, 'native').mkdir()
        Path(root, 'native', 'p_Q.h').write_text(HEADER)
        only = any(name.startswith('--only=') for name in sources)
        if only:  # a class that is gone left its header
            Path(root, 'native', 'p_Gone.h').write_text(STALE)
        Path(root, 'list.exports').write_text('# natives\nMyNewString\n' + exports.replace(' ', '\n') + '\n')
        paths = []
        for name, text in sources.items():
            if text is None:  # an option
                paths.append(name)
                continue
            Path(root, name).write_text(text)
            paths.append(str(Path(root, name)))
        out = Path(root, 'natives.cpp')
        run = subprocess.run([sys.executable, checker, str(Path(root, 'native')), str(Path(root, 'list.exports')),
                              str(out)] + paths, capture_output=True, text=True)
        lines = run.stdout.splitlines()
        wanted = [line.format(root=root) for line in expected]
        if expected:
            return run.returncode == 1 and lines == wanted and not out.exists(), run, wanted
        written = out.read_text() if out.exists() else ''
        ok = (run.returncode == 0 and '#include "p_Q.h"' in written
              and '&Java_p_Q_count' in written and '&Java_p_Q_peerFinalize' in written)
        ok = ok and 'p_Gone' not in written
        return ok, run, wanted


def main(checker):
    for case, (sources, exports, expected) in CASES.items():
        ok, run, wanted = run_case(checker, sources, exports, expected)
        if not ok:
            print(f'{case}: exit {run.returncode}; output:\n{run.stdout}{run.stderr}expected:\n' + '\n'.join(wanted))
            return 1
    print('the natives check refuses each fault and writes the references of a tree without one')
    return 0


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
