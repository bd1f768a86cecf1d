#include "progtesting.h"

namespace progtest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::string everything(const ZQRC& rc) {
    std::string all = text(rc.GetSystemMessage()) + "|" + text(rc.GetComment()) + "|" +
                      text(rc.GetMethodName()) + "|";
    for (int i = 0; i < 10; ++i) all += text(rc.token(i)) + "|";
    return all;
}

long long ProgramDatabase::count(const char* table, const std::string& rest) {
    return db.number("SELECT count(*) FROM " + db.table(table) + " " + ZQSTRING(rest));
}

void ProgramDatabase::relate(const char* relation, const DIRId& source, const DIRId& target) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" +
                      source.toString() + "', '" + target.toString() + "')"),
              0);
}

void ProgramDatabase::makeDefinition(ProgFunc& program, const char* programName) {
    ASSERT_EQ(program.setName(programName), 0);
    ASSERT_EQ(program.create(1), 0);
}

ProgParm& ProgramDatabase::addParm(const char* parmName, int orderNo, parmType kind,
                                   const ZQSTRING& value) {
    auto parm = std::make_unique<ProgParm>();
    EXPECT_EQ(parm->setName(parmName), 0);
    EXPECT_EQ(parm->setOrderNo(orderNo), 0);
    EXPECT_EQ(parm->setParmDataType(kind), 0);
    EXPECT_EQ(parm->setParmData(value), 0);
    list.append(parm.get());
    parms.push_back(std::move(parm));
    return *parms.back();
}

long long ProgramDatabase::linksOf(const ProgFunc& program) {
    return count("relationship",
                 "WHERE relation_name = 'ProgParm_TO_ProgFunc' AND source_rztid = '" +
                     text(program.getDIRId().toString()) + "'");
}

}  // namespace progtest
