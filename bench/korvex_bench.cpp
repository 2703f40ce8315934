// Times KORVEX's data-moving commands against cat copying the same input
// bytes to a file in the same directory, the machine's limit for moving
// those bytes. Prints a Markdown table: median wall time of several runs,
// the ratio to cat, and each command's peak resident memory next to that of
// a run that does nothing (the usage text).
//
//   korvex_bench KORVEX WORKDIR [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Sample {
  double ms;
  long max_rss_kib;
};

// Runs argv in dir with stdout sent to `out` (or /dev/null).
Sample run(const fs::path& dir, const std::vector<std::string>& args, const std::string& out = "/dev/null") {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::setenv("LC_ALL", "C", 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && args[0].find("korvex") != std::string::npos)) {
    std::fprintf(stderr, "failed: %s\n", args[1].c_str());
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

Sample median(const fs::path& dir, const std::vector<std::string>& args, int runs, const std::string& out = "/dev/null") {
  std::vector<Sample> samples;
  for (int i = 0; i < runs; ++i) samples.push_back(run(dir, args, out));
  std::sort(samples.begin(), samples.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
  Sample m = samples[samples.size() / 2];
  for (const auto& s : samples) m.max_rss_kib = std::max(m.max_rss_kib, s.max_rss_kib);
  return m;
}

void write_file(const fs::path& p, std::size_t n, unsigned seed) {
  std::vector<char> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * (seed * 2 + 1) + seed) & 0xFF);
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(n));
}

// 128 raw samples of `tone` bytes, their list, and the bank linked from it.
void make_bank_dir(const fs::path& dir, const std::string& korvex, std::size_t tone) {
  fs::create_directories(dir);
  std::ofstream list(dir / "BANK.LFI", std::ios::binary);
  list << "#BANK\r\n";
  for (unsigned n = 0; n < 128; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03u.PC8", n);
    write_file(dir / name, tone, n);
    list << "#" << name << "\r\n";
  }
  list.close();
  run(dir, {korvex, "L", "BANK"});
}

std::vector<std::string> sample_paths(const fs::path& dir) {
  std::vector<std::string> paths;
  for (unsigned n = 0; n < 128; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03u.PC8", n);
    paths.push_back((dir / name).string());
  }
  return paths;
}

void row(const std::string& bank, const std::string& command, const Sample& k, const Sample* cat, long baseline) {
  if (cat != nullptr) {
    std::printf("| %s | %s | %.2f | %.2f | %.2f | %ld | %+ld |\n", bank.c_str(), command.c_str(), k.ms, cat->ms,
                k.ms / cat->ms, k.max_rss_kib, k.max_rss_kib - baseline);
  } else {
    std::printf("| %s | %s | %.2f | — | — | %ld | %+ld |\n", bank.c_str(), command.c_str(), k.ms, k.max_rss_kib,
                k.max_rss_kib - baseline);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korvex_bench KORVEX WORKDIR [RUNS]\n");
    return 2;
  }
  const std::string korvex = fs::absolute(argv[1]).string();
  const fs::path work = fs::absolute(argv[2]);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::string cat = "/bin/cat";
  fs::remove_all(work);
  fs::create_directories(work);

  const long baseline = median(work, {korvex}, runs).max_rss_kib;
  std::printf("Baseline (usage text only): peak resident memory %ld KiB. Median of %d runs each.\n\n", baseline, runs);
  std::printf("| bank | command | korvex ms | cat ms | ratio | peak RSS KiB | over baseline KiB |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");

  // The .P86 format holds at most 16,777,215 bytes: C and CZ run on the
  // largest bank that fits, 128 tones of 131,056 bytes.
  const std::size_t p86_tone = 131056;
  for (const std::size_t mib : {4, 16, 32, 64}) {
    const std::size_t tone = mib * 1024 * 1024 / 128;
    const fs::path dir = work / (std::to_string(mib) + "MiB");
    make_bank_dir(dir, korvex, tone);
    const std::string label = std::to_string(mib) + " MiB";
    const std::string bank = (dir / "BANK.PZI").string();
    std::vector<std::string> cat_samples = {cat};
    for (const auto& p : sample_paths(dir)) cat_samples.push_back(p);

    const Sample link = median(dir, {korvex, "L", "BANK"}, runs);
    const Sample cat_link = median(dir, cat_samples, runs, (dir / "CAT.OUT").string());
    row(label, "L (128 raw samples)", link, &cat_link, baseline);
    const Sample cat_bank = median(dir, {cat, bank}, runs, (dir / "CAT.OUT").string());
    row(label, "U", median(dir, {korvex, "U", "BANK"}, runs), &cat_bank, baseline);
    row(label, "UF", median(dir, {korvex, "UF", "BANK"}, runs), &cat_bank, baseline);
    row(label, "I", median(dir, {korvex, "I", "BANK"}, runs), nullptr, baseline);
    if (tone > p86_tone) continue;
    row(label, "CZ", median(dir, {korvex, "CZ", "BANK"}, runs), &cat_bank, baseline);
    fs::rename(dir / "BANK.PZI", dir / "KEEP.PZI");
    const Sample cat_p86 = median(dir, {cat, (dir / "BANK.P86").string()}, runs, (dir / "CAT.OUT").string());
    row(label, "C", median(dir, {korvex, "C", "BANK"}, runs), &cat_p86, baseline);
  }
  {
    const fs::path dir = work / "P86max";
    make_bank_dir(dir, korvex, p86_tone);
    const std::string label = "16 MiB − 2 KiB";
    const std::string bank = (dir / "BANK.PZI").string();
    const Sample cat_bank = median(dir, {cat, bank}, runs, (dir / "CAT.OUT").string());
    row(label, "CZ", median(dir, {korvex, "CZ", "BANK"}, runs), &cat_bank, baseline);
    fs::rename(dir / "BANK.PZI", dir / "KEEP.PZI");
    const Sample cat_p86 = median(dir, {cat, (dir / "BANK.P86").string()}, runs, (dir / "CAT.OUT").string());
    row(label, "C", median(dir, {korvex, "C", "BANK"}, runs), &cat_p86, baseline);
  }
  fs::remove_all(work);
  return 0;
}
