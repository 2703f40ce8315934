#include "core/run.h"

#include <mutex>

namespace korvex {
namespace {

struct KeptBuffer {
  std::uint8_t* data;
  std::size_t size;
};

// Buffers of ended runs, for the next run of the process. The pool lives
// as long as the process: what it holds at the end goes back to the system
// with the rest of the process's memory, without a call per buffer.
struct BufferPool {
  static constexpr std::size_t kKept = 4;
  std::mutex lock;
  std::vector<KeptBuffer> kept;
};

BufferPool& pool() {
  static BufferPool& p = *new BufferPool;
  return p;
}

}  // namespace

std::uint8_t* CopyBuffer::take(std::size_t size) {
  {
    BufferPool& p = pool();
    const std::lock_guard<std::mutex> hold(p.lock);
    for (auto it = p.kept.begin(); it != p.kept.end(); ++it) {
      if (it->size != size) continue;
      std::uint8_t* data = it->data;
      p.kept.erase(it);
      return data;
    }
  }
  return static_cast<std::uint8_t*>(::operator new(size, std::align_val_t{kAlignment}));
}

void CopyBuffer::Free::operator()(std::uint8_t* p) const {
  BufferPool& kept = pool();
  {
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.kept.size() < BufferPool::kKept) {
      kept.kept.push_back({p, size});
      return;
    }
  }
  ::operator delete(p, std::align_val_t{kAlignment});
}

}  // namespace korvex
