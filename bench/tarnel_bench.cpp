// What a request and an answer cost, side by side with what ZeroMQ alone costs on this machine,
// measured in one run on 127.0.0.1:
//   - raw DEALER -> ROUTER sends of the frame an order request produces, and raw PUB -> SUB
//     receives of an answer frame (the machine's limit);
//   - the floors: the same raw paths making the two system calls every message costs the library
//     whatever it computes (the stdout line, the run-log line written and flushed to a file);
//   - the request path: ReqCV_S13_AddTWAPOrder through the library to a bare ROUTER, from 1 and 4
//     caller threads, and the time spent inside the export call;
//   - the receive path: answers published to the library, frames per second up to the callback
//     and publish-to-callback latency;
//   - the pieces: EncryptTransport, DecryptTransport and a run-log line next to OpenSSL EVP with a
//     reused context plus Base64, and the two system calls every line costs.
// All of it runs at once: each round takes short batches of the raw path, its floor and the
// library by turns, so that every ratio is taken between figures that met the same load.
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

// ---- The rigs -------------------------------------------------------------------------------
// Every rig stays up for the whole run, so that short batches of the raw paths and of the library
// take turns within each round: whatever the rest of the machine does at a moment falls on all of
// them alike. The two ends of each pair live in two ZeroMQ contexts, each with its own I/O thread,
// as between the server's process and the front end's: in one context a single I/O thread would
// carry a frame from the publisher to the subscriber, a hop fewer than the library ever gets.

Clock::time_point g_epoch;

// Receives and counts whole messages until told to stop.
void Drain(void* sock, std::atomic<std::uint64_t>* received, std::atomic<bool>* stop) {
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  while (!stop->load(std::memory_order_relaxed)) {
    if (zmq_msg_recv(&msg, sock, 0) < 0) continue;
    if (!zmq_msg_more(&msg)) received->fetch_add(1, std::memory_order_release);
  }
  zmq_msg_close(&msg);
}

// The system calls that every send and every received message costs the library whatever it
// computes: the stdout line and the run-log line written and flushed to its file. The raw paths
// that make them too give the floor under the library's paths.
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

// A ROUTER bound in a context of its own with a thread draining it: the server end of requests.
struct Sink {
  void* ctx = zmq_ctx_new();
  void* router = zmq_socket(ctx, ZMQ_ROUTER);
  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> stop{false};
  std::thread drain;
  Sink() {
    SetInt(router, ZMQ_RCVTIMEO, 100);
    SetInt(router, ZMQ_LINGER, 0);
    if (zmq_bind(router, "tcp://127.0.0.1:*") != 0) Fail("bind");
    drain = std::thread(Drain, router, &received, &stop);
  }
  ~Sink() {
    stop = true;
    drain.join();
    zmq_close(router);
    zmq_ctx_term(ctx);
  }
  // Waits until `n` messages in all have arrived: a batch starts with an empty queue.
  void Settle(std::uint64_t n) const {
    while (received.load(std::memory_order_acquire) < n) std::this_thread::yield();
  }
  // Both senders keep at most this many messages on their way, well below ZeroMQ's queue limit of
  // 1000 (whose sender learns of what was read only every 500 messages): the raw send would block
  // there and the library's would fail with -101, and a caller that retries a failed request pays
  // its failure line as well. The same flow control for both.
  static constexpr std::uint64_t kInFlight = 250;
  void Window(std::uint64_t sent) const {
    while (sent > received.load(std::memory_order_acquire) + kInFlight) std::this_thread::yield();
  }
};

// A DEALER in its own context sending the request frame to a Sink.
class RawSendRig {
 public:
  explicit RawSendRig(const std::string& frame) : frame_(frame) {
    SetInt(dealer_, ZMQ_LINGER, 0);
    char ep[64];
    std::snprintf(ep, sizeof ep, "tcp://127.0.0.1:%d", BoundPort(sink_.router));
    zmq_connect(dealer_, ep);
    Send();  // the first message waits for the connection
    sink_.Settle(sent_);
  }
  ~RawSendRig() {
    zmq_close(dealer_);
    zmq_ctx_term(ctx_);
  }
  // `n` plain blocking sends (a full queue waits in ZeroMQ until the ROUTER has caught up), each
  // followed by io(); nanoseconds per message. With `calls` each send is timed on its own.
  double Batch(int n, const LineIo& io, std::vector<std::int64_t>* calls = nullptr) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      if (calls != nullptr) {
        const Clock::time_point a = Clock::now();
        Send();
        io();
        calls->push_back(Nanos(a, Clock::now()));
      } else {
        Send();
        io();
      }
    }
    const double ns = Seconds(Clock::now() - t0) * 1e9 / n;
    sink_.Settle(sent_);
    return ns;
  }

 private:
  void Send() {
    sink_.Window(sent_);
    zmq_send(dealer_, frame_.data(), frame_.size(), 0);
    ++sent_;
  }
  std::string frame_;
  Sink sink_;
  void* ctx_ = zmq_ctx_new();
  void* dealer_ = zmq_socket(ctx_, ZMQ_DEALER);
  std::uint64_t sent_ = 0;
};

// An XPUB bound in its own context: the server end of answers.
struct Publisher {
  void* ctx = zmq_ctx_new();
  void* pub = zmq_socket(ctx, ZMQ_XPUB);
  Publisher() {
    SetInt(pub, ZMQ_SNDHWM, 100000);
    SetInt(pub, ZMQ_LINGER, 0);
    if (zmq_bind(pub, "tcp://127.0.0.1:*") != 0) Fail("bind");
  }
  ~Publisher() {
    zmq_close(pub);
    zmq_ctx_term(ctx);
  }
  void WaitForSubscriber() {
    char subscription[16];
    zmq_recv(pub, subscription, sizeof subscription, 0);
  }
  // Publishes `n` frames, never more than a window ahead of `done()` (a PUB socket drops what its
  // queues cannot hold), and waits for the last; nanoseconds per frame.
  template <typename Done>
  double Batch(const std::string& frame, int n, Done done) {
    constexpr std::uint64_t kWindow = 1000;
    const std::uint64_t base = done();
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      while (static_cast<std::uint64_t>(i) - (done() - base) >= kWindow) std::this_thread::yield();
      zmq_send(pub, frame.data(), frame.size(), 0);
    }
    while (done() - base < static_cast<std::uint64_t>(n)) std::this_thread::yield();
    return Seconds(Clock::now() - t0) * 1e9 / n;
  }
  // One frame on an idle link, timed from its send to the receiving side's stamp (nanoseconds
  // since g_epoch, taken where the frame has been handled).
  template <typename Done>
  std::int64_t Latency(const std::string& frame, Done done, const std::atomic<std::int64_t>& stamp) {
    const std::uint64_t before = done();
    const std::int64_t sent = Nanos(g_epoch, Clock::now());
    zmq_send(pub, frame.data(), frame.size(), 0);
    // Yielding, not spinning: a receiving thread woken on this CPU need not wait for the end of
    // this thread's time slice.
    while (done() == before) std::this_thread::yield();
    return stamp.load(std::memory_order_acquire) - sent;
  }
};

// A SUB in its own context with a reader thread, optionally making the line I/O of every frame.
class RawRecvRig {
 public:
  explicit RawRecvRig(const std::string& frame) : frame_(frame) {
    SetInt(sub_, ZMQ_RCVHWM, 10000);
    SetInt(sub_, ZMQ_RCVTIMEO, 100);
    SetInt(sub_, ZMQ_LINGER, 0);
    char ep[64];
    std::snprintf(ep, sizeof ep, "tcp://127.0.0.1:%d", BoundPort(pub_.pub));
    zmq_connect(sub_, ep);
    zmq_setsockopt(sub_, ZMQ_SUBSCRIBE, "u1", 2);
    pub_.WaitForSubscriber();
    reader_ = std::thread([this] { Read(); });
  }
  ~RawRecvRig() {
    stop_ = true;
    reader_.join();
    zmq_close(sub_);
    zmq_ctx_term(ctx_);
  }
  double Batch(int n, const LineIo* io) {
    io_.store(io, std::memory_order_release);
    return pub_.Batch(frame_, n, [this] { return Done(); });
  }
  std::int64_t Latency(const LineIo* io) {
    io_.store(io, std::memory_order_release);
    return pub_.Latency(frame_, [this] { return Done(); }, stamp_);
  }

 private:
  std::uint64_t Done() const { return received_.load(std::memory_order_acquire); }
  void Read() {
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    while (!stop_.load(std::memory_order_relaxed)) {
      if (zmq_msg_recv(&msg, sub_, 0) < 0) continue;
      if (const LineIo* io = io_.load(std::memory_order_acquire)) (*io)();
      stamp_.store(Nanos(g_epoch, Clock::now()), std::memory_order_release);
      received_.fetch_add(1, std::memory_order_release);
    }
    zmq_msg_close(&msg);
  }
  std::string frame_;
  Publisher pub_;
  void* ctx_ = zmq_ctx_new();
  void* sub_ = zmq_socket(ctx_, ZMQ_SUB);
  std::atomic<const LineIo*> io_{nullptr};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::int64_t> stamp_{0};
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// ---- The library ----------------------------------------------------------------------------

std::atomic<int> g_connected{0};
std::atomic<std::uint64_t> g_answers{0};
std::atomic<std::int64_t> g_answer_stamp{0};

void OnConnected() { g_connected = 1; }
void OnAnswer(const char*, bool, std::int32_t, const char*) {
  g_answer_stamp.store(Nanos(g_epoch, Clock::now()), std::memory_order_release);
  g_answers.fetch_add(1, std::memory_order_release);
}

// The library started once against a Sink and a Publisher, with ReqCV_S13_AddTWAPOrder and its
// answer as the request and the answer.
class LibraryRig {
 public:
  explicit LibraryRig(const std::string& answer_frame) : answer_frame_(answer_frame), order_(Order()) {
    static CallbackTable table{};
    table.OnRtnConnected = &OnConnected;
    table.OnRspS13_AddTWAPOrder = &OnAnswer;
    g_connected = 0;
    if (ReqCV_Init("127.0.0.1", BoundPort(sink_.router), BoundPort(pub_.pub), "u1", 'W', &table) != 0)
      Fail("ReqCV_Init");
    pub_.WaitForSubscriber();
    while (g_connected.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sink_.Settle(1);  // the terminal registration
    issued_ = sink_.received.load();
  }
  ~LibraryRig() { ReqCV_Exit(); }

  // `n` requests from this thread; nanoseconds per request. With `calls` each export call is timed.
  double SendBatch(int n, std::vector<std::int64_t>* calls = nullptr) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      if (calls != nullptr) {
        const Clock::time_point a = Clock::now();
        Request();
        calls->push_back(Nanos(a, Clock::now()));
      } else {
        Request();
      }
    }
    const double ns = Seconds(Clock::now() - t0) * 1e9 / n;
    Settle();
    return ns;
  }
  // `n` requests shared out over `threads` caller threads; wall time per request.
  double SendThreads(int n, int threads) {
    std::vector<std::thread> callers;
    const int each = n / threads;
    const Clock::time_point t0 = Clock::now();
    for (int t = 0; t < threads; ++t)
      callers.emplace_back([&] {
        for (int i = 0; i < each; ++i) Request();
      });
    for (auto& c : callers) c.join();
    const double ns = Seconds(Clock::now() - t0) * 1e9 / (each * threads);
    Settle();
    return ns;
  }
  double ReceiveBatch(int n) { return pub_.Batch(answer_frame_, n, Done); }
  std::int64_t Latency() { return pub_.Latency(answer_frame_, Done, g_answer_stamp); }
  std::uint64_t failed() const { return failed_.load(); }
  std::uint64_t queue_full() const { return full_.load(); }

 private:
  static std::uint64_t Done() { return g_answers.load(std::memory_order_acquire); }
  void Request() {
    sink_.Window(issued_.fetch_add(1, std::memory_order_relaxed) - failed_.load(std::memory_order_relaxed));
    int r;
    while ((r = ReqCV_S13_AddTWAPOrder("tag-1", &order_, 1)) == -101) {  // queue full
      full_.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
    if (r != 0) failed_.fetch_add(1);
  }
  void Settle() { sink_.Settle(issued_.load() - failed_.load()); }
  std::string answer_frame_;
  S13TwapOrderRecord order_;
  Sink sink_;
  Publisher pub_;
  std::atomic<std::uint64_t> issued_{0};  // requests made, the terminal registration included
  std::atomic<std::uint64_t> failed_{0};
  std::atomic<std::uint64_t> full_{0};
};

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

// One ratio's figure: the median over the rounds, and its spread (the first and third quartile).
struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[v.size() / 4], v[(v.size() * 3) / 4]};
}

void Row(const char* what, double value, const char* unit, const Spread& ratio = {}) {
  char spread[32] = "";
  if (ratio.high > ratio.low) std::snprintf(spread, sizeof spread, "%.2f-%.2f", ratio.low, ratio.high);
  if (ratio.median > 0)
    std::fprintf(g_out, "| %-58s | %10.3f | %-9s | %6.2fx | %-11s |\n", what, value, unit, ratio.median, spread);
  else
    std::fprintf(g_out, "| %-58s | %10.3f | %-9s | %7s | %-11s |\n", what, value, unit, "", "");
}

Spread One() { return {1, 1, 1}; }

// What one round measures; every figure in nanoseconds.
struct Round {
  double raw_send = 0, floor_send = 0, lib_send = 0, lib_four = 0;
  Percentiles raw_call, lib_call;
  double raw_recv = 0, floor_recv = 0, lib_recv = 0;
  Percentiles raw_latency, floor_latency, lib_latency;
  Pieces pieces{};
};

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
  g_epoch = Clock::now();

  if (pieces_only) {
    const Pieces p = MeasurePieces(plain, log_text, 5000);
    std::fprintf(g_out, "encrypt %.3f openssl %.3f decrypt %.3f openssl %.3f log line %.3f file write %.3f stdout %.3f us\n",
                 p.encrypt / 1000, p.openssl_enc / 1000, p.decrypt / 1000, p.openssl_dec / 1000, p.log_line / 1000,
                 p.file_write / 1000, p.stdout_line / 1000);
    return 0;
  }
  if (library_only) {
    LibraryRig lib(answer_frame);
    std::vector<std::int64_t> calls;
    calls.reserve(100000);
    const double send = lib.SendBatch(100000, &calls);
    const double recv = lib.ReceiveBatch(50000);
    std::vector<std::int64_t> lat;
    for (int i = 0; i < 2000; ++i) lat.push_back(lib.Latency());
    const Percentiles c = Summarise(calls), l = Summarise(lat);
    std::fprintf(g_out, "request %.3f us (call median %.3f p99 %.3f), receive %.3f us per frame, latency median %.3f us\n",
                 send / 1000, c.median_us, c.p99_us, recv / 1000, l.median_us);
    return 0;
  }

  // Each round runs short batches of the raw path, its floor and the library by turns (and the
  // latency samples one by one, by turns), so that the three meet the same load from the rest of
  // the machine; each ratio is taken within a round, and reported as the median over the rounds
  // with the lowest and highest round beside it.
  const int rounds = 15, slices = 4;
  const int n_send = 2000 / scale, n_calls = 2000 / scale, n_recv = 1500 / scale, samples = 300 / scale;
  LineIo io;
  io.file = std::fopen("bench-floor.tmp", "wb");
  if (io.file == nullptr) Fail("scratch file");
  io.log_line = tarnel::EncryptLog("20260422,09:30:05 [x]" + log_text) + "\r\n";
  io.shown = log_text + "\n";
  const LineIo no_io;
  std::vector<Round> all;
  std::uint64_t failed = 0, queue_full = 0;
  {
    RawSendRig raw_send(frame);
    RawRecvRig raw_recv(answer_frame);
    LibraryRig lib(answer_frame);
    // Warm-up: connections, caches, the run log's file.
    raw_send.Batch(n_send, no_io);
    raw_send.Batch(n_send, io);
    lib.SendBatch(n_send);
    raw_recv.Batch(n_recv, nullptr);
    lib.ReceiveBatch(n_recv);
    for (int r = 0; r < rounds; ++r) {
      Round round;
      for (int k = 0; k < slices; ++k) {
        round.raw_send += raw_send.Batch(n_send, no_io) / slices;
        round.floor_send += raw_send.Batch(n_send, io) / slices;
        round.lib_send += lib.SendBatch(n_send) / slices;
        round.lib_four += lib.SendThreads(n_send, 4) / slices;
      }
      std::vector<std::int64_t> raw_calls, lib_calls;
      raw_calls.reserve(n_calls);
      lib_calls.reserve(n_calls);
      raw_send.Batch(n_calls, no_io, &raw_calls);
      lib.SendBatch(n_calls, &lib_calls);
      round.raw_call = Summarise(raw_calls);
      round.lib_call = Summarise(lib_calls);
      for (int k = 0; k < slices; ++k) {
        round.raw_recv += raw_recv.Batch(n_recv, nullptr) / slices;
        round.floor_recv += raw_recv.Batch(n_recv, &io) / slices;
        round.lib_recv += lib.ReceiveBatch(n_recv) / slices;
      }
      std::vector<std::int64_t> raw_lat, floor_lat, lib_lat;
      for (int i = 0; i < samples; ++i) {
        raw_lat.push_back(raw_recv.Latency(nullptr));
        floor_lat.push_back(raw_recv.Latency(&io));
        lib_lat.push_back(lib.Latency());
      }
      round.raw_latency = Summarise(raw_lat);
      round.floor_latency = Summarise(floor_lat);
      round.lib_latency = Summarise(lib_lat);
      round.pieces = MeasurePieces(plain, log_text, 2000 / scale);
      all.push_back(round);
    }
    failed = lib.failed();
    queue_full = lib.queue_full();
  }
  std::fclose(io.file);
  std::remove("bench-floor.tmp");

  auto over = [&](auto get) {
    std::vector<double> v;
    for (const Round& r : all) v.push_back(get(r));
    return SpreadOf(std::move(v));
  };
  auto value = [&](auto get) { return over(get).median; };
  const Spread floor_send = over([](const Round& r) { return r.floor_send / r.raw_send; });
  const Spread request = over([](const Round& r) { return r.lib_send / r.raw_send; });
  const Spread request_floor = over([](const Round& r) { return r.lib_send / r.floor_send; });
  const Spread four = over([](const Round& r) { return r.lib_four / r.raw_send; });
  const Spread four_rate = over([](const Round& r) { return r.lib_send / r.lib_four; });
  const Spread floor_recv = over([](const Round& r) { return r.floor_recv / r.raw_recv; });
  const Spread receive = over([](const Round& r) { return r.lib_recv / r.raw_recv; });
  const Spread receive_floor = over([](const Round& r) { return r.lib_recv / r.floor_recv; });
  const Spread floor_latency = over([](const Round& r) { return r.floor_latency.median_us / r.raw_latency.median_us; });
  const Spread latency = over([](const Round& r) { return r.lib_latency.median_us / r.raw_latency.median_us; });
  const Spread latency_p99 = over([](const Round& r) { return r.lib_latency.p99_us / r.raw_latency.p99_us; });
  const Spread encrypt = over([](const Round& r) { return r.pieces.encrypt / r.pieces.openssl_enc; });
  const Spread decrypt = over([](const Round& r) { return r.pieces.decrypt / r.pieces.openssl_dec; });
  const double lib_call_median = value([](const Round& r) { return r.lib_call.median_us; });
  const double raw_call_median = value([](const Round& r) { return r.raw_call.median_us; });

  std::fprintf(g_out, "request frame %zu bytes (plaintext %zu), answer frame %zu bytes, run log on, stdout to /dev/null, "
               "%d rounds; figures are medians over the rounds, each ratio is taken within a round\n\n",
               frame.size(), plain.size(), answer_frame.size(), rounds);
  std::fprintf(g_out, "| %-58s | %10s | %-9s | %7s | %-11s |\n", "measure", "value", "unit", "ratio", "quartiles");
  std::fprintf(g_out, "|%s|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(12, '-').c_str(),
               std::string(11, '-').c_str(), std::string(9, '-').c_str(), std::string(13, '-').c_str());
  Row("raw zmq_send DEALER->ROUTER, per message", value([](const Round& r) { return r.raw_send; }) / 1000, "us", One());
  Row("raw zmq_send call, median", raw_call_median, "us");
  Row("raw zmq_send call, p99", value([](const Round& r) { return r.raw_call.p99_us; }), "us");
  Row("raw zmq_send + stdout line + flushed log line (floor)", value([](const Round& r) { return r.floor_send; }) / 1000,
      "us", floor_send);
  Row("request path, 1 caller thread, per request", value([](const Round& r) { return r.lib_send; }) / 1000, "us",
      request);
  Row("  against its floor", request_floor.median, "x", request_floor);
  Row("request path, 1 caller thread", 1e6 / value([](const Round& r) { return r.lib_send; }), "k req/s");
  Row("request path, 4 caller threads, per request", value([](const Round& r) { return r.lib_four; }) / 1000, "us",
      four);
  Row("request path, 4 caller threads", 1e6 / value([](const Round& r) { return r.lib_four; }), "k req/s");
  Row("  requests per second, 4 threads against 1", four_rate.median, "x", four_rate);
  Row("export call ReqCV_S13_AddTWAPOrder, median", lib_call_median, "us",
      over([](const Round& r) { return r.lib_call.median_us / r.raw_call.median_us; }));
  Row("export call ReqCV_S13_AddTWAPOrder, p99", value([](const Round& r) { return r.lib_call.p99_us; }), "us",
      over([](const Round& r) { return r.lib_call.p99_us / r.raw_call.p99_us; }));
  Row("raw PUB->SUB receive, per frame", value([](const Round& r) { return r.raw_recv; }) / 1000, "us", One());
  Row("raw PUB->SUB + stdout line + flushed log line (floor)", value([](const Round& r) { return r.floor_recv; }) / 1000,
      "us", floor_recv);
  Row("receive path up to the callback, per frame", value([](const Round& r) { return r.lib_recv; }) / 1000, "us",
      receive);
  Row("  against its floor", receive_floor.median, "x", receive_floor);
  Row("receive path up to the callback", 1e6 / value([](const Round& r) { return r.lib_recv; }), "k frame/s");
  Row("raw PUB->SUB latency, median", value([](const Round& r) { return r.raw_latency.median_us; }), "us", One());
  Row("raw PUB->SUB latency, p99", value([](const Round& r) { return r.raw_latency.p99_us; }), "us", One());
  Row("raw PUB->SUB + the two lines (floor), latency, median",
      value([](const Round& r) { return r.floor_latency.median_us; }), "us", floor_latency);
  Row("publish-to-callback latency, median", value([](const Round& r) { return r.lib_latency.median_us; }), "us",
      latency);
  Row("publish-to-callback latency, p99", value([](const Round& r) { return r.lib_latency.p99_us; }), "us",
      latency_p99);
  Row("OpenSSL EVP (reused context) + EVP_EncodeBlock", value([](const Round& r) { return r.pieces.openssl_enc; }) / 1000,
      "us", One());
  Row("EncryptTransport", value([](const Round& r) { return r.pieces.encrypt; }) / 1000, "us", encrypt);
  Row("EVP_DecodeBlock + OpenSSL EVP (reused context)", value([](const Round& r) { return r.pieces.openssl_dec; }) / 1000,
      "us", One());
  Row("DecryptTransport", value([](const Round& r) { return r.pieces.decrypt; }) / 1000, "us", decrypt);
  Row("run-log line (LogText)", value([](const Round& r) { return r.pieces.log_line; }) / 1000, "us");
  Row("  of which at least: fwrite + fflush of the line", value([](const Round& r) { return r.pieces.file_write; }) / 1000,
      "us");
  Row("stdout line (write to /dev/null)", value([](const Round& r) { return r.pieces.stdout_line; }) / 1000, "us");
  if (failed != 0) std::fprintf(g_out, "\n%llu requests failed\n", static_cast<unsigned long long>(failed));
  if (queue_full != 0)
    std::fprintf(g_out, "\n%llu requests met a full queue (-101) and were made again\n",
                 static_cast<unsigned long long>(queue_full));
  std::fprintf(g_out, "\nratio request/zmq_send: %.2f\n", request.median);
  std::fprintf(g_out, "ratio receive/zmq_recv: %.2f\n", receive.median);
  std::fprintf(g_out, "ratio encrypt/openssl: %.2f\n", encrypt.median);
  std::fprintf(g_out, "median export call us: %.2f\n", lib_call_median);
  std::fprintf(g_out, "ratio request/floor: %.2f\n", request_floor.median);
  std::fprintf(g_out, "ratio receive/floor: %.2f\n", receive_floor.median);
  std::fprintf(g_out, "ratio latency/raw: %.2f\n", latency.median);
  std::fprintf(g_out, "ratio threads4/threads1: %.2f\n", four_rate.median);
  std::fflush(g_out);
  return 0;
}
