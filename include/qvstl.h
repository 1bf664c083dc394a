// Lock-carrying containers: an ordered map, a vector and an ordered set, each beside its own
// recursive mutex.
//
// Thread safety: the operations that find, insert, remove or assign elements lock the
// container for their own duration. begin(), end(), rbegin(), size(), empty() and get() do
// not lock; they give a consistent view only inside a synchronize() block. A walk over the
// elements, or a look-up followed by a use, runs as one block under synchronize(). The mutex
// is recursive, so a block may call member operations of the same container.
//
// Ownership: every container owns its mutex; copies never share it. The destructor does not
// lock: the owner makes sure no other thread still uses the container.
#ifndef QUORVEX_QVSTL_H
#define QUORVEX_QVSTL_H

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace quorvex {

class QVSTLBase {
 public:
  QVSTLBase() = default;
  // A copy gets a mutex of its own; the lock is not part of a container's value.
  QVSTLBase(const QVSTLBase&) {}
  QVSTLBase& operator=(const QVSTLBase&) { return *this; }

  std::recursive_mutex& getMutex() const { return mMutex; }

 protected:
  // Locks two containers, always the one at the lower address first, so that two threads
  // assigning A = B and B = A cannot deadlock.
  class PairLock {
   public:
    PairLock(const QVSTLBase& a, const QVSTLBase& b)
        : mFirst((&a < &b ? a : b).getMutex()), mSecond((&a < &b ? b : a).getMutex()) {}

   private:
    std::lock_guard<std::recursive_mutex> mFirst;
    std::lock_guard<std::recursive_mutex> mSecond;
  };

 private:
  mutable std::recursive_mutex mMutex;
};

template <class K, class V, class Compare = std::less<K>,
          class Alloc = std::allocator<std::pair<const K, V>>>
class QVMap : public QVSTLBase {
 public:
  using Map = std::map<K, V, Compare, Alloc>;
  using key_type = K;
  using mapped_type = V;
  using value_type = typename Map::value_type;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;
  using reverse_iterator = typename Map::reverse_iterator;

  explicit QVMap(const Compare& comp = Compare(), const Alloc& alloc = Alloc())
      : mMap(comp, alloc) {}
  QVMap(std::initializer_list<value_type> init, const Compare& comp = Compare())
      : mMap(init, comp) {}
  explicit QVMap(const Map& map) : mMap(map) {}
  QVMap(const QVMap& other) : QVSTLBase() {
    std::lock_guard<std::recursive_mutex> lock(other.getMutex());
    mMap = other.mMap;
  }
  virtual ~QVMap() = default;

  std::pair<iterator, bool> insert(const value_type& value) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mMap.insert(value);
  }
  iterator insert(iterator hint, const value_type& value) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mMap.insert(hint, value);
  }
  size_t erase(const K& key) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mMap.erase(key);
  }
  iterator erase(iterator pos) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mMap.erase(pos);
  }
  iterator find(const K& key) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mMap.find(key);
  }
  const_iterator find(const K& key) const {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mMap.find(key);
  }
  void clear() {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    mMap.clear();
  }
  void swap(Map& other) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    mMap.swap(other);
  }
  QVMap& operator=(const Map& map) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    mMap = map;
    return *this;
  }
  // Locks both containers (see PairLock).
  QVMap& operator=(const QVMap& other) {
    if (this == &other) return *this;
    PairLock lock(*this, other);
    mMap = other.mMap;
    return *this;
  }
  // A consistent snapshot that can be walked without holding the lock.
  Map clone() const {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mMap;
  }

  iterator begin() { return mMap.begin(); }
  iterator end() { return mMap.end(); }
  const_iterator begin() const { return mMap.begin(); }
  const_iterator end() const { return mMap.end(); }
  reverse_iterator rbegin() { return mMap.rbegin(); }
  size_t size() const { return mMap.size(); }
  bool empty() const { return mMap.empty(); }
  const Map& get() const { return mMap; }

 private:
  Map mMap;
};

template <class T>
class QVVector : public QVSTLBase {
 public:
  using Vector = std::vector<T>;
  using value_type = T;
  using iterator = typename Vector::iterator;
  using const_iterator = typename Vector::const_iterator;

  QVVector() = default;
  QVVector(std::initializer_list<T> init) : mVector(init) {}
  explicit QVVector(const Vector& vector) : mVector(vector) {}
  QVVector(const QVVector& other) : QVSTLBase() {
    std::lock_guard<std::recursive_mutex> lock(other.getMutex());
    mVector = other.mVector;
  }
  virtual ~QVVector() = default;

  void push_back(const T& value) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    mVector.push_back(value);
  }
  iterator erase(iterator pos) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mVector.erase(pos);
  }
  iterator erase(iterator first, iterator last) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mVector.erase(first, last);
  }
  void clear() {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    mVector.clear();
  }
  // No bounds check, as with the standard vector.
  T& operator[](size_t index) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mVector[index];
  }
  QVVector& operator=(const Vector& vector) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    if (&vector != &mVector) mVector = vector;
    return *this;
  }
  QVVector& operator=(Vector&& vector) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    if (&vector != &mVector) mVector = std::move(vector);
    return *this;
  }
  QVVector& operator=(const QVVector& other) {
    if (this == &other) return *this;
    PairLock lock(*this, other);
    mVector = other.mVector;
    return *this;
  }

  iterator begin() { return mVector.begin(); }
  iterator end() { return mVector.end(); }
  const_iterator begin() const { return mVector.begin(); }
  const_iterator end() const { return mVector.end(); }
  size_t size() const { return mVector.size(); }
  bool empty() const { return mVector.empty(); }
  const Vector& get() const { return mVector; }

 private:
  Vector mVector;
};

template <class T, class Compare = std::less<T>, class Alloc = std::allocator<T>>
class QVSet : public QVSTLBase {
 public:
  using Set = std::set<T, Compare, Alloc>;
  using value_type = T;
  using iterator = typename Set::iterator;
  using const_iterator = typename Set::const_iterator;

  explicit QVSet(const Compare& comp = Compare(), const Alloc& alloc = Alloc())
      : mSet(comp, alloc) {}
  QVSet(const QVSet& other) : QVSTLBase() {
    std::lock_guard<std::recursive_mutex> lock(other.getMutex());
    mSet = other.mSet;
  }
  QVSet& operator=(const QVSet& other) {
    if (this == &other) return *this;
    PairLock lock(*this, other);
    mSet = other.mSet;
    return *this;
  }
  virtual ~QVSet() = default;

  std::pair<iterator, bool> insert(const T& value) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mSet.insert(value);
  }
  iterator insert(const_iterator hint, const T& value) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mSet.insert(hint, value);
  }
  size_t erase(const T& value) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mSet.erase(value);
  }
  iterator find(const T& value) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    return mSet.find(value);
  }
  void clear() {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    mSet.clear();
  }

  iterator begin() { return mSet.begin(); }
  iterator end() { return mSet.end(); }
  const_iterator begin() const { return mSet.begin(); }
  const_iterator end() const { return mSet.end(); }
  size_t size() const { return mSet.size(); }
  bool empty() const { return mSet.empty(); }

 private:
  Set mSet;
};

// Runs block under the container's lock; the lock is released also when block throws, and
// the exception goes on to the caller.
inline void synchronize(QVSTLBase& container, const std::function<void()>& block) {
  std::lock_guard<std::recursive_mutex> lock(container.getMutex());
  block();
}

inline void synchronize(const QVSTLBase& container, const std::function<void()>& block) {
  std::lock_guard<std::recursive_mutex> lock(container.getMutex());
  block();
}

}  // namespace quorvex

#endif  // QUORVEX_QVSTL_H
