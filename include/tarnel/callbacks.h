#ifndef TARNEL_CALLBACKS_H
#define TARNEL_CALLBACKS_H

#include "tarnel/api.h"

typedef struct CallbackTable {
  void (*slots[681])(void);
} CallbackTable;

#endif
