// Test support of the two configuration classes: a test instance of this
// process's own name, the provider over the schema (or over a schema with
// one property retyped, so that its Put fails), calls with a context, and
// the engine's configuration read and patched beside the provider.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "ServerTesting.h"
#include "cfgfile.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlt.h"

namespace mgmtprovtest {

// An instance name of this process, so that programs running at once share
// no store database.
inline std::string configInstanceName() { return "M" + std::to_string(getpid() % 10000000); }

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes raw bytes at a parameter's offset of a configuration file and
// seals the block again (what a hand-edited or foreign file may hold).
inline void patchConfig(const std::string& path, size_t offset, const std::string& bytes) {
    std::string block = fileText(path);
    ASSERT_EQ(block.size(), kvt::inst::kConfigSize) << path;
    block.replace(offset, bytes.size(), bytes);
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(block.data()),
                                        uInt(kvt::inst::kConfigCrcOffset)));
    for (int i = 0; i < 4; ++i) block[kvt::inst::kConfigCrcOffset + size_t(i)] = char(crc >> (8 * i));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << block;
}

// Bytes as the trace writes them (upper-case hexadecimal).
inline std::string traceHex(const void* data, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<const unsigned char*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
inline std::string traceHex(std::u16string_view text) { return traceHex(text.data(), text.size() * 2); }
inline std::string traceHex(std::string_view text) { return traceHex(text.data(), text.size()); }

// A context of named values in order.
inline ComRef<IWbemContext> contextOf(std::initializer_list<std::pair<const char16_t*, const VARIANT*>> values) {
    ComRef<IWbemContext> context;
    EXPECT_EQ(kvtWbemCreateContext(context.out()), S_OK);
    for (const auto& [name, value] : values)
        EXPECT_EQ(context->SetValue(name, 0, const_cast<VARIANT*>(value)), S_OK) << narrow(name);
    return context;
}

// VARIANT values of the kinds the tests pass.
struct Value : Variant {
    static Value i4(LONG n) { Value v; v.vt = VT_I4; v.lVal = n; return v; }
    static Value i2(SHORT n) { Value v; v.vt = VT_I2; v.iVal = n; return v; }
    static Value ui1(BYTE n) { Value v; v.vt = VT_UI1; v.bVal = n; return v; }
    static Value r4(float n) { Value v; v.vt = VT_R4; v.fltVal = n; return v; }
    static Value r8(double n) { Value v; v.vt = VT_R8; v.dblVal = n; return v; }
    static Value boolean(bool b) { Value v; v.vt = VT_BOOL; v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; return v; }
    static Value text(const std::u16string& t) {
        Value v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(t.data(), UINT(t.size()));
        return v;
    }
    Value() = default;
    Value(Value&& other) noexcept {
        *static_cast<VARIANT*>(this) = other;
        VariantInit(&other);
    }
};

class ConfigClassTest : public testing::Test {
protected:
    // The schema with one property's type replaced (its Put then fails).
    static ComRef<kvt::wbem::Namespace> retypedNamespace(const std::string& from, const std::string& to) {
        std::string schema = fileText(MGMTPROV_SCHEMA);
        const size_t at = schema.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) schema.replace(at, from.size(), to);
        ComRef<kvt::wbem::Namespace> ns;
        kvt::wbem::SchemaError error;
        EXPECT_EQ(kvtWbemOpenNamespace(schema.data(), schema.size(), ns.out(), &error), S_OK) << error.message;
        return ns;
    }
    Call get(IWbemServices* p, const std::u16string& path) {
        return callOn([&](IWbemObjectSink* s) { return p->GetObjectAsync(Text(path), 0, nullptr, s); });
    }
    Call put(const char16_t* className, const std::u16string& name, LONG flags, IWbemContext* context) {
        ComRef<IWbemClassObject> instance = instanceOf(ns_.get(), className);
        if (!name.empty()) putText(instance.get(), u"Name", name);
        return callOn([&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(instance.get(), flags, context, s); });
    }
    static std::u16string statusOf(const Call& c, const char16_t* field) {
        return c.statusObject ? property(c.statusObject.get(), field) : u"<no status object>";
    }
    std::string traceText() const { return fileText(traceFolder_.file("kvttrace." + std::to_string(getpid()) + ".trc")); }
    void startTrace() {
        sqltSetDiagPath(traceFolder_.path().c_str());
        sqltSetTraceFlags(120, 0xFF);
    }
    void TearDown() override {
        sqltSetTraceFlags(120, 0);
        sqltSetDiagPath(nullptr);
    }

    zqtest::KvtTestInstall install_{1, {}, {}, configInstanceName()};
    zqtest::ScratchFolder traceFolder_{"mgmtconfigtrace"};
    ComRef<kvt::wbem::Namespace> ns_ = providerNamespace();
    ComRef<IWbemServices> provider_ = provider(ns_.get());
    kvt::wbem::ClientCall client_{selfAccount()};
};

}  // namespace mgmtprovtest
