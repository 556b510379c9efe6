// libtarnel: the C++ interface. Header-only, C++17, over the C interface of tarnel.h, which stays
// the library's one binary interface: nothing here is compiled into the library.
//
//   class MySpi final : public tarnel::Spi {
//    public:
//     void OnRtnConnected() override { ... }
//     void OnRspLoginStock(bool ok, int32_t platform, const char* error_text) override { ... }
//   };
//   MySpi spi;             // declared before the Api, so that the Api is destroyed (stopped) first
//   tarnel::Api api;
//   api.Start(spi, "127.0.0.1", 7001, 7002, "user1");
//   api.WaitConnected(std::chrono::seconds(10));
//   ReqCV_LoginStock(...);  // requests are the C functions
//   api.Stop();             // or let api go out of scope
//
// tarnel::Spi has one virtual function per callback slot, named as the slot and taking the slot's
// parameters, each doing nothing. Override the ones you want, publicly. The callbacks run on the
// library's threads exactly as in C: the texts and records they receive are valid only during the
// call. docs/cpp.md states the rules; in short:
// - Slots: for a final class, Api::Start installs only the slots the class declares (the others
//   stay null, so the library skips them as it skips null slots of a C table); for any other class
//   every slot is installed, since a further derived class may override any of them, and an unused
//   message costs one call of an empty virtual function. Slots::kDeclared asks for the filter
//   explicitly. A member named as a slot with another signature is a compile error naming the slot.
// - One library runs per process, as in C: Start while another Api (or this one) runs stops the
//   running library before the new handler can be reached, as a second ReqCV_Init does.
// - Once Running() is false no callback into the handler runs or will run. Stop() from inside a
//   callback stops the library as ReqCV_Exit does there; Running() stays true until that callback
//   (and any other one in progress) has returned.
// - An exception a callback throws goes to Spi::OnError and never into the library.
// - A handler destroyed while the library delivers to it is an error: its destructor stops the
//   library and says so on standard error. Stop the Api before destroying the handler.
#ifndef TARNEL_TARNEL_HPP
#define TARNEL_TARNEL_HPP

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>

#include "tarnel/tarnel.h"
#include "tarnel/version.h"

#define TARNEL_CXX_PARAM_(type, name) type name
#define TARNEL_CXX_UNUSED_PARAM_(type, name) [[maybe_unused]] type name
#define TARNEL_CXX_ARG_(type, name) name
#define TARNEL_CXX_TYPE_(type, name) type
#define TARNEL_CXX_NOTHING_(name)

// The bookkeeping below is one per process: every shared object that includes this header must
// find the same copy, whatever visibility it is built with. On ELF, default visibility makes g++
// emit it as a unique symbol, which the dynamic loader binds to one copy process-wide.
#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define TARNEL_CXX_SHARED_ __attribute__((visibility("default")))
#else
#define TARNEL_CXX_SHARED_
#endif

#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
#define TARNEL_CXX_TRY_ try {
#define TARNEL_CXX_CATCH_(spi, slot) \
  }                                  \
  catch (...) {                      \
    ::tarnel::detail::Report(spi, slot); \
  }
#else
#define TARNEL_CXX_TRY_
#define TARNEL_CXX_CATCH_(spi, slot)
#endif

namespace tarnel {

class Api;
class Spi;

namespace detail {
inline void Detach(Spi* spi);
inline void PrintError(const char* slot, const std::exception_ptr& error) noexcept;
}  // namespace detail

// The callback interface: derive from it and override the answers and pushes you handle.
class Spi {
 public:
  // A handler still reachable from the library stops it first (see detail::Detach).
  virtual ~Spi() { detail::Detach(this); }

  // Receives what a callback threw, on the thread of that callback; the library then goes on with
  // the next message. The default writes one line to standard error naming the slot.
  virtual void OnError(const char* slot, std::exception_ptr error) { detail::PrintError(slot, error); }

#define TARNEL_CXX_VIRTUAL_(shape, name, Rec) \
  virtual void name TARNEL_SHAPE_##shape(TARNEL_CXX_UNUSED_PARAM_, , Rec) {}
  TARNEL_CALLBACK_SLOTS(TARNEL_CXX_VIRTUAL_, TARNEL_CXX_NOTHING_)
#undef TARNEL_CXX_VIRTUAL_
};

// Which slots Api::Start installs for the class passed to it.
enum class Slots {
  // Every slot an override can reach: for a final class the slots it declares, for any other
  // class all of them (the object may be of a further derived class).
  kReachable,
  // Only the slots the class passed declares (or a class between it and Spi): the caller vouches
  // that the object is of that very class, or that further overrides may go uncalled.
  kDeclared,
};

namespace detail {

// One session is one start of the library by an Api. Two sets of forwarding functions take turns
// from one start to the next, each with its session, so that a message of the session being
// replaced can never reach the handler of the new one.
struct TARNEL_CXX_SHARED_ Session {
  std::atomic<Api*> owner{nullptr};    // the Api that started it; null once ended and settled
  std::atomic<Spi*> handler{nullptr};  // where its callbacks go; null once its stop is asked
  std::atomic<int> calls{0};           // its forwarding functions running now
  std::atomic<bool> stop_asked{false};
  std::atomic<bool> exited{false};  // the library no longer runs it (ReqCV_Exit, or a later start)
  std::atomic<bool> connected{false};  // slot 37 seen, and not 38 since
};

struct TARNEL_CXX_SHARED_ Shared1 {
  // Start, Stop and the settling of a stop asked from a callback, one at a time. Never waited for
  // inside a callback: a Stop there only tries it and otherwise leaves the work to the holder.
  std::mutex mutex;
  std::atomic<int> parity{-1};  // the session the library was last started with
  Session sessions[2];
};

// Constant-initialised, so every copy is usable before any constructor of its shared object runs.
TARNEL_CXX_SHARED_ inline Shared1 shared;
// Callbacks in progress on this thread (through any session).
TARNEL_CXX_SHARED_ inline thread_local int callback_depth = 0;

constexpr bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// The library delivers slots 37 and 38 whatever the handler overrides: WaitConnected follows them.
constexpr bool IsLinkSlot(const char* name) {
  return SameName(name, "OnRtnConnected") || SameName(name, "OnRtnDisconnected");
}

inline void PrintError(const char* slot, const std::exception_ptr& error) noexcept {
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
  try {
    if (error) std::rethrow_exception(error);
    std::fprintf(stderr, "tarnel: %s threw\n", slot);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnel: %s threw: %s\n", slot, e.what());
  } catch (...) {
    std::fprintf(stderr, "tarnel: %s threw an exception that is not a std::exception\n", slot);
  }
#else
  (void)error;
  std::fprintf(stderr, "tarnel: %s threw\n", slot);
#endif
}

#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
// Called inside the catch of a forwarding function: nothing a handler throws reaches the library.
inline void Report(Spi* spi, const char* slot) noexcept {
  const std::exception_ptr error = std::current_exception();
  try {
    spi->OnError(slot, error);
  } catch (...) {
    PrintError(slot, error);
  }
}
#endif

// One callback in progress: counted for its session and marked on its thread, so that a stop can
// wait for it, and a Stop made inside it knows not to.
class Call {
 public:
  explicit Call(int parity) : session_(shared.sessions[parity]) {
    session_.calls.fetch_add(1);
    ++callback_depth;
  }
  ~Call() {
    --callback_depth;
    session_.calls.fetch_sub(1);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  Session& session() const { return session_; }

 private:
  Session& session_;
};

// One plain function per slot, of the slot's C type: it forwards the call to its session's handler.
template <int Parity>
struct Thunks {
#define TARNEL_CXX_THUNK_(shape, name, Rec)                                                       \
  static void name TARNEL_SHAPE_##shape(TARNEL_CXX_PARAM_, , Rec) {                               \
    const Call call(Parity);                                                                      \
    if constexpr (SameName(#name, "OnRtnDisconnected")) call.session().connected.store(false);   \
    if (Spi* spi = call.session().handler.load()) {                                               \
      TARNEL_CXX_TRY_ spi->name TARNEL_SHAPE_##shape(TARNEL_CXX_ARG_, , Rec);                     \
      TARNEL_CXX_CATCH_(spi, #name)                                                               \
    }                                                                                             \
    if constexpr (SameName(#name, "OnRtnConnected")) call.session().connected.store(true);       \
  }
  TARNEL_CALLBACK_SLOTS(TARNEL_CXX_THUNK_, TARNEL_CXX_NOTHING_)
#undef TARNEL_CXX_THUNK_
};

// For each slot, the member that lookup finds by the slot's name from class D and that has exactly
// the slot's type: `found` when there is one, `declarer` the class that declares it (Spi when no
// class below it does). A name that lookup finds only with other types (a const member, a
// parameter taken by reference, ...) hides the slot's virtual function, which is then never
// called: Api::Table refuses such a class.
template <class F>
struct Member {
  template <class C>
  static C DeclaredIn(F C::*);
};
namespace slot {
#define TARNEL_CXX_DETECT_(shape, name, Rec)                                                     \
  template <class D, class = void>                                                               \
  struct name {                                                                                  \
    static constexpr bool found = false;                                                         \
    using declarer = void;                                                                       \
  };                                                                                             \
  template <class D>                                                                             \
  struct name<D, std::void_t<decltype(Member<void TARNEL_SHAPE_##shape(TARNEL_CXX_TYPE_, void, Rec)>::DeclaredIn( \
                     &D::name))>> {                                                              \
    static constexpr bool found = true;                                                          \
    using declarer =                                                                             \
        decltype(Member<void TARNEL_SHAPE_##shape(TARNEL_CXX_TYPE_, void, Rec)>::DeclaredIn(&D::name)); \
  };
TARNEL_CALLBACK_SLOTS(TARNEL_CXX_DETECT_, TARNEL_CXX_NOTHING_)
#undef TARNEL_CXX_DETECT_
}  // namespace slot

template <class Derived, int Parity>
CallbackTable TableFor(Slots slots) {
  static_assert(std::is_base_of_v<Spi, Derived>, "the callback class must derive from tarnel::Spi");
  static_assert(std::is_convertible_v<Derived*, Spi*>,
                "the callback class must derive from tarnel::Spi publicly and once (or virtually)");
  // Through a class that is not final the object may be of a further derived class, whose
  // overrides only a call through the virtual function reaches.
  const bool every = std::is_same_v<Derived, Spi> || (!std::is_final_v<Derived> && slots == Slots::kReachable);
  CallbackTable table{};
#define TARNEL_CXX_INSTALL_(shape, name, Rec)                                                         \
  static_assert(slot::name<Derived>::found,                                                           \
                #name ": the handler class declares a member of this name whose type is not the "    \
                      "slot's (it would never be called), or declares it non-public, or inherits two " \
                      "of that name; declare it as the slot's override, public");                    \
  if (every || IsLinkSlot(#name) || !std::is_same_v<typename slot::name<Derived>::declarer, Spi>)     \
    table.name = &Thunks<Parity>::name;
  TARNEL_CALLBACK_SLOTS(TARNEL_CXX_INSTALL_, TARNEL_CXX_NOTHING_)
#undef TARNEL_CXX_INSTALL_
  return table;
}

inline void WaitForCalls(const Session& s) {
  for (int spins = 0; s.calls.load() != 0; ++spins) {
    if (spins < 100)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// With the mutex held: stops the library for every session whose stop was asked and that it still
// runs. ReqCV_Exit on a library thread only starts the stop; elsewhere it waits for it.
inline void Settle() {
  for (int k = 0; k < 2; ++k) {
    Session& s = shared.sessions[k];
    if (s.stop_asked.load() && !s.exited.load()) {
      if (k == shared.parity.load()) ReqCV_Exit();
      s.exited.store(true);
    }
  }
}

inline bool StopPending() {
  for (const Session& s : shared.sessions)
    if (s.stop_asked.load() && !s.exited.load()) return true;
  return false;
}

// Lets go of the mutex; a stop asked from a callback while it was held is settled here.
inline void Unlock() {
  do {
    Settle();
    shared.mutex.unlock();
  } while (StopPending() && shared.mutex.try_lock());
}

// Asks a session to stop, from any thread: no callback reaches its handler from now on.
inline void AskStop(Session& s) {
  s.handler.store(nullptr);
  s.stop_asked.store(true);
}

// With the mutex held, on a thread outside the session's callbacks: stops it and waits for its
// callbacks in progress.
inline void EndSession(Session& s) {
  AskStop(s);
  Settle();
  WaitForCalls(s);
  s.owner.store(nullptr);
}

// Stops every session of `owner` (or, with a null owner, whose handler is `spi`).
inline void StopSessions(const Api* owner, const Spi* spi) {
  const auto mine = [&](const Session& s) {
    return owner != nullptr ? s.owner.load() == owner : s.handler.load() == spi;
  };
  if (callback_depth > 0) {
    // This very thread is inside a callback: ask, stop the library if nobody else is busy with
    // it, and let the callbacks return; Running() turns false once they have.
    bool asked = false;
    for (Session& s : shared.sessions)
      if (mine(s)) AskStop(s), asked = true;
    if (asked && shared.mutex.try_lock()) Unlock();
    return;
  }
  shared.mutex.lock();
  for (Session& s : shared.sessions)
    if (mine(s)) EndSession(s);
  Unlock();
}

inline void Detach(Spi* spi) {
  bool active = false;
  for (const Session& s : shared.sessions) active = active || s.handler.load() == spi;
  if (!active) return;
  std::fprintf(stderr,
               "tarnel: a tarnel::Spi was destroyed while the library delivered to it; the library is "
               "stopped (stop the Api before destroying its handler)\n");
  StopSessions(nullptr, spi);
}

}  // namespace detail

class Api {
 public:
  Api() = default;
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;
  ~Api() { Stop(); }

  // The callback table Start installs for class Derived (see Slots), to look at: handed to
  // ReqCV_Init directly its functions call nothing, since only Start tells them which handler to
  // call. A member of Derived named as a slot but of another type is a compile error naming the
  // slot.
  template <class Derived>
  static CallbackTable Table(Slots slots = Slots::kReachable) {
    return detail::TableFor<Derived, 0>(slots);
  }

  // Starts the library with spi's callbacks: the arguments and results of ReqCV_Init (0 started,
  // -1 invalid arguments, -2 to -8 a start-up step failed; see Describe). spi must outlive the
  // run. A library already running (started by any Api) is stopped before spi can be reached.
  // When the arguments are refused the library, and whatever ran before, is left as it was.
  // Inside a callback the library refuses to start (-1), as ReqCV_Init does there.
  template <class Derived>
  std::int32_t Start(Derived& spi, const char* address, std::int32_t request_port, std::int32_t publish_port,
                     const char* user, char mode = 'W', Slots slots = Slots::kReachable) {
    using detail::shared;
    if (detail::callback_depth > 0) {
      const CallbackTable refused = detail::TableFor<Derived, 0>(slots);
      return ReqCV_Init(address, request_port, publish_port, user, mode, &refused);
    }
    shared.mutex.lock();
    const int previous = shared.parity.load();
    const int next = previous == 0 ? 1 : 0;
    detail::Session& s = shared.sessions[next];
    // Its last session ended at the previous start, whose ReqCV_Init waited for that library's
    // threads; what is left is at most a forwarding function on its way out.
    detail::WaitForCalls(s);
    s.stop_asked.store(false);
    s.exited.store(false);
    s.connected.store(false);
    s.handler.store(static_cast<Spi*>(&spi));
    s.owner.store(this);
    const CallbackTable table =
        next == 0 ? detail::TableFor<Derived, 0>(slots) : detail::TableFor<Derived, 1>(slots);
    // The library stops what runs before it starts over; until then only the previous session's
    // own functions deliver, and they deliver to the previous handler.
    const std::int32_t result = ReqCV_Init(address, request_port, publish_port, user, mode, &table);
    if (result == -1) {
      s.handler.store(nullptr);
      s.owner.store(nullptr);
      s.exited.store(true);
      detail::Unlock();
      return result;
    }
    shared.parity.store(next);
    if (previous >= 0) {
      detail::Session& old = shared.sessions[previous];
      old.exited.store(true);
      detail::EndSession(old);
    }
    detail::Unlock();
    return result;
  }

  // Stops the library if this Api started the one that runs; does nothing otherwise. Outside a
  // callback it returns once the library is stopped and no callback into the handler runs. Inside
  // a callback it stops the library as ReqCV_Exit does there and returns at once; Running() stays
  // true until the callbacks in progress have returned. Always 0, as ReqCV_Exit.
  std::int32_t Stop() {
    detail::StopSessions(this, nullptr);
    return 0;
  }

  // True while the library this Api started runs or a callback into its handler is in progress.
  // Once false, no callback reaches the handler: it may be destroyed.
  bool Running() const {
    for (const detail::Session& s : detail::shared.sessions) {
      if (s.owner.load() != this) continue;
      const bool exited = s.exited.load();
      const bool detached = s.handler.load() == nullptr;
      if (!(exited && detached && s.calls.load() == 0)) return true;
    }
    return false;
  }

  // Waits until both links of the library this Api started are up (slot 37 seen, and not slot 38
  // since): true then, false when `timeout` passes first or the library is not running.
  bool WaitConnected(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      bool live = false;
      for (const detail::Session& s : detail::shared.sessions) {
        if (s.owner.load() != this || s.stop_asked.load()) continue;
        if (s.connected.load()) return true;
        live = true;
      }
      const auto now = std::chrono::steady_clock::now();
      if (!live || now >= end) return false;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(2), end - now));
    }
  }
};

// The meaning of a result of ReqCV_Init or of a request function.
inline const char* Describe(std::int32_t code) {
  switch (code) {
    case 0:
      return "success";
    case -1:
      return "arguments refused, nothing sent (the run log names the request)";
    case -2:
      return "start-up: the messaging context was not created";
    case -3:
      return "start-up: the receive thread did not start";
    case -4:
      return "start-up: the send socket was not created";
    case -5:
      return "start-up: the monitor was not attached to the send socket";
    case -6:
      return "start-up: the send-side monitor thread did not start";
    case -7:
      return "start-up: the send socket could not connect";
    case -8:
      return "start-up: the send socket refused its linger option";
    case -901:
      return "empty message";
    case -902:
      return "library not started or already stopped";
    case -903:
      return "not connected to both server ports";
    case -101:
      return "the messaging layer refused the message (send queue full)";
    default:
      break;
  }
  if (code <= -100 && code > -900) return "the messaging layer refused the message";
  if (code < 0) return "failed (a sum of per-element results)";
  return "unknown result";
}

}  // namespace tarnel

#undef TARNEL_CXX_CATCH_
#undef TARNEL_CXX_TRY_
#undef TARNEL_CXX_SHARED_
#undef TARNEL_CXX_NOTHING_
#undef TARNEL_CXX_TYPE_
#undef TARNEL_CXX_ARG_
#undef TARNEL_CXX_UNUSED_PARAM_
#undef TARNEL_CXX_PARAM_

#endif
