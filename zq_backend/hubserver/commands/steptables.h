// The tables of a step that the commands read: its first source table, the
// one a file command or a describe works on.
#pragma once

#include "ZQRC.h"

class BusinessView;
class DataResource;

// The step's first source table (owned by the step), read under the
// metadata lock; null when the step has none, with the failure in rc when
// the relation cannot be read.
DataResource* firstSourceTable(BusinessView& step, ZQRC& rc);
