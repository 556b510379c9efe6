// libtarnel: the C++ interface. Header-only, C++17, over the C interface of tarnel.h, which stays
// the library's one binary interface: nothing here is compiled into the library.
//
//   class MySpi : public tarnel::Spi {
//    public:
//     void OnRtnConnected() override { ... }
//     void OnRspLoginStock(bool ok, int32_t platform, const char* error_text) override { ... }
//   };
//   MySpi spi;
//   tarnel::Api api;
//   api.Start(spi, "127.0.0.1", 7001, 7002, "user1");
//   ReqCV_LoginStock(...);  // requests are the C functions
//   api.Stop();             // or let api go out of scope
//
// tarnel::Spi has one virtual function per callback slot, named as the slot and taking the slot's
// parameters, each doing nothing. Override the ones you want, publicly. Api::Start installs in the
// callback table only the slots the class passed to it overrides; the others stay null, so the
// library skips them as it skips null slots of a C table. The callbacks run on the library's
// threads exactly as in C: the texts and records they receive are valid only during the call.
//
// One library runs per process, as in C: Start while another Api (or this one) runs stops the
// running library first and starts over, as a second ReqCV_Init does.
#ifndef TARNEL_TARNEL_HPP
#define TARNEL_TARNEL_HPP

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "tarnel/tarnel.h"
#include "tarnel/version.h"

#define TARNEL_CXX_PARAM_(type, name) type name
#define TARNEL_CXX_UNUSED_PARAM_(type, name) [[maybe_unused]] type name
#define TARNEL_CXX_ARG_(type, name) name
#define TARNEL_CXX_NOTHING_(name)

namespace tarnel {

// The callback interface: derive from it and override the answers and pushes you handle.
class Spi {
 public:
  virtual ~Spi() = default;

#define TARNEL_CXX_VIRTUAL_(shape, name, Rec) \
  virtual void name TARNEL_SHAPE_##shape(TARNEL_CXX_UNUSED_PARAM_, , Rec) {}
  TARNEL_CALLBACK_SLOTS(TARNEL_CXX_VIRTUAL_, TARNEL_CXX_NOTHING_)
#undef TARNEL_CXX_VIRTUAL_
};

class Api;

namespace detail {

// The instance the library's callbacks reach, and the Api that started the running library. The
// library is one per process, and so are these; the callbacks read the first on the library's
// threads.
inline std::atomic<Spi*> active_spi{nullptr};
inline std::atomic<Api*> running_api{nullptr};

// One plain function per slot, of the slot's C type: it forwards the call to the active instance.
struct Thunks {
#define TARNEL_CXX_THUNK_(shape, name, Rec)                                     \
  static void name TARNEL_SHAPE_##shape(TARNEL_CXX_PARAM_, , Rec) {             \
    if (Spi* spi = active_spi.load(std::memory_order_acquire))                  \
      spi->name TARNEL_SHAPE_##shape(TARNEL_CXX_ARG_, , Rec);                   \
  }
  TARNEL_CALLBACK_SLOTS(TARNEL_CXX_THUNK_, TARNEL_CXX_NOTHING_)
#undef TARNEL_CXX_THUNK_
};

}  // namespace detail

class Api {
 public:
  Api() = default;
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;
  ~Api() { Stop(); }

  // The callback table for class Derived: a slot is installed exactly when Derived (or a class
  // between it and Spi) declares that member function. Taking &Derived::OnX names the member that
  // lookup finds from Derived, so its type is `void (Spi::*)(...)` unless something below Spi
  // redeclares it; comparing the types (not the pointer values, whose comparison the language
  // leaves unspecified for virtual functions) decides at compile time. Called with Spi itself,
  // the dynamic type is unknown, so every slot is installed and each call goes through the
  // virtual function.
  template <class Derived>
  static CallbackTable Table() {
    static_assert(std::is_base_of_v<Spi, Derived>, "the callback class must derive from tarnel::Spi");
    CallbackTable table{};
#define TARNEL_CXX_INSTALL_(shape, name, Rec)                                                        \
  if constexpr (std::is_same_v<Derived, Spi> || !std::is_same_v<decltype(&Derived::name), decltype(&Spi::name)>) \
    table.name = &detail::Thunks::name;
    TARNEL_CALLBACK_SLOTS(TARNEL_CXX_INSTALL_, TARNEL_CXX_NOTHING_)
#undef TARNEL_CXX_INSTALL_
    return table;
  }

  // Starts the library with spi's callbacks: the arguments and results of ReqCV_Init (0 started,
  // -1 invalid arguments, -2 to -8 a start-up step failed; see Describe). spi must outlive the
  // run. When the arguments are refused the library, and whatever ran before, is left as it was.
  template <class Derived>
  std::int32_t Start(Derived& spi, const char* address, std::int32_t request_port, std::int32_t publish_port,
                     const char* user, char mode = 'W') {
    const CallbackTable table = Table<Derived>();
    Spi* previous_spi = detail::active_spi.exchange(&spi, std::memory_order_acq_rel);
    Api* previous_api = detail::running_api.exchange(this, std::memory_order_acq_rel);
    const std::int32_t result = ReqCV_Init(address, request_port, publish_port, user, mode, &table);
    if (result == -1) {
      detail::active_spi.store(previous_spi, std::memory_order_release);
      detail::running_api.store(previous_api, std::memory_order_release);
    }
    return result;
  }

  // Stops the library if this Api started the one that runs; does nothing otherwise. After it
  // returns no callback reaches the instance given to Start (unless a library thread outlived
  // the stop's wait, as ReqCV_Exit describes). Always 0, as ReqCV_Exit.
  std::int32_t Stop() {
    Api* self = this;
    if (!detail::running_api.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel)) return 0;
    ReqCV_Exit();
    detail::active_spi.store(nullptr, std::memory_order_release);
    return 0;
  }

  // True while the library this Api started runs.
  bool Running() const { return detail::running_api.load(std::memory_order_acquire) == this; }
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

#undef TARNEL_CXX_NOTHING_
#undef TARNEL_CXX_ARG_
#undef TARNEL_CXX_UNUSED_PARAM_
#undef TARNEL_CXX_PARAM_

#endif
