#ifndef TARNEL_INSTRUMENTS_H
#define TARNEL_INSTRUMENTS_H

#include "tarnel/api.h"

#endif
