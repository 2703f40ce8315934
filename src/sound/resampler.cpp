/*
 * Streams mono doubles through one libsoxr converter, calling the library through pointers looked
 * up at run time. create makes the converter and a fixed output buffer; push, and after the last
 * push finish, fill that buffer over and over and hand each filled part to the sink. The span a
 * sink gets points into this buffer, so its values hold only until the sink returns.
 */
#include "sound/resampler.h"

#include <soxr.h>

#include <cmath>
#include <tuple>
#include <type_traits>

#include "platform/shared_library.h"

namespace korvex {
namespace {

// The settings that soxr_create takes, by their place among its parameters:
// the data types (4) and the quality (5).
template <typename Function>
struct Parameters;
template <typename Result, typename... Arguments>
struct Parameters<Result (*)(Arguments...)> {
  template <std::size_t N>
  using settings = std::remove_cv_t<std::remove_pointer_t<std::tuple_element_t<N, std::tuple<Arguments...>>>>;
};
using DataTypes = Parameters<decltype(&::soxr_create)>::settings<4>;
using Quality = Parameters<decltype(&::soxr_create)>::settings<5>;

// Doubles in, doubles out, no gain.
constexpr DataTypes kDoubles{SOXR_FLOAT64_I, SOXR_FLOAT64_I, 1.0, nullptr, 0};
// libsoxr's very-high-quality recipe: 28-bit precision, linear phase (50),
// and the passband and stopband that its recipe gives that precision.
constexpr Quality kVeryHighQuality{28.0, 50.0, 0.91132831989516627, 1.0, nullptr, 0};

// Naming the functions only inside decltype takes their signatures from the header without linking
// against libsoxr.
struct Soxr {
  decltype(&::soxr_create) create = nullptr;
  decltype(&::soxr_process) process = nullptr;
  decltype(&::soxr_delete) destroy = nullptr;
};

// libsoxr, loaded when the first audio file is resampled.
const Soxr* soxr_library() {
  return library_functions<Soxr>("soxr", 0, [](const SharedLibrary& library, Soxr& f) {
    return library.bind("soxr_create", f.create) && library.bind("soxr_process", f.process) &&
           library.bind("soxr_delete", f.destroy);
  });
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
  soxr_error_t error = nullptr;
  state->handle = soxr->create(input_rate, output_rate, 1, &error, &kDoubles, &kVeryHighQuality, nullptr);
  if (error != nullptr || state->handle == nullptr) return std::nullopt;
  state->out.resize(16384);
  return Resampler(std::move(state));
}

Resampler::Resampler(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete State to
// delete it.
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
    // A full buffer may mean that more is waiting, so the loop goes on even without input: 20000
    // ready values leave as 16384, then 3616.
    if (input.empty() && made < out.size()) return;
  }
}

void Resampler::finish(const Sink& sink) {
  auto& out = state_->out;
  while (true) {
    std::size_t made = 0;
    // A null input tells libsoxr that the input has ended, so it gives out what its filter still
    // holds, until a call makes nothing.
    state_->soxr->process(state_->handle, nullptr, 0, nullptr, out.data(), out.size(), &made);
    if (made == 0) return;
    sink(std::span<const double>(out).first(made));
  }
}

}  // namespace korvex
