// The built-in user functions and program types take the texts of the
// catalogue that they have today.
#include "ProgType.h"
#include "UserFunction.h"
#include "cataloguetext.h"
#include "defaulttexts.h"
#include "releasethree.h"

namespace {

using qmd::msg;
using qmd::textOf;

struct BuiltInFunction {
    const char* name;
    std::int32_t description;
    std::int32_t longText;
};

constexpr BuiltInFunction kFunctions[] = {
    {"UFAdministration", qmd::kAdministrationDescription, qmd::kAdministrationText},
    {"UFOperations", qmd::kOperationsDescription, qmd::kOperationsText},
};

ZQRC refreshFunction(const BuiltInFunction& builtIn) {
    UserFunction function;
    ZQRC rc = function.retrieve(builtIn.name);
    if (rc != 0) return rc;
    const ZQSTRING description = textOf(msg(builtIn.description));
    const ZQSTRING longText = textOf(msg(builtIn.longText));
    const ZQSTRING storedLong = function.getLongDescription(rc);
    if (rc != 0) return rc;
    if (function.getShortDescription() == description && storedLong == longText) return rc;
    rc = function.setShortDescription(description);
    if (rc != 0) return rc;
    function.setLongDescription(longText);
    return function.update();
}

// The catalogue's name of a program type that is refreshed; 0 for others.
std::int32_t typeName(std::int32_t number) {
    switch (number) {
        case 0: return 45044;
        case 1: return 45045;
        case 2: return 45043;
        case 4: return 45046;
        default: return 0;
    }
}

ZQRC refreshType(ProgType& type) {
    const std::int32_t name = typeName(type.getProgNum());
    if (name == 0) return ZQRC();
    const ZQSTRING text = textOf(msg(name));
    ZQRC rc;
    if (type.getProgNum() == 0)
        rc = type.setDelimiter(" ");
    else if (type.getProgramType() == text)
        return rc;
    if (rc == 0) rc = type.setProgramType(text);
    return rc == 0 ? type.update() : rc;
}

}  // namespace

ZQRC migrateUserFunctions() {
    for (const BuiltInFunction& builtIn : kFunctions)
        if (ZQRC rc = refreshFunction(builtIn); rc != 0) return rc;
    return ZQRC();
}

ZQRC migrateProgTypes() {
    ProgType type;
    ZQRC rc = type.listFirst();
    for (; rc == 0; rc = type.listNext())
        if (ZQRC written = refreshType(type); written != 0) return written;
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}
