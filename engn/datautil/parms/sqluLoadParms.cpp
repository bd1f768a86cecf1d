// The load parameter object's header resets.
#include "sqluLoadParms.h"

#include <string.h>

int sqluLoadParms::initHeader() {
    memset(&header, 0, sizeof header);
    header.method = 'A';
    header.blankFill = ' ';
    return 0;
}

int sqluLoadParms::clearHeader() {
    memset(&header, 0, sizeof header);
    return 0;
}
