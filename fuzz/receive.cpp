// Raw frames through the whole receive path: the topic check, the transport decryption, the
// envelope check, the dispatcher, the answer rules and the record filling, into a callback table
// whose every slot records its arguments. The recorder copies each record whole and each text up
// to its terminator, so a record or text the library leaves short or unterminated is a read ASan
// reports.
//
// The custom mutator decrypts a frame that carries a message, mutates the plaintext and encrypts
// it again, so most inputs reach the dispatcher instead of dying at the padding check; one
// mutation in four works on the raw bytes.
#include <fcntl.h>
#include <tarnel/tarnel.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "codec/cipher.h"
#include "receive/dispatch.h"
#include "receive/receiver.h"
#include "support.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using tarnel::Handler;
using tarnel::Shape;
using tarnel::test::Recorder;

constexpr std::string_view kTopic = "u1 ";

// The by-value volume acknowledgement has no recorder shape: read the record and the text here.
volatile unsigned char g_sink;
void TouchVolumeAck(bool, std::int32_t, VolumeRecord record, const char* error) {
  const auto* p = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) g_sink = g_sink ^ p[i];
  g_sink = g_sink ^ static_cast<unsigned char>(std::strlen(error));
}

Recorder& ArmedRecorder() {
  static Recorder* rec = [] {
    auto* r = new Recorder();
    for (const Handler* h : tarnel::AllHandlers()) {
      const std::size_t size = h->record != nullptr ? h->record->size : 0;
      if (h->shape != Shape::kCustom) {
        r->Arm(h->slot, h->shape, size);
      } else if (h->func_id == 10000000) {  // the registration echo answers like a record
        r->Arm(h->slot, Shape::kRecordAck, sizeof(SystemInfoRecord));
      } else if (h->kinds & tarnel::KindBit(9)) {  // the account-data submissions
        r->ArmFlagRecord(h->slot, size);
      } else {
        const_cast<tarnel::SlotTable*>(r->table())->at(h->slot) = reinterpret_cast<tarnel::Slot>(&TouchVolumeAck);
      }
    }
    return r;
  }();
  return *rec;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The receive path prints every message on standard output; libFuzzer reports on standard error.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  ArmedRecorder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarnel::Receiver receiver("u1", 'W', ArmedRecorder().table());
  receiver.Process(std::string_view(reinterpret_cast<const char*>(data), size));
  ArmedRecorder().clear();
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand rng(seed);
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  if (rng() % 4 == 0 || frame.substr(0, kTopic.size()) != kTopic) return LLVMFuzzerMutate(data, size, max_size);
  std::string plain = tarnel::DecryptTransport(frame.substr(kTopic.size()));
  // Room the plaintext may grow to so that its encryption still fits max_size.
  const std::size_t room = (max_size - kTopic.size()) / 4 * 3;
  if (plain.empty() || room < 32) return LLVMFuzzerMutate(data, size, max_size);
  const std::size_t limit = room - 16;
  const std::size_t n = plain.size();
  plain.resize(std::max(n, limit));
  plain.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(plain.data()), std::min(n, limit), limit));
  const std::string out = std::string(kTopic) + tarnel::EncryptTransport(plain);
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
