#!/usr/bin/env python3
"""The include check keeps an engn library on the engine platform: in a small
tree, an engn source that includes a basert header and an engn library that
links basert are refused, while its includes of platform/kvt pass.

    includecheck_test.py <scripts/checkincludes>
"""
import subprocess
import sys
import tempfile
from pathlib import Path

FILES = {
    'zq_backend/basert/core/ZQRC.h': '#pragma once\n',
    'zq_backend/basert/CMakeLists.txt': 'add_library(basert SHARED)\n',
    'platform/kvt/include/sqlomsg.h': '#pragma once\n',
    'platform/kvt/msg/catalogue.h': '#pragma once\n',
    'platform/kvt/msg/CMakeLists.txt': 'add_library(kvt_msg STATIC)\n',
    'engn/probe/good.cpp': '#include "sqlomsg.h"\n#include "catalogue.h"\n',
    'engn/probe/bad.cpp': '#include "sqlomsg.h"\n#include "ZQRC.h"\n',
    'engn/probe/CMakeLists.txt': 'kvt_add_engn_library(probe SOURCES good.cpp bad.cpp EXPORTS probe.exports\n'
                                 '                     LIBS kvt_msg basert)\n',
}
EXPECTED = [
    'engn/probe/bad.cpp:2: engn/probe may not include zq_backend/basert/core (ZQRC.h): not below it',
    'engn/probe/CMakeLists.txt:1: engn/probe may not link basert (zq_backend/basert): not below it',
    'checkincludes: 2 include(s) against the layers',
]


def main(checker):
    with tempfile.TemporaryDirectory() as root:
        for name, text in FILES.items():
            path = Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        run = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
    lines = run.stdout.splitlines()
    if run.returncode != 1 or lines != EXPECTED:
        print(f'exit {run.returncode}, expected 1; output:\n{run.stdout}{run.stderr}expected:\n' + '\n'.join(EXPECTED))
        return 1
    print('the include check refuses the engn library\'s basert include and link, and nothing else')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
