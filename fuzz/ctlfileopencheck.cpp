// The load control file's open path against hostile files.
#include "ctlfileopencheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "kvtnumbers.h"
#include "sqlomem.h"
#include "sqlulCtrlFileMgr.h"

namespace {

// The ids given to the manager on open; seal writes the same ones into the copies, so the two uses
// must stay equal.
constexpr uint32_t kPool = 3, kObject = 7;

// Low byte first: 0x34 followed by 0x12 gives 0x1234. A pair that does not lie wholly in the input
// counts as 0.
uint16_t length16(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return at + 1 < size ? (uint16_t)(data[at] | data[at + 1] << 8) : 0;
}

// The copy's checks made to pass: VALID, the parity of its name, the ids
// and the checksum.
void seal(std::vector<uint8_t>& bytes, bool even) {
    // A copy too short for the fixed part stays as it came, since the writes below would go past
    // its end.
    if (bytes.size() < SQLUL_CTL_FIXED_SIZE) return;
    uint8_t* image = bytes.data();
    sqlulCtlSetBit(image, SQLUL_CTL_BIT_VALID);
    uint64_t lsn = ctlGet64(image, ctlfield::lsn);
    // Flipping the lowest bit changes the parity and little else: 7 becomes 6 for the even copy, 6
    // becomes 7 for the odd one.
    if ((lsn % 2 == 0) != even) ctlPut64(image, ctlfield::lsn, lsn ^ 1);
    ctlPut32(image, ctlfield::poolId, kPool);
    ctlPut32(image, ctlfield::objectId, kObject);
    // Stamped last, so that the checksum is taken over the fields as they finally stand.
    ctlStampChecksum(image);
}

bool answerIsKnown(int rc) { return rc == 0 || rc == 1 || (rc <= -1 && rc >= -12); }

struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ctlfuzz.XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern must be writable. The path stays empty
        // when it fails, which the caller tests.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// Runs the manager over the files; the first answer that breaks a property
// goes into `check`.
void exercise(const std::string& prefix, const std::string& min, int type, uint64_t fileBytes, CtlFileOpenCheck& check) {
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 0, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) != 0) {
        check.failure = "no pool";
        return;
    }
    // Keeps the first unknown answer only and hands the code back, so that a call can be checked
    // and branched on in one expression.
    auto expect = [&](const char* step, int rc) {
        if (!answerIsKnown(rc) && check.failure.empty()) check.failure = std::string(step) + " answered " + std::to_string(rc);
        return rc;
    };
    {
        sqlulCtrlFileMgr mgr;
        mgr.init(pool, nullptr, prefix.c_str(), 1, min.c_str());
        if (expect("open", mgr.create(type, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr)) == 0) {
            check.opened = true;
            std::vector<uint8_t> page(32768);
            if (expect("loadCtrlSMPs", mgr.loadCtrlSMPs()) == 0) {
                int terminate = 0, restart = 0, rc = 0;
                // Ends at the first answer other than 0, or after 20000 pages if the manager never
                // stops. The last answer is checked after the loop, since the loop itself accepts
                // any.
                for (int i = 0; i < 20000 && (rc = mgr.nextSavedPage(page.data(), 32768, &terminate, &restart)) == 0; ++i) {
                }
                expect("nextSavedPage", rc);
            }
            std::vector<uint8_t> lifeBoat(1 << 16);
            sqlulLifeBoatView view{};
            expect("readLifeBoat", mgr.readLifeBoat(lifeBoat.data(), (uint32_t)lifeBoat.size(), &view));
            expect("readDatPage0", mgr.readDatPage0(page.data(), 32768));
            uint64_t poolSize = 0, used = 0;
            sqloGetPoolInfo(pool, &poolSize, &used);
            // The allowance is 1 MiB plus four times the files' size: for 1000 bytes of files,
            // 1048576 + 4000 = 1052576. A length field in a small file thus cannot make the
            // manager hold much more.
            if (used > (1u << 20) + 4 * fileBytes && check.failure.empty())
                check.failure = "the manager holds " + std::to_string(used) + " bytes";
        }
        // Runs after a refused open as well, and before the pool that the manager draws from is
        // freed.
        mgr.close();
        mgr.term();
    }
    sqlofpol(pool);
}

}  // namespace

CtlFileOpenCheck checkCtlFileOpenInput(const std::uint8_t* data, std::size_t size) {
    CtlFileOpenCheck check;
    if (size < 7) return check;
    const bool mode4 = data[0] & 1, sealed = data[0] & 2;
    std::vector<uint8_t> files[3];
    std::size_t at = 7;
    for (int i = 0; i < 3; ++i) {
        const std::size_t want = length16(data, size, 1 + 2 * i);
        // Cuts each file to what is left. With 12 bytes and lengths 3, 4 and 9, the files get 3, 2
        // and 0 bytes.
        const std::size_t take = at < size ? std::min(want, size - at) : 0;
        files[i].assign(data + at, data + at + take);
        at += take;
    }
    if (sealed) {
        // The first copy gets an even LSN and the second an odd one; the MIN file is never sealed.
        seal(files[0], true);
        seal(files[1], false);
    }
    // Lives to the end of the function, so the files are removed only after the manager has closed
    // them.
    Folder folder;
    if (folder.path.empty()) {
        check.failure = "no temporary folder";
        return check;
    }
    const std::string prefix = folder.path + "/LOADCTL", min = folder.path + "/LOADCTL.min";
    writeFile(prefix + ".CT1", files[0]);
    writeFile(prefix + ".CT2", files[1]);
    writeFile(min, files[2]);
    exercise(prefix, min, mode4 ? 4 : 2, files[0].size() + files[1].size() + files[2].size(), check);
    return check;
}
