// Windows implementation of the platform seam (64-bit Windows, built with mingw-w64).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>
// Windows headers that need windows.h first.
#include <bcrypt.h>
#include <iphlpapi.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <process.h>
#include <shlwapi.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarnel::platform {

// ---- Threads -------------------------------------------------------------------------------

struct Thread {
  HANDLE handle;
};

namespace {
struct ThreadStart {
  unsigned (*fn)(void*);
  void* arg;
};

// Set on the threads the library starts, so that a stop requested from one of them (a callback
// that calls ReqCV_Exit) does not wait for itself.
thread_local bool t_library_thread = false;

unsigned __stdcall ThreadMain(void* p) {
  const ThreadStart start = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  t_library_thread = true;
  return start.fn(start.arg);
}
}  // namespace

bool OnLibraryThread() { return t_library_thread; }

Thread* StartThread(unsigned (*fn)(void*), void* arg) {
  auto* start = new ThreadStart{fn, arg};
  // _beginthreadex rather than CreateThread: the thread uses the C runtime.
  const std::uintptr_t h = _beginthreadex(nullptr, 0, ThreadMain, start, 0, nullptr);
  if (h == 0) {
    delete start;
    return nullptr;
  }
  return new Thread{reinterpret_cast<HANDLE>(h)};
}

int WaitThread(Thread* t, int ms) {
  if (t == nullptr) return kWaitFailed;
  switch (WaitForSingleObject(t->handle, ms < 0 ? INFINITE : static_cast<DWORD>(ms))) {
    case WAIT_OBJECT_0:
      return kWaitEnded;
    case WAIT_TIMEOUT:
      return kWaitTimedOut;
    default:
      return kWaitFailed;
  }
}

void CloseThread(Thread* t) {
  if (t == nullptr) return;
  CloseHandle(t->handle);  // a thread still running goes on; its state goes with it
  delete t;
}

// ---- Network adapters ----------------------------------------------------------------------

namespace {
// The adapter's texts are fixed 16-byte fields; one that fills its field has no terminator.
std::string FieldText(const char (&field)[16]) { return std::string(field, strnlen(field, sizeof field)); }
}  // namespace

int ListAdapters(std::vector<Adapter>& out) {
  out.clear();
  // One adapter's worth first; the call reports the size it needs when that is too small.
  ULONG size = sizeof(IP_ADAPTER_INFO);
  std::vector<unsigned char> buf(size);
  ULONG r = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buf.data()), &size);
  if (r == ERROR_BUFFER_OVERFLOW) {
    buf.assign(size, 0);
    r = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buf.data()), &size);
  }
  if (r != NO_ERROR) return static_cast<int>(r);
  for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(buf.data()); a != nullptr; a = a->Next) {
    Adapter adapter{FieldText(a->IpAddressList.IpAddress.String), FieldText(a->IpAddressList.IpMask.String)};
    if (adapter.address.empty()) adapter.address = "0.0.0.0";
    if (adapter.mask.empty()) adapter.mask = "0.0.0.0";
    out.push_back(std::move(adapter));
  }
  return 0;
}

// ---- Files ---------------------------------------------------------------------------------

bool IsDirectory(const char* path) { return PathIsDirectoryA(path) != FALSE; }

bool MakeDirectory(const char* path) {
  return CreateDirectoryA(path, nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool RemoveFile(const char* path) { return std::remove(path) == 0; }
bool RenameFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

struct File {
  int fd;
};

File* OpenAppend(const char* path, bool truncate) {
  // As fopen's "ab" (and "wb" first when emptying): binary, shared with other readers and writers.
  int fd = -1;
  const int flags = _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | (truncate ? _O_TRUNC : 0);
  if (_sopen_s(&fd, path, flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0 || fd < 0) return nullptr;
  return new File{fd};
}

bool WriteAll(File* file, const char* data, std::size_t n) {
  while (n > 0) {
    const unsigned chunk = n > 0x40000000u ? 0x40000000u : static_cast<unsigned>(n);
    const int w = _write(file->fd, data, chunk);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::uint64_t FileSize(File* file) {
  const __int64 size = _filelengthi64(file->fd);
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

void CloseFile(File* file) {
  if (file == nullptr) return;
  _close(file->fd);
  delete file;
}

// ---- Time ----------------------------------------------------------------------------------

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

std::int64_t MonotonicMs() { return static_cast<std::int64_t>(GetTickCount64()); }

// ---- Terminal information ------------------------------------------------------------------

namespace {
// The version Windows really runs: GetVersionEx answers with the version the program's manifest
// names, and the host process's manifest is not ours to know.
RTL_OSVERSIONINFOW RealVersion() {
  RTL_OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (fn != nullptr) fn(&v);
  }
  return v;
}

const char* MachineName() {
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  switch (si.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return "aarch64";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return "x86";
    default:
      return "unknown";
  }
}
}  // namespace

std::size_t CollectSystemInfo(char* buf, std::size_t cap) {
  if (cap == 0) return 0;
  char host[256] = {};
  DWORD host_len = sizeof host;
  if (!GetComputerNameExA(ComputerNameDnsHostname, host, &host_len)) host[0] = '\0';
  const RTL_OSVERSIONINFOW v = RealVersion();
  const int n = std::snprintf(buf, cap, "HOST=%s;OS=Windows %lu.%lu.%lu;ARCH=%s", host, v.dwMajorVersion,
                              v.dwMinorVersion, v.dwBuildNumber, MachineName());
  if (n < 0) return 0;
  return static_cast<std::size_t>(n) < cap ? static_cast<std::size_t>(n) : cap - 1;
}

// ---- AES-128 and per-thread state ---------------------------------------------------------

namespace {
struct AesProvider {
  BCRYPT_ALG_HANDLE alg = nullptr;
  // A key is meant to start every call from the vector it is given, but some CNG implementations
  // (Wine 8) carry the chaining state over to a call whose vector equals the previous call's. With
  // such a key every call is preceded by a one-block call on another vector.
  bool keys_keep_chain = false;
};

bool KeysKeepChain(BCRYPT_ALG_HANDLE alg) {
  UCHAR secret[16];
  for (int i = 0; i < 16; ++i) secret[i] = static_cast<UCHAR>(i + 1);
  BCRYPT_KEY_HANDLE key = nullptr;
  if (!BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(alg, &key, nullptr, 0, secret, sizeof secret, 0))) std::abort();
  UCHAR results[2][16];
  for (auto& out : results) {
    UCHAR block[16] = {};
    UCHAR iv[16];
    std::memset(iv, 0x5a, sizeof iv);
    ULONG done = 0;
    if (!BCRYPT_SUCCESS(BCryptEncrypt(key, block, 16, nullptr, iv, 16, out, 16, &done, 0))) std::abort();
  }
  BCryptDestroyKey(key);
  return std::memcmp(results[0], results[1], 16) != 0;
}

// One provider for the process, opened on first use and kept: keys may outlive any object that
// would close it at exit.
const AesProvider& Provider() {
  static const AesProvider provider = [] {
    AesProvider p;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&p.alg, BCRYPT_AES_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptSetProperty(p.alg, BCRYPT_CHAINING_MODE,
                                          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                                          sizeof(BCRYPT_CHAIN_MODE_CBC), 0)))
      std::abort();
    p.keys_keep_chain = KeysKeepChain(p.alg);
    return p;
  }();
  return provider;
}

struct AesImpl {
  std::uint64_t id;
  BCRYPT_KEY_HANDLE key;
};

std::atomic<std::uint64_t> g_next_aes_id{1};

// Each thread works on its own duplicate of a key: where a key keeps chaining state between calls,
// two threads on one key would corrupt each other's first block. Duplicating copies the key
// schedule rather than computing it again.
struct ThreadKey {
  std::uint64_t id;
  BCRYPT_KEY_HANDLE key;
};

struct ThreadState {
  std::vector<ThreadKey> keys;
  std::string buffers[static_cast<int>(Buffer::kCount)];
  std::string print;  // a line and its newline, written at once
  ~ThreadState() {
    for (const auto& k : keys) BCryptDestroyKey(k.key);
  }
};

// Fiber-local storage rather than thread_local objects: the slot's destructor runs when a thread
// ends, and the state stays until the process is gone, because the exit banner is written after
// the main thread's thread_local objects have been destroyed.
std::atomic<bool> g_states_released{false};

void WINAPI DeleteThreadState(void* p) {
  // Freeing the slot calls this for every thread that holds a state; a thread that is still at
  // work keeps its own, as it would have to if the library had never been unloaded.
  if (!g_states_released.load(std::memory_order_acquire)) delete static_cast<ThreadState*>(p);
}

std::atomic<DWORD> g_state_slot{FLS_OUT_OF_INDEXES};

DWORD StateSlot() {
  DWORD slot = g_state_slot.load(std::memory_order_acquire);
  if (slot != FLS_OUT_OF_INDEXES) return slot;
  const DWORD fresh = FlsAlloc(DeleteThreadState);
  if (fresh == FLS_OUT_OF_INDEXES) std::abort();
  if (g_state_slot.compare_exchange_strong(slot, fresh, std::memory_order_acq_rel)) return fresh;
  FlsFree(fresh);  // another thread won the race
  return slot;
}

ThreadState& CurrentThreadState() {
  if (g_states_released.load(std::memory_order_acquire)) {
    // A straggler past the unload hook: the slot is gone, so the thread gets a state of its own
    // that is never released.
    return *new ThreadState;
  }
  const DWORD slot = StateSlot();
  auto* st = static_cast<ThreadState*>(FlsGetValue(slot));
  if (st == nullptr) {
    st = new ThreadState;
    FlsSetValue(slot, st);
  }
  return *st;
}

BCRYPT_KEY_HANDLE KeyFor(const AesImpl& impl) {
  auto& keys = CurrentThreadState().keys;
  for (const auto& k : keys)
    if (k.id == impl.id) return k.key;
  BCRYPT_KEY_HANDLE copy = nullptr;
  if (!BCRYPT_SUCCESS(BCryptDuplicateKey(impl.key, &copy, nullptr, 0, 0))) std::abort();
  keys.push_back({impl.id, copy});
  return copy;
}

void RunCbc(const AesImpl& impl, bool enc, const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out,
            std::size_t n) {
  if (n == 0) return;
  std::uint8_t chain[16];  // the call overwrites the vector it is given
  std::memcpy(chain, iv, sizeof chain);
  BCRYPT_KEY_HANDLE key = KeyFor(impl);
  ULONG done = 0;
  if (Provider().keys_keep_chain) {
    std::uint8_t other[16];
    std::memcpy(other, iv, sizeof other);
    other[0] ^= 0xff;
    std::uint8_t scratch[16] = {};
    if (!BCRYPT_SUCCESS(BCryptEncrypt(key, scratch, 16, nullptr, other, 16, scratch, 16, &done, 0))) std::abort();
  }
  auto* input = const_cast<PUCHAR>(in);
  const ULONG len = static_cast<ULONG>(n);
  const NTSTATUS status = enc ? BCryptEncrypt(key, input, len, nullptr, chain, sizeof chain, out, len, &done, 0)
                              : BCryptDecrypt(key, input, len, nullptr, chain, sizeof chain, out, len, &done, 0);
  if (!BCRYPT_SUCCESS(status) || done != len) std::abort();
}
}  // namespace

Aes128::Aes128(const std::uint8_t key[16]) {
  BCRYPT_KEY_HANDLE handle = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptGenerateSymmetricKey(Provider().alg, &handle, nullptr, 0, const_cast<PUCHAR>(key), 16, 0)))
    std::abort();
  impl_ = new AesImpl{g_next_aes_id.fetch_add(1), handle};
}

Aes128::~Aes128() {
  auto* impl = static_cast<AesImpl*>(impl_);
  BCryptDestroyKey(impl->key);
  delete impl;
}

void Aes128::EncryptCbc(const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
  RunCbc(*static_cast<AesImpl*>(impl_), true, iv, in, out, n);
}

void Aes128::DecryptCbc(const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
  RunCbc(*static_cast<AesImpl*>(impl_), false, iv, in, out, n);
}

std::string& ThreadBuffer(Buffer which) { return CurrentThreadState().buffers[static_cast<int>(which)]; }

void ReleaseThreadStates() {
  g_states_released.store(true, std::memory_order_release);
  const DWORD slot = g_state_slot.load(std::memory_order_acquire);
  if (slot == FLS_OUT_OF_INDEXES) return;
  delete static_cast<ThreadState*>(FlsGetValue(slot));
  FlsSetValue(slot, nullptr);
  // No slot, no destructor: a thread that ends after the library's code is unmapped calls nothing.
  FlsFree(slot);
}

// ---- Numbers -------------------------------------------------------------------------------

double ParseDouble(const char* text) {
  static const _locale_t c_locale = _create_locale(LC_ALL, "C");
  return _strtod_l(text, nullptr, c_locale);
}

// ---- Standard output -----------------------------------------------------------------------

namespace {
// Through the C runtime's descriptor, so the host's text or binary mode for stdout applies as it
// does to its own printf.
void WriteOut(const char* text, std::size_t len) {
  while (len > 0) {
    const unsigned chunk = len > 0x40000000u ? 0x40000000u : static_cast<unsigned>(len);
    const int r = _write(1, text, chunk);
    if (r <= 0) return;
    text += r;
    len -= static_cast<std::size_t>(r);
  }
}
}  // namespace

void PrintLine(const char* text, std::size_t len) {
  if (!StandardOutputOn().load(std::memory_order_relaxed)) return;
  std::string& line = CurrentThreadState().print;
  line.assign(text, len);
  line += '\n';
  WriteOut(line.data(), line.size());
}

void Print(const char* text, std::size_t len) {
  if (StandardOutputOn().load(std::memory_order_relaxed)) WriteOut(text, len);
}

}  // namespace tarnel::platform
