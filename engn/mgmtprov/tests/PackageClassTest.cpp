// The package class over SAMPLE on the provider's connection: packages
// bound by the bind (on the provider's own connection) are listed with
// their sections, found by name, commented and dropped; PutInstance
// answers WBEM_E_NOT_SUPPORTED.
#include <fstream>

#include "ObjectClassTesting.h"
#include "PackageBind.h"
#include "cliwork.h"

namespace {

using namespace mgmtprovtest;

class PackageClass : public ObjectClassTest {
protected:
    void SetUp() override {
        ObjectClassTest::SetUp();
        ASSERT_EQ(sql("CREATE TABLE ADM.HV (ID INTEGER)"), 0);
        const std::string bnd = install_.install() + "/bnd";
        fs::create_directories(bnd);
        std::ofstream(bnd + "/mgpkg.bnd") << "KVTBND 1\nPACKAGE NULLID MGPKG\nTOKEN TOKEN001\nSECTION 1 CURSOR\n"
                                             "SELECT ID FROM ADM.HV\nEND\nSECTION 2 DYNAMIC\nEND\n";
        std::ofstream(bnd + "/mgpkg0.bnd") << "KVTBND 1\nPACKAGE NULLID MGPKG0\nTOKEN TOKEN002\n";
        previous_ = wmiSetRequestWorker(kBindRequest, bindOnConnection);
        for (const char* file : {"mgpkg.bnd", "mgpkg0.bnd"}) {
            struct sqlca ca {};
            wmiErrorRecord err{};
            wmiImpersonation impersonation;
            EXPECT_EQ(DB_SendRequest(kBindRequest, const_cast<char*>(file), &ca, &err), 0) << file;
            EXPECT_EQ(ca.sqlcode, 0) << file;
            wmiResetErrorRecord(err);
        }
    }
    void TearDown() override {
        wmiSetRequestWorker(kBindRequest, previous_);
        ObjectClassTest::TearDown();
    }
    static constexpr int32_t kBindRequest = 28;  // a code whose worker this process does not use
    wmiRequestWorker previous_ = nullptr;
};

TEST_F(PackageClass, BoundPackagesAreListedWithTheirSectionsFoundByNameCommentedAndDropped) {
    const Call all = enumerate(u"JQZKVT_Package");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    std::map<std::u16string, IWbemClassObject*> found;
    for (const auto& o : all.objects) found[property(o.get(), u"Schema") + u"." + property(o.get(), u"Name")] = o.get();
    ASSERT_EQ(found.count(u"NULLID.MGPKG"), 1u);
    ASSERT_EQ(found.count(u"NULLID.MGPKG0"), 1u);
    EXPECT_EQ(property(found[u"NULLID.MGPKG"], u"TotalSections"), u"2");
    EXPECT_EQ(property(found[u"NULLID.MGPKG0"], u"TotalSections"), u"0") << "always put";
    EXPECT_EQ(property(found[u"NULLID.MGPKG"], u"Isolation"), u"CS");
    EXPECT_EQ(property(found[u"NULLID.MGPKG"], u"Blocking"), u"U");
    EXPECT_EQ(property(found[u"NULLID.MGPKG"], u"Valid"), u"Y");
    EXPECT_NE(property(found[u"NULLID.MGPKG"], u"AuthorizationName"), u"<null>");

    // The bind makes packages of NULLID only: by name alone and with its schema.
    EXPECT_EQ(getPath(u"JQZKVT_Package.Name=\"mgpkg\"").objects.size(), 1u);
    EXPECT_EQ(getPath(u"JQZKVT_Package.Name=\"nullid.mgpkg0\"").objects.size(), 1u);
    EXPECT_TRUE(getPath(u"JQZKVT_Package.Name=\"adm.mgpkg\"").objects.empty());

    StatementRecorder recorder;
    const Call comment = method(u"JQZKVT_Package.Name=\"nullid.mgpkg\"", u"ChangeComment", u"JQZKVT_Package",
                                {T(u"Comment", u"bound 'twice'")});
    EXPECT_EQ(comment.returned_(u"StatusCode"), u"0") << narrow(comment.returned_(u"Description"));
    EXPECT_EQ(catalogRows("REMARKS", "PACKAGES", "PKGSCHEMA = 'NULLID' AND PKGNAME = 'MGPKG'"), "bound 'twice'\n");
    EXPECT_EQ(putObject(object(u"JQZKVT_Package", {T(u"Name", u"P")}), 0).returned, WBEM_E_NOT_SUPPORTED);
    recorder.clear();
    const Call dropped = remove(u"JQZKVT_Package.Name=\"nullid.mgpkg0\"");
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"DROP PACKAGE \"NULLID\".\"MGPKG0\""}));
    EXPECT_EQ(catalogRows("PKGNAME", "PACKAGES", "PKGNAME LIKE 'MGPKG%'"), "MGPKG\n");
}

}  // namespace
