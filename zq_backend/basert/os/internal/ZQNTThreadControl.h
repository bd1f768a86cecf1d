// ZQNTThreadControl: sleeps that a stop request cuts short. Internal to basert.
#pragma once

#include "ZQabsThreadControl.h"

class ZQNTThreadControl : public ZQabsThreadControl {
public:
    ZQNTThreadControl();
    ~ZQNTThreadControl() override;
    ZQRC Sleep(unsigned long milliseconds) override;
};
