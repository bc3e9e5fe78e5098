// The page's build compiles against emscripten's libc++ (version 13 in
// emscripten 3.1.6), which has no C++20 range algorithms yet. This header,
// given to every source of that build with -include, supplies the few that
// the machine and the viewer use, in their standard form, so their sources
// compile unchanged. A newer libc++ brings its own, and this adds nothing.
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

#include <functional>
#include <iterator>
#include <utility>

namespace std::ranges {

namespace shim {

// Each algorithm as the standard's function object, usable in constant
// expressions, over anything with begin and end.
template <bool kWhenFound, bool kWhenNotFound>
struct Quantifier {
  template <class Range, class Predicate, class Projection = std::identity>
  constexpr bool operator()(Range&& range, Predicate predicate, Projection projection = {}) const {
    for (auto&& element : range) {
      if (std::invoke(predicate, std::invoke(projection, element))) {
        return kWhenFound;
      }
    }
    return kWhenNotFound;
  }
};

struct AllOf {
  template <class Range, class Predicate, class Projection = std::identity>
  constexpr bool operator()(Range&& range, Predicate predicate, Projection projection = {}) const {
    for (auto&& element : range) {
      if (!std::invoke(predicate, std::invoke(projection, element))) {
        return false;
      }
    }
    return true;
  }
};

struct CountIf {
  template <class Range, class Predicate, class Projection = std::identity>
  constexpr std::ptrdiff_t operator()(Range&& range,
                                      Predicate predicate,
                                      Projection projection = {}) const {
    std::ptrdiff_t count = 0;
    for (auto&& element : range) {
      if (std::invoke(predicate, std::invoke(projection, element))) {
        ++count;
      }
    }
    return count;
  }
};

struct Count {
  template <class Range, class Value, class Projection = std::identity>
  constexpr std::ptrdiff_t operator()(Range&& range,
                                      const Value& value,
                                      Projection projection = {}) const {
    return CountIf{}(
        range, [&value](const auto& projected) { return projected == value; }, projection);
  }
};

struct FindIf {
  template <class Range, class Predicate, class Projection = std::identity>
  constexpr auto operator()(Range&& range, Predicate predicate, Projection projection = {}) const {
    auto at = std::begin(range);
    for (; at != std::end(range); ++at) {
      if (std::invoke(predicate, std::invoke(projection, *at))) {
        break;
      }
    }
    return at;
  }
};

struct Find {
  template <class Range, class Value, class Projection = std::identity>
  constexpr auto operator()(Range&& range, const Value& value, Projection projection = {}) const {
    return FindIf{}(
        range, [&value](const auto& projected) { return projected == value; }, projection);
  }
};

}  // namespace shim

inline constexpr shim::Quantifier<true, false> any_of{};
inline constexpr shim::Quantifier<false, true> none_of{};
inline constexpr shim::AllOf all_of{};
inline constexpr shim::Count count{};
inline constexpr shim::CountIf count_if{};
inline constexpr shim::Find find{};
inline constexpr shim::FindIf find_if{};

}  // namespace std::ranges

#endif
