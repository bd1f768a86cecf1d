// The crash tests' child: opens the control file in a folder and makes one
// update of it, so that its parent can end it at any kill point or fail any
// write or sync of that update (KVT_KILLPOINT, KVT_FAULT).
//   ctlfile_child <folder> cp    a consistency point: 2 rows, DAT page 0x22
//   ctlfile_child <folder> apg   a saved long field allocation page 0x66
//   ctlfile_child <folder> sections   the test sections' tree (ctltestfiles.h)
//                                     saved and its extent recorded
//   ctlfile_child <folder> loadparms  a load parameter object saved so
//   ctlfile_child <folder> create     the control file made anew in the folder
// Exits 0 when the update was made, 2 when it failed (the code on stderr).
#include <stdio.h>
#include <string.h>

#include <vector>

#include "ctltestfiles.h"

using namespace ctltest;

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ctlfile_child <folder> cp|apg|sections|loadparms|create\n");
        return 1;
    }
    const Names names = namesIn(argv[1]);
    sqlulCtrlFileMgr mgr;
    mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str());
    const uint32_t apgSize = kPageSize;
    const bool creating = strcmp(argv[2], "create") == 0;
    int rc = creating ? mgr.create(1, kPool, kObject, 'I', kPageSize, 0, &apgSize, nullptr, "in.del")
                      : mgr.create(2, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr);
    if (creating) {
    } else if (rc == 0 && strcmp(argv[2], "cp") == 0) {
        std::vector<uint8_t> dat = page(0x22);
        const std::vector<uint8_t> block = progress(2);
        rc = mgr.writeConsistencyPoint(dat.data(), nullptr, nullptr, 2, 0, block.data(), 1, 0);
    } else if (rc == 0 && strcmp(argv[2], "sections") == 0) {
        rc = saveTestTree(mgr);
    } else if (rc == 0 && strcmp(argv[2], "loadparms") == 0) {
        rc = saveLoadParms(mgr);
    } else if (rc == 0) {
        rc = mgr.enableAPgTracking();
        std::vector<uint8_t> apg = page(0x66, 20, 3, 2);
        if (rc == 0) rc = mgr.saveAPg(apg.data());
    }
    mgr.close();
    mgr.term();
    if (rc != 0) fprintf(stderr, "rc %d\n", rc);
    return rc == 0 ? 0 : 2;
}
