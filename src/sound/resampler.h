// Rate conversion of decoded audio, with libsoxr (its "very high quality"
// recipe), loaded when the first audio file is resampled.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvex {

class Resampler {
 public:
  // nullopt when libsoxr cannot be loaded or refuses the rates.
  static std::optional<Resampler> create(double input_rate, double output_rate);

  Resampler(Resampler&&) noexcept;
  Resampler& operator=(Resampler&&) noexcept;
  ~Resampler();

  using Sink = std::function<void(std::span<const double>)>;
  // Takes mono values at the input rate; hands those at the output rate that
  // are ready to `sink`.
  void push(std::span<const double> input, const Sink& sink);
  // The input has ended: hands the rest.
  void finish(const Sink& sink);

 private:
  struct State;
  explicit Resampler(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace korvex
