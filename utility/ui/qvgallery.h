// The graph types users choose from (gallery ids), grouped as the palettes
// group them, and the picture of each: the palettes' buttons and the
// graph-type dialog show the same pictures.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

struct QvGalleryGroup {
  std::string title;
  std::vector<uint16_t> ids;
};

// The groups, in the palettes' order; the program sets them from its
// palette table.
void QvSetGalleryGroups(std::vector<QvGalleryGroup> groups);
const std::vector<QvGalleryGroup>& QvGetGalleryGroups();

// Draws a gallery id's picture at a size; a null image when it has none.
using QvGalleryPictureSource = QImage (*)(int galleryId, QSize size);
// The source that draws the pictures from the graph types themselves; null
// brings back the plain sketches.
void QvSetGalleryPictureSource(QvGalleryPictureSource source);

// The picture of a gallery id at the size: the source's, else a plain
// sketch of the kind its text names (lines, symbols, bars, a pie, a
// surface, a polar or Smith chart, a plane).
QImage QvGalleryPicture(int galleryId, QSize size);
// The id's text (its string, up to the first line end); empty when none.
std::string QvGalleryText(int galleryId);
