// What a request and an answer cost, side by side with what ZeroMQ alone costs on this machine,
// measured in one run on 127.0.0.1:
//   - raw DEALER -> ROUTER sends of the frame an order request produces, and raw PUB -> SUB
//     receives of an answer frame (the machine's limit);
//   - the request path: ReqCV_S13_AddTWAPOrder through the library to a bare ROUTER, from 1 and 4
//     caller threads, and the time spent inside the export call;
//   - the receive path: answers published to the library, frames per second up to the callback
//     and publish-to-callback latency;
//   - the pieces: EncryptTransport, DecryptTransport and a run-log line next to OpenSSL EVP with a
//     reused context plus Base64, and the two system calls every line costs (the flushed file
//     write, the standard-output line).
// The library's standard output goes to /dev/null; the table goes to the original standard output.
// The run log is written to ./log: run it in a scratch directory (scripts/bench does).
#include <fcntl.h>
#include <openssl/evp.h>
#include <tarnel/tarnel.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec/cipher.h"
#include "requests/request.h"
#include "runlog/runlog.h"
#include "transport/library.h"
#include "texts.h"

namespace {

using Clock = std::chrono::steady_clock;

FILE* g_out = stdout;  // the table; the library's own stdout lines go to /dev/null

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
std::int64_t Nanos(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
}

struct Percentiles {
  double median_us = 0, p99_us = 0;
};
Percentiles Summarise(std::vector<std::int64_t>& ns) {
  if (ns.empty()) return {};
  std::sort(ns.begin(), ns.end());
  return {ns[ns.size() / 2] / 1000.0, ns[std::min(ns.size() - 1, ns.size() * 99 / 100)] / 1000.0};
}

void Fail(const char* what) {
  std::fprintf(stderr, "bench: %s\n", what);
  std::exit(1);
}

int BoundPort(void* sock) {
  char endpoint[64];
  std::size_t len = sizeof endpoint;
  zmq_getsockopt(sock, ZMQ_LAST_ENDPOINT, endpoint, &len);
  return std::atoi(std::strrchr(endpoint, ':') + 1);
}

void SetInt(void* sock, int option, int value) { zmq_setsockopt(sock, option, &value, sizeof value); }

// ---- The texts the library really produces -------------------------------------------------

S13TwapOrderRecord Order() {
  S13TwapOrderRecord r{};
  std::strcpy(r.text_1, "TWAP-000123");
  r.flag_1 = '1';
  std::strcpy(r.text_2, "600000.SH");
  r.flag_2 = 'B';
  r.flag_3 = '0';
  r.real_1 = 10.52;
  r.flag_4 = '1';
  std::strcpy(r.text_3, "093000");
  std::strcpy(r.text_4, "145700");
  r.int_1 = 100000;
  r.int_2 = 100;
  r.flag_6 = '1';
  r.flag_7 = '0';
  r.flag_8 = '1';
  r.real_2 = 0.02;
  r.real_3 = 0.5;
  r.real_4 = 1.5;
  r.int_6 = 60;
  std::strcpy(r.text_5, "ACCOUNT01");
  std::strcpy(r.text_6, "SUB01");
  std::strcpy(r.text_7, "STOCK");
  std::strcpy(r.text_8, "20260422");
  std::strcpy(r.text_9, "front end");
  r.int_10 = 1;
  std::strcpy(r.text_10, "bench order");
  return r;
}

std::string g_captured;
int Capture(std::string_view m) {
  g_captured.assign(m);
  return 0;
}

// The plaintext of the order request, as the export formats it for the user "u1".
std::string RequestPlaintext(const S13TwapOrderRecord& order) {
  std::strcpy(tarnel::State().user, "u1");
  std::strcpy(tarnel::State().local_ip, "127.0.0.1");
  tarnel::SetSendFunction(&Capture);
  ReqCV_S13_AddTWAPOrder("tag-1", &order, 1);
  tarnel::SetSendFunction(nullptr);
  return g_captured;
}

const std::string kAnswerPlain = "u1:#:1:#:1:#:1:#:1:#:19100020:#:127.0.0.1:#:tag-1:#:Y:#:TWAP-000123 accepted";

// ---- Raw ZeroMQ -----------------------------------------------------------------------------

// Receives and counts whole messages until told to stop.
void Drain(void* sock, std::atomic<std::uint64_t>* received, std::atomic<bool>* stop) {
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  while (!stop->load(std::memory_order_relaxed)) {
    if (zmq_msg_recv(&msg, sock, 0) < 0) continue;
    if (!zmq_msg_more(&msg)) received->fetch_add(1, std::memory_order_relaxed);
  }
  zmq_msg_close(&msg);
}

// The system calls that every send and every received message costs the library whatever it
// computes: the stdout line and the run-log line written and flushed to its file. With `io` set the
// raw runs make them too, which gives the floor under the library's paths.
struct LineIo {
  FILE* file = nullptr;
  std::string log_line;  // as it lands in the file
  std::string shown;     // as it goes to stdout
  void operator()() const {
    if (file == nullptr) return;
    ssize_t r = write(STDOUT_FILENO, shown.data(), shown.size());
    (void)r;
    std::fwrite(log_line.data(), 1, log_line.size(), file);
    std::fflush(file);
  }
};

struct SendResult {
  double ns_per_msg = 0;
  Percentiles call;
};

SendResult RawDealerSend(const std::string& frame, int n, const LineIo& io = {}) {
  void* ctx = zmq_ctx_new();
  void* router = zmq_socket(ctx, ZMQ_ROUTER);
  void* dealer = zmq_socket(ctx, ZMQ_DEALER);
  SetInt(router, ZMQ_RCVTIMEO, 100);
  SetInt(dealer, ZMQ_LINGER, 0);
  SetInt(router, ZMQ_LINGER, 0);
  if (zmq_bind(router, "tcp://127.0.0.1:*") != 0) Fail("bind");
  char ep[64];
  std::snprintf(ep, sizeof ep, "tcp://127.0.0.1:%d", BoundPort(router));
  zmq_connect(dealer, ep);
  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> stop{false};
  std::thread drain(Drain, router, &received, &stop);
  // The first message waits for the connection.
  zmq_send(dealer, frame.data(), frame.size(), 0);
  while (received.load() < 1) std::this_thread::yield();

  // A plain blocking send: when the queue is full it waits in ZeroMQ until the ROUTER has caught up.
  auto one = [&] {
    zmq_send(dealer, frame.data(), frame.size(), 0);
    io();
  };
  for (int i = 0; i < n / 10; ++i) one();  // warm-up
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < n; ++i) one();
  const Clock::time_point t1 = Clock::now();
  std::vector<std::int64_t> calls;
  calls.reserve(n / 4);
  for (int i = 0; i < n / 4; ++i) {
    const Clock::time_point a = Clock::now();
    one();
    calls.push_back(Nanos(a, Clock::now()));
  }
  const std::uint64_t total = 1 + n / 10 + n + n / 4;
  while (received.load() < total) std::this_thread::yield();
  stop = true;
  drain.join();
  zmq_close(dealer);
  zmq_close(router);
  zmq_ctx_term(ctx);
  return {Seconds(t1 - t0) * 1e9 / n, Summarise(calls)};
}

struct ReceiveResult {
  double ns_per_frame = 0;
  Percentiles latency;
};

// Publishes `n` frames through `pub`, never more than a window ahead of `done()` (a PUB socket
// drops what its queues cannot hold), then `samples` frames one at a time, each timed from its
// send to the receiving side's stamp (nanoseconds since `epoch`).
ReceiveResult Publish(void* pub, const std::string& frame, int n, int samples, const std::function<std::uint64_t()>& done,
                      const std::atomic<std::int64_t>& stamp, Clock::time_point epoch) {
  constexpr std::uint64_t kWindow = 1000;
  ReceiveResult r;
  const std::uint64_t base = done();
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    while (static_cast<std::uint64_t>(i) - (done() - base) >= kWindow) std::this_thread::yield();
    zmq_send(pub, frame.data(), frame.size(), 0);
  }
  while (done() - base < static_cast<std::uint64_t>(n)) std::this_thread::yield();
  r.ns_per_frame = n > 0 ? Seconds(Clock::now() - t0) * 1e9 / n : 0;
  std::vector<std::int64_t> lat;
  lat.reserve(samples);
  for (int i = 0; i < samples; ++i) {
    const std::uint64_t before = done();
    const std::int64_t sent = Nanos(epoch, Clock::now());
    zmq_send(pub, frame.data(), frame.size(), 0);
    while (done() == before) {
    }
    lat.push_back(stamp.load() - sent);
  }
  r.latency = Summarise(lat);
  return r;
}

Clock::time_point g_epoch;

ReceiveResult RawPubSub(const std::string& frame, int n, int samples, const LineIo& io = {}) {
  void* ctx = zmq_ctx_new();
  void* pub = zmq_socket(ctx, ZMQ_XPUB);
  void* sub = zmq_socket(ctx, ZMQ_SUB);
  SetInt(pub, ZMQ_SNDHWM, 100000);
  SetInt(sub, ZMQ_RCVHWM, 10000);
  SetInt(sub, ZMQ_RCVTIMEO, 100);
  SetInt(pub, ZMQ_LINGER, 0);
  SetInt(sub, ZMQ_LINGER, 0);
  if (zmq_bind(pub, "tcp://127.0.0.1:*") != 0) Fail("bind");
  char ep[64];
  std::snprintf(ep, sizeof ep, "tcp://127.0.0.1:%d", BoundPort(pub));
  zmq_connect(sub, ep);
  zmq_setsockopt(sub, ZMQ_SUBSCRIBE, "u1", 2);
  char subscription[16];
  zmq_recv(pub, subscription, sizeof subscription, 0);

  std::atomic<std::uint64_t> received{0};
  std::atomic<std::int64_t> stamp{0};
  std::atomic<bool> stop{false};
  const Clock::time_point epoch = Clock::now();
  std::thread reader([&] {
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    while (!stop.load(std::memory_order_relaxed)) {
      if (zmq_msg_recv(&msg, sub, 0) < 0) continue;
      io();
      stamp.store(Nanos(epoch, Clock::now()));
      received.fetch_add(1, std::memory_order_release);
    }
    zmq_msg_close(&msg);
  });
  auto done = [&] { return received.load(std::memory_order_acquire); };
  Publish(pub, frame, n / 10, 0, done, stamp, epoch);  // warm-up
  const ReceiveResult r = Publish(pub, frame, n, samples, done, stamp, epoch);
  stop = true;
  reader.join();
  zmq_close(sub);
  zmq_close(pub);
  zmq_ctx_term(ctx);
  return r;
}

// ---- The library ----------------------------------------------------------------------------

std::atomic<int> g_connected{0};
std::atomic<std::uint64_t> g_answers{0};
std::atomic<std::int64_t> g_answer_stamp{0};

void OnConnected() { g_connected = 1; }
void OnAnswer(const char*, bool, std::int32_t, const char*) {
  g_answer_stamp.store(Nanos(g_epoch, Clock::now()));
  g_answers.fetch_add(1, std::memory_order_release);
}

struct LibraryRun {
  SendResult one;       // 1 caller thread
  double ns_four = 0;   // 4 caller threads, wall time per request
  ReceiveResult recv;
  std::uint64_t failed = 0;
};

LibraryRun RunLibrary(int n_requests, int n_answers, int samples) {
  void* ctx = zmq_ctx_new();
  void* router = zmq_socket(ctx, ZMQ_ROUTER);
  void* pub = zmq_socket(ctx, ZMQ_XPUB);
  SetInt(router, ZMQ_RCVTIMEO, 100);
  SetInt(router, ZMQ_LINGER, 0);
  SetInt(pub, ZMQ_SNDHWM, 100000);
  SetInt(pub, ZMQ_LINGER, 0);
  if (zmq_bind(router, "tcp://127.0.0.1:*") != 0 || zmq_bind(pub, "tcp://127.0.0.1:*") != 0) Fail("bind");
  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> stop{false};
  std::thread drain(Drain, router, &received, &stop);

  static CallbackTable table{};
  table.OnRtnConnected = &OnConnected;
  table.OnRspS13_AddTWAPOrder = &OnAnswer;
  g_connected = 0;
  if (ReqCV_Init("127.0.0.1", BoundPort(router), BoundPort(pub), "u1", 'W', &table) != 0) Fail("ReqCV_Init");
  char subscription[16];
  zmq_recv(pub, subscription, sizeof subscription, 0);
  while (g_connected.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  LibraryRun run;
  const S13TwapOrderRecord order = Order();
  std::atomic<std::uint64_t> failed{0};
  auto request = [&] {
    int r;
    while ((r = ReqCV_S13_AddTWAPOrder("tag-1", &order, 1)) == -101) std::this_thread::yield();  // queue full
    if (r != 0) failed.fetch_add(1);
  };
  for (int i = 0; i < n_requests / 10; ++i) request();  // warm-up
  {
    std::vector<std::int64_t> calls;
    calls.reserve(n_requests);
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < n_requests; ++i) {
      const Clock::time_point a = Clock::now();
      request();
      calls.push_back(Nanos(a, Clock::now()));
    }
    run.one.ns_per_msg = Seconds(Clock::now() - t0) * 1e9 / n_requests;
    run.one.call = Summarise(calls);
  }
  {
    std::vector<std::thread> callers;
    const Clock::time_point t0 = Clock::now();
    for (int t = 0; t < 4; ++t)
      callers.emplace_back([&] {
        for (int i = 0; i < n_requests / 4; ++i) request();
      });
    for (auto& c : callers) c.join();
    run.ns_four = Seconds(Clock::now() - t0) * 1e9 / (n_requests / 4 * 4);
  }
  run.failed = failed.load();

  const std::string frame = "u1 " + tarnel::EncryptTransport(kAnswerPlain);
  g_epoch = Clock::now();
  auto done = [] { return g_answers.load(std::memory_order_acquire); };
  Publish(pub, frame, n_answers / 10, 0, done, g_answer_stamp, g_epoch);  // warm-up
  run.recv = Publish(pub, frame, n_answers, samples, done, g_answer_stamp, g_epoch);

  ReqCV_Exit();
  stop = true;
  drain.join();
  zmq_close(router);
  zmq_close(pub);
  zmq_ctx_term(ctx);
  return run;
}

// ---- The pieces -----------------------------------------------------------------------------

// The median over `rounds` batches of `n` calls, in nanoseconds per call.
template <typename F>
double PerCall(int n, F f, int rounds = 5) {
  std::vector<double> r;
  for (int k = 0; k < rounds; ++k) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < n; ++i) f();
    r.push_back(Seconds(Clock::now() - t0) * 1e9 / n);
  }
  std::sort(r.begin(), r.end());
  return r[r.size() / 2];
}

const unsigned char kKey[16] = {'p', 'l', 'o', 'v', 'e', 't', 'r', 'i', 'n', 's', 'k', 'a', 'd', 'u', 'm', 'e'};
const unsigned char kIv[16] = {'p', 'l', 'o', 'v', 'e', 'x', 'c', 'b', 'n', 'm', 'a', 'q', 'i', 'r', 't', 'o'};

// OpenSSL's own best: one context set up once, per message a new vector, CBC with PKCS#7 padding,
// and EVP_EncodeBlock; the same sizes as the library's texts.
struct OpenSsl {
  EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
  std::vector<unsigned char> bytes = std::vector<unsigned char>(8192);
  std::vector<unsigned char> text = std::vector<unsigned char>(12000);
  OpenSsl() {
    EVP_EncryptInit_ex(enc, EVP_aes_128_cbc(), nullptr, kKey, kIv);
    EVP_DecryptInit_ex(dec, EVP_aes_128_cbc(), nullptr, kKey, kIv);
  }
  ~OpenSsl() {
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
  }
  int Encrypt(const std::string& plain) {
    int a = 0, b = 0;
    EVP_EncryptInit_ex(enc, nullptr, nullptr, nullptr, kIv);
    EVP_EncryptUpdate(enc, bytes.data(), &a, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(enc, bytes.data() + a, &b);
    return EVP_EncodeBlock(text.data(), bytes.data(), a + b);
  }
  int Decrypt(const std::string& b64) {
    int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                            static_cast<int>(b64.size()));
    n -= b64.size() >= 2 && b64[b64.size() - 1] == '=' ? (b64[b64.size() - 2] == '=' ? 2 : 1) : 0;
    int a = 0, b = 0;
    EVP_DecryptInit_ex(dec, nullptr, nullptr, nullptr, kIv);
    EVP_DecryptUpdate(dec, text.data(), &a, bytes.data(), n);
    EVP_DecryptFinal_ex(dec, text.data() + a, &b);
    return a + b;
  }
};

struct Pieces {
  double openssl_enc, encrypt, openssl_dec, decrypt, log_line, file_write, stdout_line;
};

// Short batches of every piece in turn, many times over: what the rest of the machine does then
// falls on all of them alike, and the median batch of each is its figure.
Pieces MeasurePieces(const std::string& plain, const std::string& log_text, int n) {
  OpenSsl ossl;
  const std::string cipher = tarnel::EncryptTransport(plain);
  // What every run-log line costs at least: its Base64 bytes written and flushed to a file.
  const std::string line = tarnel::EncryptLog("20260422,09:30:05 [x]" + log_text) + "\r\n";
  FILE* f = std::fopen("bench-write.tmp", "wb");
  if (f == nullptr) Fail("scratch file");
  // And every send or receive line: one write to standard output (here /dev/null).
  const std::string shown = log_text + "\n";
  volatile std::size_t sink = 0;
  constexpr int kBatches = 15;
  std::vector<double> v[7];
  for (int k = 0; k < kBatches; ++k) {
    v[0].push_back(PerCall(n, [&] { sink = sink + ossl.Encrypt(plain); }, 1));
    v[1].push_back(PerCall(n, [&] { sink = sink + tarnel::EncryptTransport(plain).size(); }, 1));
    v[2].push_back(PerCall(n, [&] { sink = sink + ossl.Decrypt(cipher); }, 1));
    v[3].push_back(PerCall(n, [&] { sink = sink + tarnel::DecryptTransport(cipher).size(); }, 1));
    v[4].push_back(PerCall(n / 10, [&] { tarnel::LogText(std::string_view(log_text)); }, 1));
    v[5].push_back(PerCall(n / 10, [&] {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fflush(f);
    }, 1));
    v[6].push_back(PerCall(n / 10, [&] {
      ssize_t r = write(STDOUT_FILENO, shown.data(), shown.size());
      (void)r;
    }, 1));
  }
  std::fclose(f);
  std::remove("bench-write.tmp");
  double m[7];
  for (int i = 0; i < 7; ++i) {
    std::sort(v[i].begin(), v[i].end());
    m[i] = v[i][v[i].size() / 2];
  }
  return {m[0], m[1], m[2], m[3], m[4], m[5], m[6]};
}

void Row(const char* what, double value, const char* unit, double ratio) {
  if (ratio > 0)
    std::fprintf(g_out, "| %-58s | %10.3f | %-9s | %6.2fx |\n", what, value, unit, ratio);
  else
    std::fprintf(g_out, "| %-58s | %10.3f | %-9s | %7s |\n", what, value, unit, "");
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // --pieces: only the cipher and log pieces; --library: one round of the library alone (for a profiler).
  const bool pieces_only = argc > 1 && std::strcmp(argv[1], "--pieces") == 0;
  const bool library_only = argc > 1 && std::strcmp(argv[1], "--library") == 0;
  const int scale = quick ? 10 : 1;

  // The table goes to the original standard output, the library's lines to /dev/null.
  const int table_fd = dup(STDOUT_FILENO);
  g_out = fdopen(table_fd, "w");
  const int null_fd = open("/dev/null", O_WRONLY);
  if (g_out == nullptr || null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) Fail("stdout");
  close(null_fd);

  const S13TwapOrderRecord order = Order();
  const std::string plain = RequestPlaintext(order);
  const std::string frame = tarnel::EncryptTransport(plain);
  const std::string answer_frame = "u1 " + tarnel::EncryptTransport(kAnswerPlain);
  // The request's run-log line text, as the send path writes it.
  char line[2048];
  std::snprintf(line, sizeof line, tarnel::text::kSendOk, static_cast<int>(frame.size()), plain.c_str());
  const std::string log_text = line;

  // Seven rounds interleave raw ZeroMQ and the library, so that both meet the same load from the rest
  // of the machine; each figure is the median over the rounds, each ratio the median of the
  // rounds' ratios.
  if (pieces_only) {
    const Pieces p = MeasurePieces(plain, log_text, 5000);
    std::fprintf(g_out, "encrypt %.3f openssl %.3f decrypt %.3f openssl %.3f log line %.3f file write %.3f stdout %.3f us\n",
                 p.encrypt / 1000, p.openssl_enc / 1000, p.decrypt / 1000, p.openssl_dec / 1000, p.log_line / 1000,
                 p.file_write / 1000, p.stdout_line / 1000);
    return 0;
  }
  if (library_only) {
    const LibraryRun l = RunLibrary(100000, 50000, 1000);
    std::fprintf(g_out, "request %.3f us (call median %.3f p99 %.3f), receive %.3f us per frame\n", l.one.ns_per_msg / 1000,
                 l.one.call.median_us, l.one.call.p99_us, l.recv.ns_per_frame / 1000);
    return 0;
  }
  const int rounds = 7;
  const int n_send = 100000 / scale, n_recv = 50000 / scale, samples = 4000 / scale;
  std::vector<SendResult> raw_sends, floor_sends;
  std::vector<ReceiveResult> raw_recvs, floor_recvs;
  LineIo io;
  io.file = std::fopen("bench-floor.tmp", "wb");
  if (io.file == nullptr) Fail("scratch file");
  io.log_line = tarnel::EncryptLog("20260422,09:30:05 [x]" + log_text) + "\r\n";
  io.shown = log_text + "\n";
  std::vector<LibraryRun> libs;
  std::vector<Pieces> pieces;
  for (int r = 0; r < rounds; ++r) {
    raw_sends.push_back(RawDealerSend(frame, n_send));
    floor_sends.push_back(RawDealerSend(frame, n_send / 2, io));
    libs.push_back(RunLibrary(n_send / 2, n_recv, samples));
    raw_recvs.push_back(RawPubSub(answer_frame, n_recv, samples));
    floor_recvs.push_back(RawPubSub(answer_frame, n_recv, 0, io));
    pieces.push_back(MeasurePieces(plain, log_text, 2000 / scale));
  }
  std::fclose(io.file);
  std::remove("bench-floor.tmp");
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto over = [&](auto get) {
    std::vector<double> v;
    for (int r = 0; r < rounds; ++r) v.push_back(get(r));
    return median(v);
  };
  SendResult raw_send;
  raw_send.ns_per_msg = over([&](int r) { return raw_sends[r].ns_per_msg; });
  raw_send.call.median_us = over([&](int r) { return raw_sends[r].call.median_us; });
  raw_send.call.p99_us = over([&](int r) { return raw_sends[r].call.p99_us; });
  ReceiveResult raw_recv;
  raw_recv.ns_per_frame = over([&](int r) { return raw_recvs[r].ns_per_frame; });
  raw_recv.latency.median_us = over([&](int r) { return raw_recvs[r].latency.median_us; });
  raw_recv.latency.p99_us = over([&](int r) { return raw_recvs[r].latency.p99_us; });
  const double floor_send = over([&](int r) { return floor_sends[r].ns_per_msg; });
  const double floor_recv = over([&](int r) { return floor_recvs[r].ns_per_frame; });
  LibraryRun lib;
  lib.one.ns_per_msg = over([&](int r) { return libs[r].one.ns_per_msg; });
  lib.one.call.median_us = over([&](int r) { return libs[r].one.call.median_us; });
  lib.one.call.p99_us = over([&](int r) { return libs[r].one.call.p99_us; });
  lib.ns_four = over([&](int r) { return libs[r].ns_four; });
  lib.recv.ns_per_frame = over([&](int r) { return libs[r].recv.ns_per_frame; });
  lib.recv.latency.median_us = over([&](int r) { return libs[r].recv.latency.median_us; });
  lib.recv.latency.p99_us = over([&](int r) { return libs[r].recv.latency.p99_us; });
  for (const auto& l : libs) lib.failed += l.failed;
  Pieces p{};
  p.openssl_enc = over([&](int r) { return pieces[r].openssl_enc; });
  p.encrypt = over([&](int r) { return pieces[r].encrypt; });
  p.openssl_dec = over([&](int r) { return pieces[r].openssl_dec; });
  p.decrypt = over([&](int r) { return pieces[r].decrypt; });
  p.log_line = over([&](int r) { return pieces[r].log_line; });
  p.file_write = over([&](int r) { return pieces[r].file_write; });
  p.stdout_line = over([&](int r) { return pieces[r].stdout_line; });
  const double ratio_request = over([&](int r) { return libs[r].one.ns_per_msg / raw_sends[r].ns_per_msg; });
  const double ratio_receive = over([&](int r) { return libs[r].recv.ns_per_frame / raw_recvs[r].ns_per_frame; });
  const double ratio_encrypt = over([&](int r) { return pieces[r].encrypt / pieces[r].openssl_enc; });

  std::fprintf(g_out, "request frame %zu bytes (plaintext %zu), answer frame %zu bytes, run log on, stdout to /dev/null, "
               "median of %d rounds\n\n",
               frame.size(), plain.size(), answer_frame.size(), rounds);
  std::fprintf(g_out, "| %-58s | %10s | %-9s | %7s |\n", "measure", "value", "unit", "ratio");
  std::fprintf(g_out, "|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(12, '-').c_str(),
               std::string(11, '-').c_str(), std::string(9, '-').c_str());
  Row("raw zmq_send DEALER->ROUTER, per message", raw_send.ns_per_msg / 1000, "us", 1);
  Row("raw zmq_send call, median", raw_send.call.median_us, "us", 0);
  Row("raw zmq_send call, p99", raw_send.call.p99_us, "us", 0);
  Row("raw zmq_send + stdout line + flushed log line (floor)", floor_send / 1000, "us",
      over([&](int r) { return floor_sends[r].ns_per_msg / raw_sends[r].ns_per_msg; }));
  Row("request path, 1 caller thread, per request", lib.one.ns_per_msg / 1000, "us", ratio_request);
  Row("request path, 1 caller thread", 1e9 / lib.one.ns_per_msg / 1000, "k req/s", 0);
  Row("request path, 4 caller threads, per request", lib.ns_four / 1000, "us", lib.ns_four / raw_send.ns_per_msg);
  Row("request path, 4 caller threads", 1e9 / lib.ns_four / 1000, "k req/s", 0);
  Row("export call ReqCV_S13_AddTWAPOrder, median", lib.one.call.median_us, "us",
      lib.one.call.median_us / raw_send.call.median_us);
  Row("export call ReqCV_S13_AddTWAPOrder, p99", lib.one.call.p99_us, "us", lib.one.call.p99_us / raw_send.call.p99_us);
  Row("raw PUB->SUB receive, per frame", raw_recv.ns_per_frame / 1000, "us", 1);
  Row("raw PUB->SUB + stdout line + flushed log line (floor)", floor_recv / 1000, "us",
      over([&](int r) { return floor_recvs[r].ns_per_frame / raw_recvs[r].ns_per_frame; }));
  Row("receive path up to the callback, per frame", lib.recv.ns_per_frame / 1000, "us", ratio_receive);
  Row("receive path up to the callback", 1e9 / lib.recv.ns_per_frame / 1000, "k frame/s", 0);
  Row("raw PUB->SUB latency, median", raw_recv.latency.median_us, "us", 1);
  Row("raw PUB->SUB latency, p99", raw_recv.latency.p99_us, "us", 1);
  Row("publish-to-callback latency, median", lib.recv.latency.median_us, "us",
      lib.recv.latency.median_us / raw_recv.latency.median_us);
  Row("publish-to-callback latency, p99", lib.recv.latency.p99_us, "us",
      lib.recv.latency.p99_us / raw_recv.latency.p99_us);
  Row("OpenSSL EVP (reused context) + EVP_EncodeBlock", p.openssl_enc / 1000, "us", 1);
  Row("EncryptTransport", p.encrypt / 1000, "us", ratio_encrypt);
  Row("EVP_DecodeBlock + OpenSSL EVP (reused context)", p.openssl_dec / 1000, "us", 1);
  Row("DecryptTransport", p.decrypt / 1000, "us", p.decrypt / p.openssl_dec);
  Row("run-log line (LogText)", p.log_line / 1000, "us", 0);
  Row("  of which at least: fwrite + fflush of the line", p.file_write / 1000, "us", 0);
  Row("stdout line (write to /dev/null)", p.stdout_line / 1000, "us", 0);
  if (lib.failed != 0) std::fprintf(g_out, "\n%llu requests failed\n", static_cast<unsigned long long>(lib.failed));
  std::fprintf(g_out, "\nratio request/zmq_send: %.2f\n", ratio_request);
  std::fprintf(g_out, "ratio receive/zmq_recv: %.2f\n", ratio_receive);
  std::fprintf(g_out, "ratio encrypt/openssl: %.2f\n", ratio_encrypt);
  std::fprintf(g_out, "median export call us: %.2f\n", lib.one.call.median_us);
  std::fflush(g_out);
  return 0;
}
