// The threads of a run: the reader and the cutters.
#pragma once

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "extraction/pipeline/slot_queue.h"

namespace extraction::pipeline {

// Stops and joins the threads however the writer leaves, so that none outlives the slots.
class Crew {
 public:
  explicit Crew(SlotQueue& queue) : queue_(queue) {}
  ~Crew() {
    queue_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // False when the system has no thread to spare.
  template <typename Work>
  bool Start(Work work) {
    try {
      threads_.emplace_back(std::move(work));
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  std::size_t size() const { return threads_.size(); }

 private:
  SlotQueue& queue_;
  std::vector<std::thread> threads_;
};

}  // namespace extraction::pipeline
