#include "CfgProfileTesting.h"
