// Database creation through the database class's Create method, over the
// store that ZQ_TEST_DB chooses: the in-parameters and embedded objects
// made the engine's records (texts that do not fit refused by name), the
// database made, listed and connectable, and the table spaces of its
// descriptor made with their containers.
#include <sys/stat.h>

#include "DatabaseClassTesting.h"
#include "TableSpaceTesting.h"

namespace {

using namespace mgmtprovtest;

// Runs the database class's Create method through the provider and checks both the status object
// it returns and what it leaves in the directory and on disk. Unlike the fixture in
// DatabaseClassTesting.h, this one makes no database in SetUp, since making it is the thing under
// test. A test fills the in-parameters, passes them to one of the create overloads, and reads the
// outcome back through the provider or the file system. The last test takes the same road with
// kvtwmic as a separate program.
class DatabaseCreation : public ConfigClassTest {
protected:
    void SetUp() override { zqtest::chooseStoreBackend(backend_, scratch_); }
    // The provider's connection ends first, because some tests leave it open to SAMPLE, which is
    // dropped next. The drops come while the chosen store backend is still in place, and the base
    // class goes last.
    void TearDown() override {
        (void)wmiDisconnect(&ca_, &err_);
        wmiResetErrorRecord(err_);
        // Both aliases are tried whatever the test made. The result in ca is not looked at, so an
        // alias that was never catalogued does not fail the test.
        for (const char* alias : {"SAMPLE", "OTHER"}) {
            sqlca ca{};
            sqledrpd_api(alias, nullptr, &ca);
        }
        zqtest::forgetStoreBackend();
        ConfigClassTest::TearDown();
    }
    ComRef<IWbemClassObject> in() { return inParameters(ns_.get(), u"JQZKVT_Database", u"Create"); }
    // The path is the bare class name without a key: the database does not exist yet, so there is
    // no instance to call the method on.
    Call create(IWbemClassObject* parameters) {
        return callOn([&](IWbemObjectSink* s) {
            return provider_->ExecMethodAsync(Text(u"JQZKVT_Database"), Text(u"Create"), 0, nullptr, parameters, s);
        });
    }
    // Shorthand for parameters that are texts only. Embedded objects need putObject, so those
    // tests fill an in() object themselves. An empty list sends in-parameters in which nothing was
    // put.
    Call create(std::initializer_list<std::pair<const char16_t*, std::u16string>> texts) {
        ComRef<IWbemClassObject> parameters = in();
        for (const auto& [name, text] : texts) putText(parameters.get(), name, text);
        return create(parameters.get());
    }
    // Asks for the one instance by its path instead of enumerating, so an alias without an entry
    // gives no object and therefore false.
    bool listed(const std::u16string& alias) {
        return get(provider_.get(), databasePath(narrow(alias))).objects.size() == 1;
    }
    // A path that does not exist makes stat fail and counts as no folder; stat follows links, so a
    // link to a folder counts as one.
    bool isFolder(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    zqtest::Backend backend_ = zqtest::testBackend();
    zqtest::ScratchFolder scratch_{"mgmtcreate"};
    // Numbers the program runs of a test, so that each kvtwmic run gets a name of its own in the
    // scratch folder.
    int runs_ = 0;
    struct sqlca ca_ {};
    wmiErrorRecord err_{};
};

TEST_F(DatabaseCreation, ANameAloneMakesTheDatabaseUnderItselfListedAndConnectable) {
    const Call made = create({{u"Name", u"SAMPLE"}});
    // There are two levels of result: status tells whether the method call itself ended well, and
    // StatusCode in the returned object carries what the engine said. Both are asserted, since the
    // rest of the test needs the database.
    ASSERT_EQ(made.status, S_OK);
    ASSERT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
    const Call one = get(provider_.get(), databasePath("SAMPLE"));
    ASSERT_EQ(one.objects.size(), 1u) << "the alias is the name";
    EXPECT_EQ(property(one.objects[0].get(), u"DatabaseName"), u"SAMPLE");
    EXPECT_NE(fileText(install_.layout().dbCfg(0, 1)).find("UTF-8"), std::string::npos) << "no territory: the default";
    const Call connected = callOn([&](IWbemObjectSink* s) {
        return provider_->ExecMethodAsync(Text(databasePath("SAMPLE")), Text(u"Connect"), 0, nullptr, nullptr, s);
    });
    EXPECT_EQ(connected.returned_(u"StatusCode"), u"0") << narrow(connected.returned_(u"Description"));

    const Call again = create({{u"Name", u"SAMPLE"}});
    EXPECT_EQ(again.status, S_OK) << "the engine's refusal is in ReturnValue";
    EXPECT_EQ(again.returned_(u"Operation"), u"sqlecrea");
    EXPECT_NE(again.returned_(u"StatusCode"), u"0");
    // Without a Name the Operation is still sqlecrea, not wmiCreateDatabase as for a text that is
    // too long: a missing name is left to the engine to judge.
    const Call nameless = create({});
    EXPECT_EQ(nameless.returned_(u"Operation"), u"sqlecrea");
}

TEST_F(DatabaseCreation, AnAliasAPathAndATerritoryAreTheEnginesArguments) {
    const std::string folder = scratch_.folder("dbpath");
    ComRef<IWbemClassObject> parameters = in();
    putText(parameters.get(), u"Name", u"SAMPLE");
    // The alias differs from the name so that the two can be told apart below: the entry must be
    // found under OTHER and not under SAMPLE.
    putText(parameters.get(), u"Alias", u"OTHER");
    putText(parameters.get(), u"Path", wide(folder));
    ComRef<IWbemClassObject> country = instanceOf(ns_.get(), u"JQZKVT_CountryInfo");
    putText(country.get(), u"Codeset", u"ISO8859-1");
    putText(country.get(), u"Locale", u"DE");
    // The embedded object is complete before it is put, so the test holds whether the put copies
    // it or keeps a reference.
    putObject(parameters.get(), u"CountryInfo", country.get());
    ComRef<IWbemClassObject> descriptor = instanceOf(ns_.get(), u"JQZKVT_DatabaseDescriptor");
    putText(descriptor.get(), u"Comment", u"made by Create");
    putObject(parameters.get(), u"DatabaseDescriptor", descriptor.get());
    const Call made = create(parameters.get());
    ASSERT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
    const Call other = get(provider_.get(), databasePath("OTHER"));
    ASSERT_EQ(other.objects.size(), 1u);
    EXPECT_EQ(property(other.objects[0].get(), u"Comment"), u"made by Create");
    EXPECT_FALSE(listed(u"SAMPLE"));
    // The path asked for is a parent: below it the database has a folder named after the instance,
    // so the check is for folder/instance and not for the folder alone.
    EXPECT_TRUE(isFolder(folder + "/" + install_.layout().name())) << "the database is on the path asked for";
}

TEST_F(DatabaseCreation, ATextThatDoesNotFitItsFieldIsRefusedByNameAndNothingIsMade) {
    // Each value is too long for its field: nine characters for a name or alias of eight, a path
    // of 1 + 215 = 216, a codeset of ten where the nine of ISO8859-1 are accepted in the test
    // above, and a locale of six where five are accepted below.
    struct Case {
        const char16_t* property;
        std::u16string value;
        // Tells which object takes the property: the embedded CountryInfo when true, the
        // in-parameters themselves when false.
        bool country;
    } cases[] = {
        {u"Name", u"NINECHARS", false},
        {u"Alias", u"NINECHARS", false},
        {u"Path", u"/" + std::u16string(215, u'p'), false},
        {u"Codeset", u"ISO8859-15", true},
        {u"Locale", u"de_DEX", true},
    };
    for (const Case& c : cases) {
        ComRef<IWbemClassObject> parameters = in();
        putText(parameters.get(), u"Name", u"SAMPLE");
        ComRef<IWbemClassObject> country = instanceOf(ns_.get(), u"JQZKVT_CountryInfo");
        // In the Name case this replaces the SAMPLE put above. In the other cases the valid name
        // stays, so the text under test is the only reason for a refusal.
        putText(c.country ? country.get() : parameters.get(), c.property, c.value);
        if (c.country) putObject(parameters.get(), u"CountryInfo", country.get());
        const Call refused = create(parameters.get());
        EXPECT_EQ(refused.status, S_OK) << narrow(c.property);
        // The Operation tells who refused: wmiCreateDatabase is the provider's own check of the
        // texts, sqlecrea would be the engine.
        EXPECT_EQ(refused.returned_(u"Operation"), u"wmiCreateDatabase") << narrow(c.property);
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), c.property);
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87") << narrow(c.property);
        EXPECT_FALSE(listed(u"SAMPLE")) << narrow(c.property) << ": the engine was not called";
    }
    ComRef<IWbemClassObject> parameters = in();
    putText(parameters.get(), u"Name", u"SAMPLE");
    ComRef<IWbemClassObject> descriptor = instanceOf(ns_.get(), u"JQZKVT_DatabaseDescriptor");
    putText(descriptor.get(), u"Comment", std::u16string(31, u'c'));
    putObject(parameters.get(), u"DatabaseDescriptor", descriptor.get());
    // The text sits in an embedded object, yet ParameterInfo is the plain property name, without
    // the name of the object around it.
    EXPECT_EQ(create(parameters.get()).returned_(u"ParameterInfo"), u"Comment");
    // What fits is taken: a locale of five characters, a name of eight.
    ComRef<IWbemClassObject> fits = in();
    putText(fits.get(), u"Name", u"SAMPLE");
    ComRef<IWbemClassObject> country = instanceOf(ns_.get(), u"JQZKVT_CountryInfo");
    putText(country.get(), u"Locale", u"de_DE");
    putObject(fits.get(), u"CountryInfo", country.get());
    // This also shows that the six refused calls before it left nothing behind: a SAMPLE already
    // made would have this Create refused, as in the first test.
    EXPECT_EQ(create(fits.get()).returned_(u"StatusCode"), u"0");
    EXPECT_NE(fileText(install_.layout().dbCfg(0, 1)).find("de_DE"), std::string::npos);
}

TEST_F(DatabaseCreation, TheCatalogTableSpaceIsMadeWithTheContainersOfBothDescriptorsInOrder) {
    ComRef<IWbemClassObject> parameters = in();
    putText(parameters.get(), u"Name", u"SAMPLE");
    ComRef<IWbemClassObject> descriptor = instanceOf(ns_.get(), u"JQZKVT_DatabaseDescriptor");
    // Two descriptors of unequal size, two and three containers, so that reading only the first,
    // or mixing up their order, would show in the count of five or in the names.
    const TestTableSpace catalog{.type = 'S',
                                 .descriptors = {{{'P', u"cat1"}, {'P', u"cat2"}},
                                                 {{'P', u"cat3"}, {'P', u"cat4"}, {'P', u"cat5"}}}};
    putObject(descriptor.get(), u"CatalogTableSpace", tableSpaceObject(ns_.get(), catalog).get());
    putObject(parameters.get(), u"DatabaseDescriptor", descriptor.get());
    const Call made = create(parameters.get());
    ASSERT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
    // The container names are relative, and the folders are expected directly under the database's
    // own folder.
    for (const char* name : {"cat1", "cat2", "cat3", "cat4", "cat5"})
        EXPECT_TRUE(isFolder(install_.layout().databaseFolder(0, 1) + "/" + name)) << name;
    // Read back through the table-space class on the provider's connection.
    const Call connected = callOn([&](IWbemObjectSink* s) {
        return provider_->ExecMethodAsync(Text(databasePath("SAMPLE")), Text(u"Connect"), 0, nullptr, nullptr, s);
    });
    ASSERT_EQ(connected.returned_(u"StatusCode"), u"0") << narrow(connected.returned_(u"Description"));
    // The path names only the table space and no database, so the call depends on the connection
    // made just above.
    const Call listed = callOn([&](IWbemObjectSink* s) {
        return provider_->ExecMethodAsync(Text(u"JQZKVT_TableSpace.Name=\"SYSCATSPACE\""), Text(u"ListContainers"), 0,
                                          nullptr, nullptr, s);
    });
    ASSERT_EQ(listed.returned_(u"StatusCode"), u"0") << narrow(listed.returned_(u"Description"));
    // The containers come back as one array property of a single object, not as one object each.
    ASSERT_EQ(listed.objects.size(), 1u);
    Variant containers;
    ASSERT_EQ(listed.objects[0]->Get(u"Containers", 0, &containers, nullptr, nullptr), S_OK);
    ASSERT_EQ(containers.vt, VT_ARRAY | VT_UNKNOWN);
    // Starts at -1 so that a failed SafeArrayGetUBound cannot pass for a result. The bound is the
    // last index, so five containers give 4.
    LONG upper = -1;
    SafeArrayGetUBound(containers.parray, 1, &upper);
    ASSERT_EQ(upper, 4) << "five containers";
    for (LONG i = 0; i <= upper; ++i) {
        IUnknown* element = nullptr;
        // SafeArrayGetElement hands out a reference of its own. QueryInterface takes a second one
        // for c, after which the first must be released or the object leaks.
        SafeArrayGetElement(containers.parray, &i, &element);
        ComRef<IWbemClassObject> c;
        element->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(c.out()));
        element->Release();
        const std::u16string name = property(c.get(), u"Name");
        // Element i must be container i + 1: index 0 is cat1 and index 2 is cat3, the first of the
        // second descriptor. The search accepts a name with a folder in front of it.
        EXPECT_NE(name.find(u"cat" + wide(std::to_string(i + 1))), std::u16string::npos) << "in order: " << narrow(name);
        EXPECT_EQ(property(c.get(), u"Type"), u"P");
    }
}

TEST_F(DatabaseCreation, ThePageStoreRefusesTableSpaceRecordsRatherThanIgnoringThem) {
    // The store choice is changed in the environment and then refreshed, both before Create, so
    // that the call is made with the page store as default.
    setenv("KVT_DEFAULT_STORE", "page", 1);
    sqlo_force_refresh_env();
    ComRef<IWbemClassObject> parameters = in();
    putText(parameters.get(), u"Name", u"SAMPLE");
    ComRef<IWbemClassObject> descriptor = instanceOf(ns_.get(), u"JQZKVT_DatabaseDescriptor");
    putObject(descriptor.get(), u"UserTableSpace",
              tableSpaceObject(ns_.get(), {.type = 'S', .descriptors = {{{'P', u"user1"}}}}).get());
    putObject(parameters.get(), u"DatabaseDescriptor", descriptor.get());
    const Call refused = create(parameters.get());
    // The record got past the provider's conversion, and the refusal is the engine's. With nothing
    // listed afterwards, no database was made without its user1 container.
    EXPECT_EQ(refused.returned_(u"Operation"), u"sqlecrea");
    EXPECT_EQ(refused.returned_(u"StatusCode"), u"-270");
    EXPECT_FALSE(listed(u"SAMPLE"));
}

TEST_F(DatabaseCreation, ThroughKvtwmicAnEmbeddedDescriptorMakesTheDatabaseAndItsContainers) {
    auto kvtwmic = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvtwmic" + std::to_string(++runs_))
            .run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, "");
    };
    // Registration comes first and is asserted, because the exec runs below go through the
    // registered provider.
    ASSERT_EQ(kvtwmic({"register", MGMTPROV_LIBRARY}).status, 0);
    auto container = [](const std::string& name) {
        return "instance of JQZKVT_TableSpaceContainer { Type = \"P\"; Name = \"" + name + "\"; }";
    };
    // The same two and three containers as in the catalog table space test, written as nested
    // instance text. The second descriptor also carries a NodeList, so an array of numbers is
    // parsed as well.
    const std::string descriptor =
        "instance of JQZKVT_DatabaseDescriptor { Comment = \"by kvtwmic\"; CatalogTableSpace = instance of "
        "JQZKVT_TableSpaceDescriptor { Type = \"S\"; TSCDescriptors = { instance of "
        "JQZKVT_TableSpaceContainerDescriptor { Containers = { " + container("cat1") + ", " + container("cat2") +
        " }; }, instance of JQZKVT_TableSpaceContainerDescriptor { Containers = { " + container("cat3") + ", " +
        container("cat4") + ", " + container("cat5") + " }; NodeList = { 0 }; } }; }; }";
    const zqtest::ProgramEnd made =
        kvtwmic({"exec", "JQZKVT_Database", "Create", "Name=SAMPLE", "DatabaseDescriptor=" + descriptor});
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    EXPECT_NE(made.out.find("ExtendedStatus.StatusCode 0\n"), std::string::npos) << made.out;
    for (const char* name : {"cat1", "cat2", "cat3", "cat4", "cat5"})
        EXPECT_TRUE(isFolder(install_.layout().databaseFolder(0, 1) + "/" + name)) << name;
    // Read through the provider in this process, while the database was made by another one: the
    // entry is in the directory and not just in the state of the program that made it.
    const Call one = get(provider_.get(), databasePath("SAMPLE"));
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_EQ(property(one.objects[0].get(), u"Comment"), u"by kvtwmic");
    const zqtest::ProgramEnd refused = kvtwmic({"exec", "JQZKVT_Database", "Create", "Name=NINECHARS"});
    EXPECT_NE(refused.out.find("ExtendedStatus.ParameterInfo Name\n"), std::string::npos) << refused.out;
    // The brace is never closed, so the text cannot be parsed. This ends in exit status 1, whereas
    // a refusal of the method is reported in the output as an ExtendedStatus.
    const zqtest::ProgramEnd bad = kvtwmic({"exec", "JQZKVT_Database", "Create", "DatabaseDescriptor=instance of X {"});
    EXPECT_EQ(bad.status, 1) << "a text outside the syntax is a usage error: " << bad.err;
}

}  // namespace
