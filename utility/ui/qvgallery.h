// The graph types users choose from (gallery ids), grouped as the palettes
// group them, and the picture of each: the palettes' buttons and the
// graph-type dialog show the same pictures. Each graph or drawing module
// draws the ids it binds with its own renderer (a plot button shows that
// plot drawn from a small fixture of columns), so a picture is what the
// tool makes.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

// The graph types palette's tools: each adds an empty graph of its kind.
enum : uint16_t {
  QV_GALLERY_EMPTY_2D = 28200,
  QV_GALLERY_EMPTY_3D = 28201,
  QV_GALLERY_EMPTY_TWO_Y = 28202,
  QV_GALLERY_EMPTY_TWO_X = 28203,
  QV_GALLERY_EMPTY_POLAR = 28204,
  QV_GALLERY_EMPTY_SMITH = 28205,
};

struct QvGalleryGroup {
  std::string title;
  std::vector<uint16_t> ids;
};

// The groups, in the palettes' order; the program sets them from its
// palette table.
void QvSetGalleryGroups(std::vector<QvGalleryGroup> groups);
const std::vector<QvGalleryGroup>& QvGetGalleryGroups();

class QPainter;

// Draws the picture of an id into the rectangle; false when the id is not
// the module's. The painter's pen holds the text colour of the place drawn
// into.
using QvGalleryPainter = bool (*)(QPainter& painter, const QRectF& rect, int galleryId);
// Modules add their painter as they start and remove it as they end; the
// latest one added is asked first, before the picture source below.
void QvAddGalleryPainter(QvGalleryPainter painter);
void QvRemoveGalleryPainter(QvGalleryPainter painter);

// Draws a gallery id's picture at a size; a null image when it has none.
using QvGalleryPictureSource = QImage (*)(int galleryId, QSize size);
// The source that draws the pictures from the graph types themselves; null
// brings back the plain sketches.
void QvSetGalleryPictureSource(QvGalleryPictureSource source);

// The picture of a gallery or tool id at the size: a module's painter's (on
// a transparent ground), else the source's, else, for a gallery id, a plain
// sketch of the kind its text names (lines, symbols, bars, a pie, a surface,
// a polar or Smith chart, a plane); a null image for a tool no module
// draws. Pictures are kept once made.
QImage QvGalleryPicture(int galleryId, QSize size);
// The id's text (its string, up to the first line end); empty when none.
std::string QvGalleryText(int galleryId);
