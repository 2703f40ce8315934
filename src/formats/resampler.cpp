/*
 * Resamples one channel of doubles as a stream through libsoxr, which is loaded at run time, so
 * that without it create gives nullopt. All resamplers share one table of library functions, while
 * each owns its handle and output buffer. Call push for each block in order, then finish once to
 * get the tail. A sink must use or copy its span before returning, since the next process call
 * overwrites that buffer.
 */
#include "formats/resampler.h"

#include <soxr.h>

#include <cmath>

#include "platform/shared_library.h"

namespace korvex {
namespace {

struct Soxr {
  // decltype takes only the types from soxr.h, so nothing here needs the library at link time.
  decltype(&::soxr_create) create = nullptr;
  decltype(&::soxr_process) process = nullptr;
  decltype(&::soxr_delete) destroy = nullptr;
  decltype(&::soxr_io_spec) io_spec = nullptr;
  decltype(&::soxr_quality_spec) quality_spec = nullptr;
};

const Soxr* soxr_library() {
  // Static, so the lookup runs once and the library object outlives every use of the pointers
  // bound from it.
  static const std::optional<SharedLibrary> library = SharedLibrary::open("soxr", 0);
  static const std::optional<Soxr> functions = []() -> std::optional<Soxr> {
    if (!library) return std::nullopt;
    Soxr f;
    const bool all = library->bind("soxr_create", f.create) && library->bind("soxr_process", f.process) &&
                     library->bind("soxr_delete", f.destroy) && library->bind("soxr_io_spec", f.io_spec) &&
                     library->bind("soxr_quality_spec", f.quality_spec);
    if (!all) return std::nullopt;
    return f;
  }();
  return functions ? &*functions : nullptr;
}

}  // namespace

struct Resampler::State {
  const Soxr* soxr = nullptr;
  soxr_t handle = nullptr;
  std::vector<double> out;
  ~State() {
    if (handle != nullptr) soxr->destroy(handle);
  }
};

std::optional<Resampler> Resampler::create(double input_rate, double output_rate) {
  const Soxr* soxr = soxr_library();
  // Written as !(rate > 0) so that NaN is refused along with zero and negative rates.
  if (soxr == nullptr || !(input_rate > 0) || !(output_rate > 0)) return std::nullopt;
  auto state = std::make_unique<State>();
  state->soxr = soxr;
  const soxr_io_spec_t io = soxr->io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr->quality_spec(SOXR_VHQ, 0);
  soxr_error_t error = nullptr;
  state->handle = soxr->create(input_rate, output_rate, 1, &error, &io, &quality, nullptr);
  if (error != nullptr || state->handle == nullptr) return std::nullopt;
  state->out.resize(16384);
  return Resampler(std::move(state));
}

Resampler::Resampler(std::unique_ptr<State> state) : state_(std::move(state)) {}
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

void Resampler::push(std::span<const double> input, const Sink& sink) {
  auto& out = state_->out;
  while (true) {
    std::size_t used = 0, made = 0;
    state_->soxr->process(state_->handle, input.data(), input.size(), &used, out.data(), out.size(), &made);
    if (made > 0) sink(std::span<const double>(out).first(made));
    input = input.subspan(std::min(used, input.size()));
    // A full buffer may mean more output is waiting, so the loop goes round again even with no
    // input left: 40000 ready values would go out as 16384, 16384 and 7232.
    if (input.empty() && made < out.size()) return;
  }
}

void Resampler::finish(const Sink& sink) {
  auto& out = state_->out;
  while (true) {
    std::size_t made = 0;
    // A null input tells soxr that the stream has ended, so it releases the samples its filter
    // still holds; push must not follow.
    state_->soxr->process(state_->handle, nullptr, 0, nullptr, out.data(), out.size(), &made);
    if (made == 0) return;
    sink(std::span<const double>(out).first(made));
  }
}

}  // namespace korvex
