// A program's parameters: the list of objects, the parameter strings that
// an agent hands to the program, and linking one parameter.
#include "UDPBaseFunc.h"
#include "qmdfailure.h"
#include "udpmodule.h"

namespace {

// value between single quotes, each quote inside doubled: the agent reads
// the whole value as one parameter however many quotes it holds.
ZQSTRING quoted(const ZQSTRING& value) {
    std::u16string out = u"'";
    for (char16_t unit : std::u16string(value)) {
        out.push_back(unit);
        if (unit == u'\'') out.push_back(unit);
    }
    out.push_back(u'\'');
    return ZQSTRING(out);
}

}  // namespace

template <class Append>
ZQRC UDPBaseFunc::walkParms(Append&& append) {
    ZQRC ignored;  // an unknown delimiter is the empty text
    const ZQSTRING delimiter = getDelimiter(ignored);
    ZQSTRING separator;
    ProgParm parm;
    ZQRC rc = parm.listFirstByRef(this);
    for (; rc == 0; rc = parm.listNext()) {
        append(parm, separator);
        separator = delimiter;
    }
    return isNotFound(rc) ? ZQRC() : rc;
}

ZQLIST<ProgParm*>* UDPBaseFunc::getProgParmList(ZQRC& rc) {
    parmList->clear();  // the objects stay in parmObjects
    ZQLIST<ProgParm*> loaded;
    rc = ProgParm::populateProgParmList(&loaded, this);
    for (ProgParm* parm : loaded) {
        parmObjects.emplace_back(parm);
        parmList->append(parm);
    }
    return parmList.get();
}

ZQSTRING UDPBaseFunc::getProgParms(ZQRC& rc) {
    ZQSTRING text;
    rc = walkParms(
        [&](ProgParm& parm, const ZQSTRING& separator) { text += separator + parm.getParmData(); });
    return rc == 0 ? text : ZQSTRING();
}

ZQSTRING UDPBaseFunc::getProgParmsHUVEK(ZQRC& rc) {
    ZQSTRING text = " PARM(";
    int count = 0;
    rc = walkParms([&](ProgParm& parm, const ZQSTRING& separator) {
        const ZQSTRING value = parm.getParmData();
        text += separator + (parm.getParmDataType() == NUMERIC ? value : quoted(value));
        ++count;
    });
    if (rc != 0 || count == 0) return ZQSTRING();
    return text + ")";
}

ZQRC UDPBaseFunc::insertProgParm(ProgParm* parm) {
    constexpr const char* kMethod = "UDPBaseFunc::insertProgParm";
    if (valid == 0) return qmd::failure(qmd::kNotStored, kUDPModule, kMethod, {kUDPClass, name});
    if (!parm)
        return qmd::failure(qmd::kNullObject, kUDPModule, kMethod, {kUDPClass, "insertProgParm"});
    return parmRel->addDB(parm, 0);
}
