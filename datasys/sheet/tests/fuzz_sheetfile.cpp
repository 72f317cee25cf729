// Fuzz target of the data sheet file reader: any bytes are read whole into a
// sheet image or refused with the reader's own messages; an image that was
// read writes back, in the layout it came in, to bytes that read to the same
// columns again.
#include <set>
#include <string>

#include "archive.h"
#include "dsfile.h"
#include "file.h"
#include "fuzztarget.h"
#include "qvexcept.h"

using namespace vexo::datasys;

namespace {

// The function passed in decides the layout. The archive is closed and destroyed before Detach
// takes the bytes, so nothing it still buffers is left out.
std::string Write(void (*write)(CArchive&, const DSSheetImage&), const DSSheetImage& im) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    write(ar, im);
    ar.Close();
  }
  std::vector<uint8_t> bytes = f.Detach();
  return std::string(bytes.begin(), bytes.end());
}

// Values are given as text for both types, and floats are parsed from it. The count of 1 stands
// for the returned hold, and elements are numbered from 1.
DSVectorHold Vector(char type, std::initializer_list<const char*> texts) {
  DSVectorHold v(NewDSVector(static_cast<int32_t>(texts.size()), type));
  v->refCount = 1;
  int32_t n = 1;
  for (const char* t : texts) {
    if (type == 'S') SetDSVectorString(v.get(), n++, t);
    else SetDSVectorFloat(v.get(), n++, std::stof(t));
  }
  return v;
}

DSSheetImage Sample() {
  DSSheetImage im;
  im.name = "Data1";
  im.description = "desc";
  im.linkText = "__LINKDDE|A__TO|B";
  // Column 2 is left absent on purpose of the seeds: they then hold a gap between a numeric and a
  // character column.
  im.columns.resize(3);
  im.columns[0].present = true;
  im.columns[0].name = "x";
  im.columns[0].description = "volts";
  im.columns[0].values = Vector('F', {"1.5", "-2", "1e30"});
  im.columns[2].present = true;
  im.columns[2].type = 'S';
  im.columns[2].format = 'C';
  im.columns[2].name = "name";
  im.columns[2].values = Vector('S', {"ab", "", "a longer text of many letters"});
  return im;
}

// The columns as the sheet would take them.
std::string Columns(const DSSheetImage& im) {
  std::string out;
  for (const DSColumnImage& c : im.columns) {
    if (!c.present) {
      // An absent column still leaves a mark, so that a column which moves to another position
      // changes the text.
      out += "-|";
      continue;
    }
    out += std::string(1, c.type) + c.name + "/" + c.description + "/" +
           std::to_string(c.justification) + "," + std::to_string(c.format) + "," +
           std::to_string(c.width) + "," + std::to_string(c.precision) + ":";
    const DSVector* v = c.values.get();
    // A present column may have no vector at all; it then adds no values.
    for (int32_t r = 1; v && r <= v->count; ++r) {
      if (v->type == 'S') {
        char text[32];
        VEXO_FUZZ_CHECK(GetDSVectorString(v, r, text) == kDSOk);
        out += std::string(text) + ";";
      } else {
        int32_t bits = 0;
        VEXO_FUZZ_CHECK(GetDSVectorLong(v, r, &bits) == kDSOk);
        out += std::to_string(bits) + ";";
      }
    }
    out += "|";
  }
  return out;
}

// Tells the reader's expected refusals from other messages. For a file that is not a data sheet
// the insert must match too: the name given to the read, or a known reason. The column count
// reason is matched by its beginning, as the rest may vary.
bool Known(const CQvException& e) {
  const std::string insert = e.GetArgCount() ? e.GetArg(0) : "";
  switch (e.GetMessageId()) {
    case kMsgNotDataSheetFile:
      return insert == "Target" || insert == "unrecognized column format" ||
             insert.rfind("column count -", 0) == 0;
    case kMsgColumnUnreadable:
    case kMsgNoMemoryForValues:
      return true;
    default:
      return false;
  }
}

}  // namespace

VEXO_FUZZ_SEEDS {
  DSSheetImage im = Sample();
  return {Write(WriteDataSheetImage, im), Write(WriteDataSheetImageRecords, im),
          Write(WriteDataSheetImage, DSSheetImage{})};
}

// Reads the input, writes the image and reads it again. Input that is refused in a known way ends
// the run early.
VEXO_FUZZ_INPUT(data, size) {
  DSSheetImage image;
  try {
    CMemFile f(data, size);
    CArchive ar(&f, CArchive::load);
    ReadDataSheetImage(ar, "Target", &image);
  } catch (const CQvException& e) {
    // The id is printed first, because the check that follows does not say which message was
    // raised.
    if (!Known(e)) std::fprintf(stderr, "refused with %d\n", e.GetMessageId());
    VEXO_FUZZ_CHECK(Known(e));
    return;
  } catch (const CArchiveException&) {
    // Failures of the archive itself count as an ordinary refusal and carry no message to check.
    return;
  }
  VEXO_FUZZ_CHECK(image.columns.size() <= static_cast<size_t>(kDataSheetMaxColumns));
  // What the program would write of it: a default type it knows.
  if (image.defaultColumnType != 'F' && image.defaultColumnType != 'S') return;
  // Names and descriptions longer than 65535 bytes are left out of the round trip.
  for (const DSColumnImage& c : image.columns)
    if (c.name.size() > 0xFFFF || c.description.size() > 0xFFFF) return;
  const bool records = image.version == kDataSheetVersionRecords;
  const std::string written = Write(records ? WriteDataSheetImageRecords : WriteDataSheetImage, image);
  DSSheetImage again;
  CMemFile f(written.data(), written.size());
  CArchive ar(&f, CArchive::load);
  // This read stands outside the try block, so a refusal of bytes the program wrote itself is not
  // taken for an ordinary one.
  ReadDataSheetImage(ar, "Target", &again);
  // Only the columns are compared; the sheet's own name, description and link text are not.
  VEXO_FUZZ_CHECK(Columns(again) == Columns(image));
}
