// The automatic incremental restore (`ctest -R IncrementalRestore`): chains
// made by real backups with `kvteng touch` between them, the chain's last
// image restored automatically through the request block, over the source
// and into a fresh database, with SMS and DMS table spaces: the object and
// container files come back byte for byte as they were at the chain's end,
// the trace file shows the backup matrix, the .BRI and the pending state
// go with the chain's end, and a second run appends to the trace.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "restoreentryrig.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "restorefiles.h"
#include "sqloinst.h"
#include "sqluhops.h"
#include "sqludautmatrix.h"
#include <array>
#include <functional>

namespace {

using namespace restoretest;

// The bits add up: kDelta 0x30 holds the kIncremental bit 0x10 plus 0x20, and an automatic restore
// passes kAutomatic | kIncremental = 0x110. A backup mode of 0 has none of them and makes a full
// image.
constexpr uint32_t kIncremental = 0x10, kDelta = 0x30, kAutomatic = 0x100;

// The chains' database of SMS table spaces (the DMS chains take the rig's).
constexpr const char* kSmsDatabase =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE SMS2 MANAGED BY SYSTEM USING ('sms2');\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS2;\n";

// The shared ground of the chain tests: a database with APP.T and APP.D in separate SMS table
// spaces, a way to change a table between images, and readers for the object files and the trace.
class IncrementalRestore : public RestoreRig {
protected:
    // Calls Database::SetUp by name, so a SetUp that RestoreRig might bring is not run, and the
    // SMS table spaces stand in for the rig's own. Both tables get rows before the first image, so
    // a full image has data to give back.
    void SetUp() override {
        Database::SetUp();
        ddl(kSmsDatabase);
        rows("APP.T", 300);
        rows("APP.D", 200);
    }
    // The object files of the SMS table spaces and the DMS containers there are.
    Files manifest() {
        // Keys are the top folder and the file name, such as "sms1/" plus the name; folders in
        // between are dropped. Empty files and ".lck" files are left out, so they neither have to
        // come back nor count as new. A folder or container that does not exist is passed over,
        // which lets one manifest serve both the SMS and the DMS databases.
        Files all;
        for (const char* folder : {"sms1", "sms2"}) {
            if (!fs::exists(folder_ + "/" + folder)) continue;
            for (const auto& e : fs::recursive_directory_iterator(folder_ + "/" + folder))
                if (e.is_regular_file() && fs::file_size(e.path()) > 0 && e.path().extension() != ".lck")
                    all[std::string(folder) + "/" + e.path().filename().string()] = readtest::fileBytes(e.path().string());
        }
        // The two container files of the DMS chains. The SMS chains have neither, and then this
        // adds nothing.
        for (const char* container : {"dms1a", "dms1b"})
            if (fs::exists(folder_ + "/" + container)) all[container] = readtest::fileBytes(folder_ + "/" + container);
        return all;
    }
    // Changes rows of a table from outside the engine. On return the database is open again, so a
    // caller that wants to read the files afterwards has to end the harness itself.
    void touch(const std::string& table, int rows, int seed) {
        // The harness goes first because the tool works on the same folder in a process of its
        // own; open() then starts a new one that sees the changed pages.
        harness_.reset();
        tool({"touch", folder_, table, std::to_string(rows), "--seed", std::to_string(seed)});
        open();
    }
    // Gives an empty string when both manifests agree, and otherwise text meant for the failure
    // message: files gone, files new, and for changed files the offsets of the bytes that differ.
    // Tests compare the result with "" so that a failure shows where the difference is.
    static std::string differing(const Files& a, const Files& b) {
        std::string out;
        for (const auto& [name, bytes] : a)
            if (!b.count(name)) out += name + " (gone) ";
            else if (b.at(name) != bytes) {
                out += name + " (";
                // Compares only the length both files share. If one file is just longer, no offset
                // is printed, yet the entry "name () " still makes the result non-empty.
                for (size_t i = 0; i < bytes.size() && i < b.at(name).size(); ++i)
                    if (bytes[i] != b.at(name)[i]) out += std::to_string(i) + " ";
                out += ") ";
            }
        // The second pass finds what the first cannot: files that are there now but were not in
        // the first manifest.
        for (const auto& [name, bytes] : b)
            if (!a.count(name)) out += name + " (new) ";
        return out;
    }
    // The whole trace file of the alias SAMPLE, read anew at each call. A file that does not exist
    // gives an empty string, so a search in it fails in the test rather than here.
    std::string trace() {
        char instance[260] = {};
        EXPECT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, instance), 0);
        std::ifstream in(std::string(instance) + "/autodump/NODE0000/SAMPLE.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The matrix's rows, oldest first: each row's role characters.
    static std::vector<std::string> matrix(const std::string& trace) {
        std::vector<std::string> rows;
        // Runs append to one trace, so the last heading is taken: it belongs to the newest run.
        // Without a heading the result is empty, and a check on the number of rows fails.
        const size_t at = trace.rfind("\nBackup Matrix:\n");
        if (at == std::string::npos) return rows;
        // The heading with its two line breaks is 16 characters long, so the text starts at the
        // matrix's first row.
        std::istringstream in(trace.substr(at + 16));
        std::string line;
        // A row is known by its '>'; the first line without one ends the matrix.
        while (std::getline(in, line) && line.find('>') != std::string::npos) {
            std::string roles;
            // Role characters stand at the even positions up to the '>', one for each table space,
            // with a separator after each: a line that starts "F D >" gives "FD".
            for (size_t i = 0; i + 1 < line.size() && line[i] != '>'; i += 2) roles += line[i];
            rows.push_back(roles);
        }
        return rows;
    }
};

// One parameter of the chain test: four backups, the role the matrix should give each, and where
// the chain is restored.
struct Chain {
    const char* what;
    // The backup type of each image, oldest first: 0 for a full one, otherwise kIncremental or
    // kDelta.
    uint32_t modes[4];
    // A delta holds the changes since the image before it, so a chain of deltas needs each one: F,
    // D, D, D. A closing incremental holds the changes since the full image, so the two images
    // between are not needed and get 'X': F, X, X, I.
    char roles[4];  // each image's role, oldest first
    // Becomes part of the test's name, so it has to be unique among the parameters and made of
    // letters, digits and underscores; the free text goes into "what".
    const char* name;
    bool fresh = false;  // restored into a fresh database of the same name
    bool dms = false;    // APP.D in a DMS table space of two file containers
};
// GoogleTest finds this through the argument's namespace and prints the description; without it a
// failing parameter would be shown as raw bytes.
void PrintTo(const Chain& c, std::ostream* out) { *out << c.what; }

// Adds to the fixture the making of a four-image chain and the record of the database's state at
// its end, which the restored database is compared with.
class IncrementalRestoreChains : public IncrementalRestore, public ::testing::WithParamInterface<Chain> {
protected:
    // A DMS chain skips the parent's SetUp, since that would create the SMS database; it takes the
    // rig's kDatabase and fills the same two tables with the same row counts, so make() works on
    // either.
    void SetUp() override {
        if (!GetParam().dms) return IncrementalRestore::SetUp();
        Database::SetUp();
        ddl(kDatabase);
        rows("APP.T", 300);
        rows("APP.D", 200);
    }
    // The images with touches between them; the state at the end kept.
    std::string make(const Chain& c, const std::vector<std::string>& to) {
        // Each backup overwrites this, so the stamp returned is that of the fourth image, the
        // target of the restore.
        std::string last;
        int seed = 1;
        for (int i = 0; i < 4; ++i) {
            // No change goes before the first image. After it the tables take turns: APP.T before
            // image 1, APP.D before image 2, APP.T before image 3, with seeds 1, 2 and 3. Each
            // later image thus has changes of its own, and leaving out a needed one shows in the
            // data.
            if (i) touch(i % 2 ? "APP.T" : "APP.D", 40, seed++);
            last = backUp(to, c.modes[i]);
            EXPECT_EQ(last.size(), 14u) << c.what << " image " << i;
        }
        // The end state is read with the harness ended, so the dumps and the files on disk
        // describe the same closed database.
        harness_.reset();
        tEnd_ = kvteng({"dump", folder_, "APP.T", "--canonical-csv"}).out;
        filesEnd_ = manifest();
        dEnd_ = kvteng({"dump", folder_, "APP.D", "--canonical-csv"}).out;
        open();
        // Both tables are changed once more after the last image. The kept state therefore differs
        // from what is on disk when the restore starts, and a restore that did nothing would fail
        // the comparison.
        touch("APP.T", 60, 90);
        touch("APP.D", 60, 91);
        return last;
    }
    std::string tEnd_, dEnd_;
    Files filesEnd_;
};

TEST_P(IncrementalRestoreChains, TheChainIsRestoredToItsEndAndTheTraceShowsItsMatrix) {
    const Chain& c = GetParam();
    open();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    const std::string last = make(c, to);
    ASSERT_EQ(last.size(), 14u);
    // Done after make(), so the images and the kept end state come from the old database while the
    // restore goes into the new one.
    if (c.fresh) freshDatabase();
    sqlca ca{};
    const int32_t status = restoreByRequest(last, to, &ca, kAutomatic | kIncremental);
    ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << c.what << ": " << ca.sqlcode << " " << trace() << diagLog();
    // Four rows are expected even where images are passed over: an image that is not needed still
    // has its row, filled with 'X'.
    const std::vector<std::string> rows = matrix(trace());
    ASSERT_EQ(rows.size(), 4u) << c.what << ": " << trace();
    // In these chains all table spaces went through the same backups, so a row is one character
    // repeated: a row of three table spaces for the role 'D' has to be "DDD".
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(rows[r], std::string(rows[r].size(), c.roles[r])) << c.what << " row " << r << ": " << trace();
    // The images the matrix needs restored oldest first, the target last;
    // an image no table space needs is passed over.
    const std::string restored = trace().substr(trace().find("\nBackup Matrix:\n"));
    // The search position only moves forward, so the images have to be traced in rising order. For
    // F, X, X, I, index 0 is found first, 1 and 2 must be missing from there on, and 3 must follow
    // index 0.
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t found = restored.find("\nIndex: " + std::to_string(i) + " Timestamp: ", at);
        EXPECT_EQ(found != std::string::npos, c.roles[i] != 'X') << c.what << " image " << i << ": " << trace();
        if (found != std::string::npos) at = found;
    }
    EXPECT_NE(trace().find("\nSQLCA code -> 0 <-\n"), std::string::npos) << trace();
    // The chain's end takes its ".BRI" away: the next automatic restore is not refused.
    const fs::path db(folder_);
    EXPECT_FALSE(fs::exists(db.parent_path() / "SQLDBDIR" / (db.filename().string() + ".BRI"))) << c.what;
    // Starts at 9, which is neither the expected 0 nor the pending value 2, so a call that left it
    // unwritten would be seen.
    uint32_t brg = 9;
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 0u) << c.what << ": the database is no longer restore pending";
    char instance[260] = {};
    ASSERT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, instance), 0);
    const fs::path dump = fs::path(instance) / "autodump";
    // Both folders of the trace are for their owner alone (0700), and the file can be read and
    // written by the owner only (0600), whatever the umask of the process gave.
    EXPECT_EQ(fs::status(dump).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(dump / "NODE0000").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(dump / "NODE0000" / "SAMPLE.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The harness ends before the tools and manifest() read the folder, just as it did when make()
    // recorded the end state; the two sides are taken under the same conditions.
    harness_.reset();
    EXPECT_EQ(kvteng({"dump", folder_, "APP.T", "--canonical-csv"}).out, tEnd_) << c.what;
    EXPECT_EQ(kvteng({"dump", folder_, "APP.D", "--canonical-csv"}).out, dEnd_) << c.what;
    // Stricter than the two dumps above: indexes and page contents that a dump of rows does not
    // show have to match byte for byte as well.
    EXPECT_EQ(differing(filesEnd_, manifest()), "") << c.what;
    const auto check = kvteng({"check", folder_});
    EXPECT_EQ(check.status, 0) << c.what << ": " << check.out << check.err;
}

// Both sequences run over the source and into a fresh database with SMS table spaces. With DMS
// there are two cases: the deltas over the source, and the sequence with incrementals into a fresh
// database. Flags left out of an entry are false.
INSTANTIATE_TEST_SUITE_P(Chains, IncrementalRestoreChains,
                         ::testing::Values(Chain{"full, delta, delta, delta", {0, kDelta, kDelta, kDelta},
                                                 {'F', 'D', 'D', 'D'}, "FullDeltaDeltaDelta"},
                                           Chain{"full, incremental, delta, incremental",
                                                 {0, kIncremental, kDelta, kIncremental}, {'F', 'X', 'X', 'I'},
                                                 "FullIncrementalDeltaIncremental"},
                                           Chain{"full, delta, delta, delta into a fresh database",
                                                 {0, kDelta, kDelta, kDelta}, {'F', 'D', 'D', 'D'},
                                                 "FullDeltaDeltaDeltaIntoAFreshDatabase", true},
                                           Chain{"full, incremental, delta, incremental into a fresh database",
                                                 {0, kIncremental, kDelta, kIncremental}, {'F', 'X', 'X', 'I'},
                                                 "FullIncrementalDeltaIncrementalIntoAFreshDatabase", true},
                                           Chain{"full, delta, delta, delta with a DMS table space",
                                                 {0, kDelta, kDelta, kDelta}, {'F', 'D', 'D', 'D'},
                                                 "FullDeltaDeltaDeltaWithDms", false, true},
                                           Chain{"full, incremental, delta, incremental with a DMS table space "
                                                 "into a fresh database",
                                                 {0, kIncremental, kDelta, kIncremental}, {'F', 'X', 'X', 'I'},
                                                 "FullIncrementalDeltaIncrementalWithDmsIntoAFreshDatabase", true, true}),
                         [](const ::testing::TestParamInfo<Chain>& info) { return std::string(info.param.name); });

TEST_F(IncrementalRestore, ALeftOverBriIsRefusedWithItsAdviceUntilAnIncrementalAbort) {
    open();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    ASSERT_EQ(backUp(to, 0).size(), 14u);
    touch("APP.T", 40, 3);
    const std::string last = backUp(to, kIncremental);
    ASSERT_EQ(last.size(), 14u);
    // A chain begun by hand and never finished leaves its ".BRI".
    sqlca ca{};
    // Without kAutomatic the request restores the named image alone and completes, while the chain
    // as a whole stays open. That is how the ".BRI" comes to be left over.
    ASSERT_EQ(restoreByRequest(last, to, &ca, kIncremental), SQLUD_STATE_COMPLETE) << ca.sqlcode << diagLog();
    const fs::path db(folder_);
    ASSERT_TRUE(fs::exists(db.parent_path() / "SQLDBDIR" / (db.filename().string() + ".BRI")));
    EXPECT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental), SQLUD_STATE_FAILED);
    EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_BRI);
    for (const char* line : {"BRI file possibly exists from a previous incremental restore attempt.",
                             "To remove this file, issue a restore with the INCREMENTAL ABORT option,",
                             "then re-issue the intended automatic incremental restore command."})
        EXPECT_NE(diagLog().find(line), std::string::npos) << line;
    // INCREMENTAL ABORT, then the automatic restore completes.
    hooks();
    // The type word at index 12 has to carry kIncremental here too. The request's own result is
    // not looked at; the automatic restore below, refused a moment ago, shows that the abort took
    // effect.
    RestoreRequest abort(SQLUD_ACTION_ABORT_INCREMENTAL, last, to);
    abort.set(12, SQLE_KVTRA_U32_IN, word(kIncremental));
    (void)harness_->utility(SQLE_REQUEST_RESTORE, abort.t);
    ASSERT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental), SQLUD_STATE_COMPLETE)
        << ca.sqlcode << " " << trace() << diagLog();
}

// An automatic chain killed midway (a node process ended at a kill point)
// leaves its ".BRI". Killed inside an image's data, the database is left
// restore pending (its .BRG, a log not yet the image's: no connection).
// Killed after an image's log is in place, the next automatic restore is
// refused with -2024 and its advice, INCREMENTAL ABORT clears the run, and
// a new automatic restore gives the chain's end byte for byte.
TEST_F(IncrementalRestore, AChainKilledMidwayIsRefusedUntilAnIncrementalAbortThenCompletes) {
    open();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    const std::string full = backUp(to, 0);
    ASSERT_EQ(full.size(), 14u);
    touch("APP.T", 40, 1);
    ASSERT_EQ(backUp(to, kDelta).size(), 14u);
    touch("APP.D", 40, 2);
    const std::string last = backUp(to, kDelta);
    ASSERT_EQ(last.size(), 14u);
    // The child processes open the database themselves, so the parent must not hold it. From here
    // to the later open() the parent only reads files and state.
    harness_.reset();
    const Files end = manifest();
    // Each run in a process of its own, as a node would run it.
    const auto chainInChild = [&](const std::string& point, unsigned pass, const std::string& passTrace) {
        return zqtest::inChild([&] {
            if (!passTrace.empty()) kvtKillPointTrace(passTrace.c_str());
            if (!point.empty()) kvtKillPointSet(point.c_str(), pass);
            open();
            sqlca ca{};
            const int32_t status = restoreByRequest(last, to, &ca, kAutomatic | kIncremental);
            if (status != SQLUD_STATE_COMPLETE) std::fprintf(stderr, "chain: %d %d\n", status, ca.sqlcode);
            return status == SQLUD_STATE_COMPLETE ? 0 : 10;
        });
    };
    const std::string passes = scratch_.file("chain.trace");
    // A run without a kill comes first, to learn how often each kill point is passed. It also
    // shows that the chain completes by itself, so later failures come from the kill.
    ASSERT_EQ(chainInChild("", 0, passes), 0) << diagLog();
    std::map<std::string, unsigned> counts;
    {
        // The file holds pairs of a name and a count. The highest count for a name is kept, so a
        // name may come up more than once and in any order.
        std::ifstream in(passes);
        std::string name;
        unsigned count = 0;
        while (in >> name >> count) counts[name] = std::max(counts[name], count);
    }
    // The kills below need these passes: the second one of restore.object, and a last restore.bri
    // that is not also the first. With fewer passes the kill would not happen where the test means
    // it to.
    ASSERT_GE(counts["restore.object"], 2u);
    ASSERT_GE(counts["restore.bri"], 2u);
    const fs::path db(folder_);
    const fs::path bri = db.parent_path() / "SQLDBDIR" / (db.filename().string() + ".BRI");
    uint32_t brg = 0;
    // Inside the data of the chain's first image.
    ASSERT_EQ(chainInChild("restore.object", 2, ""), KVT_KILLPOINT_STATUS);
    EXPECT_TRUE(fs::exists(bri));
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 2u) << "the killed chain leaves the database restore pending";
    {
        // A harness of its own in an inner scope, so the refused open is over and cleaned up
        // before the next step touches the folder.
        zqtest::KvtEngineHarness pending(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        EXPECT_NE(pending.openCode(), 0) << "a database whose restore was killed takes no connection";
    }
    // Without a connection no INCREMENTAL ABORT can run: the state files
    // taken away, a plain restore of the chain's full image off any
    // database agent puts the database back; the chain then runs whole again.
    ASSERT_EQ(sqlubrde(nullptr, (folder_ + "/").c_str()), 0);
    // In a child again, so that the parent still has no engine running. The control block is
    // filled by hand because no request can come through a connection here; the image is the full
    // one, from the same folder the chain uses.
    ASSERT_EQ(zqtest::inChild([&] {
                  SQLU_BAPP_CB r;
                  // The eyecatcher is exactly eight bytes without a terminating zero, hence memcpy
                  // rather than a string function.
                  std::memcpy(r.eyecatcher, "SQLURACB", 8);
                  // Each alias field takes at most eight characters and the terminating zero,
                  // which is what the limit of 9 allows.
                  for (char* a : {r.dbAlias, r.targetAlias, r.sourceAlias}) std::snprintf(a, 9, "SAMPLE");
                  std::snprintf(r.imageTimestamp, sizeof r.imageTimestamp, "%s", full.c_str());
                  r.bufferCount = 4;
                  r.bufferPages = 16;
                  sqlu_media_entry from{};
                  std::snprintf(from.media_entry, sizeof from.media_entry, "%s", to[0].c_str());
                  sqlu_media_list media{'L', 1, {}};
                  media.target.media = &from;
                  int32_t status = 0, flags = 0x80;
                  sqlca ca{};
                  // The return value is dropped on purpose: status and the SQLCA carry the result,
                  // and status decides the child's exit code.
                  char id[33] = {};
                  (void)sqludrsa(SQLUD_ACTION_NOPROMPT, nullptr, id, 1, nullptr, &status, &flags, &r, nullptr, &media,
                                 false, &ca);
                  if (status != SQLUD_STATE_COMPLETE) std::fprintf(stderr, "full: %d %d\n", status, ca.sqlcode);
                  return status == SQLUD_STATE_COMPLETE ? 0 : 10;
              }),
              0)
        << diagLog();
    // Shows that the chain starts cleanly from the database just put back, and gives the next kill
    // a completed chain to begin from.
    ASSERT_EQ(chainInChild("", 0, ""), 0) << diagLog();
    // After the first image's log is in place: its last .BRI write.
    ASSERT_EQ(chainInChild("restore.bri", counts["restore.bri"], ""), KVT_KILLPOINT_STATUS);
    ASSERT_TRUE(fs::exists(bri));
    // The parent can open the database this time, unlike after the first kill; INCREMENTAL ABORT
    // needs that connection.
    open();
    sqlca ca{};
    EXPECT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental), SQLUD_STATE_FAILED);
    EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_BRI);
    EXPECT_NE(diagLog().find("To remove this file, issue a restore with the INCREMENTAL ABORT option,"),
              std::string::npos);
    hooks();
    RestoreRequest abort(SQLUD_ACTION_ABORT_INCREMENTAL, last, to);
    abort.set(12, SQLE_KVTRA_U32_IN, word(kIncremental));
    (void)harness_->utility(SQLE_REQUEST_RESTORE, abort.t);
    ASSERT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental), SQLUD_STATE_COMPLETE)
        << ca.sqlcode << " " << trace() << diagLog();
    harness_.reset();
    // The end state was taken before the first run, so this one comparison covers both kills, the
    // plain restore and the final chain together.
    EXPECT_EQ(differing(end, manifest()), "");
    // brg still holds the 2 read after the first kill, so the 0 expected next has to come from
    // this call.
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 0u);
    EXPECT_FALSE(fs::exists(bri));
}

// A start with the parameter check (caller action 10) stops for the caller
// with status 4: the run keeps its context, the next call with caller
// action 1 goes on with the same image, and its trace is appended after a
// blank line.
TEST_F(IncrementalRestore, AStopForTheCallerKeepsTheRunAndItsTraceGoesOn) {
    open();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    ASSERT_EQ(backUp(to, 0).size(), 14u);
    touch("APP.T", 40, 3);
    const std::string last = backUp(to, kDelta);
    ASSERT_EQ(last.size(), 14u);
    harness_.reset();
    // The expected rows are dumped before the next touch, which then makes the live table differ
    // from the target image.
    const std::string tEnd = kvteng({"dump", folder_, "APP.T", "--canonical-csv"}).out;
    open();
    touch("APP.T", 60, 4);
    sqlca ca{};
    // Counts how often the run stopped and was called again; the check for at least 1 makes sure
    // the test really went through a stop, since without one the trace checks would say nothing
    // about continuing.
    int continues = 0;
    ASSERT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental, 8, SQLUD_ACTION_PARM_CHECK, &continues),
              SQLUD_STATE_COMPLETE)
        << ca.sqlcode << " " << trace() << diagLog();
    ASSERT_GE(continues, 1) << "the start asks the caller";
    const std::string t = trace();
    EXPECT_EQ(t.find("Trace started on: "), 0u) << t;
    // A second start line would mean that the continuing call had begun a new run instead of
    // taking up the kept context.
    EXPECT_EQ(t.find("Trace started on: ", 1), std::string::npos) << "one run, one start: " << t;
    // One final code, at the end; none written by a call that stopped.
    EXPECT_EQ(t.find("\nSQLCA code -> "), t.rfind("\nSQLCA code -> ")) << t;
    EXPECT_NE(t.find("\nSQLCA code -> 0 <-\n"), std::string::npos) << t;
    // The image traced by the first call, then the next call's blank line
    // and the same image again.
    const size_t first = t.find("\nIndex: 0 Timestamp: " + last);
    ASSERT_NE(first, std::string::npos) << t;
    // Three line breaks in a row are the end of a line, the end of the text before and the blank
    // line. The search starts past the first hit, so it has to find a second entry for the same
    // stamp.
    EXPECT_NE(t.find("\n\n\nIndex: 0 Timestamp: " + last, first + 1), std::string::npos) << t;
    harness_.reset();
    EXPECT_EQ(kvteng({"dump", folder_, "APP.T", "--canonical-csv"}).out, tEnd);
}

// An image of the chain removed from its folder: the run ends with -2542,
// the log names the image and its media, the database is left restore
// pending (the target's image went into it first) and the run's ".BRI"
// stays; with the image back, INCREMENTAL ABORT and a new run complete.
TEST_F(IncrementalRestore, AnImageMissingFromTheMediaEndsTheRunNamingIt) {
    open();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    const std::string full = backUp(to, 0);
    ASSERT_EQ(full.size(), 14u);
    touch("APP.T", 40, 3);
    const std::string last = backUp(to, kDelta);
    ASSERT_EQ(last.size(), 14u);
    std::vector<fs::path> moved;
    // An image lies in a folder named by the date, the stamp's first eight digits, and its file
    // name begins with the other six. For the stamp 20260101120000 that is the folder 20260101 and
    // a name starting with 120000.
    for (const auto& e : fs::recursive_directory_iterator(to[0]))
        if (e.is_regular_file() && e.path().parent_path().filename() == full.substr(0, 8) &&
            e.path().filename().string().rfind(full.substr(8), 0) == 0)
            moved.push_back(e.path());
    // Exactly one file must match: with none the chain would not lack an image, and with several
    // the rename would take away only a part.
    ASSERT_EQ(moved.size(), 1u);
    // Moved rather than deleted, since the second half of the test needs the same image back under
    // its old path.
    const std::string kept = scratch_.file("full.image");
    fs::rename(moved[0], kept);
    sqlca ca{};
    EXPECT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental), SQLUD_STATE_FAILED) << trace();
    EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_NOT_FOUND) << ca.sqlcode << " " << trace() << diagLog();
    // The log has to name the stamp of the missing image, not that of the target in the request,
    // so that an operator knows which one to bring back; the folder searched is checked next.
    EXPECT_NE(diagLog().find("The backup image taken at " + full + " required for the current"), std::string::npos)
        << diagLog();
    EXPECT_NE(diagLog().find(to[0]), std::string::npos);
    EXPECT_NE(trace().find("\nSQLCA code -> -2542 <-\n"), std::string::npos) << trace();
    const fs::path db(folder_);
    EXPECT_TRUE(fs::exists(db.parent_path() / "SQLDBDIR" / (db.filename().string() + ".BRI")));
    // Starts at 0 so that the expected 2 must have been written by the call; further down the same
    // variable goes from 2 back to 0.
    uint32_t brg = 0;
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 2u) << "the database is left restore pending";
    // The image has to be in place before the new run, but the abort is still needed: bringing the
    // image back does not remove the ".BRI".
    fs::rename(kept, moved[0]);
    hooks();
    RestoreRequest abort(SQLUD_ACTION_ABORT_INCREMENTAL, last, to);
    abort.set(12, SQLE_KVTRA_U32_IN, word(kIncremental));
    (void)harness_->utility(SQLE_REQUEST_RESTORE, abort.t);
    ASSERT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental), SQLUD_STATE_COMPLETE)
        << ca.sqlcode << " " << trace() << diagLog();
    EXPECT_EQ(sqlubrfg(nullptr, (folder_ + "/").c_str(), &brg), 0);
    EXPECT_EQ(brg, 0u) << "the completed chain ends the pending state";
    EXPECT_FALSE(fs::exists(db.parent_path() / "SQLDBDIR" / (db.filename().string() + ".BRI")));
}

TEST_F(IncrementalRestore, ATargetWhoseFullImageLeftTheHistoryFailsTheVerification) {
    open();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    const std::string full = backUp(to, 0);
    ASSERT_EQ(full.size(), 14u);
    touch("APP.T", 40, 3);
    const std::string last = backUp(to, kIncremental);
    ASSERT_EQ(last.size(), 14u);
    // The full image's entry pruned: no image of the history is a full one.
    hooks_.sqluhprn_route_in = reinterpret_cast<void*>(sqluhprn_route_in);
    // Five parameters, empty texts except for the last two: the full image's stamp and a two-byte
    // number, given low byte first, of value 1.
    std::vector<KvtTriplet> prune(5, KvtTriplet{SQLE_KVTRA_TEXT_IN, {}});
    prune[3] = {SQLE_KVTRA_TEXT_IN, text(full)};
    prune[4] = {SQLE_KVTRA_U16_IN, {1, 0}};
    hooks();
    const sqlca pruned = harness_->utility(SQLE_REQUEST_HISTORY_PRUNE, prune);
    ASSERT_EQ(pruned.sqlcode, 0) << pruned.sqlcode;
    sqlca ca{};
    EXPECT_EQ(restoreByRequest(last, to, &ca, kAutomatic | kIncremental), SQLUD_STATE_FAILED) << trace();
    EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_CHAIN) << trace();
    // The length field is signed; a negative one is taken as 0, since converted to size_t it would
    // become a huge length.
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0))), "3");
    EXPECT_NE(diagLog().find("During verification, missing required backup image was noticed"), std::string::npos);
    // The image file is still in its folder; only its history entry is gone. The run therefore
    // stops at the verification, and the log names a table space that lacks its image.
    EXPECT_NE(diagLog().find("for tablespace SYSCATSPACE."), std::string::npos);
    EXPECT_NE(trace().find("\nSQLCA code -> -2571 <-\n"), std::string::npos) << trace();
}

// The trace file is named by the alias: one that would lead out of the
// instance's autodump folder makes no file; the folders are the owner's.
TEST_F(IncrementalRestore, AnAliasThatLeavesItsFolderMakesNoTraceFile) {
    open();
    char instance[260] = {};
    ASSERT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, instance), 0);
    // The three forms are a step to the parent folder and a subfolder with either separator. From
    // autodump/NODE0000, "../X" would lead to autodump/X.log, and from autodump to X.log in the
    // instance folder; both places are checked below.
    for (const char* alias : {"../X", "A/B", "A\\B"}) {
        SQLU_BAPP_CB r;
        std::snprintf(r.dbAlias, sizeof r.dbAlias, "%s", alias);
        sqlu_media_entry entry{};
        sqlu_media_list media{'L', 1, {}};
        media.target.media = &entry;
        sqlu_tablespace_bkrst_list none{};
        int32_t status = 0, flags = 0;
        char id[33] = {};
        sqlca ca{};
        // The controller is called directly on an agent of the harness, so the alias reaches it
        // exactly as written into the control block.
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqludautController(0, true, nullptr, id, 1, nullptr, &status, &flags, &r, &none, &media, false, &ca);
        });
        EXPECT_EQ(status, SQLUD_STATE_FAILED) << alias;
        EXPECT_FALSE(fs::exists(fs::path(instance) / "X.log")) << alias;
        EXPECT_FALSE(fs::exists(fs::path(instance) / "autodump" / "X.log")) << alias;
        // The walk starts at autodump and so meets NODE0000 itself: if that folder has been made,
        // the test fails even when it is empty. Each entry found is reported by its path.
        if (fs::exists(fs::path(instance) / "autodump" / "NODE0000"))
            for (const auto& e : fs::recursive_directory_iterator(fs::path(instance) / "autodump"))
                ADD_FAILURE() << alias << ": " << e.path();
    }
    // The folder need not exist after the refusals; if it does, it must be for the owner alone.
    if (fs::exists(fs::path(instance) / "autodump"))
        EXPECT_EQ(fs::status(fs::path(instance) / "autodump").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(IncrementalRestore, CallerActionsOutsideTheirRunAreRefusedNamingTheRun) {
    open();
    hooks();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    // A request and the two flags the log should show for it. Each case is the first call of a new
    // request, so initialRestore is "true" throughout; autoRestore follows the kAutomatic bit in
    // the type.
    struct Case {
        uint32_t action, type;
        const char* initial;
        const char* automatic;
    } const cases[] = {{SQLUD_ACTION_CONTINUE, kAutomatic | kIncremental, "true", "true"},
                       {SQLUD_ACTION_ABORT_INCREMENTAL, kAutomatic | kIncremental, "true", "true"},
                       {SQLUD_ACTION_CONTINUE, 0, "true", "false"},
                       {77, 0, "true", "false"}};
    for (const Case& c : cases) {
        // No backup is made in this test and the stamp names no image of it: the refusal depends
        // on the action and the type alone.
        RestoreRequest q(c.action, "20260101000000", to);
        q.set(12, SQLE_KVTRA_U32_IN, word(c.type));
        const sqlca ca = harness_->utility(SQLE_REQUEST_RESTORE, q.t);
        EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_ACTION) << c.action;
        EXPECT_EQ(q.status(), SQLUD_STATE_FAILED) << c.action;
        // The texts of the four cases differ in the action or in autoRestore, so a search through
        // the growing log cannot be met by the line of an earlier case. The last one reads "Caller
        // action: 77, initialRestore: true, autoRestore: false."
        const std::string text = "Caller action: " + std::to_string(c.action) + ", initialRestore: " + c.initial +
                                 ", autoRestore: " + c.automatic + ".";
        EXPECT_NE(diagLog().find(text), std::string::npos) << text;
    }
}

}  // namespace

// ------------------------------------------------ the chain's own rules

namespace {

using restoretest::fs::path;

// The tree is five levels: alias and digit, instance, NODE and four digits, CATN and four digits,
// an eight-digit date. It is cut only if every level fits, with either separator and with or
// without one at the end. Left as they are: a 5 after the dot, NODE with three digits, an alias
// beginning with a digit, an instance of nine characters, a date of seven digits, and a tree with
// no separator before it.
TEST(IncrementalRestoreChainParts, ImagePathsLoseTheirTreeOnlyWhenItIsWhole) {
    struct Case {
        const char* location;
        const char* stripped;
    } const cases[] = {
        {"/images/SAMPLE.0/INST/NODE0000/CATN0000/20260101", "/images/"},
        {"/images/SAMPLE.0/INST/NODE0000/CATN0000/20260101/", "/images/"},
        {"D:\\images\\SAMPLE.3\\INST\\NODE0001\\CATN0000\\20260101", "D:\\images\\"},
        {"/images/SAMPLE.5/INST/NODE0000/CATN0000/20260101", "/images/SAMPLE.5/INST/NODE0000/CATN0000/20260101"},
        {"/images/SAMPLE.0/INST/NODE000/CATN0000/20260101", "/images/SAMPLE.0/INST/NODE000/CATN0000/20260101"},
        {"/images/1SAMPLE.0/INST/NODE0000/CATN0000/20260101", "/images/1SAMPLE.0/INST/NODE0000/CATN0000/20260101"},
        {"/images/SAMPLE.0/INSTANCE9/NODE0000/CATN0000/20260101",
         "/images/SAMPLE.0/INSTANCE9/NODE0000/CATN0000/20260101"},
        {"/images/SAMPLE.0/INST/NODE0000/CATN0000/2026010", "/images/SAMPLE.0/INST/NODE0000/CATN0000/2026010"},
        {"SAMPLE.0/INST/NODE0000/CATN0000/20260101", "SAMPLE.0/INST/NODE0000/CATN0000/20260101"},
        {" ", " "},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The path is cut in place, so each case works on a writable copy and the table's literals
        // stay untouched.
        char text[256] = {};
        std::snprintf(text, sizeof text, "%s", c.location);
        sqludAutStripImagePath(text);
        EXPECT_STREQ(text, c.stripped) << c.location;
    }
}

TEST(IncrementalRestoreChainParts, DeviceTypesGiveTheirMediaAndPathsOfOneFolderAreKeptOnce) {
    for (char d : {'A', 'O', 'X'}) EXPECT_EQ(sqludAutDeviceToMedia(d), d);
    for (char d : {' ', 'D', 'F', 'K', 'L', 'N', 'P', 'T'}) EXPECT_EQ(sqludAutDeviceToMedia(d), 'L') << d;
    // Letters without a medium, the zero character among them, give a blank. The message prints
    // the number because a zero character would not show.
    for (char d : {'S', 'Q', 'Z', '\0'}) EXPECT_EQ(sqludAutDeviceToMedia(d), ' ') << int(d);
    // Entries have a fixed size with the path at offset 4. The zeros they start with end each
    // path, as only its characters are copied in.
    std::vector<uint8_t> entries(4 * SQLUD_LOCAL_ENTRY, 0);
    const char* paths[] = {"/images/", "/other/", "/images/", "/images/"};
    for (int i = 0; i < 4; ++i) std::memcpy(entries.data() + i * SQLUD_LOCAL_ENTRY + 4, paths[i], std::strlen(paths[i]));
    // The first of equal paths stays and the rest close up in their old order: "/images/",
    // "/other/", "/images/", "/images/" become two entries, "/images/" and "/other/".
    EXPECT_EQ(sqludAutDedupPaths(entries.data(), 4), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(entries.data() + 4), "/images/");
    EXPECT_STREQ(reinterpret_cast<const char*>(entries.data() + SQLUD_LOCAL_ENTRY + 4), "/other/");
}

// A history list of records, oldest first; the target the last record
// whose time stamp it names.
struct History {
    // Runs parallel to records: names[i] holds the table spaces of records[i], kept as strings
    // until matrix() lays them out in the fixed cells the code reads.
    std::vector<std::vector<std::string>> names;
    SQLUD_AUT_HISTLIST list;
    std::vector<SQLUD_AUT_HIST> records;
    // Appends one record with the test's constant values for device, media and location. The cases
    // use 'B' for a backup, 'R' for a restore with the stamp of its image in "restored", 'N' for a
    // rename with the old and the new name, and 'A' for an added table space.
    void add(char operation, const char* stamp, char type, std::vector<std::string> spaces, const char* restored = "") {
        SQLUD_AUT_HIST r;
        r.operation = operation;
        r.operationType = type;
        r.firstSession = 1;
        r.object = 'D';
        r.deviceType = 'D';
        r.mediaType = 'L';
        std::snprintf(r.timestamp, sizeof r.timestamp, "%s", stamp);
        std::snprintf(r.restoredImage, sizeof r.restoredImage, "%s", restored);
        std::snprintf(r.location, sizeof r.location, "/images/");
        r.locatedSessions = 1;
        // The position before the record is appended, so the first one gets 0.
        r.scanIndex = uint32_t(records.size());
        names.push_back(std::move(spaces));
        records.push_back(r);
    }
    // The matrix rows, oldest first, and the build's code.
    int32_t matrix(uint32_t target, const std::vector<std::string>& spaces, std::vector<std::string>& rows,
                   SQLU_ERR_REC& err) {
        // Owns the name cells the records point to. It lives only as long as this call, so each
        // call lays out the cells and sets the pointers anew.
        std::vector<std::vector<std::array<char, 19>>> store(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            store[i].resize(names[i].size());
            for (size_t k = 0; k < names[i].size(); ++k) {
                // Cells are 19 bytes and cleared first, so a name may have up to 18 characters and
                // still end in a zero.
                store[i][k].fill(0);
                std::memcpy(store[i][k].data(), names[i][k].data(), names[i][k].size());
            }
            records[i].tablespaces = reinterpret_cast<char(*)[19]>(store[i].data());
            records[i].tablespaceCount = uint32_t(names[i].size());
        }
        list.records = records.data();
        list.count = uint32_t(records.size());
        list.target = target;
        std::vector<SQLUD_AUT_TBSP> tbsp(spaces.size());
        for (size_t i = 0; i < spaces.size(); ++i) std::snprintf(tbsp[i].name, sizeof tbsp[i].name, "%s", spaces[i].c_str());
        SQLUD_AUT_CHAIN chain;
        uint8_t media[SQLUD_LOCAL_ENTRY] = {};
        chain.mediaType = 'L';
        chain.mediaCount = 1;
        chain.media = media;
        chain.length = sqludAutChainLength(list);
        // One row for each image of the chain and one column for each table space, row after row:
        // four images and two table spaces make 8 cells, and row 2 begins at cell 4. All start as
        // 'X', so a cell the build does not set reads as not needed.
        std::vector<char> cells(size_t(chain.length) * spaces.size(), 'X');
        int32_t code = sqludAutBuildChain(chain, uint32_t(spaces.size()), list, err);
        // The matrix is built only on a chain that was built; otherwise the first code is returned
        // and the rows stay 'X'.
        if (code == 0)
            code = sqludAutBuildMatrix(cells.data(), chain, uint32_t(spaces.size()), tbsp.data(), list, 4, err);
        // Rows are read out after a failure too, because the failing cases also state how far the
        // matrix got.
        for (uint32_t r = 0; r < chain.length; ++r)
            rows.push_back(std::string(cells.data() + r * spaces.size(), spaces.size()));
        sqludAutFreeChain(chain);
        // The list is emptied because its records lead to the name cells that end with this call.
        list = SQLUD_AUT_HISTLIST{};
        return code;
    }
};

// In the first case TS1 was restored on the 4th from the image of the 2nd, so the image of the 3rd
// is no part of its state: TS1 reads F, D, X, D from the oldest on, while TS2 reads F, D, D, D.
// Together the rows are "FF", "DD", "XD", "DD". Five records give four rows, as only backups have
// one.
TEST(IncrementalRestoreChainParts, TheMatrixFollowsRestoresAndRenamesOfTheHistory) {
    struct Case {
        const char* what;
        std::function<void(History&)> make;
        // The target's index in the records, counted from 0; in these cases it is the last record.
        uint32_t target;
        std::vector<std::string> rows;
        // Failing cases have rows as well. Where the needed image of 20251231000000 is older than
        // the history's first, that first image stays 'X' and the build gives SQLUD_SQLCODE_CHAIN.
        int32_t code;
    } const cases[] = {
        {"a table space restored from image 2 skips the images after it",
         [](History& h) {
             h.add('B', "20260101000000", 'F', {"TS1", "TS2"});
             h.add('B', "20260102000000", 'D', {"TS1", "TS2"});
             h.add('B', "20260103000000", 'D', {"TS1", "TS2"});
             h.add('R', "20260104000000", 'F', {"TS1"}, "20260102000000");
             h.add('B', "20260105000000", 'D', {"TS1", "TS2"});
         },
         4, {"FF", "DD", "XD", "DD"}, 0},
        {"a rename is followed to the older name",
         [](History& h) {
             h.add('B', "20260101000000", 'F', {"OLDNAME"});
             h.add('N', "20260102000000", 'F', {"OLDNAME", "NEWNAME"});
             h.add('B', "20260103000000", 'I', {"NEWNAME"});
         },
         2, {"F", "I"}, 0},
        {"a required image older than the one met first is missing",
         [](History& h) {
             h.add('B', "20260101000000", 'F', {"TS1"});
             h.add('R', "20260102000000", 'F', {"TS1"}, "20251231000000");
             h.add('B', "20260103000000", 'D', {"TS1"});
         },
         2, {"X", "D"}, SQLUD_SQLCODE_CHAIN},
        {"without a full image the verification fails",
         [](History& h) {
             h.add('B', "20260101000000", 'I', {"TS1"});
             h.add('B', "20260102000000", 'D', {"TS1"});
         },
         1, {"I", "D"}, SQLUD_SQLCODE_CHAIN},
        {"a table space added by a record needs no earlier image",
         [](History& h) {
             h.add('B', "20260101000000", 'F', {"TS1"});
             h.add('A', "20260102000000", 'F', {"TS2"});
             h.add('B', "20260103000000", 'D', {"TS1", "TS2"});
         },
         2, {"FX", "DD"}, 0},
    };
    for (const Case& c : cases) {
        History h;
        c.make(h);
        std::vector<std::string> spaces;
        // The columns are the table spaces as the newest record names them. After a rename that is
        // the new name, and the older image can be found only by following the rename back.
        for (const auto& n : h.names.back()) spaces.push_back(n);
        if (std::string(c.what).find("restored from") != std::string::npos) spaces = {"TS1", "TS2"};
        std::vector<std::string> rows;
        SQLU_ERR_REC err{};
        EXPECT_EQ(h.matrix(c.target, spaces, rows, err), c.code) << c.what;
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

}  // namespace
