/*
 * Turns an HTTP date into seconds since 1970-01-01 UTC, or -1 when it cannot. The text is split
 * into runs of digits and runs of letters. A run with a colon becomes the time; the first other
 * number of at most two digits is the day and the next number the year. The month comes from a
 * word, and weekday and zone words are dropped.
 */
#include "net/http_date.h"

#include <cctype>
#include <string>

#include "platform/text.h"

namespace net {
namespace {

// Counts days from 1970-01-01 by starting each year on 1 March, which puts the leap day last, in
// 400-year eras of 146097 days. For 1970-01-01: y=1969, era 4, yoe 369, doy 306, doe 135080, and
// 584388+135080-719468 = 0.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

long long ParseHttpDate(std::string_view text) {
  // Tokens of letters or digits; the weekday is ignored, the month is a name.
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  int day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1;
  size_t i = 0;
  while (i < text.size()) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      size_t start = i;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      std::string_view number = text.substr(start, i - start);
      // Refuses numbers of more than four digits, which also keeps stoi within range.
      if (number.size() > 4) return -1;
      int value = std::stoi(std::string(number));
      if (i < text.size() && text[i] == ':' && hour < 0) {
        hour = value;
        int* parts[] = {&minute, &second};
        for (int* part : parts) {
          if (i >= text.size() || text[i] != ':') return -1;
          size_t s = ++i;
          while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
          if (i == s || i - s > 2) return -1;
          *part = std::stoi(std::string(text.substr(s, i - s)));
        }
      } else if (day < 0 && number.size() <= 2) {
        day = value;
      } else if (year < 0) {
        // Two-digit years below 70 go to the 2000s: "94" becomes 1994 and "05" becomes 2005.
        year = number.size() == 2 ? (value < 70 ? 2000 + value : 1900 + value) : value;
      }
    } else if (std::isalpha(static_cast<unsigned char>(text[i]))) {
      size_t start = i;
      while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
      std::string word = platform::LowerAscii(text.substr(start, i - start));
      for (int m = 0; m < 12; ++m)
        if (word.compare(0, 3, kMonths[m]) == 0 && word.size() >= 3 && month < 0) month = m + 1;
    } else {
      ++i;
    }
  }
  if (day < 1 || day > 31 || month < 1 || year < 1601 || hour < 0 || hour > 23 || minute > 59 || second > 60)
    return -1;
  // "Sun, 06 Nov 1994 08:49:37 GMT" gives day 9075, so 9075*86400 + 31777 = 784111777.
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

}  // namespace net
