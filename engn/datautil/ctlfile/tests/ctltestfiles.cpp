// Test support of the control file's tests.
#include "ctltestfiles.h"

#include "requestbuilder.h"
#include "sectiontestclasses.h"
#include "sqluLoadParms.h"
#include "sqluSectionLinks.h"

#include <cstring>
#include <fstream>
#include <string>
#include <iterator>

namespace ctltest {

// A file that cannot be opened gives an empty vector, the same as an empty file, so a caller
// cannot tell the two apart.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content; a failed open or write is not reported to the caller.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

CopyHeader readHeader(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    CopyHeader h;
    // A missing file and one shorter than the fixed part both end here, with every flag false and
    // the LSN 0.
    if (bytes.size() < SQLUL_CTL_FIXED_SIZE) return h;
    h.read = true;
    h.valid = sqlulCtlTestBit(bytes.data(), SQLUL_CTL_BIT_VALID) != 0;
    h.invalid = sqlulCtlTestBit(bytes.data(), SQLUL_CTL_BIT_INVALID) != 0;
    h.lsn = ctlGet64(bytes.data(), ctlfield::lsn);
    // The checksum is computed anew from the bytes and compared with the stored one, so a copy can
    // carry the valid bit and still fail here.
    h.checksumHolds = sqlulCtlChecksum(bytes.data()) == ctlGet32(bytes.data(), ctlfield::checksum);
    return h;
}

Names namesIn(const std::string& folder) { return Names{.prefix = folder + "/LOADCTL", .min = folder + "/LOADCTL.min"}; }

std::vector<uint8_t> page(uint8_t fill, uint32_t pageNumber, uint32_t objectPage, uint8_t type, uint32_t size) {
    std::vector<uint8_t> p(size, fill);
    kvtPut32(p.data(), size, {.offset = 16, .width = 4}, pageNumber);
    kvtPut32(p.data(), size, {.offset = 28, .width = 4}, objectPage);
    p[22] = type;
    // Stamped last, after the header words and the type are in place; a byte changed later needs a
    // new stamp. The header writes need a `size` of at least 32.
    sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(p.data()), size);
    return p;
}

std::vector<uint8_t> progress(uint32_t rows) {
    std::vector<uint8_t> block(72, 0);
    kvtPut32(block.data(), block.size(), {.offset = 0, .width = 4}, rows);
    return block;
}

// Takes a control file image, not a bare block: the count is read at byte 48, while progress()
// puts it at byte 0 of its block.
uint32_t rowsRead(const uint8_t* image) { return ctlGet32(image, {.offset = 48, .width = 4}); }

const sqlulCtlPageObjects* pageObjects() {
    // Static, so the returned pointers outlive the call. Each call writes the same values into the
    // same objects again.
    static SQLB_OBJECT_DESC dat{}, lf{}, lob{};
    static sqlulCtlPageObjects objects{};
    for (SQLB_OBJECT_DESC* d : {&dat, &lf, &lob}) {
        d->poolId = (uint16_t)kPool;
        d->objectId = (uint16_t)kObject;
        d->pageSize = kPageSize;
    }
    objects = sqlulCtlPageObjects{.dat = &dat, .lf = &lf, .lob = &lob, .globals = nullptr};
    return &objects;
}

namespace {

using namespace sectiontest;

// The numbers 99, 5 and 6 and the text "variable part" are compared in loadTestTree; change them
// in both places. A child that cannot be made is left out without an error here.
void buildTree(Root& r, SQLO_MEM_POOL pool) {
    r.id = 99;
    if (sqluCreateChild(pool, &r.leaf) == 0) setLeaf(r.leaf, 5, "leaf");
    if (sqluCreateChild(pool, &r.two) == 0) (void)setBytes(r.two, "variable part", &r.two->length, &r.two->data);
    setLeaf(&r.common, 6, "common");
}

}  // namespace

int saveTestTree(sqlulCtrlFileMgr& mgr) {
    SQLO_MEM_POOL pool = nullptr;
    if (int rc = sqlogmpol2(nullptr, 80, -1, 0, 0, 0, &pool)) return rc;
    int rc = 0;
    {
        // The inner scope ends the root before its pool is released, since its children live in
        // that pool.
        Root r;
        rc = r.init(pool);
        buildTree(r, pool);
        TreeContainer out(&r);
        if (rc == 0) rc = mgr.saveSections(&out);
        // Written after the sections, and only when they were saved, because it records the extent
        // of their stream.
        if (rc == 0) rc = mgr.writeRecord(SQLUL_CTL_PHASE);
        (void)r.term();
    }
    (void)sqlofpol(pool);
    return rc;
}

bool loadTestTree(sqlulCtrlFileMgr& mgr, bool* saved) {
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 81, -1, 0, 0, 0, &pool) != 0) return false;
    // Pool use is taken before the root exists and again after it has ended; a difference means
    // that the tree left memory behind.
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    bool whole = false;
    {
        Root back;
        TreeContainer in(&back);
        // A failed init becomes -1, which matches neither accepted outcome below, so the result
        // stays false.
        const int rc = back.init(pool) == 0 ? mgr.loadSections(&in) : -1;
        *saved = rc == 0;
        // The read code counts as whole with `*saved` false. Otherwise the child pointers are
        // tested before use, and the text must match in length too, 13 bytes.
        whole = rc == SQLUL_CTL_RC_READ ||
                (rc == 0 && back.id == 99 && back.leaf && back.leaf->number == 5 && back.two &&
                 std::string(back.two->data, back.two->length) == "variable part" && back.common.number == 6);
        (void)back.term();
    }
    (void)sqloGetPoolInfo(pool, &limit, &after);
    (void)sqlofpol(pool);
    return whole && after == before;
}

namespace {

// A load request of 166 triplets and the object built from it.
struct LoadRequest {
    sectiontest::RequestBuilder b{166};
    // Owns a copy of each value, so the pointers given to the builder do not hang on the
    // constructor's locals. The request must outlive the build that reads it.
    std::vector<std::vector<uint8_t>> values;
    void set(uint32_t n, const void* data, size_t length) {
        values.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        // Numbers are relative to triplet 45, the base builtParms passes to build. The highest one
        // set, 116, lands on 161, within the 166.
        b.set(45 + n, values.back().data(), uint32_t(length));
    }
    LoadRequest() {
        values.reserve(32);
        const char type = 'C';
        const int32_t files = 2;
        // Two entries of 260 bytes, matching `files`: the paths start at 4 and at 260 + 4 = 264.
        // Each copies 13 characters, and the zero fill ends the text.
        std::vector<uint8_t> entries(520, 0);
        std::memcpy(entries.data() + 4, "/data/one.del", 13);
        std::memcpy(entries.data() + 264, "/data/two.del", 13);
        set(4, &type, 1);
        set(5, &files, 4);
        set(6, entries.data(), entries.size());
        // A two-byte length, low byte first, then that many characters: 7 for "coldel;", 9 bytes
        // in all.
        const uint8_t modifiers[] = {7, 0, 'c', 'o', 'l', 'd', 'e', 'l', ';'};
        set(47, modifiers, sizeof modifiers);
        const uint64_t restart = 9;
        set(18, &restart, 8);
        // The lengths cut the joined names apart: 2 and 4 split the 6 bytes "C1NAME" into "C1" and
        // "NAME".
        const uint32_t method = 'N', columns = 2, lengths[2] = {2, 4};
        set(112, &method, 4);
        set(113, &columns, 4);
        set(115, "C1NAME", 6);
        set(116, lengths, sizeof lengths);
    }
};

// A section of the class made in the pool as a holder makes its child.
template <class S>
S* makeSection(SQLO_MEM_POOL pool) {
    S* s = nullptr;
    return sqluCreateChild(pool, &s) == 0 ? s : nullptr;
}

// Ends the section before giving back its block, because term works on the object lying in it.
// Null is accepted, so callers can pass a section that was not made.
void endSection(sqluCSection* s) {
    if (!s) return;
    (void)s->term();
    (void)sqlofmblkEx(s);
}

// A failed send gives an empty vector, so a comparison of two results must first rule out empty
// ones.
std::vector<unsigned char> flatOf(sqluCSection* s) {
    sectiontest::MemoryChannel ch;
    return s->transfer(&ch, SQLU_TRANSFER_SEND_DATA) == 0 ? ch.flat() : std::vector<unsigned char>();
}

// The object of the request, built on `pool`: null when it could not be.
sqluLoadParms* builtParms(SQLO_MEM_POOL pool, LoadRequest& request) {
    sqluLoadParms* p = makeSection<sqluLoadParms>(pool);
    if (p && p->build(request.b.request(), 45, 1, 1252, 1252, 0, 0, nullptr) != 0) {
        // A half-built object is ended here, so the caller has nothing to release after a null.
        endSection(p);
        return nullptr;
    }
    return p;
}

}  // namespace

int saveLoadParms(sqlulCtrlFileMgr& mgr) {
    SQLO_MEM_POOL pool = nullptr;
    if (int rc = sqlogmpol2(nullptr, 82, -1, 0, 0, 0, &pool)) return rc;
    LoadRequest request;
    sqluLoadParms* p = builtParms(pool, request);
    int rc = p ? 0 : -1;
    // May hold null when the build failed; rc is then -1 and the container is not used.
    TreeContainer out(p);
    if (rc == 0) rc = mgr.saveSections(&out);
    if (rc == 0) rc = mgr.writeRecord(SQLUL_CTL_PHASE);
    endSection(p);
    (void)sqlofpol(pool);
    return rc;
}

bool loadLoadParms(sqlulCtrlFileMgr& mgr, bool* saved) {
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 83, -1, 0, 0, 0, &pool) != 0) return false;
    uint64_t limit = 0, before = 0, after = 0;
    LoadRequest request;
    // Built before the first pool reading and ended after the second, so its memory counts in both
    // and cancels out.
    sqluLoadParms* expected = builtParms(pool, request);
    const std::vector<unsigned char> want = expected ? flatOf(expected) : std::vector<unsigned char>();
    (void)sqloGetPoolInfo(pool, &limit, &before);
    bool whole = false;
    if (sqluLoadParms* back = makeSection<sqluLoadParms>(pool)) {
        TreeContainer in(back);
        const int rc = mgr.loadSections(&in);
        *saved = rc == 0;
        // Comparing the sent bytes covers whatever the object transfers without naming its fields.
        // The empty test keeps two failed sends from passing as equal.
        whole = rc == SQLUL_CTL_RC_READ || (rc == 0 && !want.empty() && flatOf(back) == want);
        endSection(back);
    }
    (void)sqloGetPoolInfo(pool, &limit, &after);
    endSection(expected);
    (void)sqlofpol(pool);
    return whole && after == before;
}

}  // namespace ctltest
