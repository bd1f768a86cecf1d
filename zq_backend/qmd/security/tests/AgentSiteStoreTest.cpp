// Storing and loading agent sites: the row, the binary password form and
// the older forms, the loads, the duplicate name, destroyId and isInUse.
#include <sqlext.h>

#include <memory>

#include "InformationResource.h"
#include "ProgFunc.h"
#include "agentsitetesting.h"
#include "passwordcipher.h"

namespace {

using sitetest::text;

// Adds nothing to the shared fixture; the name only groups these tests. Most tests write a row
// through the class or straight into the table, then read it back through a second object or by
// column, so a value that lives only in the first object cannot pass.
class AgentSiteStore : public sitetest::SiteDatabase {};

// Sets each field before create, then reads the row through two separate paths, by name and by id,
// into objects that never held the values.
TEST_F(AgentSiteStore, EveryFieldIsStoredAndLoadedByNameAndById) {
    AgentSite site;
    ASSERT_EQ(site.setName("site"), 0);
    ASSERT_EQ(site.setShortDescription("short"), 0);
    ASSERT_EQ(site.setSiteHostName("host.example"), 0);
    ASSERT_EQ(site.setSiteOS(OS_LINUX), 0);
    ASSERT_EQ(site.setSiteUserId("agent"), 0);
    ASSERT_EQ(site.setContact("someone"), 0);
    ASSERT_EQ(site.setModuleName("AGENTD"), 0);
    ASSERT_EQ(site.setZQdefault(1), 0);
    ASSERT_EQ(site.create(1), 0);
    EXPECT_TRUE(site.isValid());
    DIRId id = site.getDIRId();
    EXPECT_FALSE(id.isUnset());

    AgentSite byName, byId;
    ASSERT_EQ(byName.retrieve("site"), 0);
    ASSERT_EQ(byId.retrieveId(id), 0);
    // Both loads go through the same checks, so a column that one of the two paths leaves out
    // shows up here.
    for (AgentSite* loaded : {&byName, &byId}) {
        EXPECT_TRUE(loaded->isValid());
        EXPECT_EQ(loaded->getDIRId(), id);
        EXPECT_EQ(loaded->getShortDescription(), ZQSTRING("short"));
        EXPECT_EQ(loaded->getSiteHostName(), ZQSTRING("host.example"));
        EXPECT_EQ(loaded->getSiteOS(), OS_LINUX);
        EXPECT_EQ(loaded->getSiteUserId(), ZQSTRING("agent"));
        EXPECT_EQ(loaded->getContact(), ZQSTRING("someone"));
        EXPECT_EQ(loaded->getModuleName(), ZQSTRING("AGENTD"));
        EXPECT_TRUE(loaded->getZQdefault());
    }

    // The update goes through a loaded object, not the created one, so a load must leave the
    // object able to write its row back. A third object reads the result.
    ASSERT_EQ(byName.setContact("another"), 0);
    ASSERT_EQ(byName.update(), 0);
    AgentSite again;
    ASSERT_EQ(again.retrieveId(id), 0);
    EXPECT_EQ(again.getContact(), ZQSTRING("another"));
}

// Without a password nothing is enciphered: the form number stays 0 instead of the 2 that a stored
// binary password gets.
TEST_F(AgentSiteStore, AnEmptyPasswordWritesNoPasswordAtAll) {
    AgentSite site;
    createSite(site, "open");
    // siteBytes gives an optional, so this asks for a value of zero length; an optional holding no
    // value would not compare equal.
    EXPECT_EQ(siteBytes("BinarySitePassword", "open"), std::string());
    EXPECT_EQ(siteText("sitePassword", "open"), "");
    EXPECT_EQ(siteNumber("encrypted", "open"), 0);
}

// The Done-when's row: three units, 8 bytes, form 2, read back equal.
TEST_F(AgentSiteStore, AThreeUnitPasswordIsStoredInTheBinaryForm) {
    AgentSite site;
    createSite(site, "s", "", "p\u00e9w");
    EXPECT_EQ(site.getEncrypted(), 2);
    const std::optional<std::string> stored = siteBytes("BinarySitePassword", "s");
    ASSERT_TRUE(stored);
    // The zero unit that ends the text is stored too: 3 units and the terminator are 4 units, at 2
    // bytes each 8 bytes.
    ASSERT_EQ(stored->size(), 8u);
    // The cipher call works in place, so it gets a copy. Mode 0 deciphers here; the form 1 test
    // below uses mode 1 to encipher.
    std::string plain = *stored;
    std::string reason;
    ASSERT_EQ(cipherWithSystemKey(0, plain, reason), 0) << reason;
    EXPECT_EQ(unitsFromLittleEndian(plain), std::u16string(u"p\u00e9w") + u'\0');
    EXPECT_EQ(siteNumber("encrypted", "s"), 2);
    EXPECT_EQ(siteText("sitePassword", "s"), "");

    AgentSite loaded;
    ASSERT_EQ(loaded.retrieve("s"), 0);
    // The loaded password is the three units without the stored terminator.
    EXPECT_EQ(loaded.getSitePassword(), ZQSTRING(u"p\u00e9w"));
    EXPECT_TRUE(loaded.getOldSitePassword().empty());
}

// A row of an older release, form 1: the enciphered 8-bit password in the
// old column. The migration's step (set it as the password, update) leaves
// the row in form 2 with the old column empty.
TEST_F(AgentSiteStore, AnOlderRowInFormOneIsRestoredInFormTwo) {
    std::string clear;
    const std::string older = irtest::olderForm(clear);
    writeSite({.id = "0000000007", .name = "old", .password = older, .encrypted = 1});
    AgentSite site;
    ASSERT_EQ(site.retrieve("old"), 0);
    // In form 1 the deciphered text is offered only as the old password. The current password
    // stays empty until a caller sets it, which is why the migration has to copy one to the other.
    EXPECT_EQ(text(site.getOldSitePassword()), clear);
    EXPECT_TRUE(site.getSitePassword().empty());
    ASSERT_EQ(site.setSitePassword(site.getOldSitePassword()), 0);
    ASSERT_EQ(site.update(), 0);
    EXPECT_EQ(siteNumber("encrypted", "old"), 2);
    EXPECT_EQ(siteText("sitePassword", "old"), "");
    // Each 8-bit character is widened to one 16-bit unit before enciphering. Comparing the bytes
    // for equality relies on the same text and key giving the same cipher bytes each time.
    EXPECT_EQ(siteBytes("BinarySitePassword", "old"), irtest::storedForm(std::u16string(clear.begin(), clear.end())));
    AgentSite loaded;
    ASSERT_EQ(loaded.retrieve("old"), 0);
    EXPECT_EQ(text(loaded.getSitePassword()), clear);
    EXPECT_TRUE(loaded.getOldSitePassword().empty());
}

// A row in form 1 that has a binary value too: at most half as many units
// as bytes, up to the first zero unit.
TEST_F(AgentSiteStore, ABinaryValueOfAFormOneRowGivesAtMostHalfItsBytes) {
    // The three units give 6 bytes and the extra one makes 7, so at most 7 / 2 = 3 units are read
    // and the odd byte is dropped. With no zero unit present, only this length limit ends the
    // text.
    std::string bytes = littleEndianBytes(u"abc");  // no zero unit
    bytes += 'x';                                   // and an odd byte
    std::string reason;
    ASSERT_EQ(cipherWithSystemKey(1, bytes, reason), 0) << reason;
    writeSite({.id = "0000000007", .name = "odd", .encrypted = 1, .binaryPassword = bytes});
    AgentSite site;
    ASSERT_EQ(site.retrieve("odd"), 0);
    EXPECT_EQ(site.getSitePassword(), ZQSTRING("abc"));
}

// Loading must overwrite what the object held, even when the columns carry no value.
TEST_F(AgentSiteStore, NullPasswordColumnsLoadAsEmptyPasswords) {
    writeSite({.id = "0000000007", .name = "nulls"});
    AgentSite site;
    // A password left from before the load would show if a NULL column were simply skipped.
    ASSERT_EQ(site.setSitePassword("before"), 0);
    ASSERT_EQ(site.retrieve("nulls"), 0);
    EXPECT_TRUE(site.getSitePassword().empty());
    EXPECT_TRUE(site.getOldSitePassword().empty());
    EXPECT_EQ(site.getModuleName(), ZQSTRING()) << "a NULL column is the empty text";
}

// The Part marks the site stored after any failed insert but a duplicate, so
// that an update works on a row that is not there; here only a stored row
// makes a site stored.
TEST_F(AgentSiteStore, OnlyASuccessfulInsertMakesASiteStored) {
    AgentSite first;
    createSite(first, "same");
    AgentSite second;
    ASSERT_EQ(second.setName("same"), 0);
    // The name is already taken by the first site, so this insert fails on the name alone. Callers
    // tell this case from other failures by the code and by the secondary code -803.
    ZQRC rc = second.create(1);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::create"));
    EXPECT_EQ(rc.token(0), ZQSTRING("AgentSite"));
    EXPECT_EQ(rc.token(1), ZQSTRING("same"));
    EXPECT_FALSE(second.isValid());

    // Without its table the next insert fails for a reason other than a duplicate, which gives the
    // second kind of failure to compare.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("AgentSite")), 0);
    AgentSite third;
    ASSERT_EQ(third.setName("nowhere"), 0);
    rc = third.create(1);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc.GetSecondaryCode(), -803);
    EXPECT_FALSE(third.isValid());
    EXPECT_EQ(third.update(), qmd::kNotStored) << "no update of a row that was never written";
}

// Names stay unique on update as well as on insert. The failure carries the same code as in
// create, and only the method name in the record tells the two apart.
TEST_F(AgentSiteStore, ARenameOntoAnotherSitesNameIsADuplicate) {
    AgentSite a, b;
    createSite(a, "a");
    createSite(b, "b");
    ASSERT_EQ(b.setName("a"), 0);
    const ZQRC rc = b.update();
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::update"));
}

// A failed load by name, by id or of the default leaves the object as it was, still valid and with
// its old fields, so a caller can go on using it.
TEST_F(AgentSiteStore, LoadsThatFindNothingChangeNothing) {
    AgentSite site;
    createSite(site, "kept", "h");
    ZQRC rc = site.retrieve("missing");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::retrieve"));
    EXPECT_EQ(rc.token(0), ZQSTRING("AgentSite"));
    EXPECT_EQ(rc.token(1), ZQSTRING("missing"));
    // No row has this id; the record's second token gives back the id that was asked for.
    DIRId none(ZQSTRING("0000009999"));
    rc = site.retrieveId(none);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::retrieveId"));
    EXPECT_EQ(rc.token(1), ZQSTRING("0000009999"));
    rc = site.retrieveDefault();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::retrieveDefault"));
    // The default is looked up without a name or id, so the record has no key to put in its
    // tokens.
    EXPECT_TRUE(rc.token(0).empty());
    EXPECT_EQ(site.getName(), ZQSTRING("kept"));
    EXPECT_EQ(site.getSiteHostName(), ZQSTRING("h"));
    EXPECT_TRUE(site.isValid());
    // Pasted between quotes in a statement, this text would turn the condition into name = 'kept'
    // OR 'a' = 'a' and find the stored row. Not found means the whole text was compared as one
    // name.
    EXPECT_EQ(site.retrieve("kept' OR 'a' = 'a"), qmd::kNotFound) << "a value, not SQL";
}

TEST_F(AgentSiteStore, TheDefaultSiteIsOneMarkedDefault) {
    AgentSite plain, marked;
    createSite(plain, "plain");
    // The flag must be set before createSite, which writes the row. The marked site is stored
    // second, so loading simply the first stored site would not pass.
    ASSERT_EQ(marked.setZQdefault(1), 0);
    createSite(marked, "marked");
    AgentSite loaded;
    ASSERT_EQ(loaded.retrieveDefault(), 0);
    EXPECT_EQ(loaded.getName(), ZQSTRING("marked"));
    // A second default does not clear the first.
    AgentSite second;
    ASSERT_EQ(second.setZQdefault(1), 0);
    createSite(second, "second");
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("AgentSite") + " WHERE ZQdefault = 1"), 2);
    // With two sites marked, which one is loaded is left open; the check asks only that it is a
    // marked one.
    ASSERT_EQ(loaded.retrieveDefault(), 0);
    EXPECT_TRUE(loaded.getZQdefault());
}

// The local site is stored between two sites with host names, so neither the first nor the last
// row stored is the right answer.
TEST_F(AgentSiteStore, TheLocalSiteIsOneWithoutHostName) {
    AgentSite h1, local, h2;
    createSite(h1, "h1", "h1");
    createSite(local, "local", "");
    createSite(h2, "h2", "h2");
    AgentSite found;
    ASSERT_EQ(found.retrieveLocal(), 0);
    EXPECT_EQ(found.getName(), ZQSTRING("local"));

    DIRId id = local.getDIRId();
    ASSERT_EQ(AgentSite::destroyId(id, 0), 0);
    const ZQRC rc = found.retrieveLocal();
    EXPECT_EQ(rc, qmd::kNotFound);
    // The outer method is named in the record's comment, so a caller can see which look-up failed.
    EXPECT_NE(std::string(rc.GetComment().toAscii()).find("Called from AgentSite::retrieveLocal"), std::string::npos);
}

// Asked to delete relations too, destroyId first checks for use and refuses before it deletes
// anything: the site row and its resource link are both still there.
TEST_F(AgentSiteStore, ASiteThatAStepUsesIsNotDestroyedWithItsRelations) {
    AgentSite site;
    createSite(site, "used");
    const std::string siteId = text(site.getDIRId().toString());
    // No step is stored under this id; the relation row alone is enough to count as use.
    relate("BV_TO_AgentSite", siteId, "S000000001");
    relate("IR_TO_AgentSite", siteId, "R000000001");
    DIRId id = site.getDIRId();
    ZQRC rc = AgentSite::destroyId(id, 1);
    EXPECT_EQ(rc, qmd::kSiteInUse);
    // The refusal is recorded by isInUse, and destroyId appears only in the comment text.
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("AgentSite::isInUse"));
    EXPECT_NE(std::string(rc.GetComment().toAscii()).find("AgentSite::destroyId"), std::string::npos);
    EXPECT_EQ(siteRows(), 1);
    EXPECT_EQ(relationRows("IR_TO_AgentSite"), 1);

    // With 0 the use check is not made: the step's relation row is still there, yet the site is
    // deleted.
    ASSERT_EQ(AgentSite::destroyId(id, 0), 0);
    EXPECT_EQ(siteRows(), 0);
    EXPECT_EQ(relationRows("BV_TO_AgentSite"), 1) << "the relation rows stay";
    // The step's relation row still names the deleted site, but with 1 the answer is now not found
    // instead of in use, so a missing site is reported ahead of its leftover links.
    for (int destroyRel : {0, 1}) {
        rc = AgentSite::destroyId(id, destroyRel);
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_NE(std::string(rc.GetComment().toAscii()).find("AgentSite::destroyId"), std::string::npos);
    }
}

TEST_F(AgentSiteStore, DestroyWithRelationsDeletesTheSitesLinks) {
    AgentSite site, other;
    createSite(site, "free");
    createSite(other, "other");
    const std::string siteId = text(site.getDIRId().toString());
    relate("IR_TO_AgentSite", siteId, "R000000001");
    // In this relation the site's id is the second of the pair, while in IR_TO_AgentSite it is the
    // first, so the delete has to match a different side in each table.
    relate("UDP_TO_AgentSite", "P000000001", siteId);
    relate("IR_TO_AgentSite", text(other.getDIRId().toString()), "R000000001");
    EXPECT_EQ(site.isInUse(), 0) << "sources, targets and programs do not make a site in use";
    DIRId id = site.getDIRId();
    ASSERT_EQ(AgentSite::destroyId(id, 1), 0);
    // The one row left is the other site's.
    EXPECT_EQ(siteRows(), 1);
    EXPECT_EQ(relationRows("IR_TO_AgentSite"), 1) << "the other site's link stays";
    EXPECT_EQ(relationRows("UDP_TO_AgentSite"), 0);
}

TEST_F(AgentSiteStore, ASiteIsLoadedByKindAndReadsItsRelatedObjects) {
    AgentSite site;
    createSite(site, "site");
    InformationResource source;
    createNamed(source, "source");
    ProgFunc program;
    ASSERT_EQ(program.setName("program"), 0);
    ASSERT_EQ(program.create(1), 0);
    // Both ends must be stored before they are linked. A second insert of the same pair is refused
    // with its own code instead of being ignored.
    ASSERT_EQ(program.insertAgentSite(&site), 0);
    EXPECT_EQ(program.insertAgentSite(&site), qmd::kDuplicateTarget);
    relate("IR_TO_AgentSite", text(site.getDIRId().toString()), text(source.getDIRId().toString()));

    DIRId id = site.getDIRId();
    ZQRC rc;
    // The caller owns the object returned, hence the unique_ptr. It comes back as the base type,
    // and the cast below proves that the kind asked for chose the class.
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::AgentSiteType, rc));
    ASSERT_EQ(rc, 0);
    auto* byKind = dynamic_cast<AgentSite*>(loaded.get());
    ASSERT_NE(byKind, nullptr);
    EXPECT_EQ(byKind->getName(), ZQSTRING("site"));
    // The link was written from the program's side and is read here from the site's side, through
    // an object loaded by id alone.
    ProgFunc* related = byKind->getSiteUDPList()->getFirst(rc);
    ASSERT_NE(related, nullptr) << rc.GetCode();
    EXPECT_EQ(related->getName(), ZQSTRING("program"));
    InformationResource* reached = byKind->getSiteIRList()->getFirst(rc);
    ASSERT_NE(reached, nullptr) << rc.GetCode();
    EXPECT_EQ(reached->getName(), ZQSTRING("source"));
}

TEST_F(AgentSiteStore, AProgramLinksOnlyStoredSites) {
    ProgFunc program;
    AgentSite site;
    // Neither object is stored here, and the program's own state is reported first. Once the
    // program is stored, the same site is refused as a null object, just like a null pointer.
    EXPECT_EQ(program.insertAgentSite(&site), qmd::kNotStored);
    ASSERT_EQ(program.setName("program"), 0);
    ASSERT_EQ(program.create(1), 0);
    ZQRC rc = program.insertAgentSite(&site);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(rc.token(1), ZQSTRING("insertAgentSite"));
    EXPECT_EQ(program.insertAgentSite(nullptr), qmd::kNullObject);
    // None of the refused calls left a relation row behind.
    EXPECT_EQ(relationRows("UDP_TO_AgentSite"), 0);
}

}  // namespace
