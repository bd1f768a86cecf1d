// The namespace of the stand-in: the system classes and a loaded schema's
// classes through GetObject; every other slot answers WBEM_E_NOT_SUPPORTED.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "kvtexport.h"
#include "classobject.h"
#include "comobject.h"
#include "mofreader.h"

namespace kvt::wbem {

namespace {

// The system classes every namespace holds.
constexpr std::string_view kSystemSchema = R"(
class __PARAMETERS { };
class __NotifyStatus { uint32 StatusCode; };
class __ExtendedStatus : __NotifyStatus { string ProviderName; string Operation; string ParameterInfo; string Description; };
)";

const Schema& systemSchema() {
    static const Schema schema = [] {
        Schema s;
        SchemaError error;
        readSchema(kSystemSchema, nullptr, true, s, error);
        return s;
    }();
    return schema;
}

class Services final : public Namespace {
public:
    explicit Services(Schema schema) : schema_(std::move(schema)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return queryInterface(static_cast<IWbemServices*>(this), iid, IID_IWbemServices, object);
    }
    KVT_WBEM_REFCOUNTED(Services);

    const std::vector<SchemaInstance>& SchemaInstances() const override { return schema_.instances; }
    std::vector<std::u16string> ClassNames() const override {
        std::vector<std::u16string> names;
        for (const auto& c : schema_.classes) names.push_back(c->name);
        return names;
    }

    HRESULT GetObject(const BSTR path, LONG, IWbemContext*, IWbemClassObject** object, IWbemCallResult** result) override {
        if (result != nullptr) *result = nullptr;
        std::u16string_view name;
        if (object == nullptr || !nameView(path, name)) return WBEM_E_INVALID_PARAMETER;
        // A path with a key names an instance, which only a provider serves.
        if (name.find_first_of(u".=") != std::u16string_view::npos) return WBEM_E_NOT_SUPPORTED;
        std::shared_ptr<const ClassDef> c = schema_.find(name);
        if (!c) c = systemSchema().find(name);
        if (!c) return WBEM_E_NOT_FOUND;
        *object = newClassObject(c, false);
        return *object ? WBEM_S_NO_ERROR : WBEM_E_OUT_OF_MEMORY;
    }

    HRESULT OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices**, IWbemCallResult**) override { return no(); }
    HRESULT CancelAsyncCall(IWbemObjectSink*) override { return no(); }
    HRESULT QueryObjectSink(LONG, IWbemObjectSink**) override { return no(); }
    HRESULT GetObjectAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override { return no(); }
    HRESULT PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT DeleteClass(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override { return no(); }
    HRESULT DeleteClassAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT CreateClassEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override { return no(); }
    HRESULT CreateClassEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override { return no(); }
    HRESULT PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT DeleteInstance(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override { return no(); }
    HRESULT DeleteInstanceAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT CreateInstanceEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override { return no(); }
    HRESULT CreateInstanceEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT ExecQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override { return no(); }
    HRESULT ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return no(); }
    HRESULT ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override {
        return no();
    }
    HRESULT ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override {
        return no();
    }
    HRESULT ExecMethod(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemClassObject**,
                       IWbemCallResult**) override {
        return no();
    }
    HRESULT ExecMethodAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemObjectSink*) override {
        return no();
    }

private:
    ~Services() = default;
    static HRESULT no() { return WBEM_E_NOT_SUPPORTED; }

    Schema schema_;
};

}  // namespace

}  // namespace kvt::wbem

extern "C" KVT_EXPORT HRESULT kvtWbemOpenNamespace(const char* text, size_t length, kvt::wbem::Namespace** opened,
                                        kvt::wbem::SchemaError* error) {
    using namespace kvt::wbem;
    if (opened == nullptr || (text == nullptr && length > 0)) return E_POINTER;
    *opened = nullptr;
    Schema schema;
    SchemaError ignored;
    if (!readSchema(std::string_view(text ? text : "", length), &systemSchema(), false, schema, error ? *error : ignored))
        return WBEM_E_INVALID_PARAMETER;
    *opened = new (std::nothrow) Services(std::move(schema));
    return *opened ? S_OK : E_OUTOFMEMORY;
}

extern "C" KVT_EXPORT HRESULT kvtWbemOpenNamespaceFile(const char* path, kvt::wbem::Namespace** opened,
                                            kvt::wbem::SchemaError* error) {
    using namespace kvt::wbem;
    if (opened == nullptr || path == nullptr) return E_POINTER;
    *opened = nullptr;
    SchemaError ignored;
    SchemaError& e = error ? *error : ignored;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        e = {0, 0, std::string("cannot open the schema file: ") + std::strerror(errno)};
        return WBEM_E_NOT_FOUND;
    }
    std::string text;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= kMaxSchemaText;
    char buffer[65536];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, std::size_t(n));
        ok = text.size() <= kMaxSchemaText;
    }
    ::close(fd);
    if (!ok) {
        e = {0, 0, "the schema file is not a regular file of at most 16 MiB that can be read"};
        return WBEM_E_NOT_FOUND;
    }
    return kvtWbemOpenNamespace(text.data(), text.size(), opened, error);
}
