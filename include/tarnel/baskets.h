#ifndef TARNEL_BASKETS_H
#define TARNEL_BASKETS_H

#include "tarnel/api.h"

#endif
