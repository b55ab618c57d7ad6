#include "library/timeline.h"

#include <cmath>

#include "records/end_to_end.h"

namespace tavro::library {

FileTimeline normalize_timeline(const std::vector<TimedFile>& files) {
  // The first file's own start never decides: a lone file stored at 5 s
  // still begins the book.
  bool stored = false;
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].start > 0) stored = true;
  }
  std::vector<TimedFile> laid = files;
  if (!stored) records::lay_end_to_end(laid);
  FileTimeline out;
  out.reserve(laid.size());
  for (TimedFile& f : laid) out.push_back({std::move(f.rel), f.start});
  return out;
}

FileTimeline book_timeline(const records::Book& book) {
  std::vector<TimedFile> files;
  files.reserve(book.files.size());
  for (const records::BFile& f : book.files) files.push_back({f.rel, f.start, f.dur});
  return normalize_timeline(files);
}

FileTimeline pc_book_timeline(const pcbooks::PcBook& book) {
  std::vector<TimedFile> files;
  files.reserve(book.files.size());
  for (const pcbooks::PcFile& f : book.files) files.push_back({f.rel, f.start, f.dur});
  return normalize_timeline(files);
}

std::optional<json::Value> map_progress(const json::Value& place, const FileTimeline& from,
                                        const FileTimeline& to) {
  if (to.empty()) return std::nullopt;
  const json::Value::Object* object = place.as_object();
  if (object == nullptr) return place;

  std::string rel;
  if (const json::Value* v = place.find("rel")) {
    if (const std::string* s = v->as_string()) rel = *s;
  }
  double t = 0.0;
  if (const json::Value* v = place.find("t")) {
    if (std::optional<double> n = v->as_number()) t = *n;
  }
  if (!(t >= 0)) t = 0.0;  // negative or NaN

  double absolute = t;
  bool found = false;
  for (const TimelineEntry& e : from) {
    if (e.rel == rel) {
      absolute = e.start + t;
      found = true;
      break;
    }
  }
  if (!found && !rel.empty()) return std::nullopt;

  // Starts need not rise (stored starts are kept as they are), so the last
  // qualifying entry wins, not the first one past the time.
  const TimelineEntry* target = &to.front();
  for (const TimelineEntry& e : to) {
    if (e.start <= absolute + kBoundarySlack) target = &e;
  }
  double offset = absolute - target->start;
  if (!(offset > 0)) offset = 0.0;  // before the target, or NaN
  const double rounded = std::round(offset * 10.0) / 10.0;

  json::Value::Object moved = *object;
  moved.erase("marks");
  moved["rel"] = json::Value(target->rel);
  moved["t"] = std::isfinite(rounded) ? json::Value(rounded) : json::Value(nullptr);
  return std::optional<json::Value>(std::in_place, std::move(moved));
}

}  // namespace tavro::library
