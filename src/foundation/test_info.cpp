/*
 * Holds the one shared TESTINFO, built on the first call.
 */
#include "foundation/test_info.h"

TESTINFO* TESTINFO::get_instance()
{
    static TESTINFO instance;
    return &instance;
}
