// One parameter: its value forms (short, long, enciphered), condition bits,
// type texts, life cycle and owners.
#include <string>

#include "ProgParm.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::text;

class ProgParmStore : public progtest::ProgramDatabase {
protected:
    ZQSTRING column(const ProgParm& p, const char* name) {
        const auto rows = zqtest::queryRows(
            db.connection(), "SELECT " + ZQSTRING(name) + " FROM " + db.table("progparm") +
                                 " WHERE rztid = '" + p.getDIRId().toString() + "'");
        return rows.size() == 1 && !rows[0].empty() ? ZQSTRING(rows[0][0]) : ZQSTRING("<none>");
    }
    long long passwordBytes(const ProgParm& p) {
        return db.number("SELECT length(BinaryPassword) FROM " + db.table("progparm") +
                         " WHERE rztid = '" + p.getDIRId().toString() + "'");
    }
    long long longRows(const ProgParm& p) {
        return count("rztstrings", "WHERE name = 'parmDataXLong' AND rztid = '" +
                                       text(p.getDIRId().toString()) + "'");
    }
    // A new parameter stored by create, read back into a second object.
    void storeAndRead(ProgParm& p, ProgParm& back) {
        ASSERT_EQ(p.create(true), 0);
        DIRId id = p.getDIRId();
        ASSERT_EQ(back.retrieveId(id), 0);
    }
};

TEST_F(ProgParmStore, AValueOf3000CharactersIsShortAndOf3001Long) {
    struct Case {
        std::size_t length;
        long long shortLength;
        long long longRows;
    };
    for (const Case c : {Case{3000, 3000, 0}, Case{3001, 0, 1}}) {
        ProgParm& p = addParm("p", 1, CHARACTER, ZQSTRING(std::string(c.length, 'v')));
        ProgParm back;
        storeAndRead(p, back);
        EXPECT_EQ(column(p, "parmDataLong").length(), static_cast<std::size_t>(c.shortLength))
            << c.length;
        EXPECT_EQ(longRows(p), c.longRows) << c.length;
        EXPECT_EQ(back.getParmData().length(), c.length);
    }
}

TEST_F(ProgParmStore, ALongValueSetShortOrEmptyReadsBackTheNewValue) {
    for (const char* now : {"short", ""}) {
        ProgParm& p = addParm("p", 1, CHARACTER, ZQSTRING(std::string(3001, 'v')));
        ProgParm back;
        storeAndRead(p, back);
        // Changed on an object that read it, whose long value was never loaded.
        ASSERT_EQ(back.setParmData(now), 0);
        ASSERT_EQ(back.update(), 0);
        EXPECT_EQ(longRows(p), 0) << now;
        ProgParm again;
        DIRId id = p.getDIRId();
        ASSERT_EQ(again.retrieveId(id), 0);
        EXPECT_EQ(again.getParmData(), ZQSTRING(now));
    }
}

TEST_F(ProgParmStore, AShortValueWritesNoLongValueRow) {
    ProgParm& p = addParm("p", 1, CHARACTER, ZQSTRING(std::string(3001, 'v')));
    ASSERT_EQ(p.setParmData("back to short"), 0);  // before it was ever stored
    ASSERT_EQ(p.create(true), 0);
    EXPECT_EQ(count("rztstrings"), 0);
}

TEST_F(ProgParmStore, ALongValueBeyondTheLongTextLimitIsRefusedNotCut) {
    ProgParm& p = addParm("p", 1, CHARACTER, ZQSTRING(std::string(DIRString::kMaxBytes + 1, 'v')));
    EXPECT_EQ(p.create(true), qmd::kTooLong);
    EXPECT_EQ(p.isValid(), 0);
    EXPECT_EQ(count("progparm"), 0);
    EXPECT_EQ(count("rztstrings"), 0);
}

TEST_F(ProgParmStore, APasswordIsStoredEncipheredOnlyAndReadsBack) {
    struct Case {
        const char* value;
        long long bytes;
    };
    for (const Case c : {Case{"abc", 8}, Case{"", 0}}) {
        ProgParm& p = addParm("pw", 1, PASSWORD, c.value);
        ProgParm back;
        storeAndRead(p, back);
        EXPECT_EQ(passwordBytes(p), c.bytes) << c.value;
        EXPECT_EQ(column(p, "parmDataLong"), ZQSTRING()) << c.value;
        EXPECT_EQ(back.getParmData(), ZQSTRING(c.value));
        EXPECT_EQ(back.getParmDataType(), PASSWORD);
    }
}

TEST_F(ProgParmStore, APasswordOfMoreThan74UnitsIsRefusedAndNeverNamed) {
    const std::string secret74(74, 's');
    ProgParm& fits = addParm("pw", 1, PASSWORD, ZQSTRING(secret74));
    ASSERT_EQ(fits.create(true), 0);
    EXPECT_EQ(passwordBytes(fits), 150);

    const std::string secret = "Geheim" + std::string(69, 'x');  // 75 units
    ProgParm& tooLong = addParm("pw2", 2, PASSWORD, ZQSTRING(secret));
    const ZQRC rc = tooLong.create(true);
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(progtest::everything(rc).find("Geheim"), std::string::npos)
        << progtest::everything(rc);
    EXPECT_EQ(count("progparm"), 1);
    // The list insert refuses it the same way, naming no value either.
    ProgFunc program;
    makeDefinition(program, "program");
    ZQLIST<ProgParm*> one;
    one.append(&tooLong);
    ProgParm writer;
    const ZQRC bulk = writer.createProgParms(&one, &program);
    EXPECT_EQ(bulk, qmd::kTooLong);
    EXPECT_EQ(progtest::everything(bulk).find("Geheim"), std::string::npos);
}

TEST_F(ProgParmStore, ACharacterValueWritesNoPasswordBytes) {
    ProgParm& p = addParm("p", 1, CHARACTER, "value");
    ProgParm back;
    storeAndRead(p, back);
    EXPECT_EQ(passwordBytes(p), 0);
    EXPECT_EQ(back.getParmData(), ZQSTRING("value"));
}

TEST_F(ProgParmStore, ConditionBitsAreWrittenAndReadAsOneNumber) {
    ProgParm& p = addParm("k", 1, CHARACTER, "&RC");
    p.makeSuccessCondition();
    p.makeCompletionCondition();
    ASSERT_EQ(p.create(true), 0);
    EXPECT_EQ(column(p, "notifyCondition"), ZQSTRING("5"));
    ASSERT_EQ(db.exec("UPDATE " + db.table("progparm") + " SET notifyCondition = 6"), 0);
    ProgParm back;
    DIRId id = p.getDIRId();
    ASSERT_EQ(back.retrieveId(id), 0);
    EXPECT_EQ(back.isSuccessCondition(), 0);
    EXPECT_EQ(back.isFailureCondition(), 1);
    EXPECT_EQ(back.isCompletionCondition(), 1);
}

TEST_F(ProgParmStore, ATypeTextOutsideTheThreeReadsMinusOneAndWritesEmpty) {
    ProgParm& p = addParm("p", 1, NUMERIC, "5");
    ASSERT_EQ(p.create(true), 0);
    ASSERT_EQ(db.exec("UPDATE " + db.table("progparm") + " SET parmDataType = 'numeric'"), 0);
    ProgParm back;
    DIRId id = p.getDIRId();
    ASSERT_EQ(back.retrieveId(id), 0);
    EXPECT_EQ(back.getParmDataType(), -1);
    ASSERT_EQ(back.update(), 0);
    EXPECT_EQ(column(p, "parmDataType"), ZQSTRING());
}

TEST_F(ProgParmStore, ANewParameterIsNotUpdatedAndAMissingIdIsNotFound) {
    ProgParm p;
    EXPECT_EQ(p.update(), qmd::kNotStored);
    DIRId missing;
    missing.setValue("0000009999");
    const ZQRC rc = p.retrieveId(missing);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.token(1), ZQSTRING("0000009999"));
    EXPECT_EQ(p.isValid(), 0);
    EXPECT_EQ(count("progparm"), 0);
}

TEST_F(ProgParmStore, AFailedInsertWritesNoLongValueAndKeepsTheValidFlag) {
    ProgParm& first = addParm("p", 1, CHARACTER, ZQSTRING(std::string(3001, 'v')));
    ASSERT_EQ(first.create(true), 0);
    // Under its own id, taken already: the insert fails.
    ProgParm clash;
    DIRId taken = first.getDIRId();
    ASSERT_EQ(clash.retrieveId(taken), 0);
    ASSERT_EQ(clash.setParmData(ZQSTRING(std::string(3003, 'x'))), 0);
    EXPECT_EQ(clash.create(false), qmd::kDuplicateName);
    EXPECT_EQ(clash.isValid(), 1);
    ProgParm back;
    ASSERT_EQ(back.retrieveId(taken), 0);
    EXPECT_EQ(back.getParmData(), ZQSTRING(std::string(3001, 'v')));

    ProgParm fresh;
    ASSERT_EQ(fresh.setParmData(ZQSTRING(std::string(3003, 'x'))), 0);
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("progparm")), 0);
    EXPECT_NE(fresh.create(true), 0);
    EXPECT_EQ(fresh.isValid(), 0);
    EXPECT_EQ(count("rztstrings"), 1);
}

TEST_F(ProgParmStore, OwnersOfOneKindPassAndOfTwoKindsAre3818) {
    ProgFunc program;
    makeDefinition(program, "program");
    ProgParm& p = addParm("p", 1, CHARACTER, "v");
    ASSERT_EQ(p.create(true), 0);
    EXPECT_EQ(p.validateRelationships(), 0);  // no owner
    ASSERT_EQ(program.insertProgParm(&p), 0);
    ProgParm owned;
    DIRId id = p.getDIRId();
    ASSERT_EQ(owned.retrieveId(id), 0);
    EXPECT_EQ(owned.validateRelationships(), 0);
    DIRId step;
    step.setValue("0000004242");
    relate("ProgParm_TOAggreFunc", step, p.getDIRId());
    ProgParm twoKinds;
    ASSERT_EQ(twoKinds.retrieveId(id), 0);
    const ZQRC rc = twoKinds.validateRelationships();
    EXPECT_EQ(rc, qmd::kParmOwnerKinds);
    EXPECT_EQ(rc.token(0), ZQSTRING("p"));
}

TEST_F(ProgParmStore, AParameterIsLoadedByKind) {
    ProgParm& p = addParm("p", 7, NUMERIC, "42");
    ASSERT_EQ(p.create(true), 0);
    DIRId id = p.getDIRId();
    ZQRC rc;
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::ProgParmType, rc));
    ASSERT_EQ(rc, 0);
    auto* byKind = dynamic_cast<ProgParm*>(loaded.get());
    ASSERT_NE(byKind, nullptr);
    EXPECT_EQ(byKind->getOrderNo(), 7);
    EXPECT_EQ(byKind->getParmData(), ZQSTRING("42"));
}

TEST_F(ProgParmStore, TheTypeTextsOfDomainEight) {
    EXPECT_EQ(ProgParm::parmTypeToString(1), ZQSTRING("NUMERIC"));
    EXPECT_EQ(ProgParm::parmTypeToString(3), ZQSTRING("PASSWORD"));
    EXPECT_EQ(ProgParm::parmTypeToString(0), ZQSTRING());
    EXPECT_EQ(ProgParm::parmTypeToString(4), ZQSTRING());
    EXPECT_EQ(ProgParm::parmTypeFromString("CHARACTER"), CHARACTER);
    EXPECT_EQ(ProgParm::parmTypeFromString("numeric"), 0);
    ProgParm p;
    EXPECT_EQ(p.listFirstParmType(), ZQSTRING("NUMERIC"));
    EXPECT_EQ(p.listNextParmType(), ZQSTRING("CHARACTER"));
    EXPECT_EQ(p.listNextParmType(), ZQSTRING("PASSWORD"));
    EXPECT_EQ(p.listNextParmType(), ZQSTRING());
    EXPECT_EQ(p.listNextParmType(), ZQSTRING());
}

}  // namespace
