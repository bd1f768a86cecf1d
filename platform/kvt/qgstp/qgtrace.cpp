#include "qgtrace.h"

#include <iterator>

#include "sqlqg.h"

namespace kvt::qg {

namespace {

constexpr uint32_t id(Function f) { return (kTraceComponent << 16) | f; }

const sqlt_identifier kNames[] = {
    {id(kFnAddOption), "qgAddOpt"},   {id(kFnUnpackOptions), "qgUnpack"}, {id(kFnCopySetValid), "qgCopySV"},
    {id(kFnInsertColumn), "qgInsCol"}, {id(kFnSqlText), "qgSqlTxt"},       {id(kFnInsertIntoSql), "qgInsSql"},
    {id(kFnMoveHostVar), "qgMoveHV"},  {id(kFnRuntimeInfo), "qgRtInfo"},   {id(kFnConnect), "sqlqgCon"},
    {id(kFnFindConnection), "qgFindCn"}, {id(kFnEndUnitOfWork), "qgEndUow"}, {id(kFnGetLocalType), "qgLocTyp"},
    {id(kFnInitializeServer), "qgIniSrv"}, {id(kFnInitializeUser), "qgIniUsr"},
    {id(kFnRegisterNickname), "qgRegNck"}, {id(kFnRemoteTable), "qgRmtTab"}, {id(kFnDescribeList), "qgDescL"},
    {id(kFnConvertCase), "qgCase"},
};

[[maybe_unused]] const bool g_namesRegistered = [] {
    sqltRegisterIdentifiers(kNames, std::size(kNames));
    return true;
}();

}  // namespace

int raise(const char* routine, const char* token, int sqlcode) {
    return sqlqgError(routine, sqlcode, 1, -1, token);
}

}  // namespace kvt::qg
