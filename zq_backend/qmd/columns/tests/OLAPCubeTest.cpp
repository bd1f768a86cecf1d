// OLAP cubes on a control database: the row with its graphics data, names
// that repeat, the steps that use a cube, deletion and the listings.
#include <gtest/gtest.h>

#include <string>

#include "OLAPCube.h"
#include "linktesting.h"

namespace {

using attrtest::text;
using linktest::kStep;
using linktest::LinkDatabase;

class OLAPCubeStore : public LinkDatabase {
protected:
    // Stores a cube under a new id and leaves the object loaded with it. EXPECT is used because
    // gtest's ASSERT macros need a function that returns void.
    std::unique_ptr<OLAPCube> stored(const char* name) {
        auto c = std::make_unique<OLAPCube>();
        EXPECT_EQ(c->setName(name), 0);
        EXPECT_EQ(c->create(true), 0) << name;
        return c;
    }
    std::string idText(const DIRBase& o) { return text(o.getDIRId().toString()); }
};

TEST_F(OLAPCubeStore, TheRowAndGraphicsDataReadBackAndNamesMayRepeat) {
    OLAPCube fresh;
    ZQRC rc;
    EXPECT_EQ(fresh.getBusinessViewList(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(fresh.update(), qmd::kNotStored);
    // 64 characters are accepted and 65 refused. The refused call leaves the earlier value in
    // place, which is why the row read back below holds 64 times c.
    ASSERT_EQ(fresh.setContact(ZQSTRING(std::string(64, 'c'))), 0);
    EXPECT_EQ(fresh.setContact(ZQSTRING(std::string(65, 'd'))), qmd::kTooLong);
    const std::string bytes = "\x01\x00\xff graphics";
    ASSERT_EQ(fresh.setGraphicsData(static_cast<long>(bytes.size()), bytes.data()), 0);
    ASSERT_EQ(fresh.setName("cube"), 0);
    ASSERT_EQ(fresh.create(true), 0);
    auto twin = stored("cube");

    // A separate object, so the values compared come from the database and not from the memory of
    // fresh.
    OLAPCube read;
    ASSERT_EQ(read.retrieve("cube"), 0);
    EXPECT_EQ(idText(read), idText(fresh));  // the lower id of the two
    EXPECT_EQ(text(read.getContact()), std::string(64, 'c'));
    ASSERT_EQ(read.getGraphicsDataLength(rc), static_cast<long>(bytes.size()));
    EXPECT_EQ(std::string(static_cast<const char*>(read.getGraphicsData(rc)), bytes.size()), bytes);
    EXPECT_EQ(read.retrieve("none"), qmd::kNotFound);
    EXPECT_EQ(read.isValid(), 1);

    OLAPCube again;
    DIRId freshId = fresh.getDIRId();
    ASSERT_EQ(again.retrieveId(freshId), 0);
    ASSERT_EQ(again.setName("again"), 0);
    // No other cube is named "again", so what collides is the id taken over by retrieveId. The
    // twin above shows that create(true) accepts a name already in use.
    const ZQRC dup = again.create(false);
    EXPECT_EQ(dup, qmd::kDuplicateName);
    EXPECT_EQ(text(dup.token(0)), "OLAPCube");
}

TEST_F(OLAPCubeStore, ACubeThatAStepUsesIsKeptAndListedForTheStep) {
    auto used = stored("used");
    auto spare = stored("spare");
    // The cube is the source of the relation and the step its target; this one row is what makes
    // the cube count as used.
    relate("BV_TO_OLAPCube", kStep, idText(*used));
    EXPECT_EQ(used->isInUse(), qmd::kObjectInUse);
    DIRId id = used->getDIRId();
    EXPECT_EQ(OLAPCube::destroyId(id, true), qmd::kObjectInUse);
    EXPECT_EQ(rowsWith("olapcube", "rztid", idText(*used)), 1);

    OLAPCube c;
    DIRId step = idOf(kStep);
    ASSERT_EQ(c.listFirstByBV(step), 0);
    EXPECT_EQ(text(c.getName()), "used");
    ZQRC rc;
    EXPECT_EQ(c.getBusinessViewList(rc)->entries(rc), 1);
    // One cube matches, so the second fetch ends the listing with kNotFound. That closes it, and a
    // further fetch answers kNoListing.
    EXPECT_EQ(c.listNext(), qmd::kNotFound);
    EXPECT_EQ(c.listNext(), qmd::kNoListing);
    int all = 0;
    for (rc = c.listFirst(); rc == 0; rc = c.listNext()) ++all;
    EXPECT_EQ(all, 2);
    DIRId none = idOf("B000000009");
    // A first fetch that finds nothing leaves no open listing either.
    EXPECT_EQ(c.listFirstByBV(none), qmd::kNotFound);
    EXPECT_EQ(c.listNext(), qmd::kNoListing);

    // Frees the cube by removing the relation row directly, so that the deletion below can
    // succeed.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'BV_TO_OLAPCube'"), 0);
    used->setLongDescription("about");
    ASSERT_EQ(used->update(), 0);
    // Proves that the description row exists first; otherwise the zero count after the deletion
    // would show nothing.
    ASSERT_EQ(rowsWith("rztstrings", "rztid", idText(*used)), 1);
    ASSERT_EQ(OLAPCube::destroyId(id, true), 0);
    EXPECT_EQ(rowsWith("olapcube", "rztid", idText(*used)) + rowsWith("rztstrings", "rztid", idText(*used)), 0);
    // The flag decides how a missing row is answered: kNotFound with true, 0 with false.
    EXPECT_EQ(OLAPCube::destroyId(id, true), qmd::kNotFound);
    EXPECT_EQ(OLAPCube::destroyId(id, false), 0);
}

}  // namespace
