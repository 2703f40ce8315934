// The least work each data-moving command needs, to time KORVEX against:
// every input opened once and read into one page-aligned 256 KiB stage,
// each PCM byte flipped in place (XOR 0x80, vectorised by the compiler),
// every output written under a hidden temporary beside its target, closed
// and renamed onto it. The data bytes are those KORVEX writes; the headers
// are zeros of the same length. Linked statically.
//
//   korvex_limit L OUT SAMPLE...            the link: a 2336-byte header, then the samples
//   korvex_limit U BANK HEADER_BYTES PREFIX EXT  the unlink: PREFIXnnnEXT per tone, pread from the bank
//   korvex_limit C IN SKIP OUT HEADER_BYTES a conversion: the data behind SKIP bytes
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr std::size_t kStage = 256 * 1024;
std::uint8_t* stage = nullptr;

void flip(std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) data[i] ^= 0x80;
}

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void write_all(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w <= 0) fail("write");
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

struct Out {
  std::string target, temporary;
  int fd = -1;
  explicit Out(const std::string& name) : target(name), temporary("." + name + ".limit-partial") {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail("open");
  }
  void commit() {
    if (::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) fail("commit");
  }
};

// Copies `count` bytes of `fd` from `offset` (or all to its end when count
// is -1) to `out` behind `header` zero bytes, flipped.
void copy(int fd, std::uint64_t offset, std::int64_t count, Out& out, std::size_t header) {
  std::size_t used = header;
  std::memset(stage, 0, header);
  std::uint64_t at = offset;
  while (count != 0) {
    std::size_t want = kStage - used;
    if (count > 0 && static_cast<std::uint64_t>(count) < want) want = static_cast<std::size_t>(count);
    const ssize_t n = ::pread(fd, stage + used, want, static_cast<off_t>(at));
    if (n < 0) fail("read");
    if (n == 0) break;
    flip(stage + used, static_cast<std::size_t>(n));
    used += static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
    if (count > 0) count -= n;
    if (used == kStage) {
      write_all(out.fd, stage, used);
      used = 0;
    }
  }
  if (used > 0) write_all(out.fd, stage, used);
}

std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  stage = static_cast<std::uint8_t*>(::operator new(kStage, std::align_val_t{4096}));
  const std::string mode = argv[1];
  if (mode == "L") {
    Out out(argv[2]);
    std::memset(stage, 0, 2336);
    std::size_t used = 2336;
    for (int i = 3; i < argc; ++i) {
      const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
      if (fd < 0) fail("open sample");
      while (true) {
        const ssize_t n = ::read(fd, stage + used, kStage - used);
        if (n < 0) fail("read");
        if (n == 0) break;
        flip(stage + used, static_cast<std::size_t>(n));
        used += static_cast<std::size_t>(n);
        if (used == kStage) {
          write_all(out.fd, stage, used);
          used = 0;
        }
      }
      ::close(fd);
    }
    if (used > 0) write_all(out.fd, stage, used);
    out.commit();
  } else if (mode == "U" && argc >= 6) {
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    std::uint8_t header[2336];
    if (fd < 0 || ::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) fail("bank");
    const std::size_t file_header = static_cast<std::size_t>(std::atoi(argv[3]));
    for (int n = 0; n < 128; ++n) {
      const std::uint8_t* slot = header + 32 + 18 * n;
      if ((slot[16] | slot[17] << 8) == 0) continue;
      char name[32];
      std::snprintf(name, sizeof name, "%s%03d%s", argv[4], n, argv[5]);
      Out out(name);
      copy(fd, 2336 + std::uint64_t{le32(slot)}, le32(slot + 4), out, file_header);
      out.commit();
    }
  } else if (mode == "C" && argc >= 6) {
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("input");
    Out out(argv[4]);
    copy(fd, static_cast<std::uint64_t>(std::atoll(argv[3])), -1, out, static_cast<std::size_t>(std::atoi(argv[5])));
    out.commit();
  } else {
    return 2;
  }
  return 0;
}
