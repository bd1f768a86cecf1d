#include "AdmcfgTesting.h"
