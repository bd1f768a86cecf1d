// The statistics that a population list records at the end of its run: the
// run's result and time with the rows and bytes that its insert command's
// reply reported, for the step, process and group type that the insert
// recorded at its Build. Nothing without an insert command; an insert that
// did not run still holds its request, whose counts are 0.
#pragma once

#include "ZQRC.h"

class ZQabsCommand;

void logPopulationStatistics(const ZQabsCommand* dataCommand, unsigned long elapsedSeconds, const ZQRC& result);
