#ifndef TARNEL_MOM_ALGO_H
#define TARNEL_MOM_ALGO_H

#include "tarnel/api.h"

#endif
