// What the media tests share: a test install whose bin/ and lib/ hold the
// file-backed test vendor library under its own names and as the storage
// manager's and the XBSA library, a folder for the objects, blocks set up
// as a controller's would be, and the readers of the library's call log and
// the diagnostic log.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "imageformat.h"
#include "sqlt.h"
#include "sqlumedia.h"
#include "targetpaths.h"

namespace mediatest {

// The image the tests write and read.
inline sqluMediaHeaderFields imageFields() {
    sqluMediaHeaderFields f;
    std::snprintf(f.alias, sizeof f.alias, "SAMPLE");
    std::snprintf(f.aliasName, sizeof f.aliasName, "SAMPLE");
    std::snprintf(f.database, sizeof f.database, "SAMPLE");
    std::snprintf(f.instance, sizeof f.instance, "KVTT");
    std::snprintf(f.timestamp, sizeof f.timestamp, "20261229120000");
    f.headerLength = KVT_IMG_MEDIA_HEADER_WRITTEN;
    f.transferSize = 32768;
    f.sequence = 1;
    return f;
}

class Env {
public:
    Env() {
        namespace fs = std::filesystem;
        const fs::path bin = fs::path(install_.install()) / "bin";
        fs::create_directories(bin);
        fs::create_symlink(TEST_VENDOR_LIBRARY, bin / "libkvtkwf.so");
        fs::create_symlink(TEST_VENDOR_LIBRARY, bin / "libkvtxbsa.so");
        install_.linkLibrary(TEST_VENDOR_LIBRARY, "libkvttestvendor.so");
        install_.linkLibrary(TEST_VENDOR_NOEND_LIBRARY, "libkvttestvendor_noend.so");
        sqluInitSeqShared(&shared_);
    }
    const zqtest::KvtTestInstall& install() const { return install_; }
    std::string objects() const { return scratch_.folder("objects"); }
    std::string folder(const std::string& name) const { return scratch_.folder(name); }
    std::string file(const std::string& name) const { return scratch_.file(name); }
    SQLU_SEQ_SHARED& shared() { return shared_; }

    // A block with an INITIATE for `action` on device class `cls`, the
    // library `library` (at +520 of the device name) and `options`.
    std::unique_ptr<sqlumciblkh> block(int32_t action, char cls, const std::string& library,
                                       const std::string& options, int32_t writer) {
        auto b = std::make_unique<sqlumciblkh>();
        SQLU_INITIATE_MSG* init = b->initiate();
        init->head = {sizeof *init, sqluKind::SQLU_INITIATE_MSG, action, 0};
        init->deviceClass = cls;
        std::snprintf(init->vendorLibrary, sizeof init->vendorLibrary, "%s", library.c_str());
        options_.push_back(std::make_unique<std::string>(options));
        init->vendorOptions = options_.back()->c_str();
        init->bufferSize = 32768;
        SQLU_MEDIA_HEADER header{};
        sqluPutMediaHeader(imageFields(), header);
        std::memcpy(init->mediaHeader, header.bytes, sizeof init->mediaHeader);
        b->action = action;
        b->writer = writer;
        b->seq = sqluSeqClientOf(&shared_);
        b->originalBufferSize = 32768;
        return b;
    }
    // The options text with the object folder and `extra` pairs.
    std::string options(const std::string& extra = "") const {
        return "dir=" + objects() + (extra.empty() ? "" : ";" + extra);
    }

    // The library's call log, one line per call.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(objects() + "/calls.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The diagnostic log of the instance.
    std::string diagLog() const {
        char folder[SQLT_DIAG_PATH_SIZE] = {};
        sqltGetDiagPath(folder, 1);
        std::ifstream in(std::string(folder) + "/kvtdiag.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    zqtest::KvtTestInstall install_{1, {}, {}};
    zqtest::ScratchFolder scratch_{"mediatest"};
    SQLU_SEQ_SHARED shared_;
    std::vector<std::unique_ptr<std::string>> options_;
};

inline int countOf(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
}

}  // namespace mediatest
