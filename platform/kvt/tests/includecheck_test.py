#!/usr/bin/env python3
"""The include check keeps each library to its layer, in a small tree:

    includecheck_test.py <scripts/checkincludes> engn | angle | peers | qmd | jni

engn: an engn source that includes a basert header and an engn library that
links basert are refused, while its includes of platform/kvt pass.
peers: the programs of the platform (platform/peers, the engine's tools) may
use the engine platform and platform/win, never basert; the engine's
library itself may not use platform/win.
angle: a back edge between basert's folders is refused as well when the
project header is included with angle brackets; system headers in angle
brackets pass.
qmd: a family of the metadata library reads its own internal/ headers (its
tests too) and the public headers of the families the check lists for it;
another family's internal header is refused to families, tests and programs
alike, a benchmark reads only those the check names, and a family folder
the check does not know is reported.
jni: the JNI libraries' shared folder includes no basert and basert none of
it, while the Java binding uses it beside qmd and basert.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

COMMON = {
    'zq_backend/basert/core/ZQRC.h': '#pragma once\n',
    'zq_backend/basert/CMakeLists.txt': 'add_library(basert SHARED)\n',
}
CASES = {
    'engn': ({
        'platform/kvt/include/sqlomsg.h': '#pragma once\n',
        'platform/kvt/msg/catalogue.h': '#pragma once\n',
        'platform/kvt/msg/CMakeLists.txt': 'add_library(kvt_msg STATIC)\n',
        'engn/probe/good.cpp': '#include "sqlomsg.h"\n#include "catalogue.h"\n',
        'engn/probe/bad.cpp': '#include "sqlomsg.h"\n#include "ZQRC.h"\n',
        'engn/probe/CMakeLists.txt': 'kvt_add_engn_library(probe SOURCES good.cpp bad.cpp EXPORTS probe.exports\n'
                                     '                     LIBS kvt_msg basert)\n',
    }, [
        'engn/probe/bad.cpp:2: engn/probe may not include zq_backend/basert/core (ZQRC.h): not below it',
        'engn/probe/CMakeLists.txt:1: engn/probe may not link basert (zq_backend/basert): not below it',
        'checkincludes: 2 include(s) against the layers',
    ]),
    'peers': ({
        'platform/kvt/include/sqlo.h': '#pragma once\n',
        'platform/kvt/inst/instlayout.h': '#pragma once\n',
        'platform/win/logon.h': '#pragma once\n',
        'platform/win/servicecontrol/servicecontrol.h': '#pragma once\n',
        'platform/peers/good.cpp': '#include "sqlo.h"\n#include "instlayout.h"\n#include "logon.h"\n',
        'platform/peers/bad.cpp': '#include "ZQRC.h"\n',
        'platform/kvt/engine/tools/kvtinstd/good.cpp': '#include "servicecontrol.h"\n#include "instlayout.h"\n',
        'platform/kvt/engine/tools/kvtinstd/bad.cpp': '#include "ZQRC.h"\n',
        'platform/kvt/engine/engine.cpp': '#include "logon.h"\n',
    }, [
        'platform/kvt/engine/engine.cpp:1: platform/kvt/engine may not include platform/win (logon.h): not below it',
        'platform/kvt/engine/tools/kvtinstd/bad.cpp:1: platform/kvt/engine/tools may not include'
        ' zq_backend/basert/core (ZQRC.h): not below it',
        'platform/peers/bad.cpp:1: platform/peers may not include zq_backend/basert/core (ZQRC.h): not below it',
        'checkincludes: 3 include(s) against the layers',
    ]),
    'angle': ({
        'zq_backend/basert/text/ZQString.h': '#pragma once\n#include <string>\n#include <sys/types.h>\n',
        'zq_backend/basert/core/ZQRC.h': '#pragma once\n#include <ZQString.h>\n',
        'zq_backend/basert/text/bad.cpp': '#include "ZQString.h"\n#include <ZQRC.h>\n',
        'zq_backend/basert/text/folder.cpp': '#include <core/ZQRC.h>\n',
    }, [
        'zq_backend/basert/text/bad.cpp:2: zq_backend/basert/text may not include zq_backend/basert/core (ZQRC.h):'
        ' not below it',
        'zq_backend/basert/text/folder.cpp:1: zq_backend/basert/text: "core/ZQRC.h" names a folder;'
        ' include by file name only',
        'checkincludes: 2 include(s) against the layers',
    ]),
    'qmd': ({
        'zq_backend/qmd/columns/Attribute.h': '#pragma once\n',
        'zq_backend/qmd/columns/internal/attrmodule.h': '#pragma once\n',
        'zq_backend/qmd/processes/internal/procmodule.h': '#pragma once\n',
        'zq_backend/qmd/steps/BusinessView.h': '#pragma once\n',
        'zq_backend/qmd/security/SecurityGroup.h': '#pragma once\n',
        'zq_backend/qmd/security/internal/secmodule.h': '#pragma once\n',
        'zq_backend/qmd/security/good.cpp': '#include "SecurityGroup.h"\n#include "secmodule.h"\n'
                                            '#include "BusinessView.h"\n',
        'zq_backend/qmd/security/bad.cpp': '#include "attrmodule.h"\n#include "Attribute.h"\n',
        'zq_backend/qmd/security/tests/GroupTest.cpp': '#include "secmodule.h"\n#include "Attribute.h"\n'
                                                       '#include "attrmodule.h"\n',
        'zq_backend/qmd/novel/novel.cpp': '#include "SecurityGroup.h"\n',
        'zq_backend/tagimport/import.cpp': '#include "Attribute.h"\n#include "attrmodule.h"\n',
        'bench/attribute_bench.cpp': '#include "attrmodule.h"\n#include "procmodule.h"\n',
    }, [
        'bench/attribute_bench.cpp:2: bench may not include zq_backend/qmd/processes (procmodule.h):'
        ' an internal header of zq_backend/qmd/processes',
        'zq_backend/qmd/novel/novel.cpp: no layer for its folder; add it to scripts/checkincludes',
        'zq_backend/qmd/security/bad.cpp:1: zq_backend/qmd/security may not include zq_backend/qmd/columns'
        ' (attrmodule.h): an internal header of zq_backend/qmd/columns',
        'zq_backend/qmd/security/bad.cpp:2: zq_backend/qmd/security may not include zq_backend/qmd/columns'
        ' (Attribute.h): not below it',
        'zq_backend/qmd/security/tests/GroupTest.cpp:3: zq_backend/qmd may not include zq_backend/qmd/columns'
        ' (attrmodule.h): an internal header of zq_backend/qmd/columns',
        'zq_backend/tagimport/import.cpp:2: zq_backend/tagimport may not include zq_backend/qmd/columns'
        ' (attrmodule.h): an internal header of zq_backend/qmd/columns',
        'checkincludes: 6 include(s) against the layers',
    ]),
    'jni': ({
        'platform/jni/HandleTable.h': '#pragma once\n#include <jni.h>\n',
        'platform/jni/bad.cpp': '#include "HandleTable.h"\n#include "ZQRC.h"\n',
        'zq_backend/qmd/core/DIRBase.h': '#pragma once\n',
        'zq_backend/qmdjni/good.cpp': '#include "HandleTable.h"\n#include "DIRBase.h"\n#include "ZQRC.h"\n',
        'zq_backend/basert/core/bad.cpp': '#include "HandleTable.h"\n',
    }, [
        'platform/jni/bad.cpp:2: platform/jni may not include zq_backend/basert/core (ZQRC.h): not below it',
        'zq_backend/basert/core/bad.cpp:1: zq_backend/basert/core may not include platform/jni (HandleTable.h):'
        ' not below it',
        'checkincludes: 2 include(s) against the layers',
    ]),
}


def main(checker, case):
    files, expected = CASES[case]
    with tempfile.TemporaryDirectory() as root:
        for name, text in (COMMON | files).items():
            path = Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        run = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
    lines = run.stdout.splitlines()
    if run.returncode != 1 or lines != expected:
        print(f'exit {run.returncode}, expected 1; output:\n{run.stdout}{run.stderr}expected:\n' + '\n'.join(expected))
        return 1
    print(f'the include check refuses the {case} case\'s back edges, and nothing else')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
