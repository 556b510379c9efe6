/* libtarnel: export and linkage macros shared by every public header. Plain C99. */
#ifndef TARNEL_API_H
#define TARNEL_API_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#  if defined(TARNEL_BUILDING)
#    define TARNEL_API __declspec(dllexport)
#  else
#    define TARNEL_API __declspec(dllimport)
#  endif
#else
#  define TARNEL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#  define TARNEL_BEGIN_DECLS extern "C" {
#  define TARNEL_END_DECLS }
#else
#  define TARNEL_BEGIN_DECLS
#  define TARNEL_END_DECLS
#endif

#endif
