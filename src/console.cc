#include "console.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace statics_clean {

namespace {

// Writes hundredths / 100 with two decimals, digit by digit: a map's pass prints thousands of
// progress lines, and the C library's formatting took most of their cost.
void printHundredths(uint64_t hundredths, char (&buf)[kPercentTextSize]) {
  char digits[kPercentTextSize];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + hundredths % 10);
    hundredths /= 10;
  } while (hundredths > 0 || n < 3);  // at least "0.0N"
  char* out = buf;
  while (n > 2) *out++ = digits[--n];
  *out++ = '.';
  *out++ = digits[1];
  *out++ = digits[0];
  *out = '\0';
}

}  // namespace

void formatPercent(double value, char (&buf)[kPercentTextSize]) {
  // Where the hundredths' fraction is clearly away from one half, its 17-digit form rounds the same
  // way as the value itself, and the costly conversion to decimal digits is not needed.
  if (value < 1e9) {
    const double scaled = value * 100.0;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) > 1e-6) {
      printHundredths(static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0), buf);
      return;
    }
  }
  // "%.16e" gives the 17 significant digits: d.dddddddddddddddde[+-]XX.
  char sci[40];
  std::snprintf(sci, sizeof sci, "%.16e", value);
  int digits[17];
  int n = 0;
  const char* p = sci;
  for (; *p != 'e' && *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9' && n < 17) digits[n++] = *p - '0';
  }
  int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;

  // Digit k stands for 10^(exponent - k); hundredths are the digits down to 10^-2, and the digit
  // at 10^-3 decides the rounding.
  uint64_t hundredths = 0;
  for (int k = 0; k <= exponent + 2 && k < n; ++k) hundredths = hundredths * 10 + digits[k];
  for (int k = n; k <= exponent + 2; ++k) hundredths *= 10;
  int next = exponent + 3;
  if (next >= 0 && next < n && digits[next] >= 5) ++hundredths;

  printHundredths(hundredths, buf);
}

std::string formatPercent(double value) {
  char buf[kPercentTextSize];
  formatPercent(value, buf);
  return buf;
}

void Console::atEntry(uint64_t entry, uint64_t entryCount) {
  if (error_ != 0 || stopped()) return;
  char percent[kPercentTextSize];
  formatPercent(static_cast<double>(entry) / static_cast<double>(entryCount) * 100.0, percent);
  char line[kPercentTextSize + 3] = "\r";  // "\r", the percentage, " %"
  std::strcat(std::strcat(line, percent), " %");
  check(std::fputs(line, out_) >= 0 && flushIfTerminal());
  lineOpen_ = true;
}

void Console::entriesDone() {
  if (error_ != 0 || stopped()) return;
  check(std::fputs("\r100.00 %\n", out_) >= 0 && flushIfTerminal());
  lineOpen_ = false;
}

void Console::pairWritten(int64_t deleted) {
  if (error_ != 0 || stopped()) return;
  check(std::fprintf(out_, "%lld items deleted!\n", static_cast<long long>(deleted)) >= 0 &&
        flushIfTerminal());
}

void Console::endLine() {
  if (!lineOpen_ || !terminal_ || error_ != 0) return;
  // On a terminal each line was flushed as it was printed: the newline is all there is to write.
  if (stopped() && !env_->canWriteAtOnce(out_)) return;
  check(std::fputs("\n", out_) >= 0 && std::fflush(out_) == 0);
  lineOpen_ = false;
}

int Console::flush() {
  if (error_ == 0 && !stopped()) check(std::fflush(out_) == 0);
  return error_;
}

void Console::check(bool wrote) {
  const int error = errno;
  if (wrote && !std::ferror(out_)) return;
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

}  // namespace statics_clean
