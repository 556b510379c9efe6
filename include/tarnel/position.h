#ifndef TARNEL_POSITION_H
#define TARNEL_POSITION_H

#include "tarnel/api.h"

#endif
