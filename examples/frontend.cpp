// The example front end of frontend.c written the C++ way: a class derived from tarnel::Spi
// overrides the answers it handles and reaches its own members from them; tarnel::Api starts and
// stops the library. The class is final, so only the slots it overrides are installed. Requests are the library's C functions. The session is the same: connect,
// registration, data load, log-ins, initialisation queries, a basket (add, query, delete), one
// algorithmic order (add, query, run, its state push, stop), then a clean stop.
//
//   frontend-cpp <server address> <request port> <publish port> [user]
#include <tarnel/tarnel.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class FrontEnd final : public tarnel::Spi {
 public:
  // Waits until `target` answers have arrived or `ms` milliseconds pass.
  bool WaitForAnswers(int target, int ms) const { return WaitFor(answers_, target, ms); }
  int answers() const { return answers_.load(); }

  void OnRtnConnected() override { std::printf("[front end] connected to both server ports\n"); }
  void OnRtnDisconnected() override { std::printf("[front end] connection lost\n"); }

  void OnRspSystemInfo(const SystemInfoRecord* info, bool ok, const char* error_text) override {
    std::printf("[front end] registration %s: %s\n", ok ? "accepted" : "refused", ok ? info->text_1 : error_text);
    ++answers_;
  }
  void OnRspLOADDATA(int32_t func_id, bool ok, const char* error_text) override {
    std::printf("[front end] data load (%d): %s%s\n", int(func_id), ok ? "done" : "failed: ", ok ? "" : error_text);
    ++answers_;
  }
  void OnRspLoginStock(bool ok, int32_t platform, const char* error_text) override { Ack(ok, platform, error_text); }
  void OnRspLoginFuture(bool ok, int32_t platform, const char* error_text) override { Ack(ok, platform, error_text); }
  void OnRspLoginMargin(bool ok, int32_t platform, const char* error_text) override { Ack(ok, platform, error_text); }
  void OnRspISSTOCKINIT(bool ok, int32_t platform, const char* error_text) override { Ack(ok, platform, error_text); }
  void OnRspISFUTUREINIT(bool ok, int32_t platform, const char* error_text) override { Ack(ok, platform, error_text); }
  void OnRspISMARGININIT(bool ok, int32_t platform, const char* error_text) override { Ack(ok, platform, error_text); }
  void OnRspGetRequestID(bool ok, int32_t platform, const char* answer_text) override {
    std::printf("[front end] platform %d: request id %s\n", int(platform), ok ? answer_text : "(refused)");
    ++answers_;
  }
  void OnRspLogSysLogin(const SysLoginInfo* info, bool ok, const char* error_text) override {
    std::printf("[front end] strategy-system log-in %s: %s\n", ok ? "accepted" : "refused",
                ok ? info->text_2 : error_text);
    ++answers_;
  }

  void OnRspG_AddSpotBasket(const char* answer, bool ok, int32_t platform, const char* error) override {
    TextAck(answer, ok, platform, error);
  }
  void OnRspG_DelSpotBasket(const char* answer, bool ok, int32_t platform, const char* error) override {
    TextAck(answer, ok, platform, error);
  }
  void OnRspG_QrySpotBasket(const char* name, const SpotBasketRow* row, bool ok, int32_t, const char* error,
                            bool last) override {
    if (row != nullptr)
      std::printf("[front end] basket %s: %s %s %d%s\n", name, row->row_key_a, row->row_key_b, int(row->row_value),
                  last ? " (last)" : "");
    else
      std::printf("[front end] basket query %s: %s\n", ok ? "answered" : "refused", error);
    ++answers_;
  }

  void OnRspS13_AddTWAPOrder(const char* answer, bool ok, int32_t platform, const char* error) override {
    TextAck(answer, ok, platform, error);
  }
  void OnRspS13_RunTWAPOrder(const char* answer, bool ok, int32_t platform, const char* error) override {
    TextAck(answer, ok, platform, error);
  }
  void OnRspS13_StopTWAPOrder(const char* answer, bool ok, int32_t platform, const char* error) override {
    TextAck(answer, ok, platform, error);
  }
  void OnRspS13_QryTWAPOrder(const S13TwapOrderRecord* row, bool ok, int32_t, const char* error, bool) override {
    if (row != nullptr)
      std::printf("[front end] TWAP order %s on %s\n", row->text_1, row->text_2);
    else
      std::printf("[front end] TWAP order query %s: %s\n", ok ? "answered" : "refused", error);
    ++answers_;
  }
  void OnRtnS13_TWAPOrder(const S13TwapOrderRecord* order) override {
    std::printf("[front end] TWAP order %s pushed: %s, %d of %d done\n", order->text_1, order->text_10,
                int(order->int_3), int(order->int_1));
    ++answers_;
  }

 private:
  static bool WaitFor(const std::atomic<int>& counter, int target, int ms) {
    for (int waited = 0; counter.load() < target; waited += 10) {
      if (waited >= ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  void Ack(bool ok, int32_t platform, const char* error) {
    std::printf("[front end] platform %d: %s%s\n", int(platform), ok ? "ok" : "refused: ", ok ? "" : error);
    ++answers_;
  }
  void TextAck(const char* answer, bool ok, int32_t platform, const char* error) {
    std::printf("[front end] platform %d: %s%s\n", int(platform), ok ? "accepted " : "refused: ", ok ? answer : error);
    ++answers_;
  }

  std::atomic<int> answers_{0};
};

// Reports a request that was not handed to the server.
void Check(const char* what, int32_t result) {
  if (result != 0) std::fprintf(stderr, "%s failed: %d (%s)\n", what, int(result), tarnel::Describe(result));
}

template <std::size_t N>
void Copy(char (&dst)[N], const char* src) {
  std::snprintf(dst, N, "%s", src);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <server address> <request port> <publish port> [user]\n", argv[0]);
    return 2;
  }
  const char* server = argv[1];
  const int request_port = std::atoi(argv[2]);
  const int publish_port = std::atoi(argv[3]);
  const char* user = argc > 4 ? argv[4] : "demo";
  const int platform = 1;

  // The handler first: the Api, destroyed before it, stops the library while the handler exists.
  FrontEnd front_end;
  tarnel::Api api;
  if (const int32_t r = api.Start(front_end, server, request_port, publish_port, user); r != 0) {
    std::fprintf(stderr, "start failed: %d (%s)\n", int(r), tarnel::Describe(r));
    return 1;
  }
  if (!api.WaitConnected(std::chrono::seconds(10))) {
    std::fprintf(stderr, "no connection to %s:%d/%d\n", server, request_port, publish_port);
    return 1;  // the Api stops the library on its way out
  }
  // The library registers as soon as both links are up. A server that answers at once can publish
  // the answer before our subscription has reached it, and then it is lost: go on without it.
  if (!front_end.WaitForAnswers(1, 5000))
    std::printf("[front end] no registration answer: published before our subscription arrived?\n");

  int expected = front_end.answers();
  SysLoginRequest sys{};
  sys.flag_1 = 'A';
  Copy(sys.text_1, user);
  Copy(sys.text_2, "demo-password");
  TradeAccount stock{};
  Copy(stock.text_1, "100200300");
  stock.flag_1 = '1';
  Copy(stock.text_2, "demo-password");
  Copy(stock.text_3, "demo");
  FutureAccount future{};
  Copy(future.text_1, "F-100");
  Copy(future.text_2, "broker");
  Copy(future.text_3, "demo-password");
  Copy(future.text_4, "front");
  Copy(future.text_5, "demo");
  FutureAccountExtra future_extra{};
  Copy(future_extra.text_1, "app");
  Copy(future_extra.text_2, "auth");

  Check("data load", ReqCV_LOADDATA(platform));
  Check("system log-in", ReqCV_LogSysLogin(&sys, platform));
  Check("stock log-in", ReqCV_LoginStock("stock", &stock, "", '1', platform));
  Check("future log-in", ReqCV_LoginFuture("future", &future, &future_extra, "", '1', platform));
  Check("margin log-in", ReqCV_LoginMargin("margin", &stock, "", '1', platform));
  Check("stock initialisation", ReqCV_ISSTOCKINIT(platform));
  Check("future initialisation", ReqCV_ISFUTUREINIT(platform));
  Check("margin initialisation", ReqCV_ISMARGININIT(platform));
  Check("request id", ReqCV_GetRequestID(platform));
  expected += 9;
  if (!front_end.WaitForAnswers(expected, 5000)) std::fprintf(stderr, "some answers did not arrive\n");

  // A basket of two rows: one message (and one answer) per row.
  SpotBasketRow rows[2]{};
  Copy(rows[0].row_key_a, "600000");
  Copy(rows[0].row_key_b, "SH");
  rows[0].row_value = 100;
  Copy(rows[1].row_key_a, "000001");
  Copy(rows[1].row_key_b, "SZ");
  rows[1].row_value = 200;
  Check("basket add", ReqCV_G_AddSpotBasket("demo-basket", rows, 2, platform));
  Check("basket query", ReqCV_G_QrySpotBasket("demo-basket", platform));
  Check("basket delete", ReqCV_G_DelSpotBasket("demo-basket", rows, 2, platform));
  expected += 6;  // two adds, the query's two rows, two deletes
  if (!front_end.WaitForAnswers(expected, 5000)) std::fprintf(stderr, "some basket answers did not arrive\n");

  // One TWAP order: add, query, run (the server pushes its state), stop.
  S13TwapOrderRecord order{};
  Copy(order.text_1, "ORD-1");
  order.flag_1 = 'B';
  Copy(order.text_2, "600000");
  order.flag_2 = '1';
  order.flag_3 = '1';
  order.real_1 = 10.5;
  order.flag_4 = '1';
  Copy(order.text_3, "09:30:00");
  Copy(order.text_4, "15:00:00");
  order.int_1 = 10000;
  order.int_2 = 100;
  order.flag_6 = '1';
  order.flag_7 = '1';
  order.flag_8 = '1';
  order.real_2 = 10.1;
  order.real_3 = 10.9;
  order.real_4 = 0.5;
  order.int_6 = 60;
  Copy(order.text_5, "acct");
  Copy(order.text_6, "sub");
  Copy(order.text_7, "trader");
  Copy(order.text_8, "group");
  Copy(order.text_9, "ORD-1");
  order.int_10 = 1;
  Copy(order.text_10, "demo order");
  Check("order add", ReqCV_S13_AddTWAPOrder("twap", &order, platform));
  Check("order query", ReqCV_S13_QryTWAPOrder("twap", platform));
  Check("order run", ReqCV_S13_RunTWAPOrder("twap", "ORD-1", platform));
  expected += 4;  // three answers and the push
  if (!front_end.WaitForAnswers(expected, 5000)) std::fprintf(stderr, "the order push did not arrive\n");
  Check("order stop", ReqCV_S13_StopTWAPOrder("twap", "ORD-1", platform));
  expected += 2;  // the answer and the state push
  if (!front_end.WaitForAnswers(expected, 5000)) std::fprintf(stderr, "the stop was not answered\n");

  api.Stop();
  std::printf("[front end] stopped after %d answers\n", front_end.answers());
  return front_end.answers() >= expected ? 0 : 1;
}
