// The directory listings over entries that the test writes into the
// instance's directory files: every label and its value, the coded fields'
// texts, the detail lines, the release level rule, the database entries by
// type and the DCS entries.
#include "ClpDirectoryRig.h"
#include "dirstore.h"
#include "sqle.h"

namespace {

using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;
using Lines = std::vector<std::pair<int, std::string>>;

// The tests write entries straight into the directory files and then list them through the
// command, so field values and combinations do not depend on what a CATALOG statement would
// accept.
class ClpDirectoryListings : public clptest::ClpDirectoryRig {
protected:
    // The override must call the rig's own set-up itself, and does so first. The label catalogue
    // then holds for every test here, since list() reads its result through labels().
    void SetUp() override {
        clptest::ClpDirectoryRig::SetUp();
        useLabelCatalogue();
    }
    void add(const std::string& path, DirectoryKind kind, const DirEntry& entry) {
        ASSERT_EQ(kvt::inst::addEntry(path, kind, entry), 0) << path;
    }
    void addNode(const DirEntry& entry) { add(m_install.layout().nodeDirectory(), DirectoryKind::Node, entry); }
    void addDatabase(const DirEntry& entry) {
        add(m_install.layout().databaseDirectory(), DirectoryKind::Database, entry);
    }
    // Clears the screen first, so the labels returned belong to this statement alone even when a
    // test lists twice. The sqlcode is checked besides the return value because a listing that
    // fails can still return 0, as the missing directory below shows.
    Lines list(const std::string& statement) {
        clptest::screen().clear();
        EXPECT_EQ(runWords({statement}), 0);
        EXPECT_EQ(m_result.sqlcode, 0) << statement << ": " << clptest::screen();
        return labels();
    }
    // The width must be at least the length of the text. "50000" at width 14 gets nine blanks.
    static std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }
};

TEST_F(ClpDirectoryListings, AnEmptyNodeDirectoryShowsItsHeaderAndCount) {
    // A predicate that accepts everything empties the directory but leaves the file in place,
    // which is a different case from the missing file further down.
    ASSERT_EQ(kvt::inst::removeEntries(m_install.layout().nodeDirectory(), DirectoryKind::Node,
                                       [](const DirEntry&) { return true; }),
              0);
    const Lines lines = list("LIST NODE DIRECTORY");
    // rfind with position 0 can match only at the start, so this requires the header to be the
    // first thing on the screen.
    EXPECT_EQ(clptest::screen().rfind("\nH4560\n\n", 0), 0u) << clptest::screen();
    EXPECT_EQ(lines, (Lines{{4523, "0"}})) << clptest::screen();
    // A missing directory fails the open: nothing but the report.
    std::filesystem::remove(m_install.layout().nodeDirectory());
    clptest::screen().clear();
    // Goes round list(), which would record the expected negative sqlcode as a failure.
    EXPECT_EQ(runWords({"LIST NODE DIRECTORY"}), 0);
    EXPECT_LT(m_result.sqlcode, 0);
    EXPECT_TRUE(labels().empty()) << clptest::screen();
}

TEST_F(ClpDirectoryListings, NodeEntriesShowTheirProtocolsLinesAndDetail) {
    const std::string host(200, 'h');
    // T0, T1 and T2 share protocol 3 and differ in security and osType; the other four entries
    // have one protocol each. Their order matters: a lookup without a start position finds the
    // first entry's label, and the os checks below go by index.
    addNode({{"name", "T0"}, {"protocol", "3"}, {"host", host}, {"service", "50000"}, {"security", "0"},
             {"osType", "12"}, {"comment", "first  "}});
    addNode({{"name", "T1"}, {"protocol", "3"}, {"host", "h1%s%n%1"}, {"service", "1"}, {"security", "1"}, {"osType", "40"}});
    addNode({{"name", "T2"}, {"protocol", "3"}, {"host", "h2"}, {"service", "2"}, {"security", "2"}, {"osType", "18"},
             {"remoteInstance", "RI"}, {"system", "SYS"}});
    addNode({{"name", "A"}, {"protocol", "4"}, {"symbolicDestination", "SYM"}, {"security", "7"}});
    addNode({{"name", "NP"}, {"protocol", "7"}, {"computer", "PC"}, {"instance", "I1"}});
    addNode({{"name", "NB"}, {"protocol", "1"}, {"adapter", "65535"}, {"partnerLu", "SRV"}});
    addNode({{"name", "L"}, {"protocol", "6"}, {"instance", "I2"}});
    // Both forms of the listing must pass the same checks; only the part after the continue is for
    // the detail form.
    for (const bool detail : {false, true}) {
        const Lines lines = list(detail ? "LIST NODE DIRECTORY SHOW DETAIL" : "LIST NODE DIRECTORY");
        EXPECT_EQ(value(lines, 4523), "7");
        EXPECT_EQ(count(lines, 4561), 7u);
        // The whole host name, the comment trimmed, the fixed fields at full width.
        EXPECT_EQ(value(lines, 4571), host);
        // A value is never read as a format.
        const size_t t1 = std::find(lines.begin(), lines.end(), std::pair<int, std::string>{4562, "T1      "}) - lines.begin();
        // Starting at T1's name label skips T0's host, which would otherwise be the first match.
        EXPECT_EQ(value(lines, 4571, t1), "h1%s%n%1");
        EXPECT_EQ(value(lines, 4563), "first");
        EXPECT_EQ(value(lines, 4562), "T0      ");
        EXPECT_EQ(value(lines, 4572), padded("50000", 14));
        // Only security 1 gives TCP/IP a security line; APPC shows its own.
        EXPECT_EQ(count(lines, 4574), 2u) << clptest::screen();
        // The first security line belongs to T1, as T0 with security 0 has none. The APPC line is
        // therefore looked up from the position of entry A.
        EXPECT_EQ(value(lines, 4574), "T4580");
        const size_t appc = std::find(lines.begin(), lines.end(), std::pair<int, std::string>{4562, "A       "}) - lines.begin();
        EXPECT_EQ(value(lines, 4564, appc), "T4507");
        EXPECT_EQ(value(lines, 4573, appc), "SYM     ");
        EXPECT_EQ(value(lines, 4574, appc), "T4506");
        EXPECT_EQ(value(lines, 4581), padded("PC", 15));
        // 65535 is the largest unsigned 16-bit number; taken as signed it would come out as -1.
        EXPECT_EQ(value(lines, 4565), "65535");
        EXPECT_EQ(value(lines, 4566), "SRV     ");
        // Two entries carry an instance, NP and L. The remoteInstance of T2 does not count here;
        // it appears under 4582 in the detail form.
        EXPECT_EQ(count(lines, 4579), 2u);
        if (!detail) {
            for (int n : {4582, 4583, 4584}) EXPECT_EQ(count(lines, n), 0u) << n;
            continue;
        }
        std::vector<std::string> os;
        for (const auto& [number, text] : lines)
            if (number == 4584) os.push_back(text);
        // All seven entries have this line in the detail form, including the four written without
        // an osType. The ASSERT also guards the indexing below.
        ASSERT_EQ(os.size(), 7u);
        EXPECT_EQ(os[0], "T802");   // 12 has no name
        EXPECT_EQ(os[1], "T802");   // nor has 40
        EXPECT_EQ(os[2], "LINUX");
        // The search from 0 finds T0, which has no remote instance: the line is still shown, as
        // eight blanks.
        EXPECT_EQ(value(lines, 4582, 0), "        ");
        const size_t t2 = std::find(lines.begin(), lines.end(), std::pair<int, std::string>{4562, "T2      "}) - lines.begin();
        EXPECT_EQ(value(lines, 4582, t2), padded("RI", 8));
        EXPECT_EQ(value(lines, 4583, t2), padded("SYS", 21));
    }
}

TEST_F(ClpDirectoryListings, DatabaseEntriesShowTheirTypeReleaseAndAuthentication) {
    addDatabase({{"alias", "R1"}, {"database", "DB1"}, {"type", "1"}, {"node", "N1"}, {"dbType", "KVT DB      " "   8.1.0"},
                 {"authentication", "4"}, {"catalogNode", "-1"}});
    addDatabase({{"alias", "R2"}, {"database", "LONGNAME"}, {"longName", "LONGNAMEISLONGER"}, {"type", "1"},
                 {"node", "N1"}, {"dbType", "ABCDEFGHIJKLMNOPQRST"}, {"authentication", "255"}});
    addDatabase({{"alias", "R3"}, {"database", "DB3"}, {"type", "1"}, {"node", "N1"}, {"dbType", "                    "},
                 {"authentication", "7"}, {"principal", "svc@realm  "}});
    // This entry does have an authentication value, so the missing line checked below is due to
    // its type 3 and not to an absent field.
    addDatabase({{"alias", "G1"}, {"type", "3"}, {"globalName", "/.../cell/" + std::string(100, 'g')},
                 {"authentication", "3"}, {"principal", "p"}});
    const Lines lines = list("LIST DATABASE DIRECTORY");
    EXPECT_EQ(value(lines, 4523), "4");
    std::vector<std::string> releases, names;
    for (const auto& [number, text] : lines) {
        if (number == 4533) releases.push_back(text);
        if (number == 4529) names.push_back(text);
    }
    // The 20-character dbType of R1 opens with the product text, and only the level at its end is
    // shown, without its leading blanks. R2 has no such opening and is shown whole. The blank
    // field of R3 and the absent one of G1 both give a line with an empty value.
    EXPECT_EQ(releases, (std::vector<std::string>{"8.1.0", "ABCDEFGHIJKLMNOPQRST", "", ""}));
    // The long name where it extends the short one; none for the type 3 entry.
    EXPECT_EQ(names, (std::vector<std::string>{"DB1     ", "LONGNAMEISLONGER", "DB3     "}));
    EXPECT_EQ(value(lines, 4532), "N1      ");
    EXPECT_EQ(count(lines, 4536), 2u) << "none for 255 nor for type 3";
    EXPECT_EQ(value(lines, 4536), "T4521");
    EXPECT_EQ(value(lines, 4538), "svc@realm");  // Kerberos with its principal
    EXPECT_EQ(value(lines, 4537), "/.../cell/" + std::string(100, 'g'));
    // Starts six labels from the end, so that the search falls within G1, the last entry, and not
    // on the type line of R1. An entry added after G1, or further labels at its end, would shift
    // this position.
    EXPECT_EQ(value(lines, 4535, lines.size() - 6), "T4503");
    EXPECT_EQ(count(lines, 4540), 0u) << "the node number only with a path";
}

TEST_F(ClpDirectoryListings, ALocalDirectoryOnAPathHidesTheRemoteNode) {
    // This is the file that the listing reads when it is given the instance root as its path, so
    // the entries go here and not into the system database directory.
    const std::string local = m_install.layout().localDatabaseDirectoryFile(0);
    add(local, DirectoryKind::LocalDatabase,
        {{"alias", "L1"}, {"database", "L1"}, {"internalName", "SQL00001"}, {"type", "2"}, {"nodeNumber", "0"}});
    add(local, DirectoryKind::LocalDatabase, {{"alias", "L2"}, {"database", "L2"}, {"type", "1"}});
    const Lines lines = list("LIST DATABASE DIRECTORY ON " + m_install.root());
    EXPECT_EQ(value(lines, 4526), m_install.root());
    EXPECT_EQ(value(lines, 4531), "SQL00001");
    EXPECT_EQ(value(lines, 4532), "") << "a remote entry on a path shows no node";
    // The node number appears because a path was given, and zero is shown as a value like any
    // other.
    EXPECT_EQ(value(lines, 4540), "0");
}

TEST_F(ClpDirectoryListings, DcsEntriesShowTheirFieldsAndReleaseLevel) {
    // The field values test the trimming: ar is shown only up to its tab, parameters and comment
    // lose their trailing blanks, and release 256 is shown in hexadecimal as 0x0100.
    add(m_install.layout().dcsDirectory(), DirectoryKind::Dcs,
        {{"name", "D1"}, {"targetDatabase", "TARGET"}, {"ar", "LIBRARY\tPLUS MORE"}, {"parameters", "a,b  "},
         {"comment", "gateway "}, {"release", "256"}});
    const Lines lines = list("LIST DCS DIRECTORY");
    // Comparing the whole list also catches an extra, missing or misplaced label. Unlike the names
    // in the node and database listings, D1 is shown without padding.
    EXPECT_EQ(lines, (Lines{{4523, "1"}, {4542, "1"}, {4543, "D1"}, {4544, "TARGET"}, {4545, "LIBRARY"}, {4546, "a,b"},
                            {4547, "gateway"}, {4548, "0x0100"}}))
        << clptest::screen();
}

TEST_F(ClpDirectoryListings, AListingThatIsStoppedStillClosesItsScan) {
    addNode({{"name", "L"}, {"protocol", "6"}, {"instance", "I2"}});
    addDatabase({{"alias", "R1"}, {"database", "DB1"}, {"type", "1"}, {"node", "L"}});
    // The handlers are called directly in this test, so the options and the command id are set by
    // hand.
    clp_options_defaults();
    // More listings than a process may hold scans open: each one closes its own.
    for (int32_t id : {CLP_CMD_LIST_NODE_DIRECTORY, CLP_CMD_LIST_DATABASE_DIRECTORY})
        for (int i = 0; i < SQLE_MAX_SCANS + 2; ++i) {
            clptest::screen().clear();
            clp_set_cmd_id(id);
            // The stop is set before the handler runs, so the listing meets it before its first
            // entry. It is reset before the ASSERT below, which could otherwise leave the test
            // with the stop still set.
            clp_stop_input = 1;
            EXPECT_EQ(clp_handler_of(id)(), 0);
            clp_stop_input = 0;
            // If a stopped listing left its scan open, the scans would run out before the loop
            // ends and a later listing would fail here.
            ASSERT_EQ(clp_cmdcb_sqlca().sqlcode, 0) << id << " listing " << i << ": " << clptest::screen();
            const Lines lines = labels();
            // The count is printed ahead of the entries, so it appears even though the listing is
            // stopped.
            EXPECT_EQ(value(lines, 4523), "1");
            // Adding the two counts lets one check serve both commands.
            EXPECT_EQ(count(lines, 4561) + count(lines, 4527), 0u) << "no entry after the stop";
        }
}

}  // namespace
