// What the files of the drawing module share; not for other modules.
#pragma once

#include <QFont>
#include <QPen>

#include "qvgc.h"

namespace qvgc {

// One pixel of the painter's device, in device units.
double DevicePixelInUnits(const QvGcState& s);
// A pen of a palette colour, a width in points and a line style; NoPen for
// colour -1 or style 0.
QPen MakePen(const QvGcState& s, int16_t color, int16_t widthPoints, int16_t style);
// Draws and forgets the stroke that QvDrawLine has been building.
void EndStroke(QvGcState& s);
// The state's font at a size in points, sized for device units.
QFont MakeFont(const QvGcState& s, float points);
// Clips the painter to the plot area while the draw switch is on.
void ApplyClip(QvGcState& s);
// Fills a path with a fill colour and a pattern in a pattern colour.
void FillWithPattern(QvGcState& s, const QPainterPath& path, int16_t fillColor, int16_t pattern,
                     int16_t patternColor);

// A point of the 3D box in view coordinates: screen x, screen y (up) and
// depth (away from the eye), before the perspective.
void ViewCoords(const QvGcState& s, double x, double y, double z, double view[3]);
// A direction of the box's data space (scaled as the box scales its axes)
// in view coordinates.
void ViewDirection(const QvGcState& s, const double box[3], double view[3]);
// The data-space vector from a to b in box proportions.
void BoxDelta(const QvGcState& s, const double a[3], const double b[3], double out[3]);
// Whether a face through the view point p whose view normal is n turns
// towards the eye.
bool FacesEye(const QvGcState& s, const double p[3], const double n[3]);

}  // namespace qvgc
