#include "ZQabsThreadControl.h"

ZQRC ZQabsThreadControl::Sleep(unsigned long) { return ZQRC(); }
