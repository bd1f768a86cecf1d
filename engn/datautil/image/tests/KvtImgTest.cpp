// kvtimg, the platform's image walker, over golden images: run as a
// process as users run it (`ctest -R KvtImg`), and its walker in the test
// process for the finer cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "ScratchFolder.h"
#include "imagefixture.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using imagefixture::Bytes;

// Writes golden media to files, some of them altered first, and runs the kvtimg program on them as
// a process of its own. The kvtimg helper starts it and returns its status, its output and the
// full code that lastCode reads from standard error, while withCommand puts the command in front
// of the file names. The tests then compare these three, for verify with the code each damage must
// give, and for dump with the text it must print.
struct ImgRun {
    int status = -1;
    // The value 1 also stands for a run that printed no code line, so it differs from both success
    // and the negative codes.
    int code = 1;
    std::string out;
};

// The full code of kvtimg's last line on standard error.
int lastCode(const std::string& err) {
    const size_t at = err.rfind("kvtimg: exit code ");
    // The searched text is 18 characters long, so the number starts right after it. A line ending
    // in -2538 gives -2538, as atoi stops at the line's end.
    return at == std::string::npos ? 1 : std::atoi(err.c_str() + at + 18);
}

ImgRun kvtimg(const zqtest::ScratchFolder& folder, std::vector<std::string> args) {
    // The program's path becomes the first argument and the command follows it.
    args.insert(args.begin(), KVTIMG_PROGRAM);
    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "kvtimg").run(args, {});
    return {end.status, lastCode(end.err), end.out};
}

std::vector<std::string> withCommand(const char* command, std::vector<std::string> files) {
    files.insert(files.begin(), command);
    return files;
}

TEST(KvtImg, VerifiesGoldenImagesAndRefusesEachDamage) {
    zqtest::ScratchFolder folder("kvtimg");
    struct Case {
        const char* what;
        bool compressed;
        // Alters the media in memory before they are written, and may also reorder or remove them.
        std::function<void(std::vector<Bytes>&)> damage;
        int code;
    } cases[] = {
        {"the golden image", false, [](std::vector<Bytes>&) {}, 0},
        {"the compressed golden image", true, [](std::vector<Bytes>&) {}, 0},
        {"its media in another order", false, [](std::vector<Bytes>& m) { std::swap(m[0], m[2]); }, 0},
        {"the last buffer cut off",
         false,
         [](std::vector<Bytes>& m) {
             Bytes& t = m[size_t(imagefixture::landmarksOf(m).tailMedium)];
             // Keeps the header and the whole buffers before the last one. With 69632 bytes after
             // the header, 69631 / 32768 = 2, so 65536 remain and the 4096 bytes holding the tail
             // go.
             t.resize(4096 + (t.size() - 4096 - 1) / 32768 * 32768);
         },
         -2538},
        {"an object header's eye-catcher flipped", false, [](std::vector<Bytes>& m) { m[1][4096 + 3] ^= 0x01; }, -2054},
        {"a piece length flipped", false, [](std::vector<Bytes>& m) { m[0][4096 + 22] ^= 0x40; }, -2054},
        {"a medium's header eye-catcher flipped", false, [](std::vector<Bytes>& m) { m[2][5] ^= 0x01; }, -2068},
        {"one medium missing", false, [](std::vector<Bytes>& m) { m.erase(m.begin() + 1); }, -2538},
        {"the medium with the tail missing",
         false,
         [](std::vector<Bytes>& m) { m.erase(m.begin() + imagefixture::landmarksOf(m).tailMedium); },
         -2538},
        {"a header of an unknown level", false, [](std::vector<Bytes>& m) { m[0][61] = 0x07; }, -2570},
        {"a transfer size that is no multiple of a page", false, [](std::vector<Bytes>& m) { m[0][468] = 1; }, -2570},
        {"a medium holding only its header", false, [](std::vector<Bytes>& m) { m[0].resize(100); }, -2570},
        {"an empty file", false, [](std::vector<Bytes>& m) { m[0].clear(); }, -2068},
    };
    int n = 0;
    for (const Case& c : cases) {
        imagefixture::ImageShape shape;
        shape.compressed = c.compressed;
        // The image and its header are told separately whether the data is compressed, and the two
        // must agree for the compressed case to be a good image.
        shape.header.compressed = c.compressed;
        auto media = imagefixture::databaseImage(shape);
        // Two of the cases change a number through one byte. Byte 61 is the high byte of the
        // level, so 0x0A00 becomes 0x0700. Byte 468 is the low byte of the transfer size, so 32768
        // becomes 32769.
        c.damage(media);
        // The counter gives every case its own file names in the shared folder, so no case finds
        // media left by the one before.
        const auto files = imagefixture::writeMedia(folder.file("image" + std::to_string(n++)), media);
        const ImgRun run = kvtimg(folder, withCommand("verify", files));
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.out;
        // A process status has room for eight bits, which a code such as -2538 does not fit. The
        // status therefore tells just success from failure, and the full code is checked above.
        EXPECT_EQ(run.status, c.code == 0 ? 0 : 2) << c.what;
        if (c.code != 0) {
            EXPECT_NE(run.out.find("(" + std::to_string(c.code) + ")"), std::string::npos) << c.what;
        }
    }
}

TEST(KvtImg, ProblemLinesNameTheMediumAndTheOffset) {
    zqtest::ScratchFolder folder("kvtimg");
    auto media = imagefixture::databaseImage({});
    // Flips a byte of the first eye-catcher in the second medium's first buffer. The report is
    // expected to give the buffer's start, 4096, and not the changed byte at 4099.
    media[1][4096 + 3] ^= 0x01;
    const auto files = imagefixture::writeMedia(folder.file("image"), media);
    const ImgRun run = kvtimg(folder, withCommand("verify", files));
    EXPECT_NE(run.out.find(files[1] + ": offset 4096: a buffer that starts"), std::string::npos) << run.out;
}

TEST(KvtImg, CanonicalDumpsOfTwoBuildsAreEqual) {
    zqtest::ScratchFolder folder("kvtimg");
    imagefixture::ImageShape a, b;
    b.spread = 1;
    const auto ma = imagefixture::databaseImage(a), mb = imagefixture::databaseImage(b);
    // Without this difference the equal dumps below would prove nothing.
    ASSERT_NE(ma, mb);  // the buffers lie on other media
    const ImgRun ra = kvtimg(folder, withCommand("dump", [&] {
                              auto f = imagefixture::writeMedia(folder.file("a"), ma);
                              // The option goes in front of the files and withCommand then puts
                              // "dump" before it, so the program sees the command, the option and
                              // the files in that order.
                              f.insert(f.begin(), "--canonical");
                              return f;
                          }()));
    const ImgRun rb = kvtimg(folder, withCommand("dump", [&] {
                              auto f = imagefixture::writeMedia(folder.file("b"), mb);
                              f.insert(f.begin(), "--canonical");
                              return f;
                          }()));
    EXPECT_EQ(ra.code, 0);
    // The two sets of files have different names and hold the buffers on different media, so equal
    // output means that neither shows in the canonical form.
    EXPECT_EQ(ra.out, rb.out);
    // The object appears once with its whole size, although the image stores it in twelve pieces
    // of 16384 bytes.
    EXPECT_NE(ra.out.find("name \"DATA.POOL.TABLE\" pool 0 object 0 size 196608 bytes 196608"), std::string::npos)
        << ra.out;
    // Another build with different data is told apart.
    imagefixture::ImageShape c;
    c.tableDataPages = 25;
    const auto fc = imagefixture::writeMedia(folder.file("c"), imagefixture::databaseImage(c));
    std::vector<std::string> args = fc;
    args.insert(args.begin(), "--canonical");
    // Guards the comparison above from the other side: a canonical form that left out the data's
    // size would pass there and fail here.
    EXPECT_NE(kvtimg(folder, withCommand("dump", args)).out, ra.out);
}

TEST(KvtImg, DumpPrintsHeadersFieldByFieldAndEveryPiece) {
    zqtest::ScratchFolder folder("kvtimg");
    const auto files = imagefixture::writeMedia(folder.file("image"), imagefixture::databaseImage({}));
    const ImgRun run = kvtimg(folder, withCommand("dump", files));
    EXPECT_EQ(run.code, 0);
    // The texts are looked for one by one and in no order. Sequence 3 shows that the third
    // medium's header is printed too, and the last text that a piece without data still gets its
    // line.
    for (const char* expected : {"  alias                  \"SAMPLE\"", "  timestamp              \"20261228104500\"",
                                 "  transfer_size          32768", "  sequence               3",
                                 "piece type 19 name \"BACKUP.START.RECORD.MARKER\" object 0 pool 0 position 0 length 12",
                                 "piece type 22 name \"KVTTSCHG.HIS\" object 0 pool 0 position 0 length 0 flags 0x6"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out.substr(0, 3000);
}

TEST(KvtImg, UsageAndUnreadableFiles) {
    zqtest::ScratchFolder folder("kvtimg");
    // An unknown command and a missing file list are errors of usage and give status 1. A file
    // that cannot be read fails during the work and gives 2.
    EXPECT_EQ(kvtimg(folder, {"check"}).status, 1);
    EXPECT_EQ(kvtimg(folder, {"verify"}).status, 1);
    const ImgRun missing = kvtimg(folder, {"verify", folder.file("nothing.001")});
    EXPECT_EQ(missing.status, 2);
}

TEST(KvtImg, PiecesTwiceAndAMediumTwiceAreRefused) {
    zqtest::ScratchFolder folder("kvtimg");
    auto media = imagefixture::databaseImage({});
    // The copy becomes one more file at the end of the list, so the repeat can be noticed from the
    // header and the pieces alone.
    media.push_back(media[1]);  // every piece of medium 2 twice, and its number
    const auto files = imagefixture::writeMedia(folder.file("image"), media);
    const ImgRun run = kvtimg(folder, withCommand("verify", files));
    EXPECT_EQ(run.code, -2570);
    EXPECT_NE(run.out.find("media sequence number 2 a second time (-2570)"), std::string::npos) << run.out;
    // Both problems are expected in one run, so the program has to go on to the pieces after it
    // has reported the repeated number.
    EXPECT_NE(run.out.find("has two pieces on position"), std::string::npos) << run.out;
}

}  // namespace
