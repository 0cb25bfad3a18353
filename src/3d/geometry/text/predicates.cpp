#include "3d/geometry/text/predicates.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

// Expansion arithmetic: a number is kept as a sum of doubles of increasing magnitude whose nonzero terms do not
// overlap, and sums and products of such expansions are exact. The filters' error bounds are those of the
// classic analysis of these determinants.

namespace ruvi::predicates {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon() / 2;  // 2^-53
const double kSplitter = std::ldexp(1.0, 27) + 1;
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kIncircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// The terms of an expansion. The orientation test's hold at most twelve and most of the in-circle test's a few, so
// they live in place until they outgrow it.
class Expansion {
 public:
  Expansion() = default;
  Expansion(std::initializer_list<double> terms) {
    for (const double term : terms) push_back(term);
  }

  void reserve(size_t count) {
    if (count > kInPlace) spill(count);
  }
  void push_back(double term) {
    if (!spilled_ && size_ == kInPlace) spill(size_ + 1);
    if (spilled_) {
      heap_.push_back(term);
    } else {
      inPlace_[size_] = term;
    }
    ++size_;
  }
  size_t size() const { return size_; }
  double* begin() { return spilled_ ? heap_.data() : inPlace_.data(); }
  double* end() { return begin() + size_; }
  const double* begin() const { return spilled_ ? heap_.data() : inPlace_.data(); }
  const double* end() const { return begin() + size_; }

 private:
  static constexpr size_t kInPlace = 16;

  void spill(size_t count) {
    if (!spilled_) {
      heap_.assign(inPlace_.data(), inPlace_.data() + size_);
      spilled_ = true;
    }
    heap_.reserve(count);
  }

  std::array<double, kInPlace> inPlace_;
  std::vector<double> heap_;
  size_t size_ = 0;
  bool spilled_ = false;
};

// a + b = x + y exactly, with x the rounded sum.
void twoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a, av = x - bv;
  y = (a - av) + (b - bv);
}

void split(double a, double& high, double& low) {
  const double c = kSplitter * a;
  const double big = c - a;
  high = c - big;
  low = a - high;
}

// a * b = x + y exactly.
void twoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  y = al * bl - (((x - ah * bh) - al * bh) - ah * bl);
}

// Adds one double to a nonoverlapping expansion kept in increasing magnitude, keeping both properties.
Expansion grow(const Expansion& e, double b) {
  Expansion out;
  out.reserve(e.size() + 1);
  double q = b;
  for (const double term : e) {
    double total, tail;
    twoSum(q, term, total, tail);
    if (tail != 0) out.push_back(tail);
    q = total;
  }
  if (q != 0) out.push_back(q);
  return out;
}

Expansion sum(Expansion e, const Expansion& f) {
  for (const double term : f) e = grow(e, term);
  return e;
}

Expansion scale(const Expansion& e, double b) {
  Expansion out;
  for (const double term : e) {
    double product, tail;
    twoProduct(term, b, product, tail);
    out = sum(out, {tail, product});
  }
  return out;
}

Expansion product(const Expansion& e, const Expansion& f) {
  Expansion out;
  for (const double term : f) out = sum(out, scale(e, term));
  return out;
}

Expansion negate(Expansion e) {
  for (double& term : e) term = -term;
  return e;
}

Expansion difference(double a, double b) {
  double x, y;
  twoSum(a, -b, x, y);
  return {y, x};
}

double estimate(const Expansion& e) {
  double total = 0;
  for (const double term : e) total += term;
  return total;
}

// The sign of an expansion is the sign of its largest nonzero term.
double signOf(const Expansion& e) {
  for (const double* term = e.end(); term != e.begin();) {
    if (*--term != 0) return *term;
  }
  return 0;
}

}  // namespace

double orient2dExact(Point a, Point b, Point c) {
  // ax by - ay bx + bx cy - by cx + cx ay - cy ax, every product split exactly.
  const auto term = [](double p, double q) {
    double x, y;
    twoProduct(p, q, x, y);
    return Expansion{y, x};
  };
  Expansion total = sum(term(a.x, b.y), negate(term(a.y, b.x)));
  total = sum(total, sum(term(b.x, c.y), negate(term(b.y, c.x))));
  total = sum(total, sum(term(c.x, a.y), negate(term(c.y, a.x))));
  const double sign = signOf(total);
  return sign == 0 ? 0 : std::copysign(std::max(std::fabs(estimate(total)), std::fabs(sign)), sign);
}

double orient2d(Point a, Point b, Point c) {
  const double left = (a.x - c.x) * (b.y - c.y), right = (a.y - c.y) * (b.x - c.x);
  const double det = left - right;
  const double bound = kOrientBound * (std::fabs(left) + std::fabs(right));
  if (std::isfinite(det) && (det > bound || -det > bound)) return det;
  return orient2dExact(a, b, c);
}

double incircleExact(Point a, Point b, Point c, Point d) {
  const Expansion adx = difference(a.x, d.x), ady = difference(a.y, d.y);
  const Expansion bdx = difference(b.x, d.x), bdy = difference(b.y, d.y);
  const Expansion cdx = difference(c.x, d.x), cdy = difference(c.y, d.y);
  const auto lift = [](const Expansion& x, const Expansion& y) { return sum(product(x, x), product(y, y)); };
  const auto cross = [](const Expansion& px, const Expansion& py, const Expansion& qx, const Expansion& qy) {
    return sum(product(px, qy), negate(product(py, qx)));
  };
  Expansion total = product(lift(adx, ady), cross(bdx, bdy, cdx, cdy));
  total = sum(total, product(lift(bdx, bdy), cross(cdx, cdy, adx, ady)));
  total = sum(total, product(lift(cdx, cdy), cross(adx, ady, bdx, bdy)));
  const double sign = signOf(total);
  return sign == 0 ? 0 : std::copysign(std::max(std::fabs(estimate(total)), std::fabs(sign)), sign);
}

double incircle(Point a, Point b, Point c, Point d) {
  const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
  const double bc = bdx * cdy - cdx * bdy, ca = cdx * ady - adx * cdy, ab = adx * bdy - bdx * ady;
  const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
  const double det = al * bc + bl * ca + cl * ab;
  const double permanent = (std::fabs(bdx * cdy) + std::fabs(cdx * bdy)) * al +
                           (std::fabs(cdx * ady) + std::fabs(adx * cdy)) * bl +
                           (std::fabs(adx * bdy) + std::fabs(bdx * ady)) * cl;
  const double bound = kIncircleBound * permanent;
  if (std::isfinite(det) && std::isfinite(bound) && (det > bound || -det > bound)) return det;
  return incircleExact(a, b, c, d);
}

}  // namespace ruvi::predicates
