// The saved allocation pages: which pages are saved for restart and for
// terminate, the slots of the Ctrl SMPs, a consistency point's SMP jobs,
// and the hand-back of the saved images from the file.
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

#include "ScratchFolder.h"
#include "ctltestfiles.h"
#include "kvtfault.h"
#include "sqlulAPgMgr.h"

namespace {

using namespace ctltest;

// Tests the saving of allocation pages at two levels. `ApgFixture` drives `sqlulAPgMgr` on a
// layout in memory and inspects the jobs, slots and counters it produces, without a file.
// `LoadAPgMgrFile` goes through `sqlulCtrlFileMgr` into real files in a scratch folder, closes and
// reopens them, and reads the pages back. The fill byte given to each page serves as its identity
// when it returns.
constexpr uint32_t kS = 4096;
constexpr uint8_t kLongField = 2, kLob = 4;

// The state bits in the layout choose the mode: tracking gives pages a slot, replace drops the
// terminate purpose. The limits are 100 for long field pages and 200 for LOB pages.
struct ApgFixture {
    sqlulCtlLayout layout{.pool = nullptr, .initialised = 1, .flags = 0, .image = {}};
    sqlulAPgMgr apg;
    explicit ApgFixture(bool tracking, bool replace = false) {
        ctlPut32(layout.image, ctlfield::apgPageSize, kS);
        ctlPut32(layout.image, ctlfield::datPageSize, kPageSize);
        if (tracking) sqlulCtlSetBit(layout.image, SQLUL_CTL_BIT_TERMINATE_ENABLED);
        if (replace) sqlulCtlSetBit(layout.image, SQLUL_CTL_BIT_REPLACE);
        apg.init(nullptr, &layout);
        apg.setLimits(100, 200, 0);
    }
    ~ApgFixture() { apg.term(); }
    // Records the page; the bits of the slot it took (0 without a slot).
    struct Recorded {
        bool image, smp;
        uint64_t offset;
    };
    Recorded record(uint32_t number, uint32_t objectPage, uint8_t type) {
        // The page's own number and its page number within the object are separate arguments; the
        // cases vary the second, which is compared with the limits.
        std::vector<uint8_t> p = page(0, number, objectPage, type, kS);
        sqlulCtlJob jobs[3];
        EXPECT_EQ(apg.recordPage(p.data(), &jobs[0], &jobs[1], &jobs[2]), 0);
        // A job with operation 0 was not filled in. The first job is the page image, the second
        // the Ctrl SMP that holds its slot.
        return Recorded{.image = jobs[0].operation != 0, .smp = jobs[1].operation != 0, .offset = jobs[0].offset};
    }
};

TEST(LoadAPgMgr, WhatIsSavedForRestartAndForTerminate) {
    struct Case {
        const char* name;
        bool tracking, replace;
        uint32_t objectPage;
        uint8_t type;
        uint32_t slotBits;  // 0: nothing saved in a slot
        bool image;
    };
    // The two purposes are decided separately. Restart needs an object page other than 0;
    // terminate needs tracking, no replace and an object page below the limit. Long field page 100
    // is not below 100, so only restart remains, while LOB page 150 is below 200 and gets both.
    const Case cases[] = {
        {.name = "page 0: terminate only", .tracking = true, .replace = false, .objectPage = 0, .type = kLongField,
         .slotBits = SQLUL_SMP_TERMINATE, .image = true},
        {.name = "both", .tracking = true, .replace = false, .objectPage = 5, .type = kLongField,
         .slotBits = SQLUL_SMP_TERMINATE | SQLUL_SMP_RESTART, .image = true},
        {.name = "at the LF limit: restart only", .tracking = true, .replace = false, .objectPage = 100, .type = kLongField,
         .slotBits = SQLUL_SMP_RESTART, .image = true},
        {.name = "below the LOB limit", .tracking = true, .replace = false, .objectPage = 150, .type = kLob,
         .slotBits = SQLUL_SMP_TERMINATE | SQLUL_SMP_RESTART, .image = true},
        {.name = "replace: restart only", .tracking = true, .replace = true, .objectPage = 5, .type = kLob,
         .slotBits = SQLUL_SMP_RESTART, .image = true},
        {.name = "replace, page 0: nothing", .tracking = true, .replace = true, .objectPage = 0, .type = kLob,
         .slotBits = 0, .image = false},
        {.name = "no tracking: image at the end", .tracking = false, .replace = false, .objectPage = 5, .type = kLob,
         .slotBits = 0, .image = true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because a page already recorded would give no jobs.
        ApgFixture f(c.tracking, c.replace);
        const ApgFixture::Recorded r = f.record(77, c.objectPage, c.type);
        EXPECT_EQ(r.image, c.image) << c.name;
        const uint8_t* smp = f.apg.holderSmp(0);
        // Without a saved slot there may be no holder at all, which counts as slot bits of 0.
        EXPECT_EQ(smp ? ctlSmpSlot(smp, 0) : 0u, c.slotBits) << c.name;
        EXPECT_EQ(r.smp, c.slotBits != 0) << c.name;
        // Recorded again between two consistency points: no jobs.
        const ApgFixture::Recorded again = f.record(77, c.objectPage, c.type);
        EXPECT_FALSE(again.image) << c.name;
        EXPECT_FALSE(again.smp) << c.name;
    }
}

TEST(LoadAPgMgr, The1920thImageFillsAHolderAndTheNextOpensAnotherSmp) {
    ApgFixture f(true);
    uint64_t first = 0;
    for (uint32_t i = 0; i < SQLUL_SMP_SLOTS; ++i) {
        // The page numbers differ in each round, so no page is taken for a repeat. Object page 0
        // gives each one a terminate slot.
        const ApgFixture::Recorded r = f.record(1000 + i, 0, kLongField);
        // The first image lies directly behind its SMP, so stepping back by the SMP's size gives
        // the SMP's own offset.
        if (i == 0) first = r.offset - SQLUL_SMP_SIZE;
        EXPECT_EQ(r.offset, first + SQLUL_SMP_SIZE + (uint64_t)i * kS);
    }
    EXPECT_EQ(first, 2992u + kPageSize);  // behind DAT page 0
    EXPECT_EQ(f.apg.holderCount(), 1u);
    const ApgFixture::Recorded next = f.record(5000, 0, kLongField);
    ASSERT_EQ(f.apg.holderCount(), 2u);
    const uint8_t* second = f.apg.holderSmp(1);
    // The second SMP follows the last image of the first holder: 512 + 1920 * 4096 = 7864832 bytes
    // after the first SMP.
    EXPECT_EQ(ctlSmpOwnOffset(second), first + 512 + 1920ull * kS);
    // Ids count from 0, so the second SMP has id 1.
    EXPECT_EQ(ctlSmpGet(second, SQLUL_SMP_ID), 1u);
    EXPECT_EQ(next.offset, ctlSmpOwnOffset(second) + 512);
    EXPECT_EQ(ctlGet32(f.layout.image, ctlfield::smpCount), 2u);
    EXPECT_EQ(ctlGet32(f.layout.image, ctlfield::apgImagesNeeded), 1921u);
    EXPECT_EQ(ctlSmpChecksumHolds(second), 1);
}

TEST(LoadAPgMgr, AfterAConsistencyPointRestartOnlySlotsAreFree) {
    // The three pages take slots 0, 1 and 2 in this order, one for each combination of purposes.
    ApgFixture f(true);
    f.record(1, 100, kLongField);  // restart only (at the limit)
    f.record(2, 5, kLongField);    // both
    f.record(3, 0, kLongField);    // terminate only
    EXPECT_EQ(ctlGet32(f.layout.image, ctlfield::apgImagesNeeded), 3u);
    f.apg.startConsistencyPoint();
    sqlulCtlJob job{};
    // All three slots lie in one SMP, so there is one job, and the next call returns 1 for none
    // left.
    ASSERT_EQ(f.apg.nextChangedSMP(&job), 0);
    EXPECT_EQ(job.kind, SQLUL_CTL_SMP);
    EXPECT_EQ(f.apg.nextChangedSMP(&job), 1);
    const uint8_t* smp = f.apg.holderSmp(0);
    EXPECT_EQ(ctlSmpGet(smp, SQLUL_SMP_RESTART_ONLY), 0u);
    EXPECT_EQ(ctlSmpGet(smp, SQLUL_SMP_BOTH), 0u);
    // Slot 1 loses its restart bit and joins slot 2, which makes two terminate-only slots. Slot 0
    // had nothing but restart and becomes free, so the images needed drop from 3 to 2.
    EXPECT_EQ(ctlSmpGet(smp, SQLUL_SMP_TERMINATE_ONLY), 2u);
    EXPECT_EQ(ctlSmpSlot(smp, 0), 0u);
    EXPECT_EQ(ctlSmpSlot(smp, 1), SQLUL_SMP_TERMINATE);
    EXPECT_EQ(ctlGet32(f.layout.image, ctlfield::apgImagesNeeded), 2u);
    // The restart list is empty again: page 1 is saved anew, in slot 0.
    const ApgFixture::Recorded again = f.record(1, 100, kLongField);
    EXPECT_TRUE(again.image);
    // 512 bytes behind the SMP is the place of slot 0, so the freed slot is used again before slot
    // 3.
    EXPECT_EQ(again.offset, ctlSmpOwnOffset(smp) + 512);
}

class LoadAPgMgrFile : public ::testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        names = namesIn(scratch.path().string());
    }
    // Runs before the members are destroyed, so the manager is finished while the scratch folder
    // still exists.
    void TearDown() override { mgr.term(); }
    // Type 1 makes new files and type 2, as `reopen` uses it, takes up the existing ones.
    void open(int terminate, int type) {
        ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), terminate, names.min.c_str()), 0);
        const uint32_t s = kS;
        ASSERT_EQ(mgr.create(type, kPool, kObject, 'I', kPageSize, 0, &s, &s, "in.del"), 0);
    }
    // The manager is ended and initialised again, so what the tests read afterwards comes from the
    // files.
    void reopen() {
        mgr.close();
        mgr.term();
        open(1, 2);
    }
    // A load that saves LF page 0, LOB page 0 and three allocation pages.
    void saveSome() {
        open(1, 1);
        std::vector<uint8_t> dat = page(0x10), lf0 = page(0x20, 0, 0, kLongField), lob0 = page(0x30, 0, 0, kLob);
        ASSERT_EQ(mgr.writeConsistencyPoint(dat.data(), lf0.data(), lob0.data(), 1, 0, nullptr, 1, 0), 0);
        // Set before tracking is enabled and the pages are saved. With a limit of 50, object page
        // 0 is for terminate only, 5 for both and 60 for restart only.
        ctlPut32(mgr.image(), ctlfield::lfLimit, 50);
        ASSERT_EQ(mgr.enableAPgTracking(), 0);
        struct Saved {
            uint8_t fill;
            uint32_t number, objectPage;
        };
        for (const Saved& s : {Saved{.fill = 0x41, .number = 10, .objectPage = 0}, Saved{.fill = 0x42, .number = 11, .objectPage = 5},
                               Saved{.fill = 0x43, .number = 12, .objectPage = 60}}) {
            std::vector<uint8_t> apg = page(s.fill, s.number, s.objectPage, kLongField);
            ASSERT_EQ(mgr.saveAPg(apg.data()), 0);
        }
    }

    zqtest::ScratchFolder scratch{"ctlapg"};
    Names names;
    sqlulCtrlFileMgr mgr;
};

TEST_F(LoadAPgMgrFile, SavedPagesComeBackInOrderWithTheirPurposes) {
    saveSome();
    reopen();
    ASSERT_EQ(mgr.loadCtrlSMPs(), 0);
    struct Expect {
        uint8_t fill;
        int terminate, restart;
    };
    // The two page 0 images of the consistency point come first and serve restart only; the slots
    // follow in the order they were saved.
    const Expect expected[] = {{.fill = 0x20, .terminate = 0, .restart = 1}, {.fill = 0x30, .terminate = 0, .restart = 1},
                               {.fill = 0x41, .terminate = 1, .restart = 0}, {.fill = 0x42, .terminate = 1, .restart = 1},
                               {.fill = 0x43, .terminate = 0, .restart = 1}};
    std::vector<uint8_t> back(kS);
    for (const Expect& e : expected) {
        int terminate = -1, restart = -1;
        ASSERT_EQ(mgr.nextSavedPage(back.data(), kS, &terminate, &restart), 0) << int(e.fill);
        EXPECT_EQ(back[100], e.fill);
        EXPECT_EQ(terminate, e.terminate) << int(e.fill);
        EXPECT_EQ(restart, e.restart) << int(e.fill);
    }
    int terminate = 0, restart = 0;
    EXPECT_EQ(mgr.nextSavedPage(back.data(), kS, &terminate, &restart), 1);
    // The restart bits are cleared in the file: a second restart gets the
    // terminate-only and the cleared pages back for terminate alone.
    reopen();
    ASSERT_EQ(mgr.loadCtrlSMPs(), 0);
    int count = 0;
    while (mgr.nextSavedPage(back.data(), kS, &terminate, &restart) == 0) {
        if (back[100] == 0x41 || back[100] == 0x42) {
            EXPECT_EQ(restart, 0);
        }
        ++count;
    }
    // Page 12 was for restart only, so clearing that bit freed its slot and it does not come back.
    EXPECT_EQ(count, 4);  // LF and LOB page 0, pages 10 and 11
}

TEST_F(LoadAPgMgrFile, ATornCtrlSmpFailsWithReasonFour) {
    saveSome();
    // Has to be read while the manager is still open, as the offset comes from its image.
    const uint64_t smpAt = ctlGet64(mgr.image(), ctlfield::firstSmp);
    mgr.close();
    mgr.term();
    // Both copies are damaged, since either may be the current one and an intact one could hide
    // the damage.
    for (const std::string& path : {names.ct1(), names.ct2()}) {
        std::vector<uint8_t> bytes = readFile(path);
        ASSERT_GT(bytes.size(), smpAt + 512);
        bytes[smpAt + 40] ^= 0x80;  // a slot bit flipped, the checksum left
        writeFile(path, bytes);
    }
    // The open itself still succeeds; the damage is found only when the SMPs are loaded.
    open(1, 2);
    EXPECT_EQ(mgr.loadCtrlSMPs(), SQLUL_CTL_RC_INVALID);
    sqlca ca{};
    int32_t code = 0;
    mgr.reportError(SQLUL_CTL_RC_INVALID, &ca, &code);
    EXPECT_EQ(code, -3508);
    // The literal is split because the compiler would otherwise read the 4 as part of the hex
    // escape. Nine letters, two separators and the reason make the 12 characters compared.
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml).substr(0, 12), "TEMP_FILE\xff" "4\xff");
}

TEST_F(LoadAPgMgrFile, WithoutTrackingTheReadBackDiscardsTheImages) {
    open(0, 1);
    std::vector<uint8_t> dat = page(0x10), lf0 = page(0x20, 0, 0, kLongField);
    ASSERT_EQ(mgr.writeConsistencyPoint(dat.data(), lf0.data(), nullptr, 1, 0, nullptr, 1, 0), 0);
    std::vector<uint8_t> apg = page(0x41, 10, 5, kLongField);
    ASSERT_EQ(mgr.saveAPg(apg.data()), 0);
    // The fixed part, DAT page 0 and long field page 0; no LOB page was given.
    const uint64_t cut = 2992 + kPageSize + kS;
    EXPECT_EQ(std::filesystem::file_size(names.ct1()), cut + kS);  // the image at the end
    mgr.close();
    mgr.term();
    open(0, 2);
    ASSERT_EQ(mgr.loadCtrlSMPs(), 0);
    std::vector<uint8_t> back(kS);
    int terminate = 0, restart = 0;
    ASSERT_EQ(mgr.nextSavedPage(back.data(), kS, &terminate, &restart), 0);
    EXPECT_EQ(back[100], 0x20);
    // This call finds no further page, and by then the image behind `cut` has been removed from
    // both copies.
    EXPECT_EQ(mgr.nextSavedPage(back.data(), kS, &terminate, &restart), 1);
    EXPECT_EQ(std::filesystem::file_size(names.ct1()), cut);
    EXPECT_EQ(std::filesystem::file_size(names.ct2()), cut);
}

}  // namespace
