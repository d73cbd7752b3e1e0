#pragma once

// Fixed-capacity values for networked properties: text, arrays and dictionaries. A dictionary
// iterates in insertion order (a removal keeps the order of the rest); the whole entry list is
// replicated, so every peer iterates the same way.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/net_codec.h"
#include "net/wire.h"

namespace net {

// Text of at most N characters (code points). Longer text is cut; invalid UTF-8 becomes empty.
template <size_t N>
class NetworkString {
 public:
  static constexpr size_t Capacity = N;

  NetworkString() = default;
  NetworkString(std::string_view s) { Assign(s); }      // NOLINT: as a string
  NetworkString(const char* s) { Assign(s ? s : ""); }  // NOLINT
  NetworkString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  NetworkString& operator=(const char* s) {
    Assign(s ? s : "");
    return *this;
  }

  const std::string& Value() const { return value_; }
  const std::string& str() const { return value_; }
  operator const std::string&() const { return value_; }  // NOLINT
  bool empty() const { return value_.empty(); }
  size_t Length() const { return Utf8Length(value_); }

  bool operator==(const NetworkString& o) const { return value_ == o.value_; }
  bool operator==(std::string_view o) const { return value_ == o; }

 private:
  void Assign(std::string_view s) { value_ = IsValidUtf8(s) ? Utf8Truncate(s, N) : std::string(); }
  std::string value_;
};

template <size_t N>
struct NetCodec<NetworkString<N>> {
  static void Write(WireWriter& w, const NetworkString<N>& s) { w.String(s.Value()); }
  static bool Read(WireReader& r, NetworkString<N>& s) {
    std::string v;
    if (!r.String(v, N * 4)) return false;
    if (Utf8Length(v) > N) return r.Fail();
    s = v;
    return true;
  }
};

// N values; a read or write out of range is ignored (reads give a default value).
template <class T, size_t N>
class NetworkArray {
 public:
  static constexpr size_t Capacity = N;

  NetworkArray() : items_{} {}

  int Length() const { return static_cast<int>(N); }
  const T& Get(int i) const {
    static const T kDefault{};
    return InRange(i) ? items_[i] : kDefault;
  }
  void Set(int i, const T& v) {
    if (InRange(i)) items_[i] = v;
  }
  const T& operator[](int i) const { return Get(i); }
  T& operator[](int i) { return items_[InRange(i) ? i : 0]; }
  void Clear() { items_.fill(T{}); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

  bool operator==(const NetworkArray& o) const {
    for (size_t i = 0; i < N; ++i)
      if (!NetEqual<T>::Equal(items_[i], o.items_[i])) return false;
    return true;
  }

 private:
  static bool InRange(int i) { return i >= 0 && static_cast<size_t>(i) < N; }
  std::array<T, N> items_;
};

template <class T, size_t N>
struct NetCodec<NetworkArray<T, N>> {
  static void Write(WireWriter& w, const NetworkArray<T, N>& a) {
    for (const T& v : a) NetCodec<T>::Write(w, v);
  }
  static bool Read(WireReader& r, NetworkArray<T, N>& a) {
    for (T& v : a)
      if (!NetCodec<T>::Read(r, v)) return false;
    return true;
  }
};

// At most N entries, one per key, iterated in insertion order.
template <class K, class V, size_t N>
class NetworkDictionary {
 public:
  static constexpr size_t Capacity = N;
  using Entry = std::pair<K, V>;

  int Count() const { return static_cast<int>(entries_.size()); }
  bool ContainsKey(const K& k) const { return Find(k) != entries_.end(); }
  bool TryGet(const K& k, V& out) const {
    auto it = Find(k);
    if (it == entries_.end()) return false;
    out = it->second;
    return true;
  }
  // The value of `k`, or a default value.
  V Get(const K& k) const {
    auto it = Find(k);
    return it == entries_.end() ? V{} : it->second;
  }
  // Adds or replaces; false when the key is new and the dictionary is full.
  bool Set(const K& k, const V& v) {
    auto it = Find(k);
    if (it != entries_.end()) {
      it->second = v;
      return true;
    }
    return Add(k, v);
  }
  // False when the key exists or the dictionary is full.
  bool Add(const K& k, const V& v) {
    if (ContainsKey(k) || entries_.size() >= N) return false;
    entries_.emplace_back(k, v);
    return true;
  }
  bool Remove(const K& k) {
    auto it = Find(k);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  void Clear() { entries_.clear(); }

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<Entry>& Entries() const { return entries_; }

  bool operator==(const NetworkDictionary& o) const {
    if (entries_.size() != o.entries_.size()) return false;
    for (size_t i = 0; i < entries_.size(); ++i)
      if (!NetEqual<K>::Equal(entries_[i].first, o.entries_[i].first) ||
          !NetEqual<V>::Equal(entries_[i].second, o.entries_[i].second))
        return false;
    return true;
  }

 private:
  template <class, class>
  friend struct NetCodec;
  auto Find(const K& k) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return NetEqual<K>::Equal(e.first, k); });
  }
  auto Find(const K& k) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return NetEqual<K>::Equal(e.first, k); });
  }
  std::vector<Entry> entries_;
};

template <class K, class V, size_t N>
struct NetCodec<NetworkDictionary<K, V, N>> {
  static void Write(WireWriter& w, const NetworkDictionary<K, V, N>& d) {
    w.VarU(d.entries_.size());
    for (auto& [k, v] : d.entries_) {
      NetCodec<K>::Write(w, k);
      NetCodec<V>::Write(w, v);
    }
  }
  static bool Read(WireReader& r, NetworkDictionary<K, V, N>& d) {
    d.entries_.clear();
    uint32_t count;
    if (!r.VarU32(count, static_cast<uint32_t>(N))) return false;
    for (uint32_t i = 0; i < count; ++i) {
      K k{};
      V v{};
      if (!NetCodec<K>::Read(r, k) || !NetCodec<V>::Read(r, v)) return false;
      if (!d.Add(k, v)) return r.Fail();  // duplicate key
    }
    return true;
  }
};

}  // namespace net
