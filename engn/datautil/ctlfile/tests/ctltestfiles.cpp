// Test support of the control file's tests.
#include "ctltestfiles.h"

#include <fstream>
#include <iterator>

namespace ctltest {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

CopyHeader readHeader(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    CopyHeader h;
    if (bytes.size() < SQLUL_CTL_FIXED_SIZE) return h;
    h.read = true;
    h.valid = sqlulCtlTestBit(bytes.data(), SQLUL_CTL_BIT_VALID) != 0;
    h.invalid = sqlulCtlTestBit(bytes.data(), SQLUL_CTL_BIT_INVALID) != 0;
    h.lsn = ctlGet64(bytes.data(), ctlfield::lsn);
    h.checksumHolds = sqlulCtlChecksum(bytes.data()) == ctlGet32(bytes.data(), ctlfield::checksum);
    return h;
}

Names namesIn(const std::string& folder) { return Names{.prefix = folder + "/LOADCTL", .min = folder + "/LOADCTL.min"}; }

std::vector<uint8_t> page(uint8_t fill, uint32_t pageNumber, uint32_t objectPage, uint8_t type, uint32_t size) {
    std::vector<uint8_t> p(size, fill);
    kvtPut32(p.data(), size, {.offset = 16, .width = 4}, pageNumber);
    kvtPut32(p.data(), size, {.offset = 28, .width = 4}, objectPage);
    p[22] = type;
    sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(p.data()), size);
    return p;
}

std::vector<uint8_t> progress(uint32_t rows) {
    std::vector<uint8_t> block(72, 0);
    kvtPut32(block.data(), block.size(), {.offset = 0, .width = 4}, rows);
    return block;
}

uint32_t rowsRead(const uint8_t* image) { return ctlGet32(image, {.offset = 48, .width = 4}); }

const sqlulCtlPageObjects* pageObjects() {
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

}  // namespace ctltest
