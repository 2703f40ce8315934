// Writes the bundled example data: a few synthesised tones as sample files,
// a link list naming them, and the bank that the list describes, built here
// by hand so that the tool's own link can be checked against it.
//
//   make_examples DIR
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void save(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Going through the binary save keeps each CRLF as it is on platforms that translate newlines.
void save_text(const std::string& dir, const std::string& name, const std::string& text) {
  save(dir, name, Bytes(text.begin(), text.end()));
}

// Two's complement samples, as sample files hold them.
std::uint8_t signed_sample(double v) {
  // Clamping comes before scaling, so the result stays within -120 to 120 and fits a signed byte:
  // 0.5 gives 60 (0x3C), -0.5 gives -60 (0xC4).
  const long s = std::lround(std::max(-1.0, std::min(1.0, v)) * 120.0);
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(s));
}

Bytes sine(std::size_t n, double period) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = signed_sample(std::sin(2 * M_PI * static_cast<double>(i) / period));
  return b;
}

Bytes square(std::size_t n, std::size_t period) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = signed_sample((i % period) < period / 2 ? 0.5 : -0.5);
  return b;
}

Bytes bell(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    // The two sines sum to at most 1.4, and 0.7 times that is 0.98, so the clamp never cuts the
    // peaks.
    b[i] = signed_sample(std::exp(-t / 900.0) * (std::sin(t / 3.1) + 0.4 * std::sin(t / 1.3)) * 0.7);
  }
  return b;
}

// Offset-binary noise (a /PP sample), from a 16-bit LFSR.
Bytes noise(std::size_t n) {
  Bytes b(n);
  // The start value must not be zero, or the register would stay at zero. Being fixed, it gives
  // the same noise on each run.
  std::uint16_t lfsr = 0xACE1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned bit = ((lfsr >> 0) ^ (lfsr >> 2) ^ (lfsr >> 3) ^ (lfsr >> 5)) & 1U;
    lfsr = static_cast<std::uint16_t>((lfsr >> 1) | (bit << 15));
    // The low six bits, 0 to 63, become 0x60 to 0x9F, centred on the offset-binary zero 0x80.
    b[i] = static_cast<std::uint8_t>(0x80 + ((lfsr & 0x3F) - 32));
  }
  return b;
}

// Little-endian, low byte first; the buffer must already reach at + width.
void put(Bytes& b, std::size_t at, std::uint32_t v, int width) {
  for (int k = 0; k < width; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Header bytes not set here stay 0xFF. The size field has 16 bits, so the data may be at most
// 65535 bytes; the 3000 bytes of the bell are stored as B8 0B.
Bytes fpv(const Bytes& data, std::uint16_t loop_start, std::uint8_t rate_code) {
  Bytes h(256, 0xFF);
  h[0] = 'F'; h[1] = 'S'; h[2] = 'P'; h[3] = 'P';
  put(h, 4, 0, 2);
  put(h, 6, static_cast<std::uint32_t>(data.size()), 2);
  put(h, 8, loop_start, 2);
  h[10] = 0; h[11] = rate_code; h[12] = 0; h[13] = 0; h[14] = 0xFF;
  const std::uint8_t block[8] = {0x7F, 0x5F, 0, 0, 0, 0, 0, 0x55};
  for (int i = 0; i < 32; ++i) h[16 + i] = block[i % 8];
  h.insert(h.end(), data.begin(), data.end());
  return h;
}

struct Tone {
  Bytes pzi_data;  // offset-binary, as the bank holds it
  std::uint32_t loop_start, loop_end;
  std::uint16_t rate;
};

// Toggling the top bit turns signed samples into offset-binary, 0xC4 into 0x44. It works on a
// copy, so the caller's samples remain signed.
Bytes flip(Bytes b) {
  for (auto& x : b) x ^= 0x80;
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_examples DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const Bytes sine_pcm = sine(2000, 40.0);
  const Bytes square_pcm = square(1500, 50);
  const Bytes bell_pcm = bell(3000);
  const Bytes noise_pcm = noise(2048);
  save(dir, "SINE.PC8", sine_pcm);
  save(dir, "SQUARE.PC8", square_pcm);
  save(dir, "BELL.FPV", fpv(bell_pcm, 100, 2));
  save(dir, "NOISE.PPI", noise_pcm);
  save_text(dir, "DEMO.LFI",
            "; Example bank: four synthesised tones\r\n"
            "#DEMO\r\n"
            "#SINE.PC8\r\n"
            "#SQUARE.PC8,8270\r\n"
            "#BELL.FPV\r\n"
            "#NOISE.PPI,11030,$100,$3FF\r\n");

  // The order must match DEMO.LFI, since the position here picks the slot. The bell loops from the
  // 100 given to fpv up to its end at 3000, and the noise is not flipped because it is
  // offset-binary already.
  const std::vector<Tone> tones = {
      {flip(sine_pcm), 0xFFFFFFFF, 0xFFFFFFFF, 16540},
      {flip(square_pcm), 0xFFFFFFFF, 0xFFFFFFFF, 8270},
      {flip(bell_pcm), 100, 3000, 22050},
      {noise_pcm, 0x100, 0x3FF, 11030},
  };
  // 32 bytes plus 128 slots of 18 bytes make 2336; slots without a tone stay zero.
  Bytes bank(2336, 0);
  bank[0] = 'P'; bank[1] = 'Z'; bank[2] = 'I'; bank[3] = '1';
  // Offsets count from the end of the header: the four tones start at 0, 2000, 3500 and 6500.
  std::uint32_t top = 0;
  for (std::size_t n = 0; n < tones.size(); ++n) {
    const std::size_t at = 32 + 18 * n;
    const auto size = static_cast<std::uint32_t>(tones[n].pzi_data.size());
    put(bank, at, top, 4);
    put(bank, at + 4, size, 4);
    put(bank, at + 8, tones[n].loop_start, 4);
    put(bank, at + 12, tones[n].loop_end, 4);
    put(bank, at + 16, tones[n].rate, 2);
    top += size;
  }
  // The data must follow in slot order without gaps, or the offsets written above would point at
  // the wrong tone.
  for (const auto& t : tones) bank.insert(bank.end(), t.pzi_data.begin(), t.pzi_data.end());
  save(dir, "DEMO.PZI", bank);
  return 0;
}
