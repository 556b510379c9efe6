#ifndef TARNEL_MARKET_H
#define TARNEL_MARKET_H

#include "tarnel/api.h"

#endif
