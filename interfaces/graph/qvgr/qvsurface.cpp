/*
 * Turns X, Y, Z columns into a rectangular grid, and resamples, cuts or colours such a grid for a
 * surface plot. Data that already forms a grid is laid out by FindRegularGrid; for scattered data
 * ScatteredGridSize and GridAxisBounds work out the size and limits in the form
 * GridScatteredPoints takes. The resulting SurfaceGrid, with z row after row of constant y, is
 * what SplineSurface and TruncateGrid accept. ComputeColorLevels stands apart and works from texts
 * and a z range. No state is kept between calls; the one global touched is GSL's error handler,
 * during SplineSurface.
 */
#include "qvsurface.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace qvgr {

namespace {

// GSL's default handler aborts the process; its results are checked here
// instead, and the handler of whoever else uses GSL is put back.
class GslQuiet {
 public:
  GslQuiet() : m_old(gsl_set_error_handler_off()) {}
  ~GslQuiet() { gsl_set_error_handler(m_old); }

 private:
  gsl_error_handler_t* m_old;
};

// Non-finite values are dropped before the sort because NaN has no place in the ordering std::sort
// relies on; std::unique then needs equal values side by side.
std::vector<double> DistinctSorted(const std::vector<double>& v) {
  std::vector<double> out;
  for (double d : v)
    if (std::isfinite(d)) out.push_back(d);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The value must be present in the sorted list: lower_bound answers the next larger position for
// an absent one, and the size of the list past its end.
size_t IndexOf(const std::vector<double>& sorted, double v) {
  return static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
}

// Accepts the points in any order by giving each its cell. With x = 1, 2, 1, 2 and y = 10, 10, 20,
// 20 the distinct values are {1, 2} and {10, 20}, and the point (2, 20) lands in cell 1 * 2 + 1 =
// 3. A NaN in z is let through as a missing value.
bool Triplets(const std::vector<double>& x, const std::vector<double>& y,
              const std::vector<double>& z, SurfaceGrid* out) {
  const size_t n = z.size();
  if (x.size() != n || y.size() != n || n < 4) return false;
  std::vector<double> ux = DistinctSorted(x), uy = DistinctSorted(y);
  if (ux.size() < 2 || uy.size() < 2 || ux.size() * uy.size() != n) return false;
  std::vector<char> seen(n, 0);
  std::vector<double> grid(n, std::nan(""));
  for (size_t k = 0; k < n; ++k) {
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) return false;
    const size_t cell = IndexOf(uy, y[k]) * ux.size() + IndexOf(ux, x[k]);
    // There are as many points as cells, so refusing a second point in one cell also proves that
    // no cell stays empty.
    if (seen[cell]) return false;
    seen[cell] = 1;
    grid[cell] = z[k];
  }
  // The output is written only here, after every check, so a refusal leaves it untouched for the
  // next layout FindRegularGrid tries.
  out->x = std::move(ux);
  out->y = std::move(uy);
  out->z = std::move(grid);
  return true;
}

std::vector<double> Axis(const std::vector<double>& given, size_t n) {
  if (given.size() >= n) return std::vector<double>(given.begin(), given.begin() + n);
  std::vector<double> axis(n);
  for (size_t i = 0; i < n; ++i) axis[i] = static_cast<double>(i + 1);
  return axis;
}

// The negated comparison also refuses NaN, which a plain v[i] <= v[i - 1] would let pass. With
// strictly rising values, finite ends are enough to make everything between them finite.
bool Increasing(const std::vector<double>& v) {
  for (size_t i = 1; i < v.size(); ++i)
    if (!(v[i] > v[i - 1])) return false;
  return !v.empty() && std::isfinite(v.front()) && std::isfinite(v.back());
}

}  // namespace

bool FindRegularGrid(const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<double>& z, GridCount xCount, GridCount yCount,
                     SurfaceGrid* out) {
  if (!out || z.empty()) return false;
  if (Triplets(x, y, z, out)) return true;
  if (x.size() >= 2 && y.size() >= 2 && x.size() * y.size() == z.size()) {
    out->x = x;
    out->y = y;
    out->z = z;
    return true;
  }
  size_t nx = 0, ny = 0;
  // The X count is tried first and the Y count only if that one is automatic, below 2 or no
  // divisor. Twelve z values with an X count of 4 give nx = 4, ny = 3; with an X count of 5 and a
  // Y count of 6 they give ny = 6, nx = 2.
  if (!xCount.automatic && xCount.count >= 2 && z.size() % static_cast<size_t>(xCount.count) == 0) {
    nx = static_cast<size_t>(xCount.count);
    ny = z.size() / nx;
  } else if (!yCount.automatic && yCount.count >= 2 &&
             z.size() % static_cast<size_t>(yCount.count) == 0) {
    ny = static_cast<size_t>(yCount.count);
    nx = z.size() / ny;
  }
  // Both sizes are still 0 when no count fitted, and a count equal to the number of values leaves
  // the other axis with 1; both cases end here.
  if (nx < 2 || ny < 2) return false;
  out->x = Axis(x, nx);
  out->y = Axis(y, ny);
  out->z = z;
  return true;
}

bool ScatteredGridSize(GridCount xCount, GridCount yCount, size_t nz, int32_t* nx, int32_t* ny) {
  if (nz < 4 || !nx || !ny) return false;
  // 30 points give ceil(5.48) = 6 nodes for each automatic axis, whatever count the other axis was
  // given.
  const int32_t guess = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(nz)))), 4, 200);
  auto pick = [guess](GridCount c, int32_t* out) {
    if (c.automatic) {
      *out = guess;
      return true;
    }
    if (c.count < 2 || c.count > 10000) return false;
    *out = c.count;
    return true;
  };
  // X is stored before Y is examined, so *nx may already be set when the answer is false.
  return pick(xCount, nx) && pick(yCount, ny);
}

bool GridAxisBounds(const std::vector<double>& values, GridBound lo, GridBound hi, double* start,
                    double* end) {
  // The infinities remain when no finite value turns up, and the finite test below then refuses an
  // automatic bound. With both bounds given the data has no influence.
  double dlo = INFINITY, dhi = -INFINITY;
  for (double v : values)
    if (std::isfinite(v)) {
      dlo = std::min(dlo, v);
      dhi = std::max(dhi, v);
    }
  const double s = lo.automatic ? dlo : lo.value, e = hi.automatic ? dhi : hi.value;
  if (!std::isfinite(s) || !std::isfinite(e) || !(s < e)) return false;
  if (start) *start = s;
  if (end) *end = e;
  return true;
}

bool GridScatteredPoints(const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& z, double x0, double x1, int32_t nx, double y0,
                         double y1, int32_t ny, int method, SurfaceGrid* out) {
  if (!out || nx < 2 || ny < 2 || !(x0 < x1) || !(y0 < y1)) return false;
  struct P {
    double x, y, z;
  };
  std::vector<P> pts;
  // Columns of unequal length are read up to the shortest.
  const size_t n = std::min({x.size(), y.size(), z.size()});
  for (size_t k = 0; k < n; ++k)
    if (std::isfinite(x[k]) && std::isfinite(y[k]) && std::isfinite(z[k]))
      pts.push_back({x[k], y[k], z[k]});
  if (pts.size() < 3) return false;
  // Distances are taken on the grid's own proportions, so that an axis in
  // thousands does not outweigh one in fractions.
  const double sx = 1.0 / (x1 - x0), sy = 1.0 / (y1 - y0);
  out->x.resize(static_cast<size_t>(nx));
  out->y.resize(static_cast<size_t>(ny));
  // Nodes include both ends, hence the division by nx - 1, which the check for at least 2 nodes
  // keeps above 0. From 0 to 10 with 5 nodes they lie at 0, 2.5, 5, 7.5 and 10.
  for (int32_t i = 0; i < nx; ++i) out->x[i] = x0 + (x1 - x0) * i / (nx - 1);
  for (int32_t j = 0; j < ny; ++j) out->y[j] = y0 + (y1 - y0) * j / (ny - 1);
  out->z.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0.0);
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      const double gx = out->x[i], gy = out->y[j];
      double value = 0, weights = 0, nearest = INFINITY;
      bool exact = false;
      for (const P& p : pts) {
        const double dx = (p.x - gx) * sx, dy = (p.y - gy) * sy;
        const double d2 = dx * dx + dy * dy;
        if (method == 1) {
          // The strict comparison lets the earlier point win when two are equally near.
          if (d2 < nearest) {
            nearest = d2;
            value = p.z;
          }
          continue;
        }
        // A point practically on the node would make 1 / d2 overflow or divide by zero, so its z
        // is taken as it is and the sums gathered so far are dropped.
        if (d2 < 1e-24) {
          value = p.z;
          exact = true;
          break;
        }
        // Points at squared distances 0.01 and 0.04 with z 10 and 20 weigh 100 and 25, giving
        // (1000 + 500) / 125 = 12.
        weights += 1.0 / d2;
        value += p.z / d2;
      }
      out->z[static_cast<size_t>(j) * nx + i] = method == 1 || exact ? value : value / weights;
    }
  return true;
}

int32_t OutputGridSize(GridSpec spec, int32_t n) {
  if (n <= 0) return 0;
  int32_t out = n;
  // For n = 10, kind 1 with count 4 gives 4, and with count 12 stays at 10. Kind 4 with count 25
  // gives 25, and with count 5 gives 19, one extra node in each interval.
  if (spec.kind == 1 || spec.kind == 2)
    out = spec.count >= 2 && spec.count < n ? spec.count : n;
  else if (spec.kind > 3)
    out = spec.count > n ? spec.count : 2 * n - 1;
  // The cap also applies to the data's own n, so kind 0 with 1500 values gives 1000.
  return std::min(out, 1000);
}

bool SplineSurface(const SurfaceGrid& in, int32_t outX, int32_t outY, SurfaceGrid* out) {
  const size_t nx = in.Nx(), ny = in.Ny();
  if (!out || nx < 2 || ny < 2 || outX < 2 || outY < 2 || in.z.size() != nx * ny) return false;
  if (!Increasing(in.x) || !Increasing(in.y)) return false;
  for (double v : in.z)
    if (!std::isfinite(v)) return false;
  // Declared ahead of the GSL objects, so it is destroyed after them and the former handler
  // returns once they are freed, on every way out.
  GslQuiet quiet;
  // GSL's bicubic type needs at least 4 nodes on each axis, the bilinear one 2.
  const gsl_interp2d_type* type =
      nx >= 4 && ny >= 4 ? gsl_interp2d_bicubic : gsl_interp2d_bilinear;
  std::unique_ptr<gsl_spline2d, decltype(&gsl_spline2d_free)> spline(
      gsl_spline2d_alloc(type, nx, ny), gsl_spline2d_free);
  if (!spline) return false;
  if (gsl_spline2d_init(spline.get(), in.x.data(), in.y.data(), in.z.data(), nx, ny) != GSL_SUCCESS)
    return false;
  std::unique_ptr<gsl_interp_accel, decltype(&gsl_interp_accel_free)> ax(gsl_interp_accel_alloc(),
                                                                         gsl_interp_accel_free);
  std::unique_ptr<gsl_interp_accel, decltype(&gsl_interp_accel_free)> ay(gsl_interp_accel_alloc(),
                                                                         gsl_interp_accel_free);
  if (!ax || !ay) return false;
  // Built aside and moved out at the end: a failed evaluation leaves *out as it was, and out may
  // point to the input grid itself.
  SurfaceGrid g;
  g.x.resize(static_cast<size_t>(outX));
  g.y.resize(static_cast<size_t>(outY));
  const double x0 = in.x.front(), x1 = in.x.back(), y0 = in.y.front(), y1 = in.y.back();
  // The last node is set to x1 itself because rounding in the formula could put it a hair outside,
  // where GSL answers with a domain error.
  for (int32_t i = 0; i < outX; ++i) g.x[i] = i == outX - 1 ? x1 : x0 + (x1 - x0) * i / (outX - 1);
  for (int32_t j = 0; j < outY; ++j) g.y[j] = j == outY - 1 ? y1 : y0 + (y1 - y0) * j / (outY - 1);
  g.z.resize(static_cast<size_t>(outX) * static_cast<size_t>(outY));
  for (int32_t j = 0; j < outY; ++j)
    for (int32_t i = 0; i < outX; ++i) {
      double v;
      if (gsl_spline2d_eval_e(spline.get(), g.x[i], g.y[j], ax.get(), ay.get(), &v) != GSL_SUCCESS)
        return false;
      g.z[static_cast<size_t>(j) * outX + i] = v;
    }
  *out = std::move(g);
  return true;
}

bool TruncateGrid(const SurfaceGrid& in, GridBound x0, GridBound x1, GridBound y0, GridBound y1,
                  SurfaceGrid* out) {
  const size_t nx = in.Nx(), ny = in.Ny();
  if (!out || in.z.size() != nx * ny) return false;
  // Bounds are inclusive, and two given ones may come in either order: 8 and 2 keep the same
  // values as 2 and 8.
  auto inside = [](double v, GridBound lo, GridBound hi) {
    double a = lo.value, b = hi.value;
    if (!lo.automatic && !hi.automatic && a > b) std::swap(a, b);
    return (lo.automatic || v >= a) && (hi.automatic || v <= b);
  };
  std::vector<size_t> keepX, keepY;
  for (size_t i = 0; i < nx; ++i)
    if (inside(in.x[i], x0, x1)) keepX.push_back(i);
  for (size_t j = 0; j < ny; ++j)
    if (inside(in.y[j], y0, y1)) keepY.push_back(j);
  if (keepX.empty() || keepY.empty()) return false;
  SurfaceGrid g;
  for (size_t i : keepX) g.x.push_back(in.x[i]);
  for (size_t j : keepY) g.y.push_back(in.y[j]);
  // Rows stay the outer loop so that the kept z values follow the layout SurfaceGrid prescribes
  // for the new, smaller nx.
  for (size_t j : keepY)
    for (size_t i : keepX) g.z.push_back(in.z[j * nx + i]);
  *out = std::move(g);
  return true;
}

namespace {

// The palette's colour names, in index order.
const char* const kColorNames[] = {"Black",      "Blue",      "Green",    "Cyan",
                                   "Red",        "Magenta",   "Brown",    "White",
                                   "Dark Gray",  "Lt Blue",   "Lt Green", "Lt Cyan",
                                   "Lt Red",     "Lt Magenta", "Yellow",  "Bright White"};

// Trims each field and drops empty ones, so "Red,,Blue" gives two fields. With commasOnly a name
// such as "Dark Gray" stays whole.
std::vector<std::string> Fields(const std::string& text, bool commasOnly) {
  std::vector<std::string> out;
  std::string field;
  auto flush = [&] {
    size_t b = field.find_first_not_of(" \t"), e = field.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(field.substr(b, e - b + 1));
    field.clear();
  };
  for (char c : text) {
    if (c == ',' || (!commasOnly && (c == ' ' || c == '\t'))) flush();
    else field += c;
  }
  flush();
  return out;
}

bool Number(const std::string& s, double* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  // The whole text must be consumed, so "5x" is no number, and "inf" or an overflowing "1e400" is
  // refused as not finite.
  return end && *end == '\0' && std::isfinite(*v);
}

bool ColorOf(const std::string& s, int16_t* color) {
  double v;
  if (Number(s, &v)) {
    if (v < -1 || v > 15 || v != std::floor(v)) return false;
    *color = static_cast<int16_t>(v);
    return true;
  }
  for (int16_t i = 0; i < 16; ++i) {
    const char* name = kColorNames[i];
    // The lengths must match first, since std::equal reads as many characters of name as s has.
    if (s.size() == std::strlen(name) &&
        std::equal(s.begin(), s.end(), name, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      *color = i;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<ColorLevel> ComputeColorLevels(const std::string& levels, const std::string& colors,
                                           double zmin, double zmax) {
  std::vector<double> values;
  const std::string text = levels;
  const size_t colon = text.find(':');
  double v;
  if (colon != std::string::npos) {
    std::vector<std::string> parts;
    std::string rest = text;
    size_t pos;
    while ((pos = rest.find(':')) != std::string::npos) {
      parts.push_back(rest.substr(0, pos));
      rest = rest.substr(pos + 1);
    }
    parts.push_back(rest);
    double a, b, step;
    // Each part is trimmed, and an empty one becomes "", which Number refuses.
    for (auto& p : parts) p = Fields(p, true).empty() ? "" : Fields(p, true)[0];
    // The sign of the step must lead from a towards b: 10:0:-5 gives 10, 5, 0, while 0:10:-5 is
    // refused.
    if (parts.size() != 3 || !Number(parts[0], &a) || !Number(parts[1], &b) ||
        !Number(parts[2], &step) || step == 0 || (b - a) / step < 0 || (b - a) / step > 1000)
      return {};
    // The small addition keeps an end that division just misses: 0:0.3:0.1 yields
    // 2.9999999999999996, which would floor to 2 and lose the level 0.3.
    const long n = static_cast<long>(std::floor((b - a) / step + 1e-9));
    for (long k = 0; k <= n; ++k) values.push_back(a + step * k);
  } else {
    std::vector<std::string> fields = Fields(text, false);
    // Only a lone whole number from 1 to 1000 without a point is a count; "5.0" is a single level
    // at 5. With "4" over 0 to 100 the levels are 0, 25, 50, 75 and 100.
    if (fields.size() == 1 && Number(fields[0], &v) && v == std::floor(v) && v >= 1 && v <= 1000 &&
        fields[0].find('.') == std::string::npos) {
      if (!std::isfinite(zmin) || !std::isfinite(zmax) || !(zmin < zmax)) return {};
      const int n = static_cast<int>(v);
      for (int k = 0; k <= n; ++k) values.push_back(zmin + (zmax - zmin) * k / n);
    } else {
      for (const std::string& f : fields) {
        if (!Number(f, &v)) return {};
        values.push_back(v);
      }
      // Colours are dealt out by position, so they follow the sorted levels and not the order
      // typed.
      std::sort(values.begin(), values.end());
    }
  }
  if (values.empty()) return {};
  std::vector<int16_t> palette;
  for (const std::string& f : Fields(colors, true)) {
    int16_t c;
    if (!ColorOf(f, &c)) return {};
    palette.push_back(c);
  }
  std::vector<ColorLevel> out;
  for (size_t k = 0; k < values.size(); ++k) {
    // Without a colour text, indexes run 1 to 15 and start again at 1, never using 0 (Black). A
    // text "Red, Blue" gives 4, 1, 4 and so on.
    const int16_t c = palette.empty() ? static_cast<int16_t>(1 + k % 15) : palette[k % palette.size()];
    out.push_back({values[k], c});
  }
  return out;
}

}  // namespace qvgr
