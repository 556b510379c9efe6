#ifndef TARNEL_ACCOUNT_H
#define TARNEL_ACCOUNT_H

#include "tarnel/api.h"

#endif
