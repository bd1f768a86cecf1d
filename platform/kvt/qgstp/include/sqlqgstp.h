// The federated framework (libkvtqgstp.so) for a wrapper: its base classes,
// records and utilities, and the engine's error record (libkvtapp.so).
#pragma once

#include "sqlqg.h"
#include "sqlqgbase.h"
#include "sqlqgcatalog.h"
#include "sqlqgclasses.h"
#include "sqlqgruntime.h"
#include "sqlqgutil.h"
