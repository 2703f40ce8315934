// Times every data-moving command of KORVEX against the limit (bench/limit.cpp:
// the least work the job needs) and against the plain tool that moves the
// same bytes through as many files: cat of the samples into one file for L,
// split of the bank for U, UF and UW, cat of the bank for C and CZ. Each
// command runs in two states, its outputs absent and its outputs present
// from an earlier run; each round (korvex, the limit, the plain tool, in the
// same state) runs one after the other, and the figures are medians of the
// rounds. Banks: 64 tones of 4 to 32 KiB (the size real banks have), 128
// tones in 4 MiB and 32 MiB (128 MiB with KORVEX_BENCH_LARGE=1). Also times
// I against cat of a small bank, a link along 1,000 missing search-path
// entries, and records every run's peak resident memory. Prints Markdown.
//
//   korvex_bench KORVEX LIMIT WORKDIR [ROUNDS]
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

// Raw samples of the given sizes, the list OUT.LFI that links them into
// OUT.PZI, BANK.PZI linked from them, and P.P86 converted from that when
// the format can hold it.
void make_bank_dir(const fs::path& dir, const std::string& korvex, const std::vector<std::size_t>& tones) {
  fs::create_directories(dir);
  std::ofstream list(dir / "OUT.LFI", std::ios::binary);
  list << "#OUT\r\n";
  std::size_t total = 0;
  for (unsigned n = 0; n < tones.size(); ++n) {
    write_file(dir / sample_name(n), tones[n], n);
    list << "#" << sample_name(n) << "\r\n";
    total += tones[n];
  }
  list.close();
  run(dir, {korvex, "L", "OUT"});
  fs::rename(dir / "OUT.PZI", dir / "BANK.PZI");
  if (total + 1552 <= 0xFFFFFF) {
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

struct Round {
  double korvex_ms, limit_ms, plain_ms;
  long rss;
};

struct Job {
  std::vector<std::string> korvex_args;
  std::string korvex_outputs;  // prefix of what it writes
  std::vector<std::string> limit_args;
  std::string limit_outputs;
  std::vector<std::string> plain_args;
  std::string plain_out;      // the plain tool's stdout file, or empty
  std::string plain_outputs;  // prefix of what it writes
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of `rounds` rounds in one state.
Round measure(const fs::path& dir, const Job& job, bool outputs_present, int rounds) {
  std::vector<double> k, l, p;
  long rss = 0;
  const std::string plain_out = job.plain_out.empty() ? "/dev/null" : (dir / job.plain_out).string();
  // An earlier run leaves the outputs that the "present" state keeps.
  run(dir, job.korvex_args);
  run(dir, job.limit_args);
  run(dir, job.plain_args, plain_out);
  // Each run leaves work to the file system (data to write back, blocks to
  // free) that the next run meets; the order turns each round, so that each
  // of the three follows each of the others equally often.
  for (int i = 0; i < rounds; ++i) {
    for (int turn = 0; turn < 3; ++turn) {
      switch ((i + turn) % 3) {
        case 0: {
          if (!outputs_present) remove_outputs(dir, job.korvex_outputs);
          const Sample ks = run(dir, job.korvex_args);
          k.push_back(ks.ms);
          rss = std::max(rss, ks.max_rss_kib);
          break;
        }
        case 1:
          if (!outputs_present) remove_outputs(dir, job.limit_outputs);
          l.push_back(run(dir, job.limit_args).ms);
          break;
        default:
          if (!outputs_present) remove_outputs(dir, job.plain_outputs);
          p.push_back(run(dir, job.plain_args, plain_out).ms);
          break;
      }
    }
  }
  return {median(k), median(l), median(p), rss};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: korvex_bench KORVEX LIMIT WORKDIR [ROUNDS]\n");
    return 2;
  }
  const std::string korvex = fs::absolute(argv[1]).string();
  const std::string limit = fs::absolute(argv[2]).string();
  const fs::path work = fs::absolute(argv[3]);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
  fs::remove_all(work);
  fs::create_directories(work);

  std::vector<long> idle;
  for (int i = 0; i < rounds; ++i) idle.push_back(run(work, {korvex}).max_rss_kib);
  const long baseline = *std::max_element(idle.begin(), idle.end());
  std::printf("Baseline (usage text only): peak resident memory %ld KiB. Medians of %d rounds.\n\n", baseline, rounds);
  std::printf("| bank | command | state | korvex ms | limit ms | korvex / limit | plain tool | plain ms | korvex / plain | peak RSS KiB |\n");
  std::printf("|---|---|---|---:|---:|---:|---|---:|---:|---:|\n");

  struct Size {
    std::string label;
    std::vector<std::size_t> tones;
  };
  // 64 tones of 4 to 32 KiB, as real banks have them (1.1 MiB).
  std::vector<std::size_t> realistic;
  for (unsigned n = 0; n < 64; ++n) realistic.push_back(4096 + (n * 7919) % 28673);
  std::vector<Size> sizes = {{"64 tones, 1.1 MiB", realistic},
                             {"128 tones, 4 MiB", std::vector<std::size_t>(128, 4 << 13)},
                             {"128 tones, 32 MiB", std::vector<std::size_t>(128, 32 << 13)}};
  if (const char* large = std::getenv("KORVEX_BENCH_LARGE"); large != nullptr && *large == '1') {
    sizes.push_back({"128 tones, 128 MiB", std::vector<std::size_t>(128, 128 << 13)});
  }
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const auto& size = sizes[k];
    const fs::path dir = work / std::to_string(k);
    make_bank_dir(dir, korvex, size.tones);
    std::vector<std::string> cat_samples = {"/bin/cat"};
    std::vector<std::string> limit_link = {limit, "L", "LIM.PZI"};
    for (unsigned n = 0; n < size.tones.size(); ++n) {
      cat_samples.push_back(sample_name(n));
      limit_link.push_back(sample_name(n));
    }
    const std::string pieces = std::to_string(size.tones.size());
    const std::vector<std::string> split = {"/usr/bin/split", "-n", pieces, "BANK.PZI", "SPLIT_"};
    std::vector<std::pair<std::string, Job>> jobs = {
        {"L", {{korvex, "L", "OUT"}, "OUT.PZI", limit_link, "LIM.PZI", cat_samples, "CAT.OUT", "CAT.OUT"}},
        {"U", {{korvex, "U", "BANK"}, "TEMP_", {limit, "U", "BANK.PZI", "0", "LIM_", ".PC8"}, "LIM_", split, "",
               "SPLIT_"}},
        {"UF", {{korvex, "UF", "BANK"}, "TEMP_", {limit, "U", "BANK.PZI", "256", "LIM_", ".FPV"}, "LIM_", split, "",
                "SPLIT_"}},
        {"UW", {{korvex, "UW", "BANK"}, "TEMP_", {limit, "U", "BANK.PZI", "44", "LIM_", ".WAV"}, "LIM_", split, "",
                "SPLIT_"}},
    };
    if (fs::exists(dir / "P.P86")) {
      jobs.push_back({"CZ", {{korvex, "CZ", "BANK"}, "BANK.P86", {limit, "C", "BANK.PZI", "2336", "LIM.P86", "1552"},
                             "LIM.P86", {"/bin/cat", "BANK.PZI"}, "CAT.OUT", "CAT.OUT"}});
      jobs.push_back({"C", {{korvex, "C", "P"}, "P.PZI", {limit, "C", "P.P86", "1552", "LIM.PZI", "2336"}, "LIM.PZI",
                            {"/bin/cat", "P.P86"}, "CAT.OUT", "CAT.OUT"}});
    }
    for (const auto& [name, job] : jobs) {
      for (const bool present : {false, true}) {
        const Round m = measure(dir, job, present, rounds);
        const std::string plain = job.plain_args[0] == "/bin/cat" ? "cat" : "split";
        std::printf("| %s | %s | %s | %.2f | %.2f | %.2f | %s | %.2f | %.2f | %ld |\n", size.label.c_str(), name.c_str(),
                    present ? "present" : "absent", m.korvex_ms, m.limit_ms, m.korvex_ms / m.limit_ms, plain.c_str(),
                    m.plain_ms, m.korvex_ms / m.plain_ms, m.rss);
      }
      remove_outputs(dir, job.korvex_outputs);
      remove_outputs(dir, job.limit_outputs);
      remove_outputs(dir, job.plain_outputs);
    }
  }

  // I reads only the header; cat of the same small bank; the link along a
  // search path of 1,000 folders that do not exist (the samples in the last
  // entry).
  const fs::path dir = work / "0";
  std::vector<double> info, cat, search;
  long info_rss = 0, search_rss = 0;
  fs::create_directories(dir / "far");
  for (unsigned n = 0; n < 64; ++n) fs::rename(dir / sample_name(n), dir / "far" / sample_name(n));
  std::string fpd;
  for (int i = 0; i < 1000; ++i) fpd += "missing" + std::to_string(i) + ";";
  fpd += "far";
  // I and cat in turns, each first every other round; the search-path link
  // afterwards, so that its output is not what they follow.
  for (int i = 0; i < rounds; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((i + turn) % 2 == 0) {
        const Sample s = run(dir, {korvex, "I", "BANK"});
        info.push_back(s.ms);
        info_rss = std::max(info_rss, s.max_rss_kib);
      } else {
        cat.push_back(run(dir, {"/bin/cat", "BANK.PZI"}).ms);
      }
    }
  }
  for (int i = 0; i < rounds; ++i) {
    const Sample l = run(dir, {korvex, "L", "OUT"}, "/dev/null", {{"FPD", fpd}});
    search.push_back(l.ms);
    search_rss = std::max(search_rss, l.max_rss_kib);
  }
  std::printf("\n| run | korvex ms | cat ms | peak RSS KiB |\n|---|---:|---:|---:|\n");
  std::printf("| I of the 1.1 MiB bank | %.2f | %.2f | %ld |\n", median(info), median(cat), info_rss);
  std::printf("| L of 64 samples along 1,000 missing FPD entries | %.2f | | %ld |\n", median(search), search_rss);
  fs::remove_all(work);
  return 0;
}
