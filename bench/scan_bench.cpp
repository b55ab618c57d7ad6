// Library scan speed on a generated corpus (bench/make_scan_corpus.py):
// the first scan, where every file is probed; a rescan with the known-file
// cache warm; and, beside them, the floor of walking and stat-ing the same
// tree with find(1).
//
// Usage: scan_bench <corpus folder> [repeats]
// Reports medians and minimums in milliseconds: on a shared machine the
// fastest round shows the cost of the work itself, the median what a busy
// machine adds. Never fails a build; figures only.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

#include "scan/known_cache.h"
#include "scan/scan_library.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

double min_ms(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

struct Sample {
  double wall = 0;  // ms
  double cpu = 0;   // ms of user and system time, this process and its children
};

double cpu_ms() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage u {};
    getrusage(who, &u);
    total += u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3;
    total += u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3;
  }
  return total;
}

// The machine is shared, so CPU time is reported beside wall time: it is
// what the walk itself costs, whatever else runs at the same moment.
Sample measure(const std::function<void()>& body) {
  const double cpu_start = cpu_ms();
  const auto start = Clock::now();
  body();
  return Sample{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                cpu_ms() - cpu_start};
}

// find <root> -printf '%s %T@\n' > /dev/null: one lstat per entry, the least
// any walk that reads sizes and times can do.
void run_find(const std::string& root) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string a0 = "find", a2 = "-printf", a3 = "%s %T@\n";
  std::string a1 = root;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
    std::perror("find");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder> [repeats]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  namespace scan = tavro::scan;
  using tavro::records::KnownMap;

  auto scan_with = [&](const KnownMap& old) {
    return scan::scan_library(
        {root},
        [&old](const std::filesystem::path& p, std::uint64_t size, std::uint64_t mtime) {
          return tavro::scan::known_or_probe(old, p, size, mtime);
        },
        [](std::uint64_t, std::uint64_t, std::string_view) {});
  };

  run_find(root);  // bring the tree into the page cache once for everyone
  std::vector<Sample> floor_runs, first_runs, warm_runs;
  scan::ScanResult first;
  for (int i = 0; i < repeats; ++i) {
    floor_runs.push_back(measure([&] { run_find(root); }));
    const KnownMap empty;
    scan::ScanResult fresh;
    first_runs.push_back(measure([&] { fresh = scan_with(empty); }));
    first = std::move(fresh);  // the old result is freed outside the timing
    scan::ScanResult again;
    warm_runs.push_back(measure([&] { again = scan_with(first.known); }));
  }
  auto pick = [](const std::vector<Sample>& runs, double Sample::*field, double (*of)(std::vector<double>)) {
    std::vector<double> v;
    for (const Sample& s : runs) v.push_back(s.*field);
    return of(std::move(v));
  };
  auto min_of = [](std::vector<double> v) { return min_ms(v); };
  struct Figures {
    double wall, cpu, wall_min, cpu_min;
  };
  auto figures = [&](const std::vector<Sample>& runs) {
    return Figures{pick(runs, &Sample::wall, median_ms), pick(runs, &Sample::cpu, median_ms),
                   pick(runs, &Sample::wall, min_of), pick(runs, &Sample::cpu, min_of)};
  };
  std::size_t files = 0;
  for (const auto& b : first.books) files += b.files.size();
  std::printf("corpus: %zu books, %zu files in books, %zu known entries\n", first.books.size(),
              files, first.known.size());
  const Figures floor = figures(floor_runs), first_scan = figures(first_runs), warm = figures(warm_runs);
  std::printf("%-34s %10s %10s %10s %10s\n", "run", "wall med", "cpu med", "wall min", "cpu min");
  auto row = [](const char* name, const Figures& f) {
    std::printf("%-34s %10.1f %10.1f %10.1f %10.1f\n", name, f.wall, f.cpu, f.wall_min, f.cpu_min);
  };
  row("find -printf '%s %T@' (floor)", floor);
  row("first scan (every file probed)", first_scan);
  row("rescan, known cache warm", warm);
  std::printf("%-34s %9.2fx %9.2fx %9.2fx %9.2fx\n", "warm rescan / floor", warm.wall / floor.wall,
              warm.cpu / floor.cpu, warm.wall_min / floor.wall_min, warm.cpu_min / floor.cpu_min);
  return 0;
}
