/* A plain C99 front end compiles and links against the public header and the shared library. */
#include <tarnel/tarnel.h>

#include <stdio.h>

int main(void) {
  CallbackTable table = {0};
  /* Not started: the request is refused by the send path without touching a socket. */
  int32_t r = ReqCV_GetRequestID(1);
  if (sizeof(CallbackTable) != 681 * sizeof(void*)) return 1;
  (void)table;
  printf("ReqCV_GetRequestID before ReqCV_Init: %d\n", (int)r);
  return r == -902 ? 0 : 1;
}
