// What the catalogue's control-database tests share, beside the fixtures of
// the program and source tests: the shipped texts, the stored rows of whole
// tables (to show that a run changed nothing), links between two objects
// and a default agent site.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "QmdDatabase.h"

namespace cattest {

// The text that the shipped catalogue gives the message.
std::string shipped(int message);
// Every row of the tables, every column ("table|v1|v2|..."), sorted.
std::vector<std::string> storedRows(qmdtest::QmdDatabase& db,
                                    std::initializer_list<const char*> tables);
// The relationship rows of the relation between the two objects, in either direction.
long long linked(qmdtest::QmdDatabase& db, const char* relation, const DIRBase& a,
                 const DIRBase& b);
// A stored agent site marked as the default one.
std::unique_ptr<AgentSite> defaultSite();

}  // namespace cattest
