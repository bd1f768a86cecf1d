#include "ddltrace.h"

#include <iterator>

namespace satpromote::ddl {

namespace {

constexpr sqlt_identifier kNames[] = {
    {functionId(kFnGenerateObjectDdl), "spgenobj"},      {functionId(kFnGenerateSyscatTableDdl), "spgensct"},
    {functionId(kFnReadTableDefinitions), "sprdtabl"},   {functionId(kFnReadColumnDefinitions), "sprdcols"},
    {functionId(kFnReadViewText), "sprdview"},           {functionId(kFnGenerateViewDdl), "spgenvie"},
    {functionId(kFnReadIndexDefinitions), "sprdindx"},   {functionId(kFnReadSyscatIndexes), "sprdscix"},
    {functionId(kFnGenerateTableSpaceDdl), "spgentsp"},  {functionId(kFnReadTableSpaceInfo), "sprdtspi"},
    {functionId(kFnReadTableTableSpace), "sprdttsp"},    {functionId(kFnGenerateSyscatTableSpaceDdl), "spgensts"},
};

// The names are registered when the library loads.
const bool g_registered = [] {
    sqltRegisterIdentifiers(kNames, std::size(kNames));
    return true;
}();

}  // namespace

}  // namespace satpromote::ddl
