// One picture into PNG, SVG or PDF bytes, painted by the same drawing code.
#include <dlfcn.h>

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "qvgc.h"

namespace {
// The SVG writer's module (qvgcsvg.cpp), beside this library, loaded on the
// first SVG picture and kept.
struct SvgWriter {
  QPaintDevice* (*create)(QIODevice*, double, double) = nullptr;
  void (*release)(QPaintDevice*) = nullptr;
};

// The static is filled once, on the first call, and a failed load is kept too: later calls get the
// same empty writer. Both pointers are set together or not at all, so testing create is enough.
const SvgWriter& LoadSvgWriter() {
  static const SvgWriter writer = [] {
    SvgWriter w;
    Dl_info info{};
    // Looking up this function's own address gives the path of the library that holds it, so the
    // module is found wherever the library is installed.
    if (!dladdr(reinterpret_cast<void*>(&LoadSvgWriter), &info) || !info.dli_fname) return w;
    std::string folder = info.dli_fname;
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return w;
    folder.resize(slash);
    // The handle is never closed, because the function pointers taken from it stay in use for the
    // life of the process.
    void* module = dlopen((folder + "/qvgc_svg.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) return w;
    auto create = reinterpret_cast<QPaintDevice* (*)(QIODevice*, double, double)>(
        dlsym(module, "QvgcSvgNew"));
    auto release = reinterpret_cast<void (*)(QPaintDevice*)>(dlsym(module, "QvgcSvgFree"));
    if (create && release) {
      w.create = create;
      w.release = release;
    }
    return w;
  }();
  return writer;
}

void FreeSvg(QPaintDevice* device) {
  if (device) LoadSvgWriter().release(device);
}
}  // namespace

// Members are destroyed in reverse order, so the painter goes before the devices, and these before
// the buffer and the bytes they write into.
struct CQvPictureWriter::Impl {
  Impl(Format f, double w, double h, double ppi, float upi)
      : format(f), widthInches(w), heightInches(h), pixelsPerInch(ppi), unitsPerInch(upi) {}
  Format format;
  double widthInches, heightInches, pixelsPerInch;
  float unitsPerInch;
  QByteArray bytes;
  QBuffer buffer{&bytes};
  std::unique_ptr<QImage> image;
  std::unique_ptr<QPaintDevice, void (*)(QPaintDevice*)> svg{nullptr, &FreeSvg};
  std::unique_ptr<QPdfWriter> pdf;
  QPainter painter;
  bool begun = false, failed = false;
};

// The match is exact, parameters and case included; on false *format keeps its old value.
bool CQvPictureWriter::FormatFromMime(const char* mime, Format* format) {
  if (!mime || !format) return false;
  if (std::strcmp(mime, "image/png") == 0) *format = PNG;
  else if (std::strcmp(mime, "image/svg+xml") == 0) *format = SVG;
  else if (std::strcmp(mime, "application/pdf") == 0) *format = PDF;
  else return false;
  return true;
}

CQvPictureWriter::CQvPictureWriter(Format format, double widthInches, double heightInches,
                                   double pixelsPerInch, float unitsPerInch)
    : m(new Impl(format, widthInches, heightInches, pixelsPerInch, unitsPerInch)) {}

CQvPictureWriter::~CQvPictureWriter() {
  if (m->painter.isActive()) m->painter.end();
  delete m;
}

// The first call sets up the device; later calls return the same painter, or null again after a
// failure.
QPainter* CQvPictureWriter::Begin() {
  if (m->begun) return m->failed ? nullptr : &m->painter;
  m->begun = true;
  // Written as a negated test so that NaN sizes are refused as well.
  if (!(m->widthInches > 0 && m->heightInches > 0 && m->widthInches < 1000 &&
        m->heightInches < 1000 && m->pixelsPerInch > 0)) {
    m->failed = true;
    return nullptr;
  }
  double resolution = m->pixelsPerInch;
  switch (m->format) {
    case PNG: {
      // 6.5 inches at 96 pixels an inch give 624 pixels; a size that rounds to 0 still gets one.
      const int w = std::max(1, static_cast<int>(std::lround(m->widthInches * resolution)));
      const int h = std::max(1, static_cast<int>(std::lround(m->heightInches * resolution)));
      m->image = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
      if (m->image->isNull()) {
        m->failed = true;
        return nullptr;
      }
      m->image->fill(Qt::white);
      // An inch is 0.0254 m, so 96 pixels an inch are stored as 3780 a metre.
      const int dpm = static_cast<int>(std::lround(resolution / 0.0254));
      m->image->setDotsPerMeterX(dpm);
      m->image->setDotsPerMeterY(dpm);
      if (!m->painter.begin(m->image.get())) m->failed = true;
      break;
    }
    case SVG: {
      // One SVG unit a point.
      resolution = 72.0;
      const SvgWriter& writer = LoadSvgWriter();
      if (!writer.create) {
        m->failed = true;
        return nullptr;
      }
      m->svg.reset(writer.create(&m->buffer, m->widthInches * 72.0, m->heightInches * 72.0));
      if (!m->painter.begin(m->svg.get())) m->failed = true;
      break;
    }
    case PDF: {
      // The caller's pixelsPerInch sizes PNG only; PDF coordinates are always 1200 to the inch.
      resolution = 1200.0;
      m->buffer.open(QIODevice::WriteOnly);
      m->pdf = std::make_unique<QPdfWriter>(&m->buffer);
      m->pdf->setPageSize(QPageSize(QSizeF(m->widthInches, m->heightInches), QPageSize::Inch));
      m->pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
      m->pdf->setResolution(static_cast<int>(resolution));
      if (!m->painter.begin(m->pdf.get())) m->failed = true;
      break;
    }
  }
  if (m->failed) return nullptr;
  // Set after begin, which resets the painter's transform.
  m->painter.setTransform(QvPageTransform(resolution, m->unitsPerInch));
  return &m->painter;
}

// The painter must end before the bytes are read, since a PDF is completed only then. Without a
// successful Begin the result is empty.
QByteArray CQvPictureWriter::Finish() {
  if (!m->begun || m->failed) return {};
  if (m->painter.isActive()) m->painter.end();
  if (m->format == PNG) {
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!m->image->save(&out, "PNG")) return {};
    return png;
  }
  if (m->buffer.isOpen()) m->buffer.close();
  return m->bytes;
}

// Null before Begin and for SVG and PDF; the writer owns the image, so the pointer must not
// outlive it.
const QImage* CQvPictureWriter::Image() const { return m->image.get(); }
