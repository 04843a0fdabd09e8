/*
 * Builds one StartPlace on first use and returns it by reference.
 */
#include "state/start_place.h"

StartPlace& startPlace()
{
    static StartPlace place;
    return place;
}
