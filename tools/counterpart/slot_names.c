/* Preprocessed at build time: the callback table with every slot macro expanded. */
#include "tarnel/callbacks.h"
