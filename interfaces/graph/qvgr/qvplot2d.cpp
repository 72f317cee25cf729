/*
 * Turns the data columns of a 2D plot into drawing calls and tells beforehand which range of X and
 * Y they need. One table row per kind of plot holds the functions for its extent, its drawing, the
 * room of its marks and, for bars and slices, its shapes; the public functions at the end look the
 * row up by id and call through it. Extent and drawing derive their bins, stacks, boxes or scores
 * separately but through the same helpers, so a change to a helper moves both. Drawing goes
 * through one shared drawing state whose colour, line and fill settings stay in force until set
 * again, so helpers set what they need just before they draw. Missing values travel as NaN and are
 * dropped or break a line at the point of use.
 */
#include "qvplot2d.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fit.h>
#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace qvgr {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The fill and line colours users cycle through, after the plot's own.
const int16_t kCycle[] = {9, 13, 14, 11, 5, 3, 1, 7, 12, 10};
const int16_t kLineCycle[] = {4, 1, 5, 3, 8, 2, 6, 13};

// Series 0 keeps the plot's own colour and later ones walk the rest of the cycle, wrapping at its
// end. With own 13 and the fill cycle, nine colours remain: series 1 gets 9, series 9 gets 10 and
// series 10 gets 9 again. The remainder needs a non-empty rest, so a cycle must hold some colour
// other than the plot's own.
int16_t Cycled(const int16_t* cycle, size_t n, int16_t own, size_t k) {
  if (k == 0) return own;
  // The cycle without the plot's own colour, so that no two series match.
  std::vector<int16_t> rest;
  for (size_t i = 0; i < n; ++i)
    if (cycle[i] != own) rest.push_back(cycle[i]);
  return rest[(k - 1) % rest.size()];
}

int16_t SeriesLineColor(int16_t own, size_t k) {
  return Cycled(kLineCycle, sizeof kLineCycle / sizeof kLineCycle[0], own, k);
}

// ---------------------------------------------------------------- reading

// A part of a source, still read where it is kept.
class SubSpans : public QvSpanSource {
 public:
  // Keeps its own copy of the Series record, so a caller may pass a local one, as DrawXY does with
  // its shortened X.
  explicit SubSpans(const Series& s) : m_s(s) {}
  int64_t Count() const override { return m_s.source ? m_s.count : 0; }
  // Positions count from the start of the part, not of the source. With first 100 and count 50,
  // asking for 40 reads the source from 140 and answers at most 10, however long the source's own
  // span is. Outside the part the answer is 0 and data is left untouched.
  int64_t Span(int64_t first, const float** data) const override {
    if (!m_s.source || first < 0 || first >= m_s.count) return 0;
    int64_t n = m_s.source->Span(m_s.first + first, data);
    return std::min(n, m_s.count - first);
  }

 private:
  Series m_s;
};

// Copies a series into doubles, span by span, because a source may hand out its values in several
// pieces. The result has exactly count values, or none when there is no source.
std::vector<double> Read(const Series& s) {
  std::vector<double> out;
  if (!s.source || s.count <= 0) return out;
  out.reserve(static_cast<size_t>(s.count));
  SubSpans sub(s);
  for (int64_t i = 0; i < s.count;) {
    const float* p = nullptr;
    const int64_t n = sub.Span(i, &p);
    // A source that stops delivering would otherwise keep the loop at the same i for ever.
    if (n <= 0 || !p) break;
    for (int64_t k = 0; k < n; ++k) out.push_back(p[k]);
    i += n;
  }
  // Pads with NaN when the source ended early, so that row i still means the same row in every
  // dimension read this way.
  out.resize(static_cast<size_t>(s.count), std::nan(""));
  return out;
}

// The pointer reaches into the plot data and holds only as long as that does. Further columns of
// the dimension are ignored here.
const Series* First(const PlotData& d, int dim) { return d.Has(dim) ? &d.dims[dim][0] : nullptr; }

std::vector<double> ReadDim(const PlotData& d, int dim) {
  const Series* s = First(d, dim);
  return s ? Read(*s) : std::vector<double>();
}

// The x values of a plot: its first dimension, else the row numbers.
std::vector<double> XValues(const PlotData& d, size_t n) {
  // The n given matters only when row numbers stand in: a bound X column keeps its own length.
  // Callers therefore check i against both sizes, or resize the result as MakeStack does.
  std::vector<double> x = ReadDim(d, 0);
  if (x.empty()) {
    x.resize(n);
    std::iota(x.begin(), x.end(), 1.0);
  }
  return x;
}

bool Finite(double v) { return std::isfinite(v); }

// Every value of every column of a dimension, one after the other.
std::vector<double> AllValues(const PlotData& d, int dim) {
  std::vector<double> all;
  if (dim < 0 || dim > 3) return all;
  for (const Series& s : d.dims[dim]) {
    std::vector<double> v = Read(s);
    all.insert(all.end(), v.begin(), v.end());
  }
  return all;
}

// Unlike AllValues this does not check the dimension, which must be 0 to 3. Empty columns stay in
// the result as empty vectors, so the index remains the series number.
std::vector<std::vector<double>> Columns(const PlotData& d, int dim) {
  std::vector<std::vector<double>> out;
  for (const Series& s : d.dims[dim]) out.push_back(Read(s));
  return out;
}

// Takes its argument by value and returns the finite values in ascending order. Non-finite values
// have to go first, since NaN compares false with everything and std::sort needs a consistent
// order. The result may be shorter than the input and no longer matches row numbers.
std::vector<double> Sorted(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double e) { return !Finite(e); }), v.end());
  std::sort(v.begin(), v.end());
  return v;
}

// The quantile of sorted values by linear interpolation between ranks.
double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return std::nan("");
  // The rank is fractional: for 1, 2, 3, 4 and q 0.25, h is 0.75, so the answer lies three
  // quarters of the way from 1 to 2, at 1.75.
  const double h = (sorted.size() - 1) * q;
  const size_t lo = static_cast<size_t>(std::floor(h));
  // At q 1 lo is already the last index, and the clamp keeps hi from reading past it.
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (h - lo) * (sorted[hi] - sorted[lo]);
}

// The narrowest distance between neighbouring x values (1 with fewer than
// two): the room a bar has.
double Spacing(const std::vector<double>& x) {
  std::vector<double> s = Sorted(x);
  double best = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const double d = s[i] - s[i - 1];
    // Equal neighbours give 0 and are passed over, so repeated x values do not shrink bars to
    // nothing. A best of 0 means that no distance has been found yet, which is also how the
    // fallback to 1 below is chosen when all x are equal.
    if (d > 0 && (best == 0 || d < best)) best = d;
  }
  return best > 0 ? best : 1.0;
}

// ---------------------------------------------------------------- derived data

struct Histogram {
  // Bin k runs from start + k * width up to, but not including, the start of bin k + 1. Empty
  // counts mean that there was no finite value.
  double start = 0, width = 1;
  std::vector<double> counts;
};

Histogram MakeHistogram(const std::vector<double>& values) {
  Histogram h;
  std::vector<double> v = Sorted(values);
  if (v.empty()) return h;
  // Sturges' rule gives the wanted number of bins: 100 values have a log2 of about 6.64, rounded
  // up to 7, plus 1 makes 8. It only guides the choice of width; the real number of bins follows
  // from that width below.
  const size_t bins = static_cast<size_t>(std::ceil(std::log2(static_cast<double>(v.size())))) + 1;
  double lo = v.front(), hi = v.back();
  // Values that are all equal span no range, so a range of 1 is put around them before a step is
  // chosen and divided by.
  if (hi == lo) {
    lo -= 0.5;
    hi += 0.5;
  }
  h.width = NiceStep(static_cast<int>(bins), lo, hi);
  // Starting on a multiple of the width puts the bin edges on round numbers and at or below the
  // smallest value.
  h.start = std::floor(lo / h.width) * h.width;
  // The extra bin holds a largest value that falls on an edge. From 3 to 20 with width 5 the start
  // is 0 and there are 4 + 1 bins, so 20 lands in the last one, from 20 to 25.
  const size_t n = static_cast<size_t>(std::floor((hi - h.start) / h.width)) + 1;
  h.counts.assign(std::min<size_t>(n, 10000), 0.0);
  for (double e : v) {
    size_t k = static_cast<size_t>(std::floor((e - h.start) / h.width));
    // Keeps the index inside the array when the number of bins was cut at 10000; what lies beyond
    // is counted in the last bin.
    if (k >= h.counts.size()) k = h.counts.size() - 1;
    h.counts[k] += 1;
  }
  return h;
}

// low and high are the ends of the whiskers. With any false the column had no finite value and the
// numbers mean nothing.
struct Box {
  double q1 = 0, median = 0, q3 = 0, low = 0, high = 0;
  std::vector<double> outliers;
  bool any = false;
};

Box MakeBox(const std::vector<double>& values) {
  Box b;
  std::vector<double> v = Sorted(values);
  if (v.empty()) return b;
  b.any = true;
  b.q1 = Quantile(v, 0.25);
  b.median = Quantile(v, 0.5);
  b.q3 = Quantile(v, 0.75);
  // Values more than 1.5 times the interquartile range outside the box count as outliers. For 1,
  // 2, 3, 4, 100 the quartiles are 2 and 4, the limits are -1 and 7, so 100 is an outlier and the
  // whiskers end at 1 and 4.
  const double iqr = b.q3 - b.q1, lf = b.q1 - 1.5 * iqr, uf = b.q3 + 1.5 * iqr;
  // Starting at the quartiles keeps a whisker from ending inside the box. For 0, 0, 0, 10 the
  // upper quartile is 2.5 and the limit 6.25; 10 is an outlier and the next value is 0, so high
  // stays at 2.5.
  b.low = b.q1;
  b.high = b.q3;
  for (double e : v) {
    if (e < lf || e > uf) b.outliers.push_back(e);
    else {
      b.low = std::min(b.low, e);
      b.high = std::max(b.high, e);
    }
  }
  return b;
}

// Stacked sums: for each x the running positive and negative totals.
struct Stack {
  // Every series has as many entries as x, with NaN in both lo and hi where its value is missing.
  // lo is where the piece begins and hi where it ends, so for a negative value hi lies below lo.
  std::vector<double> x;
  std::vector<std::vector<double>> lo, hi;  // per series, per x
};

// Piles the Y columns up at each x. Plots that do not stack use it too and get the single value
// back as hi - lo.
Stack MakeStack(const PlotData& d, bool percent) {
  Stack st;
  std::vector<std::vector<double>> ys = Columns(d, 1);
  size_t n = 0;
  for (const auto& y : ys) n = std::max(n, y.size());
  st.x = XValues(d, n);
  // Brings X to the length of the longest Y column, cutting it or filling it with NaN, so that one
  // index serves x, lo and hi.
  st.x.resize(n, std::nan(""));
  std::vector<double> pos(n, 0.0), neg(n, 0.0), total(n, 0.0);
  // Shares are taken of the sum of absolute values: 1 and 3 become 25 and 75, 1 and -3 become 25
  // and -75. The totals must be complete before the first series is stacked.
  if (percent)
    for (const auto& y : ys)
      for (size_t i = 0; i < y.size(); ++i)
        if (Finite(y[i])) total[i] += std::fabs(y[i]);
  for (const auto& y : ys) {
    std::vector<double> lo(n, std::nan("")), hi(n, std::nan(""));
    for (size_t i = 0; i < y.size(); ++i) {
      // A missing value leaves the running totals alone, so the next series rests on the one
      // before the gap.
      if (!Finite(y[i])) continue;
      double v = y[i];
      if (percent) v = total[i] > 0 ? 100.0 * v / total[i] : 0;
      // Positive and negative values grow away from 0 in separate stacks. The values 2, -1 and 3
      // at one x give the pieces 0 to 2, 0 to -1 and 2 to 5.
      double& base = v >= 0 ? pos[i] : neg[i];
      lo[i] = base;
      base += v;
      hi[i] = base;
    }
    st.lo.push_back(std::move(lo));
    st.hi.push_back(std::move(hi));
  }
  return st;
}

// The line is c0 + c1 * x. Both numbers may be used only when ok is set.
struct Fit {
  double c0 = 0, c1 = 0;
  bool ok = false;
};

// Uses the rows where both x and y are finite and leaves ok false when fewer than two remain.
Fit LeastSquares(const std::vector<double>& x, const std::vector<double>& y) {
  Fit f;
  std::vector<double> xs, ys;
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    if (Finite(x[i]) && Finite(y[i])) {
      xs.push_back(x[i]);
      ys.push_back(y[i]);
    }
  if (xs.size() < 2) return f;
  double cov00, cov01, cov11, sumsq;
  // GSL's default error handler ends the program, so it is switched off for the call and the
  // previous one is put back right after, before any return.
  gsl_error_handler_t* old = gsl_set_error_handler_off();
  const int status = gsl_fit_linear(xs.data(), 1, ys.data(), 1, xs.size(), &f.c0, &f.c1, &cov00,
                                    &cov01, &cov11, &sumsq);
  gsl_set_error_handler(old);
  // Success alone is not enough: with all x equal the slope comes from 0 / 0 and is not finite,
  // and such a line must not be drawn.
  f.ok = status == GSL_SUCCESS && Finite(f.c0) && Finite(f.c1);
  return f;
}

// Normal quantiles of sorted values (Blom's plotting positions).
std::vector<double> NormalScores(size_t n) {
  // The scores depend only on n, and rank i belongs to the i-th smallest value, so they pair with
  // sorted data. For n = 3 the probabilities are about 0.19, 0.5 and 0.81, which puts the middle
  // score at 0. They stay strictly between 0 and 1, so every score is finite.
  std::vector<double> q(n);
  for (size_t i = 0; i < n; ++i)
    q[i] = gsl_cdf_ugaussian_Pinv((i + 1 - 0.375) / (n + 0.25));
  return q;
}

// Points of a natural cubic spline through (x, y) sorted by x, `per`
// points a segment; the points themselves when the spline cannot be made.
std::vector<std::pair<double, double>> SplinePoints(const std::vector<double>& x,
                                                    const std::vector<double>& y) {
  // The map sorts by x and keeps the first y of a repeated x, because GSL needs strictly
  // increasing x values. Rows with a missing value are left out, so the curve runs across the gap
  // instead of breaking there.
  std::map<double, double> byX;
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    if (Finite(x[i]) && Finite(y[i])) byX.emplace(x[i], y[i]);
  std::vector<double> xs, ys;
  for (const auto& [a, b] : byX) {
    xs.push_back(a);
    ys.push_back(b);
  }
  std::vector<std::pair<double, double>> out;
  // GSL's cubic spline needs at least three points; with fewer the points themselves are joined by
  // straight lines.
  if (xs.size() < 3) {
    for (size_t i = 0; i < xs.size(); ++i) out.emplace_back(xs[i], ys[i]);
    return out;
  }
  gsl_error_handler_t* old = gsl_set_error_handler_off();
  gsl_spline* spline = gsl_spline_alloc(gsl_interp_cspline, xs.size());
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  if (spline && acc && gsl_spline_init(spline, xs.data(), ys.data(), xs.size()) == GSL_SUCCESS) {
    // Aims at about 2000 points for the whole curve but at least two a segment: 10 data points
    // give 200 steps each, 1500 give 2.
    const size_t per = std::max<size_t>(2, 2000 / xs.size());
    for (size_t i = 0; i + 1 < xs.size(); ++i)
      for (size_t k = 0; k < per; ++k) {
        const double t = xs[i] + (xs[i + 1] - xs[i]) * k / per;
        out.emplace_back(t, gsl_spline_eval(spline, t, acc));
      }
    // Each segment above contributes its start but not its end, so the last data point has to be
    // added by itself.
    out.emplace_back(xs.back(), ys.back());
  } else {
    for (size_t i = 0; i < xs.size(); ++i) out.emplace_back(xs[i], ys[i]);
  }
  // Both outcomes come through here, so the objects are freed and the previous error handler is
  // restored whether or not the spline was made.
  if (acc) gsl_interp_accel_free(acc);
  if (spline) gsl_spline_free(spline);
  gsl_set_error_handler(old);
  return out;
}

// ---------------------------------------------------------------- drawing helpers

void SetLine(const PlotStyle& s, int16_t color) {
  QvSetColor(color);
  QvSetLineStyle(s.lineStyle);
  QvSetLineWidth(s.lineWidth);
}

// A line style of 0 or the colour none switches lines off; the fills drawn with them then have no
// outline.
bool LineOn(const PlotStyle& s) { return s.lineStyle > 0 && s.lineColor != QV_COLOR_NONE; }
bool SymbolsOn(const PlotStyle& s) {
  return s.showSymbols > 0 && s.symbolShape >= 0 && s.symbolColor != QV_COLOR_NONE;
}

// Shares the current colour and line width with SetLine, so switching between lines and symbols
// needs the matching call each time.
void SetSymbols(const PlotStyle& s, int16_t color) {
  QvSetColor(color);
  QvSetSymbolSize(s.symbolSize);
  QvSetSymbolShape(s.symbolShape);
  QvSetLineWidth(s.symbolLineWidth);
}

// Does no checking of its own. Runs, Symbol, FillBox and ErrorBar test the mapped position
// instead, which covers both missing data and values that the axis map turns into something not
// finite.
QPointF Dev(const PlotFrame& f, double x, double y) { return {f.mx.Map(x), f.my.Map(y)}; }

// The device position of the value 0 on an axis, or the axis end for a log
// axis, where 0 is not.
double Base(const QvAxisMap& m, double lowEnd) { return m.log ? lowEnd : m.Map(0.0); }
double BaseY(const PlotFrame& f) { return Base(f.my, f.area.bottom()); }
double BaseX(const PlotFrame& f) { return Base(f.mx, f.area.left()); }

void Polyline(const std::vector<QPointF>& pts) {
  if (pts.size() >= 2) QvDrawPolylinePoints(pts.data(), static_cast<int>(pts.size()));
}

// A line in runs between missing points.
void Runs(const PlotFrame& f, const std::vector<std::pair<double, double>>& pts) {
  // Rows 1, 2, missing, 4, 5 come out as two polylines, 1 to 2 and 4 to 5. A single point between
  // two gaps draws nothing, since Polyline needs two.
  std::vector<QPointF> run;
  for (const auto& [x, y] : pts) {
    const QPointF p = Dev(f, x, y);
    if (!Finite(p.x()) || !Finite(p.y())) {
      Polyline(run);
      run.clear();
      continue;
    }
    run.push_back(p);
  }
  Polyline(run);
}

void FillBox(const PlotStyle& s, int16_t fill, const QRectF& r) {
  if (!Finite(r.left()) || !Finite(r.right()) || !Finite(r.top()) || !Finite(r.bottom())) return;
  QvSetFill(fill, s.fillPattern, s.patternColor);
  if (LineOn(s)) SetLine(s, s.lineColor);
  else QvSetLineStyle(0);
  // The corners come from axis maps and may be in either order, for instance for a negative bar or
  // a reversed axis; normalizing makes width and height positive.
  QvFillRect(r.normalized());
}

void Symbol(const PlotStyle& s, QPointF p) {
  if (Finite(p.x()) && Finite(p.y())) QvDrawSymbol(static_cast<float>(p.x()), static_cast<float>(p.y()), s.symbolShape);
}

// ---------------------------------------------------------------- extents

void ExtentOf(const std::vector<double>& v, DataExtent* e) {
  for (double d : v) e->Add(d);
}

// Without an X column the range runs from 1 to the longest Y column's row count, including rows
// whose Y is missing.
void RowsExtent(const PlotData& d, DataExtent* x) {
  if (d.Has(0)) {
    ExtentOf(ReadDim(d, 0), x);
    return;
  }
  int64_t n = 0;
  for (const Series& s : d.dims[1]) n = std::max(n, s.count);
  if (n > 0) {
    x->Add(1.0);
    x->Add(static_cast<double>(n));
  }
}

// Sources without a copy: the extent of one column through its spans.
void SpanExtent(const Series& s, DataExtent* e) {
  SubSpans sub(s);
  for (int64_t i = 0; i < sub.Count();) {
    const float* p = nullptr;
    const int64_t n = sub.Span(i, &p);
    if (n <= 0 || !p) break;
    for (int64_t k = 0; k < n; ++k) e->Add(p[k]);
    i += n;
  }
}

// ---------------------------------------------------------------- the kinds
//
// Each kind is one row of the table at the end: its palette entry, the
// extent of its data and its drawing. The kinds that differ only in a
// direction or a way of stacking share one function, told the difference
// by a template argument in their rows.

using Points = std::vector<std::pair<double, double>>;

// The whole data range of the plots whose x is their first column (or the
// row numbers), read where the columns keep their values.
void XYExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  if (d.Has(0)) SpanExtent(d.dims[0][0], x);
  else RowsExtent(d, x);
  for (const Series& s : d.dims[1]) SpanExtent(s, y);
}

// The plots that stand on 0.
void FromZeroExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  RowsExtent(d, x);
  for (const Series& s : d.dims[1]) SpanExtent(s, y);
  y->includeZero = true;
}

// Positions that bars are drawn at, with room for half a bar at both ends.
void PositionsExtent(const std::vector<double>& at, DataExtent* e, bool ends) {
  // Adds the positions themselves and then half the narrowest spacing beyond each end: positions
  // 1, 2 and 4 give 0.5 to 4.5. Bars are 0.8 of the spacing wide, so the outermost ones fit.
  ExtentOf(at, e);
  if (ends && e->any) {
    const double room = Spacing(at) * 0.5;
    e->Add(e->lo - room);
    e->Add(e->hi + room);
  }
}

// Draws each Y column against the one shared X column, reading both where they are kept. The line
// goes first so that the symbols lie on top of it. With cycleLines the line colours differ by
// series while the symbols keep one colour.
template <bool cycleLines>
void DrawXY(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  for (const Series& y : d.dims[1]) {
    const Series* x = First(d, 0);
    SubSpans ys(y);
    std::unique_ptr<SubSpans> xs;
    if (x) {
      Series xx = *x;
      // X is cut to the length of this Y column, so no X rows without a partner are handed on.
      xx.count = std::min(xx.count, y.count);
      xs = std::make_unique<SubSpans>(xx);
    }
    // The series number is the distance of y from the first element, so the loop variable must
    // stay a reference; a copy would give a meaningless index.
    const int16_t color = cycleLines ? SeriesLineColor(s.lineColor, &y - &d.dims[1][0]) : s.lineColor;
    if (LineOn(s)) {
      SetLine(s, color);
      QvDrawLinePlot(xs.get(), ys, f.mx, f.my);
    }
    if (SymbolsOn(s)) {
      SetSymbols(s, s.symbolColor);
      QvDrawMarkerPlot(xs.get(), ys, f.mx, f.my);
    }
  }
}

// Puts a corner between neighbouring points. From (1, 10) to (2, 20) it is (2, 10) when the
// horizontal part comes first and (1, 20) otherwise. A missing value makes its corner missing too,
// so Runs breaks the line there.
template <bool horizontalFirst>
Points StepPoints(const std::vector<double>& x, const std::vector<double>& y) {
  Points pts;
  for (size_t i = 0; i < y.size() && i < x.size(); ++i) {
    if (i > 0) {
      if (horizontalFirst) pts.emplace_back(x[i], y[i - 1]);
      else pts.emplace_back(x[i - 1], y[i]);
    }
    pts.emplace_back(x[i], y[i]);
  }
  return pts;
}

// A line through points made from the data (a spline, steps), and the
// data's own symbols.
template <Points (*Make)(const std::vector<double>&, const std::vector<double>&)>
void DrawDerivedLine(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  for (const Series& ys : d.dims[1]) {
    std::vector<double> y = Read(ys);
    std::vector<double> x = XValues(d, y.size());
    const Points pts = Make(x, y);
    if (LineOn(s)) {
      SetLine(s, s.lineColor);
      Runs(f, pts);
    }
  }
  if (SymbolsOn(s)) {
    // DrawXY with the line style at 0 draws just the symbols, at the data's own points rather than
    // the derived ones. It runs after the loop so that no series' line covers them.
    PlotStyle symbolsOnly = s;
    symbolsOnly.lineStyle = 0;
    DrawXY<false>(d, symbolsOnly, f);
  }
}

// What sets the bar charts (and the stacked area) apart.
struct BarKind {
  // Passed as a template argument by value, which requires public members of simple types; a
  // string or vector member would no longer compile there. Members left out of an initializer keep
  // these defaults.
  bool horizontal = false;  // along the Y axis
  bool stacked = false;     // each series on the ones before it
  bool grouped = false;     // the series side by side at each x
  bool percent = false;     // stacked to 100 at each x
  bool ends = true;         // half a bar's room beyond the first and last x
};

template <BarKind k>
void StackExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  // Horizontal bars swap the roles of the axes: positions then go to Y and values to X.
  DataExtent* pos = k.horizontal ? y : x;
  DataExtent* val = k.horizontal ? x : y;
  const Stack st = MakeStack(d, k.percent);
  PositionsExtent(st.x, pos, k.ends);
  for (size_t s = 0; s < st.lo.size(); ++s)
    for (size_t i = 0; i < st.x.size(); ++i) {
      if (k.stacked) {
        val->Add(st.lo[s][i]);
        val->Add(st.hi[s][i]);
      } else {
        // Takes the series' own value back out of the stack: 3 stacked on 2 runs from 2 to 5 and
        // gives 3 again.
        val->Add(st.hi[s][i] - st.lo[s][i]);
      }
    }
  val->includeZero = true;
}

// One filled shape of a plot (a bar, a slice) and its fill colour.
struct Shape {
  int16_t fill;
  QRectF box;          // a bar, where there is no slice
  QPainterPath slice;  // a pie slice
  QPointF centre;      // where a slice's selection mark goes
};
using Shapes = std::vector<Shape>;

// Builds the bars in device coordinates, one whole series after the other. Without stacking or
// grouping all series share the same place at an x, so later ones are painted over earlier ones.
template <BarKind kind>
Shapes BarShapes(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  Shapes out;
  const Stack st = MakeStack(d, kind.percent);
  // Four fifths of the narrowest spacing, which leaves a gap between neighbouring bars.
  const double room = Spacing(st.x) * 0.8;
  const size_t series = st.lo.size();
  for (size_t k = 0; k < series; ++k) {
    const int16_t fill = SeriesColor(s.fillColor, k);
    for (size_t i = 0; i < st.x.size(); ++i) {
      double lo = 0, hi;
      if (kind.stacked) {
        lo = st.lo[k][i];
        hi = st.hi[k][i];
      } else {
        hi = st.hi[k][i] - st.lo[k][i];  // the value itself
      }
      // Where a value is missing MakeStack left lo and hi both NaN, so testing hi covers both.
      if (!Finite(hi) || !Finite(st.x[i])) continue;
      double c = st.x[i], w = room;
      if (kind.grouped && series > 1) {
        // Divides the room evenly among the series. At x = 3 with room 0.8 and two series each bar
        // is 0.4 wide and the centres are 2.8 and 3.2.
        w = room / series;
        c = st.x[i] - room / 2 + w * (k + 0.5);
      }
      QRectF r;
      if (kind.horizontal) {
        // A bar that is not stacked starts at the axis base, which for a log axis is its low end
        // because 0 has no place there. A stacked one starts where the piece below it ends.
        const double x0 = kind.stacked || lo != 0 ? f.mx.Map(lo) : BaseX(f);
        r = QRectF(QPointF(x0, f.my.Map(c - w / 2)), QPointF(f.mx.Map(hi), f.my.Map(c + w / 2)));
      } else {
        const double y0 = kind.stacked || lo != 0 ? f.my.Map(lo) : BaseY(f);
        r = QRectF(QPointF(f.mx.Map(c - w / 2), y0), QPointF(f.mx.Map(c + w / 2), f.my.Map(hi)));
      }
      out.push_back({fill, r, {}, {}});
    }
  }
  return out;
}

void FillShapes(const PlotStyle& s, const Shapes& shapes) {
  for (const Shape& shape : shapes) {
    // An empty slice path marks the shape as a bar; ShapeMarks decides by the same test.
    if (shape.slice.isEmpty()) {
      FillBox(s, shape.fill, shape.box);
      continue;
    }
    QvSetFill(shape.fill, s.fillPattern, s.patternColor);
    if (LineOn(s)) SetLine(s, s.lineColor);
    else QvSetLineStyle(0);
    QvFillPath(shape.slice);
  }
}

// The shape function named here is the one the table row also gives to ShapeMarks, which keeps
// selection marks on the shapes as drawn.
template <Shapes (*shapes)(const PlotData&, const PlotStyle&, const PlotFrame&)>
void DrawShapes(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  FillShapes(s, shapes(d, s, f));
}

template <bool stacked>
void DrawAreas(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  const Stack st = MakeStack(d, false);
  for (size_t k = 0; k < st.lo.size(); ++k) {
    std::vector<QPointF> top, bottom;
    for (size_t i = 0; i < st.x.size(); ++i) {
      const double hi = stacked ? st.hi[k][i] : st.hi[k][i] - st.lo[k][i];
      // Missing points are left out of both edges, so the area spans the gap in a straight line
      // instead of splitting.
      if (!Finite(hi) || !Finite(st.x[i])) continue;
      top.push_back(Dev(f, st.x[i], hi));
      bottom.push_back(QPointF(f.mx.Map(st.x[i]), stacked ? f.my.Map(st.lo[k][i]) : BaseY(f)));
    }
    if (top.size() < 2) continue;
    std::vector<QPointF> poly = top;
    // The lower edge is added backwards, which makes one closed outline: left to right along the
    // top, then right to left along the bottom.
    poly.insert(poly.end(), bottom.rbegin(), bottom.rend());
    QvSetFill(SeriesColor(s.fillColor, k), s.fillPattern, s.patternColor);
    // The fill gets no outline, since that would also run down the sides and along the base; the
    // line is drawn along the top edge alone.
    QvSetLineStyle(0);
    QvFillPolygon(poly.data(), static_cast<int>(poly.size()));
    if (LineOn(s)) {
      SetLine(s, s.lineColor);
      Polyline(top);
    }
  }
}

// Draws from a to b with a cross stroke at each end. cap is half the length of that stroke in
// device units, and 0 or less leaves the strokes out.
void ErrorBar(const PlotStyle& s, QPointF a, QPointF b, bool vertical, double cap) {
  if (!Finite(a.x()) || !Finite(a.y()) || !Finite(b.x()) || !Finite(b.y())) return;
  QvDrawLine(a, b, 3);
  QvResetStroke(0);
  if (cap <= 0) return;
  for (QPointF e : {a, b}) {
    if (vertical) QvDrawLine({e.x() - cap, e.y()}, {e.x() + cap, e.y()}, 3);
    else QvDrawLine({e.x(), e.y() - cap}, {e.x(), e.y() + cap}, 3);
    QvResetStroke(0);
  }
}

// Which dimensions hold an error plot's errors (-1: none): the X error, and
// the Y error below and above the point.
struct ErrorKind {
  // below and above must be set together. The code tests only below, and with above left at -1 the
  // upper error would read as missing and no bar would be drawn.
  int x = -1, below = -1, above = -1;
};

// The errors of the data dimensions 2 and 3, by dimension.
struct Errors {
  // Entries 0 and 1 stay empty so that the dimension numbers of an ErrorKind can be used as
  // indexes without conversion.
  std::vector<double> dims[4];
  explicit Errors(const PlotData& d) : dims{{}, {}, ReadDim(d, 2), ReadDim(d, 3)} {}
  // The error of row i, or `none` where the dimension has none.
  double At(int dim, size_t i, double none) const {
    if (dim < 0 || dim > 3) return none;
    return i < dims[dim].size() ? dims[dim][i] : none;
  }
};

template <ErrorKind k>
void ErrorExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  std::vector<double> yv = ReadDim(d, 1), xv = XValues(d, yv.size());
  const Errors e(d);
  for (size_t i = 0; i < yv.size() && i < xv.size(); ++i) {
    if (!Finite(xv[i]) || !Finite(yv[i])) continue;
    x->Add(xv[i]);
    y->Add(yv[i]);
    // An error column that is too short counts as 0 here, which adds the point itself again. A
    // value of 10 with errors 2 below and 3 above widens the range to 8 and 13.
    if (k.x >= 0) {
      x->Add(xv[i] - e.At(k.x, i, 0.0));
      x->Add(xv[i] + e.At(k.x, i, 0.0));
    }
    if (k.below >= 0) {
      y->Add(yv[i] - e.At(k.below, i, 0.0));
      y->Add(yv[i] + e.At(k.above, i, 0.0));
    }
  }
}

template <ErrorKind k>
void DrawErrors(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  std::vector<double> y = ReadDim(d, 1);
  std::vector<double> x = XValues(d, y.size());
  const Errors e(d);
  const double none = std::nan("");
  // Half a symbol's size, converted from inches to device units. CapRoom reserves the same half
  // size around the plot.
  const double cap = s.symbolSize * QvGetDrawState()->unitsPerInch / 2;
  auto at = [none](const std::vector<double>& v, size_t i) { return i < v.size() ? v[i] : none; };
  if (LineOn(s)) {
    SetLine(s, s.lineColor);
    for (size_t i = 0; i < y.size(); ++i) {
      const double xi = at(x, i), yi = y[i];
      if (!Finite(xi) || !Finite(yi)) continue;
      if (k.below >= 0) {
        const double lower = e.At(k.below, i, none), upper = e.At(k.above, i, none);
        // A missing error drops only this bar; the point's symbol is still drawn below, as is its
        // other error bar.
        if (Finite(lower) && Finite(upper))
          ErrorBar(s, Dev(f, xi, yi - lower), Dev(f, xi, yi + upper), true, cap);
      }
      if (k.x >= 0) {
        const double xe = e.At(k.x, i, none);
        if (Finite(xe)) ErrorBar(s, Dev(f, xi - xe, yi), Dev(f, xi + xe, yi), false, cap);
      }
    }
  }
  if (SymbolsOn(s)) {
    SetSymbols(s, s.symbolColor);
    for (size_t i = 0; i < y.size(); ++i) Symbol(s, Dev(f, at(x, i), y[i]));
  }
}

// HLC: x, high, low, close; OHLC: open, high, low, close at the row numbers.
template <bool ohlc>
void HighLowExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  std::vector<double> high = ReadDim(d, 1);
  // Dimension 0 holds opening prices here, so it belongs to the Y range, and X covers the row
  // numbers with half a step at either end.
  if (ohlc) {
    x->Add(0.5);
    x->Add(high.size() + 0.5);
    ExtentOf(ReadDim(d, 0), y);
  } else {
    PositionsExtent(XValues(d, high.size()), x, true);
  }
  ExtentOf(high, y);
  ExtentOf(ReadDim(d, 2), y);
  ExtentOf(ReadDim(d, 3), y);
}

template <bool ohlc>
void DrawHighLow(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  std::vector<double> a = ReadDim(d, 0), high = ReadDim(d, 1), low = ReadDim(d, 2),
                      close = ReadDim(d, 3);
  const size_t n = std::min(high.size(), low.size());
  // For HLC dimension 0 is X; for OHLC it is the open price and x is left empty, which leads to
  // the row numbers below. An HLC plot without an X column takes the same way.
  std::vector<double> x = ohlc ? std::vector<double>() : a;
  if (x.empty()) {
    x.resize(n);
    std::iota(x.begin(), x.end(), 1.0);
  }
  // The axis map's factor b turns the data spacing into device units. At 0.3 of the spacing, a
  // close tick to the right and the next row's open tick to the left do not meet.
  const double tick = std::fabs(f.mx.b) * Spacing(x) * 0.3;
  if (!LineOn(s)) return;
  SetLine(s, s.lineColor);
  for (size_t i = 0; i < n && i < x.size(); ++i) {
    const QPointF h = Dev(f, x[i], high[i]), l = Dev(f, x[i], low[i]);
    // The low point shares its x with the high one, so only its y needs a test of its own.
    if (!Finite(h.x()) || !Finite(h.y()) || !Finite(l.y())) continue;
    QvDrawLine(h, l, 3);
    QvResetStroke(0);
    if (i < close.size() && Finite(close[i])) {
      const QPointF c = Dev(f, x[i], close[i]);
      QvDrawLine(c, {c.x() + tick, c.y()}, 3);
      QvResetStroke(0);
    }
    if (ohlc && i < a.size() && Finite(a[i])) {
      const QPointF o = Dev(f, x[i], a[i]);
      QvDrawLine({o.x() - tick, o.y()}, o, 3);
      QvResetStroke(0);
    }
  }
}

// Each column is binned by itself, so columns may differ in bin width and start. The X range ends
// at the far edge of the last bin, not at the largest value.
void HistogramExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  for (const Series& s : d.dims[0]) {
    Histogram h = MakeHistogram(Read(s));
    if (h.counts.empty()) continue;
    x->Add(h.start);
    x->Add(h.start + h.width * h.counts.size());
    y->Add(0.0);
    y->Add(*std::max_element(h.counts.begin(), h.counts.end()));
  }
  y->includeZero = true;
}

Shapes HistogramShapes(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  Shapes out;
  for (size_t k = 0; k < d.dims[0].size(); ++k) {
    Histogram h = MakeHistogram(Read(d.dims[0][k]));
    for (size_t b = 0; b < h.counts.size(); ++b) {
      // Empty bins give no shape, so they get neither a bar nor selection marks.
      if (h.counts[b] <= 0) continue;
      const double x0 = h.start + b * h.width;
      out.push_back({SeriesColor(s.fillColor, k),
                     QRectF(QPointF(f.mx.Map(x0), BaseY(f)), QPointF(f.mx.Map(x0 + h.width), f.my.Map(h.counts[b]))),
                     {}, {}});
    }
  }
  return out;
}

// The columns of the first dimension, one at each of the positions 1, 2, ...
// on the axis `pos`.
std::vector<std::vector<double>> ColumnsInARow(const PlotData& d, DataExtent* pos) {
  // Half a step is kept free at both ends: three columns give 0.5 to 3.5. Without columns the axis
  // is left as it was.
  std::vector<std::vector<double>> columns = Columns(d, 0);
  if (!columns.empty()) {
    pos->Add(0.5);
    pos->Add(columns.size() + 0.5);
  }
  return columns;
}

template <bool horizontal>
void BoxExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  for (const auto& c : ColumnsInARow(d, horizontal ? y : x)) ExtentOf(c, horizontal ? x : y);
}

template <bool horizontal>
void DrawBoxes(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  const auto columns = Columns(d, 0);
  for (size_t k = 0; k < columns.size(); ++k) {
    const Box b = MakeBox(columns[k]);
    // A column without finite values draws nothing but keeps its position, since the place and
    // colour depend on k.
    if (!b.any) continue;
    const double c = k + 1.0, w = 0.3;
    // Takes position and value in that order and swaps them for horizontal boxes, so the drawing
    // below is written once for both directions.
    auto P = [&](double pos, double v) { return horizontal ? Dev(f, v, pos) : Dev(f, pos, v); };
    FillBox(s, SeriesColor(s.fillColor, k), QRectF(P(c - w, b.q1), P(c + w, b.q3)));
    if (LineOn(s)) {
      SetLine(s, s.lineColor);
      // Each whisker runs from a quartile to the furthest value that is not an outlier and ends in
      // a stroke half as wide as the box.
      for (auto [from, to] : {std::pair{b.q3, b.high}, std::pair{b.q1, b.low}}) {
        QvDrawLine(P(c, from), P(c, to), 3);
        QvResetStroke(0);
        QvDrawLine(P(c - w / 2, to), P(c + w / 2, to), 3);
        QvResetStroke(0);
      }
      // The median line is made one unit thicker than the rest; the next box sets the normal width
      // again before it draws.
      QvSetLineWidth(static_cast<int16_t>(s.lineWidth + 1));
      QvDrawLine(P(c - w, b.median), P(c + w, b.median), 3);
      QvResetStroke(0);
    }
    if (SymbolsOn(s)) {
      SetSymbols(s, s.symbolColor);
      for (double o : b.outliers) Symbol(s, P(c, o));
    }
  }
}

// Pies have no axes.
void NoExtent(const PlotData&, DataExtent*, DataExtent*) {}

template <bool exploded>
Shapes PieShapes(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  Shapes out;
  std::vector<double> v;
  // Slices come from the positive finite values of all columns of the dimension. Others are
  // dropped before counting, so colours follow the remaining slices rather than the row numbers.
  for (double e : AllValues(d, 0))
    if (Finite(e) && e > 0) v.push_back(e);
  const double total = std::accumulate(v.begin(), v.end(), 0.0);
  if (total <= 0) return out;
  // An exploded pie is smaller because its slices move out by a tenth of the radius: 0.4 of the
  // shorter side times 1.1 is 0.44, still inside the half that is available.
  const double side = std::min(f.area.width(), f.area.height()) * (exploded ? 0.8 : 0.9);
  const QPointF centre = f.area.center();
  const double r = side / 2, shift = exploded ? r * 0.1 : 0;
  double start = 90.0;  // from the top, counter-clockwise
  for (size_t k = 0; k < v.size(); ++k) {
    // Values 1 and 3 give sweeps of 90 and 270 degrees; the first slice runs from 90 to 180 with
    // its middle at 135.
    const double sweep = 360.0 * v[k] / total;
    const double mid = (start + sweep / 2) * kPi / 180.0;
    // Device y grows downwards, so the sine is negated to match the counter-clockwise angles that
    // arcTo uses.
    const QPointF toMid(std::cos(mid), -std::sin(mid));
    const QPointF c = centre + toMid * shift;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath slice;
    slice.moveTo(c);
    slice.arcTo(box, start, sweep);
    slice.closeSubpath();
    // A whole pie's one slice is marked at the pie's own centre.
    out.push_back({SeriesColor(s.fillColor, k), {}, slice, v.size() == 1 ? c : c + toMid * (r * 0.6)});
    start += sweep;
  }
  return out;
}

// The points' own x and y, whatever is drawn at them.
void PointsExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  ExtentOf(ReadDim(d, 0), x);
  ExtentOf(ReadDim(d, 1), y);
}

void DrawBubbles(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  std::vector<double> x = ReadDim(d, 0), y = ReadDim(d, 1), size = ReadDim(d, 2);
  double biggest = 0;
  for (double e : size)
    if (Finite(e)) biggest = std::max(biggest, std::fabs(e));
  if (biggest <= 0) return;
  const double rmax = s.symbolSize * QvGetDrawState()->unitsPerInch * 2;
  for (size_t i = 0; i < std::min({x.size(), y.size(), size.size()}); ++i) {
    const QPointF p = Dev(f, x[i], y[i]);
    if (!Finite(p.x()) || !Finite(p.y()) || !Finite(size[i])) continue;
    // The square root makes the area, not the radius, proportional to the size: a quarter of the
    // biggest size has half its radius. Negative sizes are drawn by their magnitude.
    const double r = rmax * std::sqrt(std::fabs(size[i]) / biggest);
    QvSetFill(s.fillColor, s.fillPattern, s.patternColor);
    if (LineOn(s)) SetLine(s, s.lineColor);
    else QvSetLineStyle(0);
    QvFillEllipse(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r));
  }
}

void DrawVectors(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  std::vector<double> x = ReadDim(d, 0), y = ReadDim(d, 1), angle = ReadDim(d, 2),
                      length = ReadDim(d, 3);
  const size_t n = std::min({x.size(), y.size(), angle.size(), length.size()});
  double longest = 0;
  for (size_t i = 0; i < n; ++i)
    if (Finite(length[i])) longest = std::max(longest, std::fabs(length[i]));
  if (longest <= 0 || !LineOn(s)) return;
  // The longest vector is half an inch; angles turn counter-clockwise.
  const double unit = QvGetDrawState()->unitsPerInch * 0.5 / longest;
  SetLine(s, s.lineColor);
  for (size_t i = 0; i < n; ++i) {
    const QPointF p = Dev(f, x[i], y[i]);
    if (!Finite(p.x()) || !Finite(p.y()) || !Finite(angle[i]) || !Finite(length[i])) continue;
    // The length keeps its sign, so a negative one points the opposite way. With lengths 4 and -2
    // the unit is 0.125 inch, giving half an inch forwards and a quarter of an inch backwards.
    const double a = angle[i] * kPi / 180.0, len = length[i] * unit;
    const QPointF q = p + QPointF(std::cos(a), -std::sin(a)) * len;
    QvDrawArrowLine(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(q.x()),
                    static_cast<float>(q.y()), 2.0f, static_cast<float>(std::fabs(len) * 0.3 / QvGetDrawState()->unitsPerInch),
                    "11", s.lineColor);
  }
}

Shapes FloatBarShapes(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  Shapes out;
  std::vector<double> low = ReadDim(d, 1), high = ReadDim(d, 2);
  std::vector<double> x = XValues(d, low.size());
  const double w = Spacing(x) * 0.8;
  for (size_t i = 0; i < std::min({x.size(), low.size(), high.size()}); ++i) {
    if (!Finite(x[i]) || !Finite(low[i]) || !Finite(high[i])) continue;
    // Low and high may come in either order, because filling and marking both normalize the box.
    out.push_back({s.fillColor, QRectF(Dev(f, x[i] - w / 2, low[i]), Dev(f, x[i] + w / 2, high[i])), {}, {}});
  }
  return out;
}

void DrawDropLines(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  for (const Series& ys : d.dims[1]) {
    std::vector<double> y = Read(ys);
    std::vector<double> x = XValues(d, y.size());
    if (LineOn(s)) {
      SetLine(s, s.lineColor);
      for (size_t i = 0; i < y.size() && i < x.size(); ++i) {
        const QPointF p = Dev(f, x[i], y[i]);
        if (!Finite(p.x()) || !Finite(p.y())) continue;
        QvDrawLine(p, {p.x(), BaseY(f)}, 3);
        QvResetStroke(0);
      }
    }
    if (SymbolsOn(s)) {
      SetSymbols(s, s.symbolColor);
      for (size_t i = 0; i < y.size() && i < x.size(); ++i) Symbol(s, Dev(f, x[i], y[i]));
    }
  }
}

void DrawRegression(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  for (const Series& ys : d.dims[1]) {
    std::vector<double> y = Read(ys);
    std::vector<double> x = XValues(d, y.size());
    if (SymbolsOn(s)) {
      SetSymbols(s, s.symbolColor);
      for (size_t i = 0; i < y.size() && i < x.size(); ++i) Symbol(s, Dev(f, x[i], y[i]));
    }
    Fit fit = LeastSquares(x, y);
    // The line reaches from the smallest to the largest finite x, including an x whose y is
    // missing and which took no part in the fit.
    std::vector<double> xs = Sorted(x);
    if (fit.ok && LineOn(s) && !xs.empty()) {
      SetLine(s, s.lineColor);
      Runs(f, {{xs.front(), fit.c0 + fit.c1 * xs.front()}, {xs.back(), fit.c0 + fit.c1 * xs.back()}});
    }
  }
}

void FloatBarExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  std::vector<double> low = ReadDim(d, 1);
  PositionsExtent(XValues(d, low.size()), x, true);
  ExtentOf(low, y);
  ExtentOf(ReadDim(d, 2), y);
}

// X carries the normal scores and Y the data. Both are sorted, so their first and last entries are
// the range.
void ProbabilityExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  for (const Series& s : d.dims[0]) {
    std::vector<double> v = Sorted(Read(s));
    if (v.empty()) continue;
    std::vector<double> q = NormalScores(v.size());
    x->Add(q.front());
    x->Add(q.back());
    y->Add(v.front());
    y->Add(v.back());
  }
}

void DrawProbability(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  for (size_t k = 0; k < d.dims[0].size(); ++k) {
    std::vector<double> v = Sorted(Read(d.dims[0][k]));
    if (v.empty()) continue;
    std::vector<double> q = NormalScores(v.size());
    if (SymbolsOn(s)) {
      SetSymbols(s, s.symbolColor);
      for (size_t i = 0; i < v.size(); ++i) Symbol(s, Dev(f, q[i], v[i]));
    }
    // The sorted values are fitted against their scores. For normally distributed data the points
    // lie near this line, whose height at score 0 is about the mean and whose slope is about the
    // standard deviation.
    Fit fit = LeastSquares(q, v);
    if (fit.ok && LineOn(s)) {
      SetLine(s, s.lineColor);
      Runs(f, {{q.front(), fit.c0 + fit.c1 * q.front()}, {q.back(), fit.c0 + fit.c1 * q.back()}});
    }
  }
}

void CdfExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  for (const Series& s : d.dims[0]) {
    std::vector<double> v = Sorted(Read(s));
    if (v.empty()) continue;
    x->Add(v.front());
    x->Add(v.back());
    y->Add(0.0);
    y->Add(1.0);
  }
}

void DrawCdf(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  for (size_t k = 0; k < d.dims[0].size(); ++k) {
    std::vector<double> v = Sorted(Read(d.dims[0][k]));
    if (v.empty() || !LineOn(s)) continue;
    Points pts;
    const double n = static_cast<double>(v.size());
    pts.emplace_back(v.front(), 0.0);
    for (size_t i = 0; i < v.size(); ++i) {
      // Moves level to the next value before rising by 1 / n. For 2, 5, 5 the curve goes up to 1/3
      // at 2, runs level to 5 and climbs there in two steps to 1, so ties form one taller rise.
      if (i > 0) pts.emplace_back(v[i], i / n);
      pts.emplace_back(v[i], (i + 1) / n);
    }
    SetLine(s, SeriesLineColor(s.lineColor, k));
    Runs(f, pts);
  }
}

struct MeanSd {
  double mean = 0, sd = 0;
  bool any = false;
};

// Sorting serves here to drop the values that are not finite; the order itself does not matter.
MeanSd Moments(const std::vector<double>& values) {
  MeanSd m;
  std::vector<double> v = Sorted(values);
  if (v.empty()) return m;
  m.any = true;
  m.mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  double ss = 0;
  for (double e : v) ss += (e - m.mean) * (e - m.mean);
  // The sample standard deviation, dividing by n - 1: for 2, 4, 6 the mean is 4, the squares sum
  // to 8 and the result is 2. A single value gets 0 instead of a division by 0.
  m.sd = v.size() > 1 ? std::sqrt(ss / (v.size() - 1)) : 0;
  return m;
}

void MeanSdExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  for (const auto& c : ColumnsInARow(d, x)) {
    MeanSd m = Moments(c);
    if (!m.any) continue;
    y->Add(m.mean - m.sd);
    y->Add(m.mean + m.sd);
    // The means are drawn as bars standing on the base line, so the axis has to reach 0.
    y->includeZero = true;
  }
}

void DrawMeanSd(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  const auto columns = Columns(d, 0);
  const double cap = s.symbolSize * QvGetDrawState()->unitsPerInch / 2;
  for (size_t k = 0; k < columns.size(); ++k) {
    MeanSd m = Moments(columns[k]);
    if (!m.any) continue;
    const double c = k + 1.0;
    FillBox(s, SeriesColor(s.fillColor, k), QRectF(QPointF(f.mx.Map(c - 0.3), BaseY(f)), Dev(f, c + 0.3, m.mean)));
    if (LineOn(s)) {
      SetLine(s, s.lineColor);
      ErrorBar(s, Dev(f, c, m.mean - m.sd), Dev(f, c, m.mean + m.sd), true, cap);
    }
  }
}

void ErrorBandExtent(const PlotData& d, DataExtent* x, DataExtent* y) {
  std::vector<double> yv = ReadDim(d, 1), e = ReadDim(d, 2), xv = XValues(d, yv.size());
  for (size_t i = 0; i < yv.size() && i < xv.size(); ++i) {
    x->Add(xv[i]);
    // A missing error widens the range by nothing, so the row still counts with its Y value.
    const double ei = i < e.size() && Finite(e[i]) ? e[i] : 0;
    y->Add(yv[i] - ei);
    y->Add(yv[i] + ei);
  }
}

void DrawErrorBand(const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  std::vector<double> y = ReadDim(d, 1), e = ReadDim(d, 2);
  std::vector<double> x = XValues(d, y.size());
  std::vector<QPointF> upper, lower, middle;
  for (size_t i = 0; i < y.size() && i < x.size() && i < e.size(); ++i) {
    // A row needs all three numbers. One without an error is left out of the band and of the
    // middle line too, and both run straight on to the next complete row.
    if (!Finite(x[i]) || !Finite(y[i]) || !Finite(e[i])) continue;
    upper.push_back(Dev(f, x[i], y[i] + e[i]));
    lower.push_back(Dev(f, x[i], y[i] - e[i]));
    middle.push_back(Dev(f, x[i], y[i]));
  }
  if (upper.size() >= 2) {
    std::vector<QPointF> poly = upper;
    poly.insert(poly.end(), lower.rbegin(), lower.rend());
    QvSetFill(s.fillColor, s.fillPattern, s.patternColor);
    QvSetLineStyle(0);
    QvFillPolygon(poly.data(), static_cast<int>(poly.size()));
  }
  if (LineOn(s)) {
    SetLine(s, s.lineColor);
    Polyline(middle);
  }
}

// ---------------------------------------------------------------- the table

// How far, in inches, a kind's marks reach out from its points: half a
// symbol, and for some kinds marks of their own beyond it.
double SymbolRoom(const PlotStyle& s) { return SymbolsOn(s) ? s.symbolSize / 2 : 0.0; }
// Error bar caps are half a symbol's size to each side even when the symbols are off, so lines
// alone are enough to need this room.
double CapRoom(const PlotStyle& s) {
  const double room = SymbolRoom(s);
  return LineOn(s) ? std::max(room, static_cast<double>(s.symbolSize) / 2) : room;
}
// Goes with rmax in DrawBubbles, which uses the same factor of 2; change them together.
double BubbleRoom(const PlotStyle& s) {
  return std::max(SymbolRoom(s), static_cast<double>(s.symbolSize) * 2);  // the largest bubble's radius
}
// The 0.5 is the half inch to which DrawVectors scales the longest vector; the two have to agree.
double VectorRoom(const PlotStyle& s) {
  return LineOn(s) ? std::max(SymbolRoom(s), 0.5) : SymbolRoom(s);  // the longest vector and its head
}

// Rows are filled in by position, so a row that names shapes must also spell out its room, even
// when it is the default. Without shapes ShapeMarks gives no marks for that kind.
struct PlotKind {
  PlotTypeInfo info;
  void (*extent)(const PlotData& d, DataExtent* x, DataExtent* y);
  void (*draw)(const PlotData& d, const PlotStyle& s, const PlotFrame& f);
  double (*room)(const PlotStyle& s) = SymbolRoom;
  // The filled shapes of the kinds drawn as bars or slices.
  Shapes (*shapes)(const PlotData& d, const PlotStyle& s, const PlotFrame& f) = nullptr;
};

constexpr BarKind kVertical{}, kHorizontal{.horizontal = true};
constexpr BarKind kVStacked{.stacked = true}, kHStacked{.horizontal = true, .stacked = true};
constexpr BarKind kVGrouped{.grouped = true}, kHGrouped{.horizontal = true, .grouped = true};
constexpr BarKind kPercent{.stacked = true, .percent = true};
constexpr BarKind kStackedArea{.stacked = true, .ends = false};
// The numbers are data dimensions. A symmetric error names one dimension for both directions; the
// XY kind takes X errors from 2 and Y errors from 3, and the asymmetric kind takes 2 below and 3
// above.
constexpr ErrorKind kYError{.below = 2, .above = 2}, kXError{.x = 2};
constexpr ErrorKind kXYError{.x = 2, .below = 3, .above = 3}, kYErrorAsym{.below = 2, .above = 3};

// In palette order. Each row: id, text, layout for 1..5+ columns, axes,
// what a new plot shows (line, symbols, fill), extent, drawing, and the
// marks' room where it is more than half a symbol.
const PlotKind kKinds[] = {
    {{QV_PLOT_SCATTER, "2D Scatter Plot", {2, 4, 5, 6, 6}, true, false, true, false},
     XYExtent, DrawXY<false>},
    {{QV_PLOT_LINE, "2D Line Plot", {2, 4, 5, 6, 6}, true, true, false, false},
     XYExtent, DrawXY<false>},
    {{QV_PLOT_LINE_SYMBOL, "2D Line and Symbol Plot", {2, 4, 5, 6, 6}, true, true, true, false},
     XYExtent, DrawXY<false>},
    {{QV_PLOT_SPLINE, "2D Spline Plot", {2, 4, 5, 6, 6}, true, true, false, false},
     XYExtent, DrawDerivedLine<SplinePoints>},
    {{QV_PLOT_STEP_H, "2D Step Plot (Horizontal First)", {2, 4, 5, 6, 6}, true, true, false, false},
     XYExtent, DrawDerivedLine<StepPoints<true>>},
    {{QV_PLOT_STEP_V, "2D Step Plot (Vertical First)", {2, 4, 5, 6, 6}, true, true, false, false},
     XYExtent, DrawDerivedLine<StepPoints<false>>},
    {{QV_PLOT_VBAR, "2D Vertical Bar Chart", {2, 4, 5, 6, 6}, true, true, false, true},
     StackExtent<kVertical>, DrawShapes<BarShapes<kVertical>>, SymbolRoom, BarShapes<kVertical>},
    {{QV_PLOT_HBAR, "2D Horizontal Bar Chart", {2, 4, 5, 6, 6}, true, true, false, true},
     StackExtent<kHorizontal>, DrawShapes<BarShapes<kHorizontal>>, SymbolRoom, BarShapes<kHorizontal>},
    {{QV_PLOT_VSTACK, "2D Vertical Stacked Bar Chart", {2, 4, 3, 1, 1}, true, true, false, true},
     StackExtent<kVStacked>, DrawShapes<BarShapes<kVStacked>>, SymbolRoom, BarShapes<kVStacked>},
    {{QV_PLOT_HSTACK, "2D Horizontal Stacked Bar Chart", {2, 4, 3, 1, 1}, true, true, false, true},
     StackExtent<kHStacked>, DrawShapes<BarShapes<kHStacked>>, SymbolRoom, BarShapes<kHStacked>},
    {{QV_PLOT_VGROUP, "2D Vertical Grouped Bar Chart", {2, 4, 3, 1, 1}, true, true, false, true},
     StackExtent<kVGrouped>, DrawShapes<BarShapes<kVGrouped>>, SymbolRoom, BarShapes<kVGrouped>},
    {{QV_PLOT_HGROUP, "2D Horizontal Grouped Bar Chart", {2, 4, 3, 1, 1}, true, true, false, true},
     StackExtent<kHGrouped>, DrawShapes<BarShapes<kHGrouped>>, SymbolRoom, BarShapes<kHGrouped>},
    {{QV_PLOT_AREA, "2D Area Plot", {2, 4, 5, 6, 6}, true, true, false, true},
     FromZeroExtent, DrawAreas<false>},
    {{QV_PLOT_STACK_AREA, "2D Stacked Area Plot", {2, 4, 3, 1, 1}, true, true, false, true},
     StackExtent<kStackedArea>, DrawAreas<true>},
    {{QV_PLOT_YERROR, "2D Y Error Bar Plot", {2, 4, 4, 3, 3}, true, true, true, false},
     ErrorExtent<kYError>, DrawErrors<kYError>, CapRoom},
    {{QV_PLOT_XERROR, "2D X Error Bar Plot", {2, 4, 4, 3, 3}, true, true, true, false},
     ErrorExtent<kXError>, DrawErrors<kXError>, CapRoom},
    {{QV_PLOT_XYERROR, "2D XY Error Bar Plot", {2, 4, 4, 3, 3}, true, true, true, false},
     ErrorExtent<kXYError>, DrawErrors<kXYError>, CapRoom},
    {{QV_PLOT_YERROR_ASYM, "2D Asymmetric Y Error Bar Plot", {2, 4, 4, 3, 3}, true, true, true, false},
     ErrorExtent<kYErrorAsym>, DrawErrors<kYErrorAsym>, CapRoom},
    {{QV_PLOT_HLC, "2D High-Low-Close Plot", {0, 0, 4, 3, 3}, true, true, false, false},
     HighLowExtent<false>, DrawHighLow<false>},
    {{QV_PLOT_OHLC, "2D Open-High-Low-Close Plot", {0, 0, 0, 3, 3}, true, true, false, false},
     HighLowExtent<true>, DrawHighLow<true>},
    {{QV_PLOT_HISTOGRAM, "2D Histogram", {1, 7, 6, 7, 7}, true, true, false, true},
     HistogramExtent, DrawShapes<HistogramShapes>, SymbolRoom, HistogramShapes},
    {{QV_PLOT_VBOX, "2D Vertical Box Plot", {1, 1, 1, 4, 4}, true, true, true, true},
     BoxExtent<false>, DrawBoxes<false>},
    {{QV_PLOT_PIE, "2D Pie Chart", {1, 1, 1, 4, 4}, false, true, false, true},
     NoExtent, DrawShapes<PieShapes<false>>, SymbolRoom, PieShapes<false>},
    {{QV_PLOT_PIE_EXPLODED, "2D Exploded Pie Chart", {1, 1, 1, 4, 4}, false, true, false, true},
     NoExtent, DrawShapes<PieShapes<true>>, SymbolRoom, PieShapes<true>},
    {{QV_PLOT_BUBBLE, "2D Bubble Plot", {0, 0, 4, 3, 3}, true, true, false, true},
     PointsExtent, DrawBubbles, BubbleRoom},
    {{QV_PLOT_VECTOR, "2D Vector Plot", {0, 0, 0, 3, 3}, true, true, false, false},
     PointsExtent, DrawVectors, VectorRoom},
    {{QV_PLOT_FLOAT_BAR, "2D Floating Bar Chart", {0, 6, 4, 3, 3}, true, true, false, true},
     FloatBarExtent, DrawShapes<FloatBarShapes>, SymbolRoom, FloatBarShapes},
    {{QV_PLOT_DROP_LINE, "2D Drop Line Plot", {2, 4, 5, 6, 6}, true, true, true, false},
     FromZeroExtent, DrawDropLines},
    {{QV_PLOT_MULTI_Y, "2D Multiple Y Line Plot", {2, 4, 3, 1, 1}, true, true, false, false},
     XYExtent, DrawXY<true>},
    {{QV_PLOT_PERCENT_BAR, "2D Percent Stacked Bar Chart", {2, 4, 3, 1, 1}, true, true, false, true},
     StackExtent<kPercent>, DrawShapes<BarShapes<kPercent>>, SymbolRoom, BarShapes<kPercent>},
    {{QV_PLOT_REGRESSION, "2D Linear Regression Plot", {2, 4, 5, 6, 6}, true, true, true, false},
     XYExtent, DrawRegression},
    {{QV_PLOT_PROBABILITY, "2D Normal Probability Plot", {1, 7, 6, 7, 7}, true, false, true, false},
     ProbabilityExtent, DrawProbability},
    {{QV_PLOT_CDF, "2D Cumulative Distribution Plot", {1, 7, 6, 7, 7}, true, true, false, false},
     CdfExtent, DrawCdf},
    {{QV_PLOT_MEAN_SD, "2D Mean and Standard Deviation Plot", {1, 1, 1, 4, 4}, true, true, false, true},
     MeanSdExtent, DrawMeanSd, CapRoom},
    {{QV_PLOT_ERROR_BAND, "2D Error Band Plot", {2, 4, 4, 3, 3}, true, true, false, true},
     ErrorBandExtent, DrawErrorBand},
    {{QV_PLOT_HBOX, "2D Horizontal Box Plot", {1, 1, 1, 4, 4}, true, true, true, true},
     BoxExtent<true>, DrawBoxes<true>},
};

// Answers null for an id that is not in the table, which callers must test. A found row is static
// and may be kept.
const PlotKind* FindKind(int16_t id) {
  for (const PlotKind& k : kKinds)
    if (k.info.id == id) return &k;
  return nullptr;
}

}  // namespace

// Built from the table on the first call and never changed afterwards, so the reference, and
// pointers into it such as those of FindPlotType, stay valid.
const std::vector<PlotTypeInfo>& PlotTypes() {
  static const std::vector<PlotTypeInfo> types = [] {
    std::vector<PlotTypeInfo> out;
    for (const PlotKind& k : kKinds) out.push_back(k.info);
    return out;
  }();
  return types;
}

const PlotTypeInfo* FindPlotType(int16_t id) {
  for (const PlotTypeInfo& t : PlotTypes())
    if (t.id == id) return &t;
  return nullptr;
}

int16_t SeriesColor(int16_t own, size_t k) {
  return Cycled(kCycle, sizeof kCycle / sizeof kCycle[0], own, k);
}

double PlotMarkRoom(int16_t kind, const PlotStyle& s) {
  const PlotKind* k = FindKind(kind);
  // An unknown kind is given the room of a symbol, and a negative symbol size cannot yield
  // negative room.
  return std::max(k ? k->room(s) : SymbolRoom(s), 0.0);
}

// Widens the extents it is given and does not reset them. An unknown kind, or a pie, leaves both
// as they were, so the caller has to be ready for an extent without any data.
void PlotExtent(int16_t kind, const PlotData& d, DataExtent* x, DataExtent* y) {
  if (!x || !y) return;
  if (const PlotKind* k = FindKind(kind)) k->extent(d, x, y);
}

// Builds the shapes anew, so it must get the same data, style and frame as the drawing for the
// marks to sit on it. Three bars give twelve points, a pie gives one a slice, and kinds without
// shapes give none.
std::vector<QPointF> ShapeMarks(int16_t kind, const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  std::vector<QPointF> marks;
  const PlotKind* k = FindKind(kind);
  if (!k || !k->shapes) return marks;
  for (const Shape& shape : k->shapes(d, s, f)) {
    if (!shape.slice.isEmpty()) {
      marks.push_back(shape.centre);
      continue;
    }
    // Normalized first, so that the corners run clockwise from the top left whichever way the bar
    // points.
    const QRectF r = shape.box.normalized();
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}) marks.push_back(corner);
  }
  return marks;
}

void DrawPlot(int16_t kind, const PlotData& d, const PlotStyle& s, const PlotFrame& f) {
  // Several drawing functions read unitsPerInch from the drawing state without a test of their
  // own, so nothing may be drawn before this check.
  if (!QvGetDrawState()) return;
  if (const PlotKind* k = FindKind(kind)) k->draw(d, s, f);
  QvResetStroke(0);
}

}  // namespace qvgr
