// Test support of the index, schema, package, trigger and authority
// classes: SAMPLE of the back end that ZQ_TEST_DB chooses with the
// provider connected to it, statements run on the provider's connection,
// the five calls of a class, and the objects of an answer by name.
#pragma once

#include <map>

#include "DatabaseClassTesting.h"
#include "StatementRecorder.h"
#include "TableTesting.h"

namespace mgmtprovtest {

class ObjectClassTest : public DatabaseClassTest {
protected:
    void SetUp() override {
        DatabaseClassTest::SetUp();
        connectSample();
    }
    // One statement on the provider's connection: its SQLCODE (0 when it ran).
    int32_t sql(const std::string& statement) {
        struct sqlca ca {};
        wmiErrorRecord err{};
        wmiImpersonation impersonation;  // as the client whose connection it is
        (void)DB_SendRequest(1, const_cast<char*>(statement.c_str()), &ca, &err);
        const int32_t code = ca.sqlcode;
        EXPECT_FALSE(code < 0 && expectSql_) << statement << ": " << err.text;
        wmiResetErrorRecord(err);
        return code;
    }
    Call enumerate(const char16_t* className) {
        return callOn([&](IWbemObjectSink* s) { return provider_->CreateInstanceEnumAsync(Text(className), 0, nullptr, s); });
    }
    Call getPath(const std::u16string& path) { return get(provider_.get(), path); }
    Call remove(const std::u16string& path) {
        return callOn([&](IWbemObjectSink* s) { return provider_->DeleteInstanceAsync(Text(path), 0, nullptr, s); });
    }
    Call putObject(const Obj& instance, LONG flags) {
        return callOn([&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(instance.get(), flags, nullptr, s); });
    }
    Call method(const std::u16string& path, const char16_t* name, const char16_t* className, const Props& in,
                bool withIn = true) {
        Obj parameters;
        if (withIn) {
            parameters = share(inParameters(ns_.get(), className, name));
            putProps(parameters.get(), in);
        }
        return callOn([&](IWbemObjectSink* s) {
            return provider_->ExecMethodAsync(Text(path), Text(name), 0, nullptr, parameters.get(), s);
        });
    }
    Obj object(const char16_t* className, const Props& props) { return objectOf(ns_.get(), className, props); }
    // The objects of an answer by the text of one property.
    static std::map<std::u16string, IWbemClassObject*> byName(const Call& c, const char16_t* name = u"Name") {
        std::map<std::u16string, IWbemClassObject*> out;
        for (const auto& o : c.objects) out[property(o.get(), name)] = o.get();
        return out;
    }
    // An array of embedded objects as "p1=v1 p2=v2;..." of the properties named.
    static std::u16string elements(IWbemClassObject* o, const char16_t* array,
                                   std::initializer_list<const char16_t*> names) {
        Variant v;
        if (o->Get(array, 0, &v, nullptr, nullptr) != S_OK) return u"<missing>";
        if (v.vt != (VT_ARRAY | VT_UNKNOWN)) return u"<not an array>";
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        std::u16string out;
        for (LONG i = lower; i <= upper; ++i) {
            IUnknown* u = nullptr;
            SafeArrayGetElement(v.parray, &i, &u);
            ComRef<IWbemClassObject> e;
            if (u) u->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(e.out()));
            if (u) u->Release();
            if (!out.empty()) out += u";";
            for (const char16_t* n : names) out += (out.empty() || out.back() == u';' ? u"" : u" ") + (e ? property(e.get(), n) : u"?");
        }
        return out;
    }
    // A uint8 property as its number, else as property() shows it.
    static std::u16string flag(IWbemClassObject* o, const char16_t* name) {
        Variant v;
        if (o->Get(name, 0, &v, nullptr, nullptr) == S_OK && v.vt == VT_UI1) return wide(std::to_string(v.bVal));
        return property(o, name);
    }
    std::string storeDatabase() const {
        std::string name = "kvt_" + install_.layout().name() + "_sample";
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    // A query through psql on the store's PostgreSQL database.
    std::string psql(const std::string& query) {
        zqtest::ProgramRun program(scratch_, "psql" + std::to_string(++runs_));
        const zqtest::PostgresServer server = zqtest::postgresServer();
        return program
            .run({"/usr/bin/psql", "-h", server.host, "-p", server.port, "-U", server.user, "-d", storeDatabase(), "-At",
                  "-c", query},
                 {{"PGPASSWORD", server.password}}, "")
            .out;
    }
    // A query through sqlite3 on one schema file of SAMPLE ("ADM.db").
    std::string sqlite(const std::string& file, const std::string& query) {
        zqtest::ProgramRun program(scratch_, "sqlite" + std::to_string(++runs_));
        for (const auto& f : fs::recursive_directory_iterator(install_.layout().databaseFolder(0, 1)))
            if (f.path().filename() == file) return program.run({"/usr/bin/sqlite3", f.path().string(), query}, {}, "").out;
        return "<no " + file + ">";
    }
    bool expectSql_ = true;
};

}  // namespace mgmtprovtest
