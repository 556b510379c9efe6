#ifndef TARNEL_DEBT_H
#define TARNEL_DEBT_H

#include "tarnel/api.h"

#endif
