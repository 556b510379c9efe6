#ifndef TARNEL_GRID_H
#define TARNEL_GRID_H

#include "tarnel/api.h"

#endif
