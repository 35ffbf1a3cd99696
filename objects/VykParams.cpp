/*
 * Gives the current opacity in percent from the animated property row.
 */
#include "objects/VykParams.h"

float TVykParams::GetOpacity() { return Value(avOpacity); }
