/*
 * Whichever caller finds no write in progress writes every queued line in one WriteBatch call,
 * while the other callers wait until their lines are done.
 */
#include "runlog/group_writer.h"

namespace tarnel {

void GroupWriter::Write(const char* data, std::size_t n) {
  Line line{std::string_view(data, n), false};
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.push_back(&line);
  written_.wait(lock, [&] { return line.done || !writing_; });
  if (line.done) return;
  // This thread writes for everyone waiting, itself included.
  writing_ = true;
  batch_.swap(waiting_);
  // Unlocked so new callers can queue for the next batch while this one is written.
  lock.unlock();
  texts_.clear();
  for (const Line* l : batch_) texts_.push_back(l->text);
  WriteBatch(texts_);
  lock.lock();
  for (Line* l : batch_) l->done = true;
  batch_.clear();
  writing_ = false;
  lock.unlock();
  written_.notify_all();
}

}  // namespace tarnel
