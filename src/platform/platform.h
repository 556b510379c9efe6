// Everything the library needs from the operating system. posix/ implements it for Linux; a
// windows/ implementation slots in beside it without touching anything else.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tarnel::platform {

// ---- Threads -------------------------------------------------------------------------------

struct Thread;  // opaque; owned by the caller until CloseThread

// Starts fn(arg) on a new thread. Null when the thread could not be started.
Thread* StartThread(unsigned (*fn)(void*), void* arg);

inline constexpr int kWaitEnded = 0;
inline constexpr int kWaitTimedOut = 258;
inline constexpr int kWaitFailed = -1;

// Waits at most ms milliseconds for the thread to end: kWaitEnded, kWaitTimedOut or kWaitFailed.
int WaitThread(Thread* thread, int ms);

// Releases the handle. A thread that is still running goes on and cleans up after itself.
void CloseThread(Thread* thread);

// True on a thread started by StartThread (the receive thread, the monitors): callbacks run there.
bool OnLibraryThread();

// ---- Network adapters ----------------------------------------------------------------------

struct Adapter {
  std::string address;  // first IPv4 address, dotted, "0.0.0.0" when it has none
  std::string mask;     // that address's netmask, dotted
};

// The machine's adapters in the OS's order, loopback excluded (as the Windows adapter list).
// Returns 0 or an OS error code.
int ListAdapters(std::vector<Adapter>& out);

// ---- Files ---------------------------------------------------------------------------------

bool IsDirectory(const char* path);
bool MakeDirectory(const char* path);  // one level
bool PathExists(const char* path);
bool RemoveFile(const char* path);
bool RenameFile(const char* from, const char* to);  // fails when `to` exists on Windows

// A file opened for appending (created when missing, emptied first with `truncate`); null when it
// cannot be opened.
struct File;
File* OpenAppend(const char* path, bool truncate);
// Hands all n bytes to the operating system in one write (more only if the OS takes part of
// them) before it returns; no buffering of our own.
bool WriteAll(File* file, const char* data, std::size_t n);
std::uint64_t FileSize(File* file);
void CloseFile(File* file);

// ---- Time ----------------------------------------------------------------------------------

// Local broken-down time of a time_t.
std::tm LocalTime(std::time_t t);

// A monotonic clock in milliseconds, for intervals.
std::int64_t MonotonicMs();

// ---- Terminal information ------------------------------------------------------------------

// Fills buf (zeroed by the caller, capacity cap) with the terminal information sent at
// registration and returns its length in bytes (never more than cap).
std::size_t CollectSystemInfo(char* buf, std::size_t cap);

// ---- AES-128 -------------------------------------------------------------------------------

// One AES-128 key schedule, in both directions, for CBC over whole blocks. Constant time.
class Aes128 {
 public:
  explicit Aes128(const std::uint8_t key[16]);
  ~Aes128();
  Aes128(const Aes128&) = delete;
  Aes128& operator=(const Aes128&) = delete;

  // CBC over n bytes (a multiple of 16), in place is allowed.
  void EncryptCbc(const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
  void DecryptCbc(const std::uint8_t iv[16], const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;

 private:
  void* impl_;
};

// ---- Per-thread buffers --------------------------------------------------------------------

// Reusable text buffers, one set per thread, created on first use and released when the thread
// ends. Unlike thread_local objects they stay usable while the process exits (the run log writes
// its exit banner from a static destructor).
enum class Buffer : int {
  kLogLine,
  kLogCipher,
  kLogFormat,
  kSendCipher,
  kSendReport,
  kMessage,
  kLine,
  kShown,
  kPayload,
  kCount,
};
std::string& ThreadBuffer(Buffer which);

// Called by the unload hook once the library has written its last line: frees the calling
// thread's buffers and makes sure no thread that ends later calls back into the library's code,
// which may be unmapped by then (a caller's worker thread that made requests before the unload).
void ReleaseThreadStates();

// ---- Numbers -------------------------------------------------------------------------------

// atof in the "C" locale, whatever locale the host process set.
double ParseDouble(const char* text);

// ---- Standard output -----------------------------------------------------------------------

// Writes the bytes and a newline to standard output as one write.
void PrintLine(const char* text, std::size_t len);
void Print(const char* text, std::size_t len);

// Whether PrintLine and Print write at all: a host that keeps its standard output for itself
// switches the library's lines off at load (TARNEL_STDOUT=0).
inline std::atomic<bool>& StandardOutputOn() {
  static std::atomic<bool> on{true};
  return on;
}

// ---- Load hooks ----------------------------------------------------------------------------
// The platform calls tarnel::OnLibraryLoad() when the library is loaded into a process and
// tarnel::OnLibraryUnload() when it is unloaded (defined in runlog/).

}  // namespace tarnel::platform

namespace tarnel {
void OnLibraryLoad();
void OnLibraryUnload();
}  // namespace tarnel
