#ifndef TARNEL_EARLY_ALGO_H
#define TARNEL_EARLY_ALGO_H

#include "tarnel/api.h"

#endif
