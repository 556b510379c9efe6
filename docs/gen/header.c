/* Preprocessed at build time, with line markers, for the reference page: every declaration keeps
 * the header it was written in. */
#include "tarnel/tarnel.h"
