// The pictures of the 2D plot types for the palettes and the graph-type
// choices: each type drawn by the plot renderer from a small fixture of
// columns, on bare axes.
#pragma once

#include <QRectF>

class QPainter;

// Draws the picture of a 2D gallery id into the rectangle (an empty 2D
// graph's for the graph types palette's 2D tools); false for an id that is
// no 2D plot type.
bool QvDraw2DGalleryPicture(QPainter& painter, const QRectF& rect, int galleryId);
