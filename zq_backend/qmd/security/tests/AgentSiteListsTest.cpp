// The listings of agent sites: the plain listing, the listings by source,
// target and program over a small fixture of linked rows, the sites that
// can serve a step, the password migration walks and the name lists.
#include <algorithm>
#include <memory>

#include "BusinessView.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "agentsitetesting.h"

namespace {

using sitetest::Names;
using sitetest::text;

// The listed names in name order, for the listings whose order is open.
Names sorted(Names names) {
    // Takes a copy, so the caller's list keeps its order. Capitals sort before small letters: H2
    // comes before h1 in the host name test.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds nothing to the database fixture; it gives the tests their suite name and is the base of
// AgentSiteQueries.
class AgentSiteLists : public sitetest::SiteDatabase {};

TEST_F(AgentSiteLists, AnEmptyTableEndsAtOnceAndLeavesNoListing) {
    AgentSite site;
    ZQRC rc = site.listFirst();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::listFirst"));
    EXPECT_EQ(rc.token(0), ZQSTRING("AgentSite"));
    // The second token would name the last loaded row; with no row read it stays empty.
    EXPECT_TRUE(rc.token(1).empty());
    // The failed start has already closed the listing, so the next call reports kNoListing and not
    // a second kNotFound.
    EXPECT_EQ(site.listNext(), qmd::kNoListing);
    EXPECT_EQ(site.getModuleName(), ZQSTRING("RZT2AGNT")) << "nothing loaded";
}

TEST_F(AgentSiteLists, ThreeSitesThenTheEndThenNoListing) {
    AgentSite a, b, c;
    createSite(a, "a");
    createSite(b, "b");
    createSite(c, "c");
    AgentSite site;
    ASSERT_EQ(site.listFirst(), 0);
    ASSERT_EQ(site.listNext(), 0);
    ASSERT_EQ(site.listNext(), 0);
    // The order of the plain listing is open, so the test takes the third name from the object and
    // does not expect "c".
    const ZQSTRING third = site.getName();
    const ZQRC rc = site.listNext();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::listNext"));
    // The end is reported with the name of the row at which the listing stood.
    EXPECT_EQ(rc.token(1), third);
    EXPECT_EQ(site.getName(), third) << "the last row stays loaded";
    EXPECT_TRUE(site.isValid());
    // kNotFound comes once, at the end; from then on the object has no listing.
    EXPECT_EQ(site.listNext(), qmd::kNoListing);
}

// Sources S1 and S2, target T1; tables D1 and D2 of S1, D3 of T1, D4 of S2;
// step 1 reads D1 and D2 and writes D3, step 2 reads D4 and writes nothing.
// Site a serves S1 and T1, b only S1, c T1 and S2, d S2 and T1, e nothing;
// program P runs on a and c.
class AgentSiteQueries : public AgentSiteLists {
protected:
    // The order matters: resources and sites must be stored before the links, which are built from
    // their ids.
    void SetUp() override {
        AgentSiteLists::SetUp();
        createNamed(s1, "S1");
        createNamed(s2, "S2");
        createNamed(t1, "T1", 1);
        // Named so that name order differs from the order of creation.
        for (const char* name : {"d", "c", "b", "a", "e"}) {
            // The vector moves its elements as it grows; held by pointer, a site keeps the address
            // that site() hands out.
            sites.push_back(std::make_unique<AgentSite>());
            createSite(*sites.back(), name);
        }
        ASSERT_EQ(program.setName("P"), 0);
        ASSERT_EQ(program.create(1), 0);
        ASSERT_EQ(program.insertAgentSite(site("a")), 0);
        ASSERT_EQ(program.insertAgentSite(site("c")), 0);
        serves("a", s1);
        serves("a", t1);
        serves("b", s1);
        serves("c", t1);
        serves("c", s2);
        serves("d", s2);
        serves("d", t1);
        // The tables appear here only as ids at the ends of relations.
        owns(s1, "D000000001");
        owns(s1, "D000000002");
        owns(t1, "D000000003");
        owns(s2, "D000000004");
        writeStep("B000000001");
        writeStep("B000000002");
        // Two inputs of the same source let a site that serves S1 be reached twice, once through
        // each table. The test of the available agents relies on this to show that a site is
        // listed once.
        relate("BV_TO_Input_DR", "B000000001", "D000000001");
        relate("BV_TO_Input_DR", "B000000001", "D000000002");
        relate("BV_TO_Output_DR", "B000000001", "D000000003");
        relate("BV_TO_Input_DR", "B000000002", "D000000004");
    }

    // Gives null for a name that SetUp did not create; serves uses the result unchecked, so pass
    // it only names from the fixture.
    AgentSite* site(const char* name) {
        for (auto& s : sites)
            if (s->getName() == ZQSTRING(name)) return s.get();
        return nullptr;
    }
    // The id of the site goes first, although the relation's name begins with IR; owns below
    // passes the resource first.
    void serves(const char* name, const InformationResource& ir) {
        relate("IR_TO_AgentSite", text(site(name)->getDIRId().toString()), text(ir.getDIRId().toString()));
    }
    void owns(const InformationResource& ir, const char* table) {
        relate("IR_TO_DR_Rel", text(ir.getDIRId().toString()), table);
    }
    // Written by SQL, so the test needs no BusinessView object to store a step. A failing ASSERT
    // leaves only this helper; SetUp itself goes on to its next line.
    void writeStep(const char* id) {
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("businessview") +
                          " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                          " populationType) VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, 'step " + id +
                          "', 'Development', 0, 0, 0, 0)"),
                  0);
    }
    InformationResource s1, s2, t1;
    std::vector<std::unique_ptr<AgentSite>> sites;
    ProgFunc program;
};

// The results are compared unsorted because name order is part of the promise. In order of
// creation S1 would give b, a and T1 would give d, c, a.
TEST_F(AgentSiteQueries, BySourceAndByTargetInNameOrderAndTheSameSites) {
    AgentSite listed;
    DIRId s1Id = s1.getDIRId(), t1Id = t1.getDIRId();
    EXPECT_EQ(walk(listed, listed.listFirstBySrc(s1Id)), (Names{"a", "b"}));
    EXPECT_EQ(walk(listed, listed.listFirstByTar(s1Id)), (Names{"a", "b"}));
    EXPECT_EQ(walk(listed, listed.listFirstByTar(t1Id)), (Names{"a", "c", "d"}));
    EXPECT_EQ(walk(listed, listed.listFirstBySrc(t1Id)), (Names{"a", "c", "d"}));
}

TEST_F(AgentSiteQueries, SitesThatServeBothResources) {
    AgentSite listed;
    DIRId s1Id = s1.getDIRId(), s2Id = s2.getDIRId(), t1Id = t1.getDIRId();
    // S2 is served by c and d, T1 by a, c and d, which leaves c and d. The order is open here,
    // hence sorted.
    EXPECT_EQ(sorted(walk(listed, listed.listFirstBySrcTar(s2Id, t1Id))), (Names{"c", "d"}));
    // S1 has a and b, T1 has a, c and d: only a is in both.
    EXPECT_EQ(walk(listed, listed.listFirstBySrcTar(s1Id, t1Id)), (Names{"a"}));
    // S1 has a and b, S2 has c and d, so the two share no site, and the first call already reports
    // the end under its own method name.
    const ZQRC rc = listed.listFirstBySrcTar(s1Id, s2Id);
    EXPECT_EQ(rc, qmd::kNotFound) << "no site serves both";
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::listFirstBySrcTar"));
}

TEST_F(AgentSiteQueries, SitesOfAProgramAndOfAProgramWithResources) {
    AgentSite listed;
    DIRId s1Id = s1.getDIRId(), s2Id = s2.getDIRId(), t1Id = t1.getDIRId(), pId = program.getDIRId();
    EXPECT_EQ(sorted(walk(listed, listed.listFirstByUDP(pId))), (Names{"a", "c"}));
    EXPECT_EQ(walk(listed, listed.listFirstBySrcUDP(s1Id, pId)), (Names{"a"}));
    EXPECT_EQ(walk(listed, listed.listFirstByTarUDP(s1Id, pId)), (Names{"a"}));
    // T1 is served by a, c and d, and P runs on a and c, so d drops out.
    EXPECT_EQ(sorted(walk(listed, listed.listFirstByTarUDP(t1Id, pId))), (Names{"a", "c"}));
    EXPECT_EQ(walk(listed, listed.listFirstBySrcTarUDP(s1Id, t1Id, pId)), (Names{"a"}));
    // c and d serve both S2 and T1; P then keeps c.
    EXPECT_EQ(walk(listed, listed.listFirstBySrcTarUDP(s2Id, t1Id, pId)), (Names{"c"}));
    // S2 does have sites, so the miss comes from the second id alone, which belongs to a resource.
    EXPECT_EQ(listed.listFirstBySrcUDP(s2Id, s1Id), qmd::kNotFound) << "an id that is no program";
}

TEST_F(AgentSiteQueries, SitesThatServeAnInputAndAnOutputOfTheStepOnceEach) {
    BusinessView step;
    // The id must match the one writeStep stored in SetUp.
    DIRId stepId(ZQSTRING("B000000001"));
    ASSERT_EQ(step.retrieveId(stepId), 0);
    AgentSite listed;
    // a serves S1 (D1 and D2, both inputs) and T1 (D3, the output): once.
    // b serves inputs only, c and d the output only among these tables.
    EXPECT_EQ(walk(listed, listed.listFirstAvailableAgent(&step)), (Names{"a"}));
    // Site b also serves the target: both now, each once.
    serves("b", t1);
    // Each of the two sites now matches both inputs with the one output, two combinations per
    // site, yet each name may appear once.
    EXPECT_EQ(sorted(walk(listed, listed.listFirstAvailableAgent(&step))), (Names{"a", "b"}));

    // c and d serve S2, the owner of the input D4, but the step has no output relation; serving
    // the input alone is not enough.
    BusinessView noOutput;
    DIRId secondId(ZQSTRING("B000000002"));
    ASSERT_EQ(noOutput.retrieveId(secondId), 0);
    const ZQRC rc = listed.listFirstAvailableAgent(&noOutput);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::listFirstAvailableAgent"));
    // A step that was never loaded gives the same kNotFound, not a code of its own.
    BusinessView unstored;
    EXPECT_EQ(listed.listFirstAvailableAgent(&unstored), qmd::kNotFound);
}

TEST_F(AgentSiteQueries, AListingFirstMethodStartsItsOwnSelection) {
    AgentSite listed;
    DIRId s1Id = s1.getDIRId(), s2Id = s2.getDIRId();
    // One of five rows is read and the listing is left open on purpose. If the next call carried
    // it on, sites that do not serve S1 would turn up in the names.
    ASSERT_EQ(listed.listFirst(), 0);
    EXPECT_EQ(walk(listed, listed.listFirstBySrc(s1Id)), (Names{"a", "b"}));
    ASSERT_EQ(listed.listFirst(), 0);
    // A first call that finds nothing replaces the open listing too: listNext must not return to
    // the four rows still unread.
    ASSERT_EQ(listed.listFirstBySrcTar(s1Id, s2Id), qmd::kNotFound);
    EXPECT_EQ(listed.listNext(), qmd::kNoListing);
}

TEST_F(AgentSiteQueries, AListedSiteReadsTheRelationsOfItsOwnRow) {
    AgentSite listed;
    DIRId t1Id = t1.getDIRId();
    std::vector<int> counts;
    ZQRC rc = listed.listFirstByTar(t1Id);
    for (; rc == 0; rc = listed.listNext()) {
        ZQRC read;
        // One object runs through all rows, so its collection has to follow the row now loaded. a,
        // c and d serve two resources each.
        counts.push_back(listed.getSiteIRList()->entries(read));
        EXPECT_EQ(read, 0);
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 2}));
    // A collection kept from the row before would count 2 again; b serves S1 alone, so its 1 shows
    // that the load read anew.
    ASSERT_EQ(listed.retrieve("b"), 0);
    ZQRC read;
    EXPECT_EQ(listed.getSiteIRList()->entries(read), 1) << "a load reads its own row's relations too";
}

// The migration walks as the control-database migration runs them: form 1
// rows through listFirstEncryptedNonBinary and listNext, then form 0 rows
// through listFirstUnEncrypted and listNextUnEncrypted, each with an old
// password re-stored in the binary form.
TEST_F(AgentSiteLists, TheMigrationWalksBringOlderRowsToTheBinaryForm) {
    std::string olderClear;
    // The call returns the stored form and puts the clear text it stands for into olderClear,
    // which the expectations below use.
    const std::string older = irtest::olderForm(olderClear);
    writeSite({.id = "0000000001", .name = "clear1", .password = "open1", .encrypted = 0});
    writeSite({.id = "0000000002", .name = "older", .password = older, .encrypted = 1});
    writeSite({.id = "0000000003", .name = "clear2", .password = "open2", .encrypted = 0});
    writeSite({.id = "0000000004", .name = "none", .encrypted = 0});
    AgentSite current;
    // Already in the binary form when stored, so neither walk may bring it up; the list of
    // migrated rows below has no entry for it.
    createSite(current, "current", "", "now");

    AgentSite site;
    Names migrated;
    // The next method is a parameter because the two walks go on with different ones, on the same
    // object.
    const auto migrate = [&](ZQRC rc, ZQRC (AgentSite::*next)()) {
        for (; rc == 0; rc = (site.*next)()) {
            // The walk still moves on, because continue runs the step of the loop. The row "none"
            // passes here and keeps its form 0.
            if (site.getOldSitePassword().empty()) continue;
            migrated.push_back(text(site.getName()) + "=" + text(site.getOldSitePassword()));
            // The row is changed through the very object that carries the listing, so update must
            // leave the listing open for the next call.
            ASSERT_EQ(site.setSitePassword(site.getOldSitePassword()), 0);
            ASSERT_EQ(site.update(), 0);
        }
        // Reaching the end and not some other failure shows that the walk saw all its rows.
        EXPECT_EQ(rc, qmd::kNotFound);
    };
    migrate(site.listFirstEncryptedNonBinary(), &AgentSite::listNext);
    migrate(site.listFirstUnEncrypted(), &AgentSite::listNextUnEncrypted);
    EXPECT_EQ(sorted(migrated), (Names{"clear1=open1", "clear2=open2", "older=" + olderClear}));

    for (const char* name : {"clear1", "older", "clear2", "current"}) {
        // Form 2 is the binary one; the old text column must be empty afterwards, so that no
        // readable password stays behind.
        EXPECT_EQ(siteNumber("encrypted", name), 2) << name;
        EXPECT_EQ(siteText("sitePassword", name), "") << name;
    }
    EXPECT_EQ(siteNumber("encrypted", "none"), 0) << "no password, nothing to store";
    // Read back by a fresh object, so the password comes from the stored row and not from what the
    // walk left in memory.
    for (const auto& [name, password] : {std::pair<const char*, std::string>{"clear1", "open1"},
                                          {"older", olderClear}, {"current", "now"}}) {
        AgentSite loaded;
        ASSERT_EQ(loaded.retrieve(name), 0);
        EXPECT_EQ(text(loaded.getSitePassword()), password) << name;
    }
}

TEST_F(AgentSiteLists, TheClearRowsListingTakesTheOldColumnAsStored) {
    // The row holds both an old password and binary bytes, to show which of the two this listing
    // reads.
    writeSite({.id = "0000000001", .name = "clear", .password = "open", .encrypted = 0,
               .binaryPassword = std::string("\x01\x02\x03\x04", 4)});
    writeSite({.id = "0000000002", .name = "bare", .encrypted = 0});
    AgentSite site;
    // A value set beforehand serves as a marker: a listing that wrote to the password would
    // replace it.
    ASSERT_EQ(site.setSitePassword("mine"), 0);
    ASSERT_EQ(site.listFirstUnEncrypted(), 0);
    EXPECT_EQ(site.getOldSitePassword(), ZQSTRING("open"));
    EXPECT_EQ(site.getSitePassword(), ZQSTRING("mine")) << "the password stays as it was";
    ASSERT_EQ(site.listNextUnEncrypted(), 0);
    // The object still held "open" from the first row; NULL has to clear it, or the migration
    // would store one site's password for another.
    EXPECT_TRUE(site.getOldSitePassword().empty()) << "a NULL column after one with a value";
    EXPECT_EQ(site.getSitePassword(), ZQSTRING("mine")) << "never stored bytes taken as a password";
    EXPECT_EQ(site.listNextUnEncrypted(), qmd::kNotFound);
}

TEST_F(AgentSiteLists, ARowWithoutPasswordsAfterOneWithThemLoadsEmptyPasswords) {
    AgentSite withPassword;
    createSite(withPassword, "a", "", "secret");
    writeSite({.id = "0000000009", .name = "b"});
    AgentSite site;
    Names seen;
    // One object reads both rows. A password left over from a would show as b=secret.
    for (ZQRC rc = site.listFirst(); rc == 0; rc = site.listNext())
        seen.push_back(text(site.getName()) + "=" + text(site.getSitePassword()));
    EXPECT_EQ(sorted(seen), (Names{"a=secret", "b="}));
}

TEST_F(AgentSiteLists, HostNamesOfSitesThenOfResourcesEachOnce) {
    // Sites (in listing order) h1, empty, H2, h1; resources (in name order) h2, h1, h3.
    const char* hosts[] = {"h1", "", "H2", "h1"};
    // Gives the ids 0000000001 to 0000000004 and the names site0 to site3.
    for (int i = 0; i < 4; ++i)
        writeSite({.id = "000000000" + std::to_string(i + 1), .name = "site" + std::to_string(i),
                   .hostName = hosts[i]});
    writeRow({.id = "R000000001", .name = "r1", .hostName = "h2"});
    writeRow({.id = "R000000002", .name = "r2", .hostName = "h1"});
    writeRow({.id = "R000000003", .name = "r3", .hostName = "h3"});
    // Starts as a failure, so the 0 expected below must have been set by the call.
    ZQRC rc(1, 0, ZQRC::WhsQMD);
    const ZQLIST<ZQSTRING> names = AgentSite::getZQDefinedHostnames(rc);
    EXPECT_EQ(rc, 0);
    Names got;
    for (const ZQSTRING& n : names) got.push_back(text(n));
    // Only the first two names are sorted, as the sites' order is open; the minimum keeps the
    // range inside a shorter list.
    const Names siteHosts(got.begin(), got.begin() + std::min<std::size_t>(2, got.size()));
    EXPECT_EQ(sorted(siteHosts), (Names{"H2", "h1"})) << "the sites' hosts first, case counts";
    EXPECT_EQ(got.size(), 4u);
    // Seven values go in. The empty one, the second h1 of the sites and the h1 of the resources
    // drop out, which leaves four; h2 stays because H2 differs in case.
    EXPECT_EQ(Names(got.begin() + 2, got.end()), (Names{"h2", "h3"}));
}

TEST_F(AgentSiteLists, HostNamesOfResourcesAloneAndTheDefaultModuleOnce) {
    writeRow({.id = "R000000001", .name = "r1", .hostName = "h2"});
    // No site is stored yet, so the name can come from the resource alone.
    ZQRC rc;
    const ZQLIST<ZQSTRING> hosts = AgentSite::getZQDefinedHostnames(rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(hosts.entries(), 1u);
    EXPECT_EQ(hosts.at(0), ZQSTRING("h2"));

    // Neither site sets a module, so both store the default one, and the list must show it once.
    AgentSite a, b;
    createSite(a, "a");
    createSite(b, "b");
    const ZQLIST<ZQSTRING> modules = AgentSite::getZQDefinedAgentModuleNames(rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(modules.entries(), 1u);
    EXPECT_EQ(modules.at(0), ZQSTRING("RZT2AGNT"));
}

}  // namespace
