// A calendar day as written in a backup file's name (no time zone involved).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Main::Core::History {

struct Date {
  long long year = 0;
  long long month = 0;  // 1-12
  long long day = 0;    // 1-31

  friend bool operator==(Date const&, Date const&) = default;
};

}  // namespace Main::Core::History

template <>
struct std::hash<Main::Core::History::Date> {
  // The YYYYMMDD number.
  size_t operator()(Main::Core::History::Date const& date) const noexcept {
    return std::hash<long long>{}(date.year * 10000 + date.month * 100 + date.day);
  }
};
