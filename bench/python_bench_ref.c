/* The C side of the Python benchmark (bench/python_bench.py): the same two measurements the Python
 * side makes, from C, against the same counterpart.
 *
 *   python_bench_ref <address> <request port> <publish port> <user> <requests> <pushes>
 *
 * Prints two numbers on standard error (standard output carries the library's own lines):
 *   request <microseconds per ReqCV_S13_AddTWAPOrder call, back to back>
 *   callback <microseconds per push, from queued frames to the C callback>
 * The pushes are S13 TWAP order state pushes that the counterpart publishes for each
 * ReqCV_LogoutStock; the receive thread is held in the first callback until all of them are queued,
 * so the figure is the receive path's own pace up to the callback.
 */
#include <tarnel/tarnel.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static atomic_int g_connected;
static atomic_int g_gate;     /* 1: the first callback may return */
static atomic_int g_pushes;   /* callbacks seen */
static atomic_long g_last_ns; /* when the last one was seen */
static atomic_long g_sink;

static long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000L + ts.tv_nsec;
}

static void sleep_ms(int ms) {
  struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&ts, NULL);
}

static void on_connected(void) { atomic_store(&g_connected, 1); }

static void on_push(const S13TwapOrderRecord* order) {
  /* Reads one member, as a Python handler reading the record would. */
  atomic_fetch_add(&g_sink, order->int_3);
  if (atomic_fetch_add(&g_pushes, 1) == 0)
    while (!atomic_load(&g_gate)) sleep_ms(1);
  atomic_store(&g_last_ns, now_ns());
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s <address> <request port> <publish port> <user> <requests> <pushes>\n", argv[0]);
    return 2;
  }
  const int requests = atoi(argv[5]), pushes = atoi(argv[6]);
  CallbackTable cb;
  memset(&cb, 0, sizeof cb);
  cb.OnRtnConnected = on_connected;
  cb.OnRtnS13_TWAPOrder = on_push;
  if (ReqCV_Init(argv[1], atoi(argv[2]), atoi(argv[3]), argv[4], 'W', &cb) != 0) return 1;
  for (int i = 0; i < 1000 && !atomic_load(&g_connected); ++i) sleep_ms(10);
  sleep_ms(200); /* the registration goes first */

  S13TwapOrderRecord order;
  memset(&order, 0, sizeof order);
  strcpy(order.text_1, "B-1");
  order.flag_1 = 'B';
  strcpy(order.text_2, "600000");
  order.real_1 = 10.5;
  order.int_1 = 10000;
  strcpy(order.text_10, "bench");
  int refused = 0;
  const long t0 = now_ns();
  for (int i = 0; i < requests; ++i) refused += ReqCV_S13_AddTWAPOrder("bench", &order, 1) != 0;
  const long t1 = now_ns();
  sleep_ms(300); /* let the answers drain */

  ReqCV_LogoutStock("bench", 1); /* its push holds the receive thread */
  for (int i = 0; i < 500 && atomic_load(&g_pushes) == 0; ++i) sleep_ms(2);
  for (int i = 0; i < pushes; ++i) {
    refused += ReqCV_LogoutStock("bench", 1) != 0;
    if (i % 100 == 99) sleep_ms(10); /* paced: the counterpart answers one request at a time */
  }
  sleep_ms(500); /* all pushes published and queued behind the held callback */
  const long t2 = now_ns();
  atomic_store(&g_gate, 1);
  for (int i = 0; i < 5000 && atomic_load(&g_pushes) < pushes + 1; ++i) sleep_ms(1);
  const int seen = atomic_load(&g_pushes) - 1;
  ReqCV_Exit();
  fprintf(stderr, "request %.4f\ncallback %.4f\nrefused %d\nmissing %d\n", (t1 - t0) / 1e3 / requests,
          (atomic_load(&g_last_ns) - t2) / 1e3 / (seen > 0 ? seen : 1), refused, pushes - seen);
  return 0;
}
