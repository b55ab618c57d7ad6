// Reading and writing library.json: 5,000 books of 20 files each, with
// chapters, through our reader and writer (typed records and generic values)
// beside nlohmann-json's parse and dump of the same text.
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/writer.h"
#include "records/book.h"

namespace {

using tavro::records::Book;

// The generator seeded with 1 draws the same durations on every run, so each run works on the same
// input. Each of the 5,000 books gets 20 files, and a file's start is the sum of the durations
// before it: file 0 starts at 0, file 1 at the first draw.
std::vector<Book> make_library() {
  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> dur(60.0, 3600.0);
  std::vector<Book> books(5000);
  for (std::size_t i = 0; i < books.size(); ++i) {
    Book& b = books[i];
    std::string n = std::to_string(i);
    b.dir = "/home/reader/Audiobooks/Author " + n + "/Series/Book Title Number " + n;
    b.id = b.dir;
    b.title = "Book Title Number " + n;
    b.author = "Author " + n;
    // Books 0, 3, 6 and so on get a series name holding double quotes, and the rest an empty one,
    // so both cases reach the writer and the reader.
    b.series = i % 3 == 0 ? "Series \"" + n + "\"" : "";
    b.order = "0001 book title number " + n + " " + b.dir;
    double start = 0.0;
    for (int f = 0; f < 20; ++f) {
      // f / 10 + 1 files entries 0–9 under CD1 and 10–19 under CD2, with 1-based numbers; f = 12
      // gives "CD2/13 - Kapitel 13".
      std::string rel = "CD" + std::to_string(f / 10 + 1) + "/" + std::to_string(f + 1) + " - Kapitel " +
                        std::to_string(f + 1) + " \xc3\xbc.mp3";
      double d = dur(gen);
      // The fourth field is the duration times 16000, truncated to an integer; the fifth is the
      // running start.
      b.files.push_back({b.dir + "/" + rel, rel, d, static_cast<std::uint64_t>(d * 16000), start});
      b.chapters.push_back({start, "Chapter " + std::to_string(f + 1), static_cast<std::uint64_t>(f), false});
      start += d;
    }
    // The book's duration is the sum of its 20 file durations.
    b.dur = start;
    b.cover = b.dir + "/cover.jpg";
    b.cover_file = b.files[0].path;
    b.hidden_copies = static_cast<std::uint32_t>(i % 2);
    // Only every tenth book, i = 0, 10, 20 and so on, gets one sabp entry.
    if (i % 10 == 0) b.sabp.push_back(b.dir + "/position.sabp.dat");
  }
  return books;
}

// The function-local static is built once, on first use, and shared by every benchmark, so
// generating the library is never inside a timed loop.
const std::vector<Book>& library() {
  static const std::vector<Book> books = make_library();
  return books;
}

const std::string& library_text() {
  // The input text comes from our own writer, so both parsers read the same bytes.
  static const std::string text = tavro::records::write_books(library());
  return text;
}

void BM_ours_parse_books(benchmark::State& state) {
  const std::string& text = library_text();
  for (auto _ : state) {
    auto books = tavro::records::parse_books(text);
    // A failed parse marks the benchmark as errored with the reader's message.
    if (!books.ok()) state.SkipWithError(books.error().message.c_str());
    // DoNotOptimize keeps the result in use, so the compiler cannot drop the parse.
    benchmark::DoNotOptimize(books);
  }
  // Throughput is iterations times the text size, reported as bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}

void BM_ours_write_books(benchmark::State& state) {
  const auto& books = library();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = tavro::records::write_books(books);
    // The size kept is the one from the last iteration, and it is used for the throughput after
    // the loop.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ours_parse_value(benchmark::State& state) {
  const std::string& text = library_text();
  for (auto _ : state) {
    auto v = tavro::json::parse_value(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ours_write_value(benchmark::State& state) {
  // The value is parsed once before the loop, so only writing is timed.
  const auto value = *tavro::json::parse_value(library_text());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = tavro::json::write_json(value);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_nlohmann_parse(benchmark::State& state) {
  const std::string& text = library_text();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_nlohmann_dump(benchmark::State& state) {
  // The value is parsed once outside the timing, as in BM_ours_write_value, so only dump is
  // measured.
  const auto j = nlohmann::json::parse(library_text());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = j.dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Registration sets the run order: the three parsers first, then the three writers, all reported
// in milliseconds.
BENCHMARK(BM_ours_parse_books)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nlohmann_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_parse_value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_write_books)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nlohmann_dump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_write_value)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
