#ifndef TARNEL_MOM_H
#define TARNEL_MOM_H

#include "tarnel/api.h"

#endif
