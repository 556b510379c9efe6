// POSIX implementation of the platform seam (Linux).
#include "platform/platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <clocale>
#include <ifaddrs.h>
#include <locale.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace tarnel::platform {

// ---- Threads -------------------------------------------------------------------------------

struct Thread {
  pthread_t id{};
  unsigned (*fn)(void*) = nullptr;
  void* arg = nullptr;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool orphaned = false;  // the handle was closed while the thread still ran
};

namespace {
thread_local bool t_library_thread = false;

void* ThreadMain(void* p) {
  auto* t = static_cast<Thread*>(p);
  t_library_thread = true;
  t->fn(t->arg);
  bool orphaned;
  {
    std::lock_guard<std::mutex> lock(t->mu);
    t->done = true;
    orphaned = t->orphaned;
    t->cv.notify_all();
  }
  if (orphaned) delete t;  // detached: nobody else holds the handle
  return nullptr;
}
}  // namespace

Thread* StartThread(unsigned (*fn)(void*), void* arg) {
  auto* t = new Thread;
  t->fn = fn;
  t->arg = arg;
  if (pthread_create(&t->id, nullptr, ThreadMain, t) != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

int WaitThread(Thread* t, int ms) {
  if (t == nullptr) return kWaitFailed;
  std::unique_lock<std::mutex> lock(t->mu);
  if (!t->cv.wait_for(lock, std::chrono::milliseconds(ms), [t] { return t->done; })) return kWaitTimedOut;
  return kWaitEnded;
}

void CloseThread(Thread* t) {
  if (t == nullptr) return;
  std::unique_lock<std::mutex> lock(t->mu);
  if (t->done) {
    lock.unlock();
    pthread_join(t->id, nullptr);
    delete t;
    return;
  }
  t->orphaned = true;
  pthread_detach(t->id);
}

bool OnLibraryThread() { return t_library_thread; }

// ---- Network adapters ----------------------------------------------------------------------

int ListAdapters(std::vector<Adapter>& out) {
  out.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return errno != 0 ? errno : -1;
  // getifaddrs reports one entry per (interface, address): keep the interfaces in the order they
  // first appear and take the first IPv4 address of each.
  std::vector<std::string> names;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_name == nullptr || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    std::size_t i = 0;
    while (i < names.size() && names[i] != a->ifa_name) ++i;
    if (i == names.size()) {
      names.emplace_back(a->ifa_name);
      out.push_back({"0.0.0.0", "0.0.0.0"});
    }
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || out[i].address != "0.0.0.0") continue;
    char addr[INET_ADDRSTRLEN] = {};
    char mask[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, addr, sizeof addr);
    if (a->ifa_netmask != nullptr)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr, mask, sizeof mask);
    out[i].address = addr;
    out[i].mask = mask[0] != 0 ? mask : "0.0.0.0";
  }
  freeifaddrs(list);
  return 0;
}

// ---- Files ---------------------------------------------------------------------------------

bool IsDirectory(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const char* path) { return mkdir(path, 0755) == 0 || errno == EEXIST; }

bool PathExists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}

bool RemoveFile(const char* path) { return std::remove(path) == 0; }
bool RenameFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

struct File {
  int fd;
};

File* OpenAppend(const char* path, bool truncate) {
  // The modes of fopen's "ab" (and "wb" first when emptying): 0666 less the umask.
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | (truncate ? O_TRUNC : 0), 0666);
  return fd < 0 ? nullptr : new File{fd};
}

bool WriteAll(File* file, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(file->fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::uint64_t FileSize(File* file) {
  struct stat st {};
  return fstat(file->fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void CloseFile(File* file) {
  if (file == nullptr) return;
  close(file->fd);
  delete file;
}

// ---- Time ----------------------------------------------------------------------------------

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- Terminal information ------------------------------------------------------------------

std::size_t CollectSystemInfo(char* buf, std::size_t cap) {
  // Stands in for the Windows terminal collector: host name, OS and machine, as one text.
  utsname u{};
  uname(&u);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  int n = std::snprintf(buf, cap, "HOST=%s;OS=%s %s;ARCH=%s", host, u.sysname, u.release, u.machine);
  if (n < 0) return 0;
  return static_cast<std::size_t>(n) < cap ? static_cast<std::size_t>(n) : cap - 1;
}

// ---- AES-128 -------------------------------------------------------------------------------

namespace {
struct AesImpl {
  std::uint64_t id;
  EVP_CIPHER_CTX* enc;
  EVP_CIPHER_CTX* dec;
};

std::atomic<std::uint64_t> g_next_aes_id{1};

// Each thread keeps its own copy of a key schedule: an EVP context cannot be used by two threads at
// once, and copying it avoids computing the schedule again for every message. Setting a new vector
// through EVP_CipherInit_ex for every message costs more than the cipher itself on short texts, so
// the contexts are never re-initialised: a CBC context carries on from the last ciphertext block it
// saw (`chain`), and XOR-ing (chain ^ vector) into the first block - before encrypting it, or after
// decrypting it - gives exactly the bytes of a fresh start from the vector.
struct ThreadCtx {
  std::uint64_t id;
  EVP_CIPHER_CTX* enc;
  EVP_CIPHER_CTX* dec;
  std::uint8_t enc_chain[16];
  std::uint8_t dec_chain[16];
};

// Per-thread state behind a pthread key rather than thread_local objects: it must survive until the
// process is gone, because the exit banner is written from a static destructor after the main
// thread's thread_local objects have been destroyed.
struct ThreadState {
  std::vector<ThreadCtx> ciphers;
  std::string buffers[static_cast<int>(Buffer::kCount)];
  ~ThreadState() {
    for (auto& c : ciphers) {
      EVP_CIPHER_CTX_free(c.enc);
      EVP_CIPHER_CTX_free(c.dec);
    }
  }
};

pthread_key_t g_state_key;
pthread_once_t g_state_once = PTHREAD_ONCE_INIT;
std::atomic<bool> g_states_released{false};

void DeleteThreadState(void* p) { delete static_cast<ThreadState*>(p); }
void MakeStateKey() { pthread_key_create(&g_state_key, DeleteThreadState); }

ThreadState& CurrentThreadState() {
  if (g_states_released.load(std::memory_order_acquire)) {
    // A straggler past the unload hook: the key is gone (its slot may already serve another
    // library), so the thread gets a state of its own that is never released.
    return *new ThreadState;
  }
  pthread_once(&g_state_once, MakeStateKey);
  auto* st = static_cast<ThreadState*>(pthread_getspecific(g_state_key));
  if (st == nullptr) {
    st = new ThreadState;
    pthread_setspecific(g_state_key, st);
  }
  return *st;
}

ThreadCtx& ContextFor(const AesImpl& impl) {
  auto& items = CurrentThreadState().ciphers;
  for (auto& c : items)
    if (c.id == impl.id) return c;
  ThreadCtx c{impl.id, EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_new(), {}, {}};  // both start from the zero vector
  if (c.enc == nullptr || c.dec == nullptr || EVP_CIPHER_CTX_copy(c.enc, impl.enc) != 1 ||
      EVP_CIPHER_CTX_copy(c.dec, impl.dec) != 1)
    std::abort();
  items.push_back(c);
  return items.back();
}

void Xor16(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b) {
  for (int i = 0; i < 16; ++i) dst[i] ^= a[i] ^ b[i];
}

void Update(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  int len = 0;
  if (EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(n)) != 1 || static_cast<std::size_t>(len) != n) std::abort();
}

void EncryptChained(ThreadCtx& c, const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t n) {
  if (in != out) std::memmove(out, in, n);
  Xor16(out, c.enc_chain, iv);
  Update(c.enc, out, out, n);
  std::memcpy(c.enc_chain, out + n - 16, 16);
}

void DecryptChained(ThreadCtx& c, const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t n) {
  std::uint8_t last[16];
  std::memcpy(last, in + n - 16, 16);  // in place: the ciphertext is gone after the update
  Update(c.dec, in, out, n);
  Xor16(out, c.dec_chain, iv);
  std::memcpy(c.dec_chain, last, 16);
}
}  // namespace

Aes128::Aes128(const std::uint8_t key[16]) {
  auto* impl = new AesImpl{g_next_aes_id.fetch_add(1), EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_new()};
  static const std::uint8_t zero_iv[16] = {};
  if (impl->enc == nullptr || impl->dec == nullptr ||
      EVP_EncryptInit_ex(impl->enc, EVP_aes_128_cbc(), nullptr, key, zero_iv) != 1 ||
      EVP_DecryptInit_ex(impl->dec, EVP_aes_128_cbc(), nullptr, key, zero_iv) != 1)
    std::abort();
  // Padding is the caller's business: the cipher sees whole blocks only.
  EVP_CIPHER_CTX_set_padding(impl->enc, 0);
  EVP_CIPHER_CTX_set_padding(impl->dec, 0);
  impl_ = impl;
}

Aes128::~Aes128() {
  auto* impl = static_cast<AesImpl*>(impl_);
  EVP_CIPHER_CTX_free(impl->enc);
  EVP_CIPHER_CTX_free(impl->dec);
  delete impl;
}

void Aes128::EncryptCbc(const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
  if (n == 0) return;
  EncryptChained(ContextFor(*static_cast<AesImpl*>(impl_)), iv, in, out, n);
}

void Aes128::DecryptCbc(const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
  if (n == 0) return;
  DecryptChained(ContextFor(*static_cast<AesImpl*>(impl_)), iv, in, out, n);
}

std::string& ThreadBuffer(Buffer which) { return CurrentThreadState().buffers[static_cast<int>(which)]; }

void ReleaseThreadStates() {
  pthread_once(&g_state_once, MakeStateKey);
  g_states_released.store(true, std::memory_order_release);
  delete static_cast<ThreadState*>(pthread_getspecific(g_state_key));
  pthread_setspecific(g_state_key, nullptr);
  // Threads that outlive the library keep their state: without the key, nothing calls into code
  // that is no longer mapped when they end.
  pthread_key_delete(g_state_key);
}

// ---- Numbers -------------------------------------------------------------------------------

double ParseDouble(const char* text) {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, nullptr, c_locale);
}

// ---- Standard output -----------------------------------------------------------------------

void PrintLine(const char* text, std::size_t len) {
  if (!StandardOutputOn().load(std::memory_order_relaxed)) return;
  // A copy of a line on the stack costs less than writev's handling of a second piece.
  char line[2048];
  if (len < sizeof line) {
    std::memcpy(line, text, len);
    line[len] = '\n';
    ssize_t r = write(STDOUT_FILENO, line, len + 1);
    (void)r;
    return;
  }
  iovec parts[2] = {{const_cast<char*>(text), len}, {const_cast<char*>("\n"), 1}};
  ssize_t r = writev(STDOUT_FILENO, parts, 2);
  (void)r;
}

void Print(const char* text, std::size_t len) {
  if (!StandardOutputOn().load(std::memory_order_relaxed)) return;
  ssize_t r = write(STDOUT_FILENO, text, len);
  (void)r;
}

}  // namespace tarnel::platform
