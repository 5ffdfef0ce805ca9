#pragma once
// The game's wire-frame switch; the game flips it and sets the fill mode.
#include "platform/win_types.h"

class TESTINFO {
public:
    static TESTINFO* get_instance();
    virtual ~TESTINFO() = default;

    BOOL wireframe = FALSE;
};
