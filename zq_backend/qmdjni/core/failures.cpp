/*
 * Builds the ZQRC records for failures that arise in the binding itself. Each builder takes the
 * source location of the running native and recovers the Java method from its function name, so
 * that the record can name the operation. recordOfCurrentException sorts a caught C++ exception
 * into one of these builders, or passes a thrown failure record through unchanged.
 */
#include "failures.h"

#include <new>
#include <string>
#include <string_view>

#include "failure.h"
#include "qmdfailure.h"
#include "zqcodes.h"

namespace qmdjni {

namespace {

// The executable-name member of the binding's records: its source module.
constexpr const char* kModule = "QMDJNI";

// A class name as the JNI names of its natives write it: "/" as "_", "_" as "_1".
std::string mangled(std::string_view javaClass) {
    // "kvt_zq_qmd/QMDBusinessView" gives "kvt_1zq_1qmd_QMDBusinessView": the "_1" keeps an
    // underscore in a name distinct from a package separator.
    std::string out;
    for (char c : javaClass) {
        if (c == '/') out += '_';
        else if (c == '_') out += "_1";
        else out += c;
    }
    return out;
}

// "QMDBusinessView" of "kvt_zq_qmd/QMDBusinessView".
std::string_view simpleName(std::string_view javaClass) {
    const std::size_t slash = javaClass.rfind('/');
    return slash == std::string_view::npos ? javaClass : javaClass.substr(slash + 1);
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

struct Operation {
    ZQSTRING javaClass;  // "QMDBusinessView"
    ZQSTRING method;     // "setName"
    ZQSTRING full() const {
        // Without a method name the operation is the class alone, with no trailing dot.
        if (method.empty()) return javaClass;
        ZQSTRING text = javaClass + ".";
        text += method;
        return text;
    }
};

Operation operationOf(const std::source_location& where, const char* javaClass) {
    return {ZQSTRING(std::string(simpleName(javaClass))), methodOfNative(where.function_name(), javaClass)};
}

ZQRC nullObject(const Operation& op, const std::string& comment) {
    ZQRC rc = qmd::failure(qmd::kNullObject, kModule, op.full().toAscii().data(), {op.javaClass, op.method});
    rc.SetComment(comment);
    return rc;
}

}  // namespace

ZQSTRING methodOfNative(std::string_view function, const char* javaClass) {
    const std::string prefix = "Java_" + mangled(javaClass) + "_";
    // Searched for anywhere, not just at the start, because the function text may be a whole
    // signature with the return type in front.
    const std::size_t at = function.find(prefix);
    if (at == std::string_view::npos) return {};
    std::size_t end = at + prefix.size();
    while (end < function.size() && isNameCharacter(function[end])) ++end;
    std::string_view method = function.substr(at + prefix.size(), end - at - prefix.size());
    // An overloaded native's name goes on with "__" and its argument signature.
    method = method.substr(0, method.find("__"));
    std::string plain;
    // Undoes the "_1" escape after the signature is cut off: "set_1name__I" is first cut to
    // "set_1name", then becomes "set_name". Cutting at "__" is unambiguous, since an underscore of
    // the Java name itself appears as "_1".
    for (std::size_t i = 0; i < method.size(); ++i) {
        if (method[i] == '_' && i + 1 < method.size() && method[i + 1] == '1') {
            plain += '_';
            ++i;
        } else {
            plain += method[i];
        }
    }
    return ZQSTRING(plain);
}

ZQRC invalidHandle(const std::source_location& where, const char* javaClass) {
    return nullObject(operationOf(where, javaClass), kInvalidHandleComment);
}

ZQRC outOfMemory(const std::source_location& where, const char* javaClass) {
    const Operation op = operationOf(where, javaClass);
    return makeFailure({.code = zqcode::kOutOfMemory, .method = op.full(), .origin = moduleOrigin(kModule),
                        .tokens = {op.full()}});
}

ZQRC unexpected(const std::source_location& where, const char* javaClass, const char* what) {
    return nullObject(operationOf(where, javaClass), std::string(kUnexpectedComment) + what);
}

ZQRC recordOfCurrentException(const std::source_location& where, const char* javaClass) {
    try {
        // Rethrows the exception in flight to find its type; with none being handled, this would
        // end the process. The bad_alloc handler has to precede the std::exception one, its base
        // class, or a lack of memory would be reported as unexpected.
        throw;
    } catch (const ZQRC& thrown) {
        // A thrown record that equals 0 reports success, so passing it on would hide that the
        // member was cut short.
        return thrown != 0 ? thrown : unexpected(where, javaClass, "a success record was thrown");
    } catch (const std::bad_alloc&) {
        return outOfMemory(where, javaClass);
    } catch (const std::exception& e) {
        return unexpected(where, javaClass, e.what());
    } catch (...) {
        return unexpected(where, javaClass, "an exception of unknown type");
    }
}

}  // namespace qmdjni
