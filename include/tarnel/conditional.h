#ifndef TARNEL_CONDITIONAL_H
#define TARNEL_CONDITIONAL_H

#include "tarnel/api.h"

#endif
