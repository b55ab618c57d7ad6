#include "scan/start_times.h"

namespace tavro::scan {

double assign_start_times(std::vector<records::BFile>& files) {
  double sum = 0.0;
  for (records::BFile& file : files) {
    file.start = sum;
    if (file.dur > 0) sum += file.dur;  // false for NaN as well
  }
  return sum;
}

}  // namespace tavro::scan
