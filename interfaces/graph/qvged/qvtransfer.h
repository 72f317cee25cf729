// What a graph sheet gives the clipboard and its drags, and what it takes
// from them. Graph objects travel among this program's sheets in the
// program's transfer format; other programs get the sheet's picture as
// image/png, image/svg+xml and application/pdf. A block of data-sheet cells
// is taken only from a drag that this process runs (its token resolved to
// the running drag's record), never from bytes that came from outside.
#pragma once

#include <string>
#include <vector>

#include "gstransfer.h"

class QMimeData;
class CQvGraphDocument;

// The picture types other programs are offered, in the order offered.
const std::vector<std::string>& QvGraphPictureTypes();

// Fills mime with the objects in the transfer format (none: no such entry)
// and the sheet's page as a picture of every picture type. False when
// neither could be made.
bool QvFillGraphMimeData(QMimeData* mime, CQvGraphDocument* doc,
                         const std::vector<CQvAttrObject*>& objects);

// The transfer data of what mime offers the program: graph objects, a cell
// block of a running drag of the data sheet editor, and linked data (text
// with a "Link Source" naming the link). Null when it offers none.
CQvRef<CQvTransferData> QvTransferDataFromMime(const QMimeData* mime);
