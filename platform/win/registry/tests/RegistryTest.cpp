/*
 * Exercises the registry store through RegistryKey and deleteKey on real files in a scratch
 * folder. The first fixture points ZQ_REGISTRY_ROOT at a folder of the test's own before the body
 * runs, so keys opened there, also by forked children, land in it. Its helpers wrap create,
 * setValue and queryValue, while the process helpers run writers in children to try locking and
 * whole-file replacement between processes. Some tests bypass the API and look at, cut or plant
 * files, so they depend on the lower-case folder names. A second fixture starts from a small ready
 * tree for deletion and the listing of sub-keys.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RegistryKey.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;
using zqwin::RegistryKey;
using zqwin::RegType;

namespace {

// A registry root of the test's own, not yet made.
class Registry : public testing::Test {
protected:
    void SetUp() override { setenv("ZQ_REGISTRY_ROOT", root_.c_str(), 1); }
    void TearDown() override { unsetenv("ZQ_REGISTRY_ROOT"); }
    // Calls create, not RegistryKey::open, so the key and its missing parents are made. A failure
    // is recorded with EXPECT because the fatal ASSERT macros work only in functions returning
    // void; the test then goes on with the key as it is.
    static RegistryKey open(std::u16string_view path) {
        RegistryKey key;
        EXPECT_EQ(key.create(path), 0);
        return key;
    }
    // Stores the bytes as Binary without a terminating zero, so the size read back equals
    // text.size() and an empty text is a value of size 0.
    static int setText(RegistryKey& key, std::u16string_view name, const std::string& text) {
        return key.setValue(name, RegType::Binary, text.data(), text.size());
    }
    // Asks for the size with a null buffer, then reads into a buffer of that size. These are two
    // separate reads: a value that grows in between makes the second one give kErrorMoreData, so
    // tests with a concurrent writer keep the size constant.
    static std::string getText(const RegistryKey& key, std::u16string_view name, int& err) {
        std::size_t size = 0;
        err = key.queryValue(name, nullptr, nullptr, &size);
        std::string text(size, '\0');
        if (err == 0) err = key.queryValue(name, nullptr, text.data(), &size);
        text.resize(size);
        return text;
    }
    // Runs body in a child process; returns the child's pid.
    template <class F>
    static pid_t spawn(F body) {
        const pid_t pid = fork();
        // _exit skips static destructors, exit handlers and the flushing of stdio buffers copied
        // from the parent, and the child's copy of the fixture is not destroyed either. The body's
        // result becomes the exit status.
        if (pid == 0) _exit(body());
        return pid;
    }
    static int exitStatus(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit status and gives -1, which no normal exit can
        // produce, since those lie in 0 to 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Must stay declared before root_, whose initializer uses its path; members are initialized in
    // declaration order.
    const zqtest::ScratchFolder scratch_{"zqreg"};
    const fs::path root_ = scratch_.path() / "registry";
};

TEST_F(Registry, TypedValuesRoundTrip) {
    RegistryKey key = open(u"SOFTWARE\\JQZ\\Test\\");
    const std::u16string text = u"Gr\u00fc\u00dfe";
    const std::uint32_t number = 31;
    const unsigned char bytes[] = {0, 1, 0xFF, 0};
    // The size counts bytes and includes the terminating unit: 5 letters give 2 * (5 + 1) = 12.
    ASSERT_EQ(key.setValue(u"Text", RegType::String, text.c_str(), 2 * (text.size() + 1)), 0);
    ASSERT_EQ(key.setValue(u"Number", RegType::Dword, &number, sizeof number), 0);
    ASSERT_EQ(key.setValue(u"Bytes", RegType::Binary, bytes, sizeof bytes), 0);

    RegistryKey again = open(u"software\\jqz\\TEST");  // other case, no trailing separator
    char16_t textBack[16] = {};
    std::uint32_t numberBack = 0;
    unsigned char bytesBack[8] = {};
    // size goes in as the buffer's capacity, 32 bytes here, and comes back as the value's size,
    // 12.
    std::size_t size = sizeof textBack;
    RegType type{};
    ASSERT_EQ(again.queryValue(u"TEXT", &type, textBack, &size), 0);
    EXPECT_EQ(type, RegType::String);
    EXPECT_EQ(size, 2 * (text.size() + 1));
    EXPECT_EQ(std::u16string(textBack), text);

    // Set anew before each read: size still holds 12 from the text, more than the 4 bytes of
    // numberBack.
    size = sizeof numberBack;
    ASSERT_EQ(again.queryValue(u"number", &type, &numberBack, &size), 0);
    EXPECT_EQ(type, RegType::Dword);
    EXPECT_EQ(numberBack, 31u);

    size = sizeof bytesBack;
    ASSERT_EQ(again.queryValue(u"bytes", &type, bytesBack, &size), 0);
    EXPECT_EQ(type, RegType::Binary);
    EXPECT_EQ(std::vector<unsigned char>(bytesBack, bytesBack + size),
              std::vector<unsigned char>(bytes, bytes + sizeof bytes));
}

TEST_F(Registry, ReplacingKeepsOneValueAndEmptyValuesAreValues) {
    RegistryKey key = open(u"A");
    int err = 0;
    ASSERT_EQ(setText(key, u"Name", "first"), 0);
    ASSERT_EQ(setText(key, u"NAME", "second"), 0);
    EXPECT_EQ(getText(key, u"name", err), "second");
    EXPECT_EQ(err, 0);
    ASSERT_EQ(setText(key, u"Empty", ""), 0);
    EXPECT_EQ(getText(key, u"Empty", err), "");
    // The empty text alone proves little; err being 0 is what tells an empty value from a missing
    // one.
    EXPECT_EQ(err, 0);
}

TEST_F(Registry, ValuesAreListedInTheOrderFirstSet) {
    RegistryKey key = open(u"List");
    // The names are set against their alphabetical order, so a sorted listing would fail the
    // checks below.
    ASSERT_EQ(setText(key, u"Second", "b"), 0);
    ASSERT_EQ(setText(key, u"First", "a"), 0);
    ASSERT_EQ(setText(key, u"SECOND", "c"), 0);  // replaced in place
    std::vector<RegistryKey::ValueEntry> values;
    ASSERT_EQ(key.values(values), 0);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].data, "c");
    EXPECT_EQ(values[1].name, u"First");
    EXPECT_EQ(values[1].type, RegType::Binary);
    // The vector still holds the two entries from above, so a key without values has to clear it,
    // not just add nothing.
    ASSERT_EQ(open(u"Empty").values(values), 0);
    EXPECT_TRUE(values.empty());
}

TEST_F(Registry, MissingValueAndSmallBufferGiveWindowsNumbers) {
    RegistryKey key = open(u"A\\B");
    std::size_t size = 8;
    char buf[8] = {};
    EXPECT_EQ(key.queryValue(u"Nothing", nullptr, buf, &size), zqwin::kErrorFileNotFound);
    EXPECT_EQ(zqwin::kErrorFileNotFound, 2);

    ASSERT_EQ(setText(key, u"Long", "0123456789"), 0);
    // 8 bytes offered for a value of 10: the call must report 10 and leave the zeros in buf alone.
    size = sizeof buf;
    EXPECT_EQ(key.queryValue(u"Long", nullptr, buf, &size), zqwin::kErrorMoreData);
    EXPECT_EQ(zqwin::kErrorMoreData, 234);
    EXPECT_EQ(size, 10u) << "the size needed comes back";
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(8, '\0')) << "buffer untouched";

    EXPECT_NE(zqwin::registryErrorText(234), nullptr);
    // 5 is an errno number (EIO on Linux), not one of the registry's own, so there is no text for
    // it here.
    EXPECT_EQ(zqwin::registryErrorText(5), nullptr);
}

TEST_F(Registry, KeysAreSeparateAndCreatedWhenOpened) {
    RegistryKey parent = open(u"P");
    RegistryKey child = open(u"P\\C");
    ASSERT_EQ(setText(parent, u"V", "parent"), 0);
    int err = 0;
    // A value of the parent is not inherited: the child has to report it missing.
    getText(child, u"V", err);
    EXPECT_EQ(err, zqwin::kErrorFileNotFound);
    EXPECT_TRUE(fs::is_directory(root_ / "p" / "c"));
}

TEST_F(Registry, OpenFindsOnlyExistingKeys) {
    RegistryKey key;
    EXPECT_EQ(key.open(u"Missing\\Key"), zqwin::kErrorFileNotFound);
    EXPECT_FALSE(key.isOpen());
    EXPECT_FALSE(fs::exists(root_ / "missing")) << "opening creates nothing";
    // The returned key object is dropped at once; the folders it made stay, and the next open
    // finds them in another letter case.
    open(u"There\\Key");
    EXPECT_EQ(key.open(u"THERE\\key"), 0);
    EXPECT_TRUE(key.isOpen());
}

TEST_F(Registry, NamesCannotLeaveTheTree) {
    // Backslashes split the path, while a forward slash is an ordinary byte of a name. So
    // "a/../../escape" is one key, kept as "a%2F%2E%2E%2F%2E%2E%2Fescape"; taken as a file path it
    // would reach the folder beside root_ that is checked below. The percent sign is encoded too,
    // so "%2E%2E" becomes "%252E%252E" and cannot coincide with the encoded form of "..".
    for (const char16_t* path : {u"..\\..\\escape", u"a/../../escape", u"\\..\\.", u"%2E%2E"}) {
        RegistryKey key = open(path);
        ASSERT_EQ(setText(key, u"V", "x"), 0);
    }
    EXPECT_FALSE(fs::exists(root_.parent_path() / "escape"));
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        EXPECT_EQ(entry.path().string().rfind(root_.string(), 0), 0u);
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, "..");
    }
}

TEST_F(Registry, FilesAreOwnerOnly) {
    RegistryKey key = open(u"Secret");
    ASSERT_EQ(setText(key, u"Password", "x"), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        struct stat st {};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        // Masks the bits of group and others: 0600 & 077 is 0, whereas 0644 & 077 would leave 044.
        // The iteration covers what lies below root_, not root_ itself.
        EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
    }
}

TEST_F(Registry, DamagedFileIsAnErrorNotACrash) {
    RegistryKey key = open(u"K");
    ASSERT_EQ(setText(key, u"V", std::string(100, 'v')), 0);
    const fs::path file = root_ / "k" / "values";
    const auto full = fs::file_size(file);
    for (const std::uintmax_t cut : {std::uintmax_t(0), std::uintmax_t(5), full / 2, full - 1}) {
        fs::resize_file(file, cut);
        int err = 0;
        getText(key, u"V", err);
        EXPECT_EQ(err, EBADMSG) << "cut at " << cut;
        // Setting a value rewrites the whole file, so a writer that cannot read the old content
        // must refuse, or the values still in it would be lost.
        EXPECT_EQ(setText(key, u"W", "w"), EBADMSG) << "a damaged key is not overwritten";
    }
    // A length field that claims more than the file holds.
    std::ofstream(file, std::ios::binary) << std::string("ZQREGK1\n\x01\0\0\0\xff\xff\xff\x7f", 16);
    // The temporary stream above is closed at the end of its statement, so its 16 bytes are in the
    // file before this read. The length is passed explicitly there because the text contains zero
    // bytes.
    int err = 0;
    getText(key, u"V", err);
    EXPECT_EQ(err, EBADMSG);
}

TEST_F(Registry, OversizedValuesAreRefused) {
    RegistryKey key = open(u"K");
    // One above each limit, the smallest sizes that must be refused: 1048577 bytes of data here
    // and a name of 16384 units below.
    const std::string big(zqwin::kMaxValueBytes + 1, 'x');
    EXPECT_EQ(setText(key, u"Big", big), EINVAL);
    EXPECT_EQ(setText(key, std::u16string(zqwin::kMaxValueNameUnits + 1, u'n'), "x"), EINVAL);
    // Default-constructed and not opened, so it has no folder to write to.
    RegistryKey closed;
    EXPECT_EQ(setText(closed, u"V", "x"), EBADF);
}

TEST_F(Registry, RootComesFromTheEnvironmentOrTheStateFolder) {
    // Sources are taken away in order of precedence. The first variable is the root itself, while
    // the other two have a fixed tail appended. Only path texts are compared, so the folders need
    // not exist.
    EXPECT_EQ(zqwin::registryRoot(), root_.string());
    unsetenv("ZQ_REGISTRY_ROOT");
    setenv("XDG_STATE_HOME", "/state", 1);
    EXPECT_EQ(zqwin::registryRoot(), "/state/zq/registry");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(zqwin::registryRoot(), "/home/someone/.local/state/zq/registry");
}

TEST_F(Registry, ConcurrentWritersInTwoProcessesLoseNothing) {
    RegistryKey key = open(u"Shared");
    constexpr int kEach = 40;
    // The outer lambda binds the tag, and the inner one is the child's body. Its exit code tells
    // the failures apart: 1 when the key could not be opened, 2 when a value could not be set.
    auto writer = [](char tag) {
        return [tag] {
            RegistryKey k;
            if (k.create(u"Shared") != 0) return 1;
            for (int i = 0; i < kEach; ++i) {
                // Tag, units digit, tens digit: i = 23 gives "a32". The names are distinct for i
                // below 100, so the two writers leave 80 different values and none replaces
                // another.
                const std::u16string name = std::u16string(1, char16_t(tag)) + char16_t(u'0' + i % 10) +
                                            char16_t(u'0' + i / 10);
                if (k.setValue(name, RegType::Binary, &tag, 1) != 0) return 2;
            }
            return 0;
        };
    };
    // Both children are started before either is waited for, so their writes can overlap. Each
    // setValue reads, extends and replaces the one shared file; without the key's lock, the later
    // rename could drop a value the other process had just added.
    const pid_t a = spawn(writer('a'));
    const pid_t b = spawn(writer('b'));
    ASSERT_EQ(exitStatus(a), 0);
    ASSERT_EQ(exitStatus(b), 0);
    for (const char tag : {'a', 'b'}) {
        for (int i = 0; i < kEach; ++i) {
            const std::u16string name = std::u16string(1, char16_t(tag)) + char16_t(u'0' + i % 10) +
                                        char16_t(u'0' + i / 10);
            int err = 0;
            EXPECT_EQ(getText(key, name, err), std::string(1, tag));
            EXPECT_EQ(err, 0);
        }
    }
}

TEST_F(Registry, ReaderInAnotherProcessNeverSeesATornValue) {
    RegistryKey key = open(u"Torn");
    constexpr std::size_t kSize = 256 * 1024;
    ASSERT_EQ(setText(key, u"Data", std::string(kSize, 'A')), 0);
    const pid_t writer = spawn([] {
        RegistryKey k;
        if (k.create(u"Torn") != 0) return 1;
        for (int i = 0; i < 60; ++i) {
            // Starts with B because the value already holds A, so each write changes every byte.
            // The size stays kSize, which lets the two queries of getText agree whichever version
            // they meet.
            const std::string data(kSize, i % 2 ? 'A' : 'B');
            if (k.setValue(u"Data", RegType::Binary, data.data(), data.size()) != 0) return 2;
        }
        return 0;
    });
    int reads = 0;
    int status = 0;
    bool writerDone = false;
    while (!writerDone) {
        // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended. The
        // body still finishes that round, so there is at least one read even if the writer is done
        // first.
        writerDone = waitpid(writer, &status, WNOHANG) == writer;
        int err = 0;
        const std::string seen = getText(key, u"Data", err);
        ASSERT_EQ(err, 0);
        ASSERT_EQ(seen.size(), kSize);
        // Each whole version consists of one repeated letter, so any byte differing from the first
        // means two versions were mixed.
        ASSERT_EQ(seen.find_first_not_of(seen[0]), std::string::npos) << "torn after " << reads;
        ++reads;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(reads, 0);
}

}  // namespace

namespace {

// A tree of keys: P\A with values and a key below it, P\B, and Q.
class RegistryTree : public Registry {
protected:
    void SetUp() override {
        // Has to come first: it sets the root in which the keys below are made.
        Registry::SetUp();
        // Opening the deepest key first also creates P and P\A on the way. P itself gets no value.
        for (const char16_t* path : {u"P\\A\\Deep", u"P\\A", u"P\\B", u"Q"}) {
            RegistryKey key = open(path);
            ASSERT_EQ(setText(key, u"V", "x"), 0);
        }
    }
    static bool exists(std::u16string_view path) {
        // Uses RegistryKey::open, as create would make the very key being asked about. Any error
        // counts as not existing.
        RegistryKey key;
        return key.open(path) == 0;
    }
    // A folder outside the tree with one file, that no removal may touch.
    fs::path outside() const {
        const fs::path folder = scratch_.path() / "outside";
        fs::create_directories(folder);
        std::ofstream(folder / "keep") << "keep";
        return folder;
    }
};

TEST_F(RegistryTree, DeletingAKeyRemovesItAndTheKeysBelowIt) {
    ASSERT_EQ(zqwin::deleteKey(u"p\\a\\"), 0);  // any letter case, a trailing separator
    EXPECT_FALSE(exists(u"P\\A"));
    EXPECT_FALSE(exists(u"P\\A\\Deep"));
    EXPECT_FALSE(fs::exists(root_ / "p" / "a"));
    EXPECT_TRUE(exists(u"P\\B"));
    EXPECT_TRUE(exists(u"Q"));
    // Missing keys, and the root, which is no key.
    EXPECT_EQ(zqwin::deleteKey(u"P\\A"), zqwin::kErrorFileNotFound);
    EXPECT_EQ(zqwin::deleteKey(u"P\\A\\Deep"), zqwin::kErrorFileNotFound);
    EXPECT_EQ(zqwin::deleteKey(u"Missing"), zqwin::kErrorFileNotFound);
    EXPECT_EQ(zqwin::deleteKey(u""), EINVAL);
    // Two separators hold only empty parts, which are skipped, so this path names the root just as
    // the empty one does.
    EXPECT_EQ(zqwin::deleteKey(u"\\\\"), EINVAL);
    EXPECT_TRUE(exists(u"Q"));
}

TEST_F(RegistryTree, DeletingFollowsNoLink) {
    const fs::path target = outside();
    // A link planted inside the key's tree, and one in place of a key above it.
    fs::create_directory_symlink(target, root_ / "p" / "a" / "planted");
    // The link has a valid encoded key name and leads to a real folder, so only a refusal to
    // follow links makes the lookups below fail.
    fs::create_directory_symlink(target, root_ / "linked");
    ASSERT_EQ(zqwin::deleteKey(u"P\\A"), 0);
    EXPECT_FALSE(fs::exists(root_ / "p" / "a"));
    // "Keep" encodes to "keep", the file in the target folder, so following the link would find an
    // entry of that name.
    EXPECT_EQ(zqwin::deleteKey(u"Linked\\Keep"), zqwin::kErrorFileNotFound);
    EXPECT_EQ(zqwin::deleteKey(u"Linked"), zqwin::kErrorFileNotFound);
    EXPECT_TRUE(fs::exists(target / "keep"));
}

TEST_F(RegistryTree, AWriterAfterTheDeletionFindsTheKeyGone) {
    RegistryKey held = open(u"P\\A");
    ASSERT_EQ(zqwin::deleteKey(u"P\\A"), 0);
    // The held object was opened before the deletion. Its write has to fail rather than bring the
    // folder back; which error it gives is left open.
    EXPECT_NE(setText(held, u"V", "late"), 0);
    EXPECT_FALSE(fs::exists(root_ / "p" / "a"));
}

TEST_F(RegistryTree, SubKeysKeepTheNamesTheyWereCreatedWith) {
    open(u"Services\\KVTDWServer");
    open(u"services\\XTServer at SAMPLE");
    open(u"SERVICES\\kvtdwserver");  // the same key: its first name stays
    // A key made before names were kept, and one whose kept name is not its own.
    fs::create_directory(root_ / "services" / "old%2Ename");
    fs::create_directory(root_ / "services" / "forged");
    std::ofstream(root_ / "services" / "forged" / ".name") << "Other";
    RegistryKey services = open(u"Services");
    std::vector<std::u16string> names;
    ASSERT_EQ(services.subKeys(names), 0);
    // Sorted by code unit, so capitals come before small letters: K, X, f, o. "Other" does not
    // encode to the folder name "forged", so the folder's own name is listed, and "old%2Ename"
    // without a kept name is decoded to "old.name".
    EXPECT_EQ(names, (std::vector<std::u16string>{u"KVTDWServer", u"XTServer at SAMPLE", u"forged", u"old.name"}));
    RegistryKey leaf = open(u"Services\\KVTDWServer");
    // names still holds the four entries from above, so a key without sub-keys must empty it.
    ASSERT_EQ(leaf.subKeys(names), 0);
    EXPECT_TRUE(names.empty());
}

}  // namespace
