// Times every data-moving command of KORVEX against the plain tool that
// moves the same bytes through as many files: cat of the 128 samples into
// one file for L, split of the bank into 128 files for U, UF and UW, cat of
// the bank for C and CZ. Each command runs in two states, its outputs absent
// and its outputs present from an earlier run, and each pair (korvex, then
// the plain tool, in the same state) is measured alternately; the figures
// are medians of the pairs. Also times I, a link along 1,000 missing search
// path entries, and records every run's peak resident memory. Prints
// Markdown tables.
//
//   korvex_bench KORVEX WORKDIR [PAIRS]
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
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Sample {
  double ms;
  long max_rss_kib;
};

using Env = std::map<std::string, std::string>;

// Runs argv in dir with stdout sent to `out` (or /dev/null).
Sample run(const fs::path& dir, const std::vector<std::string>& args, const std::string& out = "/dev/null",
           const Env& env = {}) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::setenv("LC_ALL", "C", 1);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "failed: %s %s\n", args[0].c_str(), args[1].c_str());
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

void write_file(const fs::path& p, std::size_t n, unsigned seed) {
  std::vector<char> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * (seed * 2 + 1) + seed) & 0xFF);
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(n));
}

std::string sample_name(unsigned n) {
  char name[16];
  std::snprintf(name, sizeof name, "S%03u.PC8", n);
  return name;
}

// 128 raw samples of `tone` bytes, the list OUT.LFI that links them into
// OUT.PZI, BANK.PZI linked from them, and BANK.P86 converted from that when
// the format can hold it.
void make_bank_dir(const fs::path& dir, const std::string& korvex, std::size_t tone) {
  fs::create_directories(dir);
  std::ofstream list(dir / "OUT.LFI", std::ios::binary);
  list << "#OUT\r\n";
  for (unsigned n = 0; n < 128; ++n) {
    write_file(dir / sample_name(n), tone, n);
    list << "#" << sample_name(n) << "\r\n";
  }
  list.close();
  run(dir, {korvex, "L", "OUT"});
  fs::rename(dir / "OUT.PZI", dir / "BANK.PZI");
  if (tone * 128 + 1552 <= 0xFFFFFF) {
    run(dir, {korvex, "CZ", "BANK"});
    fs::rename(dir / "BANK.P86", dir / "P.P86");
  }
}

// Removes the files of `dir` whose names begin with `prefix`.
void remove_outputs(const fs::path& dir, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path());
  }
}

struct Pair {
  double korvex_ms, plain_ms;
  long rss;
};

struct Job {
  std::vector<std::string> korvex_args;
  std::string korvex_outputs;  // prefix of what it writes
  std::vector<std::string> plain_args;
  std::string plain_out;      // the plain tool's stdout file, or empty
  std::string plain_outputs;  // prefix of what it writes
};

// Medians of `pairs` alternating runs in one state.
Pair measure(const fs::path& dir, const Job& job, bool outputs_present, int pairs) {
  std::vector<double> k, p;
  long rss = 0;
  // An earlier run leaves the outputs that the "present" state keeps.
  run(dir, job.korvex_args);
  run(dir, job.plain_args, job.plain_out.empty() ? "/dev/null" : (dir / job.plain_out).string());
  for (int i = 0; i < pairs; ++i) {
    if (!outputs_present) remove_outputs(dir, job.korvex_outputs);
    const Sample ks = run(dir, job.korvex_args);
    if (!outputs_present) remove_outputs(dir, job.plain_outputs);
    const Sample ps = run(dir, job.plain_args, job.plain_out.empty() ? "/dev/null" : (dir / job.plain_out).string());
    k.push_back(ks.ms);
    p.push_back(ps.ms);
    rss = std::max(rss, ks.max_rss_kib);
  }
  std::sort(k.begin(), k.end());
  std::sort(p.begin(), p.end());
  return {k[k.size() / 2], p[p.size() / 2], rss};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korvex_bench KORVEX WORKDIR [PAIRS]\n");
    return 2;
  }
  const std::string korvex = fs::absolute(argv[1]).string();
  const fs::path work = fs::absolute(argv[2]);
  const int pairs = argc > 3 ? std::atoi(argv[3]) : 7;
  fs::remove_all(work);
  fs::create_directories(work);

  std::vector<long> idle;
  for (int i = 0; i < pairs; ++i) idle.push_back(run(work, {korvex}).max_rss_kib);
  const long baseline = *std::max_element(idle.begin(), idle.end());
  std::printf("Baseline (usage text only): peak resident memory %ld KiB. Medians of %d pairs.\n\n", baseline, pairs);
  std::printf("| bank | command | state | korvex ms | plain tool | plain ms | ratio | peak RSS KiB |\n");
  std::printf("|---|---|---|---:|---|---:|---:|---:|\n");

  struct Size {
    std::string label;
    std::size_t tone;
  };
  // The .P86 format holds at most 16,777,215 bytes: C and CZ run on 4 MiB
  // and on the largest bank that fits, 128 tones of 131,056 bytes.
  const std::vector<Size> sizes = {{"4 MiB", 4 << 13}, {"16 MiB − 2 KiB", 131056}, {"32 MiB", 32 << 13},
                                   {"128 MiB", 128 << 13}};
  for (const auto& size : sizes) {
    const fs::path dir = work / std::to_string(size.tone);
    make_bank_dir(dir, korvex, size.tone);
    std::vector<std::string> cat_samples = {"/bin/cat"};
    for (unsigned n = 0; n < 128; ++n) cat_samples.push_back(sample_name(n));
    const std::vector<std::string> split = {"/usr/bin/split", "-n", "128", "BANK.PZI", "SPLIT_"};
    std::vector<std::pair<std::string, Job>> jobs;
    if (size.tone != 131056) {
      jobs.push_back({"L", {{korvex, "L", "OUT"}, "OUT.PZI", cat_samples, "CAT.OUT", "CAT.OUT"}});
      jobs.push_back({"U", {{korvex, "U", "BANK"}, "TEMP_", split, "", "SPLIT_"}});
      jobs.push_back({"UF", {{korvex, "UF", "BANK"}, "TEMP_", split, "", "SPLIT_"}});
      jobs.push_back({"UW", {{korvex, "UW", "BANK"}, "TEMP_", split, "", "SPLIT_"}});
    }
    if (fs::exists(dir / "P.P86")) {
      jobs.push_back({"CZ", {{korvex, "CZ", "BANK"}, "BANK.P86", {"/bin/cat", "BANK.PZI"}, "CAT.OUT", "CAT.OUT"}});
      jobs.push_back({"C", {{korvex, "C", "P"}, "P.PZI", {"/bin/cat", "P.P86"}, "CAT.OUT", "CAT.OUT"}});
    }
    for (const auto& [name, job] : jobs) {
      for (const bool present : {false, true}) {
        const Pair m = measure(dir, job, present, pairs);
        const std::string plain = job.plain_args[0] == "/bin/cat" ? "cat" : "split";
        std::printf("| %s | %s | %s | %.2f | %s | %.2f | %.2f | %ld |\n", size.label.c_str(), name.c_str(),
                    present ? "present" : "absent", m.korvex_ms, plain.c_str(), m.plain_ms, m.korvex_ms / m.plain_ms,
                    m.rss);
      }
      remove_outputs(dir, job.korvex_outputs);
      remove_outputs(dir, job.plain_outputs);
    }
  }

  // I reads only the header; the link along a search path of 1,000 folders
  // that do not exist (the samples in the last entry).
  const fs::path dir = work / std::to_string(4 << 13);
  make_bank_dir(dir, korvex, 4 << 13);
  std::vector<double> info, search;
  long info_rss = 0, search_rss = 0;
  fs::create_directories(dir / "far");
  for (unsigned n = 0; n < 128; ++n) fs::rename(dir / sample_name(n), dir / "far" / sample_name(n));
  std::string fpd;
  for (int i = 0; i < 1000; ++i) fpd += "missing" + std::to_string(i) + ";";
  fpd += "far";
  for (int i = 0; i < pairs; ++i) {
    const Sample s = run(dir, {korvex, "I", "BANK"});
    info.push_back(s.ms);
    info_rss = std::max(info_rss, s.max_rss_kib);
    const Sample l = run(dir, {korvex, "L", "OUT"}, "/dev/null", {{"FPD", fpd}});
    search.push_back(l.ms);
    search_rss = std::max(search_rss, l.max_rss_kib);
  }
  std::sort(info.begin(), info.end());
  std::sort(search.begin(), search.end());
  std::printf("\n| run | korvex ms | peak RSS KiB |\n|---|---:|---:|\n");
  std::printf("| I of a 4 MiB bank | %.2f | %ld |\n", info[info.size() / 2], info_rss);
  std::printf("| L of 128 samples along 1,000 missing FPD entries | %.2f | %ld |\n", search[search.size() / 2],
              search_rss);
  fs::remove_all(work);
  return 0;
}
