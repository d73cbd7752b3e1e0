#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

namespace game::Helpers::Sequences {

// Helpers over sequences (anything with begin() and end()).
struct SequenceUtil {
  // Position of the first element equal to `element`, or -1 when there is
  // none; a failure while comparing also gives -1.
  template <class Sequence, class T>
  static int FirstIndex(const Sequence& sequence, const T& element) {
    try {
      int index = 0;
      for (const auto& item : sequence) {
        if (item == element) return index;
        ++index;
      }
    } catch (const std::exception&) {
      return -1;
    }
    return -1;
  }

  // Calls action(element) or action(element, position) on every element in order.
  template <class Sequence, class Action>
  static void ForEach(Sequence&& sequence, Action&& action) {
    int index = 0;
    for (auto&& item : sequence) {
      if constexpr (std::is_invocable_v<Action&, decltype(item), int>)
        action(item, index);
      else
        action(item);
      ++index;
    }
  }
};

}  // namespace game::Helpers::Sequences
