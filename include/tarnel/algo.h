#ifndef TARNEL_ALGO_H
#define TARNEL_ALGO_H

#include "tarnel/api.h"

#endif
