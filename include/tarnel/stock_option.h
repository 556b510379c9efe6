#ifndef TARNEL_STOCK_OPTION_H
#define TARNEL_STOCK_OPTION_H

#include "tarnel/api.h"

#endif
