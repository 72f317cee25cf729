// The pictures of graph types and drawing tools, shared by the palettes'
// buttons and the graph-type choices: each graph or drawing module draws the
// ids it binds with its own renderer (a plot button shows that plot drawn
// from a small fixture of columns), so a picture is what the tool makes.
#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSize>

class QPainter;

// Draws the picture of an id into the rectangle; false when the id is not
// the module's. The painter's pen holds the text colour of the place drawn
// into.
using QvGalleryPainter = bool (*)(QPainter& painter, const QRectF& rect, int galleryId);
// Modules add their painter as they start and remove it as they end; the
// latest one added is asked first.
void QvAddGalleryPainter(QvGalleryPainter painter);
void QvRemoveGalleryPainter(QvGalleryPainter painter);

// The picture of a gallery or tool id at a size, on a transparent ground;
// a null pixmap when no module draws the id. Pictures are kept once made.
QPixmap QvGalleryPicture(int galleryId, QSize size);
