// LOB file references resolved against real files in a scratch folder: the
// two field forms, the LOB paths tried round robin, and names that must not
// be opened (a link, a FIFO, a ".." step, a name too long).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ixffeed.h"
#include "sqldlob.h"
#include "sqlucodepage.h"
#include "sqluitext.h"

namespace {

// A large-object header of the LOB file kind with its file record.
struct Header {
    alignas(8) uint8_t bytes[SQLU_LOB_FILE_SLOT] = {};
    Header() {
        auto* cso = reinterpret_cast<sqllf_cso*>(bytes);
        cso->count = 1;
        sqllf_cso_piece* p = sqllfFirstPiece(cso);
        p->kind = SQLLF_CSO_FILE;
        p->extra = 16;
        sqllf_lob_file* record = sqluSlotLobFile(bytes);
        std::memcpy(sqllfPieceExtra(p), &record, sizeof record);
    }
    sqllf_cso* cso() { return reinterpret_cast<sqllf_cso*>(bytes); }
    uint32_t length() { return sqllfFirstPiece(cso())->length; }
    std::string name() { return sqluCsoFileName(cso()); }
};

struct Result {
    bool found;
    bool null;
    std::string name;
    uint64_t offset;
    uint32_t length;
};

class Locate {
public:
    Locate() : folder_("lobfiles") {
        EXPECT_TRUE(feed.openMessageFile(folder_.file("load.msg")));
        feed.setTarget(1208, 1208, 1200);
        feed.codePages.inputCodePage = 1208;
        feed.cb.blankChar = ' ';
    }
    std::string dir(const std::string& name) {
        const std::string d = folder_.file(name);
        EXPECT_EQ(mkdir(d.c_str(), 0700), 0);
        return d;
    }
    std::string file(const std::string& name, size_t bytes) {
        const std::string f = folder_.file(name);
        std::ofstream(f) << std::string(bytes, 'x');
        return f;
    }
    std::string path(const std::string& name) { return folder_.file(name); }
    void paths(std::vector<std::string> list) {
        paths_ = std::move(list);
        pointers_.clear();
        for (const auto& p : paths_) pointers_.push_back(p.c_str());
        feed.cb.lobPaths = pointers_.data();
        feed.cb.lobPathCount = int32_t(pointers_.size());
    }
    Result run(const std::string& field) {
        Header h;
        std::string text = field;
        uint8_t found = 0, null = 0;
        int16_t length = 0;
        sqluLobFileLocate(&feed.cb, text.data(), h.cso(), int32_t(text.size()), &found, &null, &length, 0, 0,
                          &firstPath, 0);
        return {found != 0, null != 0, found ? h.name() : "", sqluCsoFileOffset(h.cso()), h.length()};
    }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const sqlca& m : feed.messages()) out.push_back(m.sqlcode);
        return out;
    }

    zqtest::IxfFeed feed;
    int32_t firstPath = 0;

private:
    zqtest::ScratchFolder folder_;
    std::vector<std::string> paths_;
    std::vector<const char*> pointers_;
};

TEST(LobFileLocate, FieldForms) {
    Locate l;
    l.feed.cb.lobLocationMode = 1;
    const std::string short_ = l.file("short.jpg", 110), full = l.file("full.jpg", 120);
    struct Case {
        std::string field;
        bool found;
        bool null;
        uint64_t offset;
        uint32_t length;
    } cases[] = {
        {short_ + ".100.20/", false, false, 0, 0},
        {full + ".100.20/", true, false, 100, 20},
        {full + ".0.-1/", false, true, 0, 0},
        {full + ".-5.10/", false, false, 0, 0},
        {full + ".5.-2/", false, false, 0, 0},
        {full + ".x.10/", false, false, 0, 0},
        {full + ".5.10x/", false, false, 0, 0},
        {full, true, false, 0, 120},
        {"   " + full + "   ", true, false, 0, 120},
        {full + "/", true, false, 0, 120},  // no location form: only the '/' dropped
        {"      ", false, false, 0, 0},
        {std::string(300, 'n'), false, false, 0, 0},
        {l.path("missing"), false, false, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.field == full + "/") l.feed.cb.lobLocationMode = 0;
        const Result r = l.run(c.field);
        l.feed.cb.lobLocationMode = 1;
        EXPECT_EQ(r.found, c.found) << c.field;
        EXPECT_EQ(r.null, c.null) << c.field;
        if (!c.found) continue;
        EXPECT_EQ(r.name, full) << c.field;
        EXPECT_EQ(r.offset, c.offset) << c.field;
        EXPECT_EQ(r.length, c.length) << c.field;
    }
}

// Two paths, one with its own separator: the names joined with '/', the
// path that held the last file tried first.
TEST(LobFileLocate, PathsRoundRobin) {
    Locate l;
    const std::string a = l.dir("a"), b = l.dir("b");
    std::ofstream(b + "/pic.jpg") << "12345";
    std::ofstream(a + "/doc.txt") << "1";
    l.paths({a, b + "/"});
    Result r = l.run("pic.jpg");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.name, b + "/pic.jpg");
    EXPECT_EQ(l.firstPath, 1);
    r = l.run("doc.txt");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.name, a + "/doc.txt");
    EXPECT_EQ(l.firstPath, 0);
    // Under a path list a ".." step names nothing.
    std::ofstream(l.path("outside.txt")) << "secret";
    EXPECT_FALSE(l.run("../outside.txt").found);
    // A name too long for its path: 3408, and the search stops.
    EXPECT_FALSE(l.run(std::string(250, 'n')).found);
    EXPECT_EQ(l.codes(), std::vector<int32_t>{3408});
}

// Only a regular file is opened, and a link in the last step is not followed.
TEST(LobFileLocate, LinksFifosAndFolders) {
    Locate l;
    const std::string target = l.file("real.bin", 10);
    const std::string link = l.path("link.bin"), fifo = l.path("fifo.bin"), folder = l.dir("folder");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(l.run(target).found);
    EXPECT_FALSE(l.run(link).found);
    EXPECT_FALSE(l.run(fifo).found);  // would block an open for reading
    EXPECT_FALSE(l.run(folder).found);
    EXPECT_FALSE(l.run("/dev/null").found);
}

// The column's maximum: a longer value is cut, with 3408.
TEST(LobFileLocate, ValueCutToTheColumnMaximum) {
    Locate l;
    const std::string f = l.file("big.bin", 500);
    SQLD_COLUMN column{SQLV_TYPE_BLOB, 0, 0, 0};
    SQLD_LOB_COLUMN lob{100, 0, 0};
    SQLD_TCB table{};
    table.columnCount = 1;
    table.columns = &column;
    table.lobColumns = &lob;
    l.feed.cb.tableTCB = &table;
    const Result r = l.run(f);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.length, 100u);
    EXPECT_EQ(l.codes(), std::vector<int32_t>{3408});
    int64_t size = 0;
    uint8_t found = 0;
    EXPECT_EQ(sqluLobFileSize(f.c_str(), &size, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(size, 500);
}

}  // namespace
