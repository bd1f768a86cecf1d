// The system keywords and the notification e-mail servers.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ProgParm.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::text;
using Names = std::vector<std::string>;

class ProgParmLists : public progtest::ProgramDatabase {
protected:
    // A keyword row as the built-in catalogue writes it: no owner.
    void keyword(const char* shown, int orderNo, const char* keywordText) {
        ProgParm& k = addParm(shown, orderNo, CHARACTER, keywordText);
        ASSERT_EQ(k.setZQProgKey(true), 0);
        ASSERT_EQ(k.create(true), 0);
    }
    Names walk(ProgParm& p, ZQRC rc) {
        Names values;
        for (; rc == 0; rc = p.listNext()) values.push_back(text(p.getParmData()));
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(p.listNext(), qmd::kNoListing);
        return values;
    }
};

TEST_F(ProgParmLists, PlainAndParentKeywordsAreListedApart) {
    keyword("Step name", 1, "&STEPNAME");
    keyword("Parent step name", 1, "&PARENT.STEPNAME");
    keyword("No parent", 30, "&NP");
    keyword("Targets", 17, "&TARGETS");
    keyword("Parent targets", 17, "&PARENT.TARGETS");
    ProgParm ordinary;  // a parameter that is no keyword
    ASSERT_EQ(ordinary.setParmData("&STEPNAME"), 0);
    ASSERT_EQ(ordinary.create(true), 0);

    ProgParm p;
    EXPECT_EQ(walk(p, p.listFirstZQKeys()), (Names{"&STEPNAME", "&TARGETS", "&NP"}));
    Names parents = walk(p, p.listFirstZQKeysParent());
    std::sort(parents.begin(), parents.end());
    EXPECT_EQ(parents, (Names{"&PARENT.STEPNAME", "&PARENT.TARGETS"}));

    ASSERT_EQ(p.retrieveZQParmData("&TARGETS"), 0);
    EXPECT_EQ(p.getOrderNo(), 17);
    EXPECT_EQ(p.getName(), ZQSTRING("Targets"));
    EXPECT_EQ(p.retrieveZQParmData("&NOSUCH"), qmd::kNotFound);
    ASSERT_EQ(p.retrieveZQ("Parent step name"), 0);
    EXPECT_EQ(p.getParmData(), ZQSTRING("&PARENT.STEPNAME"));
    const ZQRC missing = p.retrieveZQ("No such");
    EXPECT_EQ(missing, qmd::kNotFound);
    EXPECT_EQ(missing.token(1), ZQSTRING("No such"));

    ASSERT_EQ(p.deleteZQProgKeyEntries(), 0);
    EXPECT_EQ(count("progparm"), 1);  // the ordinary parameter stays
    EXPECT_EQ(p.deleteZQProgKeyEntries().GetSecondaryCode(), 100);
    EXPECT_EQ(p.listFirstZQKeys(), qmd::kNotFound);
}

TEST_F(ProgParmLists, ListNextNeedsAnOpenList) {
    ProgParm p;
    EXPECT_EQ(p.listNext(), qmd::kNoListing);
    EXPECT_EQ(p.sync_listNext(), qmd::kNoListing);
}

TEST_F(ProgParmLists, EachNotificationServerOnceInTheOrderFirstMet) {
    db.setText("NOTIFY_EMAILSERVER", "E-mail server");
    ProgFunc first, second;
    makeDefinition(first, "notify one");
    makeDefinition(second, "notify two");
    ProgParm writer;
    addParm("E-mail server", 4, CHARACTER, "mail.example.org");
    addParm("Other", 4, CHARACTER, "not a server");
    addParm("E-mail server", 3, CHARACTER, "wrong order number");
    ASSERT_EQ(writer.createProgParms(&list, &first), 0);
    ZQLIST<ProgParm*> more;
    for (const char* server : {"mail.example.org", "", "relay.example.org"}) {
        auto p = std::make_unique<ProgParm>();
        ASSERT_EQ(p->setName("E-mail server"), 0);
        ASSERT_EQ(p->setOrderNo(4), 0);
        ASSERT_EQ(p->setParmData(server), 0);
        more.append(p.get());
        parms.push_back(std::move(p));
    }
    ASSERT_EQ(writer.createProgParms(&more, &second), 0);

    ZQRC rc(99, 0);
    const ZQLIST<ZQSTRING> servers = ProgParm::getNotificationEmailServers(rc);
    EXPECT_EQ(rc, 0);
    Names got;
    for (const ZQSTRING& s : servers) got.push_back(text(s));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Names{"mail.example.org", "relay.example.org"}));
}

TEST_F(ProgParmLists, NoConfiguredServerNameFindsNoServer) {
    addParm("", 4, CHARACTER, "mail.example.org");
    ProgFunc program;
    makeDefinition(program, "notify");
    ProgParm writer;
    ASSERT_EQ(writer.createProgParms(&list, &program), 0);
    ZQRC rc(99, 0);
    EXPECT_EQ(ProgParm::getNotificationEmailServers(rc).entries(), 0u);
    EXPECT_EQ(rc, 0);
}

}  // namespace
