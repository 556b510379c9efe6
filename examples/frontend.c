/* A minimal trading front end in plain C that uses only the public header: it connects to a
 * strategy server, waits for the registration answer, loads data, logs in, asks the
 * initialisation state, keeps a basket (add, query, delete), runs one algorithmic order (add, query,
 * run, stop) and receives its state push, then stops cleanly.
 *
 *   frontend <server address> <request port> <publish port> [user]
 */
#include <tarnel/tarnel.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* A plain C client that drives the library through the public header from start to stop. main
   fills a CallbackTable, starts the connection with ReqCV_Init, then sends requests in batches and
   after each batch waits until the shared answers counter reaches a running total. Every callback
   prints what arrived. The connect callback bumps connected, the disconnect callback bumps
   nothing, and all others bump answers, so these atomics are the only link between the callbacks
   and main. The batches follow a fixed order: registration answer, data load and log-ins, the
   basket, then the TWAP order, whose run and stop also bring state pushes. */
static atomic_int connected;
/* Counts every callback except the two connection ones. main compares it with its running total,
   so a missing answer shows up as a timeout instead of a hang. */
static atomic_int answers;

static void sleep_ms(int ms) {
  /* Splits milliseconds into the two timespec fields, so 1500 becomes {1, 500000000}. The modulo
     keeps the nanoseconds below one second. */
  struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&ts, NULL);
}

/* Waits until `counter` reaches `target` or `ms` milliseconds pass. */
static int wait_for(atomic_int* counter, int target, int ms) {
  /* Polls every 10 ms and counts only the time it slept, so the real wait can run past ms. It
     returns 1 at once if the counter has already reached target. With ms 5000 it makes at most 500
     sleeps before returning 0. */
  for (int waited = 0; atomic_load(counter) < target; waited += 10) {
    if (waited >= ms) return 0;
    sleep_ms(10);
  }
  return 1;
}

static void on_connected(void) {
  printf("[front end] connected to both server ports\n");
  atomic_fetch_add(&connected, 1);
}
static void on_disconnected(void) { printf("[front end] connection lost\n"); }

static void on_system_info(const SystemInfoRecord* info, bool ok, const char* error) {
  /* info is read only when ok is set. On a refusal only error is printed. */
  printf("[front end] registration %s: %s\n", ok ? "accepted" : "refused", ok ? info->text_1 : error);
  atomic_fetch_add(&answers, 1);
}
static void on_load(int32_t func_id, bool ok, const char* error) {
  printf("[front end] data load (%d): %s%s\n", (int)func_id, ok ? "done" : "failed: ", ok ? "" : error);
  atomic_fetch_add(&answers, 1);
}
static void on_ack(bool ok, int32_t platform, const char* error) {
  printf("[front end] platform %d: %s%s\n", (int)platform, ok ? "ok" : "refused: ", ok ? "" : error);
  atomic_fetch_add(&answers, 1);
}
static void on_request_id(bool ok, int32_t platform, const char* id) {
  printf("[front end] platform %d: request id %s\n", (int)platform, ok ? id : "(refused)");
  atomic_fetch_add(&answers, 1);
}
static void on_sys_login(const SysLoginInfo* info, bool ok, const char* error) {
  printf("[front end] strategy-system log-in %s: %s\n", ok ? "accepted" : "refused", ok ? info->text_2 : error);
  atomic_fetch_add(&answers, 1);
}

static void on_text_ack(const char* answer, bool ok, int32_t platform, const char* error) {
  printf("[front end] platform %d: %s%s\n", (int)platform, ok ? "accepted " : "refused: ", ok ? answer : error);
  atomic_fetch_add(&answers, 1);
}
static void on_basket_row(const char* name, const SpotBasketRow* row, bool ok, int32_t platform, const char* error,
                          bool last) {
  (void)platform;
  /* A call without a row reports the outcome of the whole query. Row calls and row-less calls each
     count as one answer. */
  if (row != NULL)
    printf("[front end] basket %s: %s %s %d%s\n", name, row->row_key_a, row->row_key_b, (int)row->row_value,
           last ? " (last)" : "");
  else
    printf("[front end] basket query %s: %s\n", ok ? "answered" : "refused", error);
  atomic_fetch_add(&answers, 1);
}
static void on_twap_row(const S13TwapOrderRecord* row, bool ok, int32_t platform, const char* error, bool last) {
  (void)platform;
  (void)last;
  if (row != NULL)
    printf("[front end] TWAP order %s on %s\n", row->text_1, row->text_2);
  else
    printf("[front end] TWAP order query %s: %s\n", ok ? "answered" : "refused", error);
  atomic_fetch_add(&answers, 1);
}
static void on_twap_push(const S13TwapOrderRecord* order) {
  printf("[front end] TWAP order %s pushed: %s, %d of %d done\n", order->text_1, order->text_10, (int)order->int_3,
         (int)order->int_1);
  atomic_fetch_add(&answers, 1);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s <server address> <request port> <publish port> [user]\n", argv[0]);
    return 2;
  }
  const char* server = argv[1];
  const int request_port = atoi(argv[2]);
  const int publish_port = atoi(argv[3]);
  const char* user = argc > 4 ? argv[4] : "demo";
  const int platform = 1;

  CallbackTable callbacks;
  /* Zeroing the whole table leaves every slot not assigned below as a null pointer. */
  memset(&callbacks, 0, sizeof callbacks);
  callbacks.OnRtnConnected = on_connected;
  callbacks.OnRtnDisconnected = on_disconnected;
  callbacks.OnRspSystemInfo = on_system_info;
  callbacks.OnRspLOADDATA = on_load;
  /* Six slots share on_ack because they share its shape. The platform argument is the only thing
     it prints to tell them apart. */
  callbacks.OnRspLoginStock = on_ack;
  callbacks.OnRspLoginFuture = on_ack;
  callbacks.OnRspLoginMargin = on_ack;
  callbacks.OnRspISSTOCKINIT = on_ack;
  callbacks.OnRspISFUTUREINIT = on_ack;
  callbacks.OnRspISMARGININIT = on_ack;
  callbacks.OnRspGetRequestID = on_request_id;
  callbacks.OnRspLogSysLogin = on_sys_login;
  callbacks.OnRspG_AddSpotBasket = on_text_ack;
  callbacks.OnRspG_QrySpotBasket = on_basket_row;
  callbacks.OnRspG_DelSpotBasket = on_text_ack;
  callbacks.OnRspS13_AddTWAPOrder = on_text_ack;
  callbacks.OnRspS13_QryTWAPOrder = on_twap_row;
  callbacks.OnRspS13_RunTWAPOrder = on_text_ack;
  callbacks.OnRspS13_StopTWAPOrder = on_text_ack;
  callbacks.OnRtnS13_TWAPOrder = on_twap_push;

  int32_t r = ReqCV_Init(server, request_port, publish_port, user, 'W', &callbacks);
  if (r != 0) {
    fprintf(stderr, "ReqCV_Init failed: %d\n", (int)r);
    return 1;
  }
  /* Waits up to 10 s for the connection, then 5 s for the first answer, which is the registration.
     The || skips the second wait when the connection never came. ReqCV_Exit runs here because Init
     succeeded. */
  if (!wait_for(&connected, 1, 10000) || !wait_for(&answers, 1, 5000)) {
    fprintf(stderr, "no connection to %s:%d/%d\n", server, request_port, publish_port);
    ReqCV_Exit();
    return 1;
  }

  /* The total starts from the current count, so answers already received, such as the
     registration, are not counted twice. */
  int expected = atomic_load(&answers);
  SysLoginRequest sys;
  memset(&sys, 0, sizeof sys);
  sys.flag_1 = 'A';
  strcpy(sys.text_1, user);
  strcpy(sys.text_2, "demo-password");
  TradeAccount stock;
  memset(&stock, 0, sizeof stock);
  strcpy(stock.text_1, "100200300");
  stock.flag_1 = '1';
  strcpy(stock.text_2, "demo-password");
  strcpy(stock.text_3, "demo");
  FutureAccount future;
  memset(&future, 0, sizeof future);
  strcpy(future.text_1, "F-100");
  strcpy(future.text_2, "broker");
  strcpy(future.text_3, "demo-password");
  strcpy(future.text_4, "front");
  strcpy(future.text_5, "demo");
  FutureAccountExtra future_extra;
  memset(&future_extra, 0, sizeof future_extra);
  strcpy(future_extra.text_1, "app");
  strcpy(future_extra.text_2, "auth");

  /* All nine requests go out before any answer is awaited. A nonzero result is only reported with
     its index in this array, while expected still counts it, so the wait that follows then times
     out. */
  const int32_t results[] = {
      ReqCV_LOADDATA(platform),
      ReqCV_LogSysLogin(&sys, platform),
      ReqCV_LoginStock("stock", &stock, "", '1', platform),
      ReqCV_LoginFuture("future", &future, &future_extra, "", '1', platform),
      ReqCV_LoginMargin("margin", &stock, "", '1', platform),
      ReqCV_ISSTOCKINIT(platform),
      ReqCV_ISFUTUREINIT(platform),
      ReqCV_ISMARGININIT(platform),
      ReqCV_GetRequestID(platform),
  };
  /* This is 9, the number of requests just sent, and one answer is expected for each. */
  const int sent = (int)(sizeof results / sizeof results[0]);
  for (int i = 0; i < sent; ++i) {
    if (results[i] != 0) fprintf(stderr, "request %d failed: %d\n", i, (int)results[i]);
  }
  expected += sent;
  if (!wait_for(&answers, expected, 5000)) fprintf(stderr, "some answers did not arrive\n");

  /* A basket of two rows: one message (and one answer) per row. */
  SpotBasketRow rows[2];
  memset(rows, 0, sizeof rows);
  strcpy(rows[0].row_key_a, "600000");
  strcpy(rows[0].row_key_b, "SH");
  rows[0].row_value = 100;
  strcpy(rows[1].row_key_a, "000001");
  strcpy(rows[1].row_key_b, "SZ");
  rows[1].row_value = 200;
  /* The three requests go out back to back without waiting in between. The total of six below
     counts on the query answering once per row of both rows added. */
  if (ReqCV_G_AddSpotBasket("demo-basket", rows, 2, platform) != 0) fprintf(stderr, "basket add failed\n");
  if (ReqCV_G_QrySpotBasket("demo-basket", platform) != 0) fprintf(stderr, "basket query failed\n");
  if (ReqCV_G_DelSpotBasket("demo-basket", rows, 2, platform) != 0) fprintf(stderr, "basket delete failed\n");
  expected += 6; /* two adds, the query's two rows, two deletes */
  if (!wait_for(&answers, expected, 5000)) fprintf(stderr, "some basket answers did not arrive\n");

  /* One TWAP order: add, query, run (the server pushes its state), stop. */
  S13TwapOrderRecord order;
  memset(&order, 0, sizeof order);
  strcpy(order.text_1, "ORD-1");
  order.flag_1 = 'B';
  strcpy(order.text_2, "600000");
  order.flag_2 = '1';
  order.flag_3 = '1';
  order.real_1 = 10.5;
  order.flag_4 = '1';
  strcpy(order.text_3, "09:30:00");
  strcpy(order.text_4, "15:00:00");
  order.int_1 = 10000;
  order.int_2 = 100;
  order.flag_6 = '1';
  order.flag_7 = '1';
  order.flag_8 = '1';
  order.real_2 = 10.1;
  order.real_3 = 10.9;
  order.real_4 = 0.5;
  order.int_6 = 60;
  strcpy(order.text_5, "acct");
  strcpy(order.text_6, "sub");
  strcpy(order.text_7, "trader");
  strcpy(order.text_8, "group");
  strcpy(order.text_9, "ORD-1");
  order.int_10 = 1;
  strcpy(order.text_10, "demo order");
  /* Run is sent only after add and query. Stop is held back until the run's answers and push have
     arrived, so the later wait counts only the stop's own answer and push. */
  if (ReqCV_S13_AddTWAPOrder("twap", &order, platform) != 0) fprintf(stderr, "order add failed\n");
  if (ReqCV_S13_QryTWAPOrder("twap", platform) != 0) fprintf(stderr, "order query failed\n");
  if (ReqCV_S13_RunTWAPOrder("twap", "ORD-1", platform) != 0) fprintf(stderr, "order run failed\n");
  expected += 4; /* three answers and the push */
  if (!wait_for(&answers, expected, 5000)) fprintf(stderr, "the order push did not arrive\n");
  if (ReqCV_S13_StopTWAPOrder("twap", "ORD-1", platform) != 0) fprintf(stderr, "order stop failed\n");
  expected += 2; /* the answer and the state push */
  if (!wait_for(&answers, expected, 5000)) fprintf(stderr, "the stop was not answered\n");

  ReqCV_Exit();
  printf("[front end] stopped after %d answers\n", atomic_load(&answers));
  /* Reaching or passing the final total means success. Extra pushes can lift the counter above
     expected without failing the run. */
  return atomic_load(&answers) >= expected ? 0 : 1;
}
