#ifndef TARNEL_DEEP_H
#define TARNEL_DEEP_H

#include "tarnel/api.h"

#endif
