// Pictures against committed references: a test renders offscreen, and the
// comparison fails when more than a stated share of the pixels differ by more
// than a stated amount in any channel. The rendered image and a diff image
// (differing pixels in red over a faded copy) are written as artefacts.
#pragma once

#include <QImage>
#include <QString>
#include <string>

struct QvImageDiff {
  bool sizeMatches = false;
  long differing = 0;    // pixels beyond the channel tolerance
  long total = 0;
  int largest = 0;       // largest channel difference seen
  double Share() const { return total ? static_cast<double>(differing) / total : 1.0; }
};

QvImageDiff QvCompareImages(const QImage& a, const QImage& b, int channelTolerance);
// Pixels differing beyond the tolerance in red over a faded copy of a.
QImage QvDiffImage(const QImage& a, const QImage& b, int channelTolerance);

// Compares with <referenceDir>/<name>.png. Writes <artefactDir>/<name>.png and
// <name>-diff.png. With QVGRAPH_UPDATE_REFERENCES=1 in the environment the
// reference is (re)written from the image and the check passes; a missing
// reference fails. Answers an empty text on success, else what differed.
std::string QvCheckAgainstReference(const QImage& image, const QString& referenceDir,
                                    const QString& artefactDir, const QString& name,
                                    int channelTolerance, double maxShare);
