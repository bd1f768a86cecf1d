// hubsetup: the control-database set-up program (setupentry.h).
#include "setupentry.h"

int main(int argc, char** argv) { setupMain(argc, argv); }
