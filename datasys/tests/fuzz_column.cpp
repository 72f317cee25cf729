// Fuzz target of column records: the input's first byte chooses a numeric or
// a character column (holding values of its own), the rest is the record.
// A record is applied whole or refused with the unreadable-column message,
// the memory message or the archive's end of file, and a refused one leaves
// the column as it was; a record that was applied writes back to bytes that
// read to the same column again.
#include <cstring>
#include <string>

#include "archive.h"
#include "dscolumn.h"
#include "dsvector.h"
#include "file.h"
#include "fuzztarget.h"
#include "qvexcept.h"

namespace {

template <class T>
struct Held {
  T* p;
  Held() : p(new T) { p->AddRef(); }
  ~Held() { p->Release(); }
  T* operator->() const { return p; }
};

std::string Store(CQvDSColumn* column) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    column->Serialize(ar);
    ar.Close();
  }
  std::vector<uint8_t> bytes = file.Detach();
  return std::string(bytes.begin(), bytes.end());
}

// What the column holds: its record's settings and every cell.
std::string State(CQvDSColumn* c) {
  std::string description;
  c->GetDescription(description);
  std::string t = std::to_string(static_cast<int>(c->GetJustification())) + "/" +
                  std::to_string(static_cast<int>(c->GetFormatType())) + "/" +
                  std::to_string(c->GetWidth()) + "/" + std::to_string(c->GetPrecision()) + "/" +
                  description + "/" + std::to_string(c->GetLength()) + ":";
  const DSVector* v = c->GetVector();
  for (int32_t r = 1; v && r <= v->count; ++r) {
    if (v->type == 'S') {
      char cell[32];
      VEXO_FUZZ_CHECK(GetDSVectorString(v, r, cell) == kDSOk);
      VEXO_FUZZ_CHECK(std::memchr(cell, '\0', sizeof cell) != nullptr);
      t += std::string(cell) + "|";
    } else {
      int32_t bits = 0;
      VEXO_FUZZ_CHECK(GetDSVectorLong(v, r, &bits) == kDSOk);
      t += std::to_string(bits) + "|";
    }
  }
  return t;
}

// "": loaded; else why it was refused.
std::string Read(CQvDSColumn* c, const void* data, size_t size) {
  try {
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load);
    c->Serialize(ar);
  } catch (const CQvException& e) {
    VEXO_FUZZ_CHECK(e.GetMessageId() == 10464 || e.GetMessageId() == 20046);
    return std::to_string(e.GetMessageId());
  } catch (const CArchiveException& e) {
    VEXO_FUZZ_CHECK(e.m_cause == CArchiveException::endOfFile);
    return "eof";
  }
  return "";
}

template <class Column>
void Feed(const uint8_t* data, size_t size, void (*fill)(Column*)) {
  Held<Column> c;
  fill(c.p);
  const DSVector* oldVector = c->GetVector();
  const std::string old = State(c.p);
  if (!Read(c.p, data, size).empty()) {
    VEXO_FUZZ_CHECK(c->GetVector() == oldVector);
    VEXO_FUZZ_CHECK(State(c.p) == old);
    return;
  }
  const std::string loaded = State(c.p);
  const std::string written = Store(c.p);
  Held<Column> again;
  VEXO_FUZZ_CHECK(Read(again.p, written.data(), written.size()).empty());
  VEXO_FUZZ_CHECK(State(again.p) == loaded);
}

void FillNumbers(CQvDSFloatColumnObject* c) {
  c->SetFloat(1, 42.0f);
  c->SetFloat(3, -1.5f);
  c->SetDescription("kept");
}
void FillTexts(CQvDSStringColumnObject* c) {
  c->SetString(1, "kept");
  c->SetDescription("kept");
}

}  // namespace

VEXO_FUZZ_SEEDS {
  std::vector<std::string> seeds;
  {
    Held<CQvDSFloatColumnObject> c;
    seeds.push_back("N" + Store(c.p));
    for (int32_t r = 1; r <= 40; ++r) c->SetFloat(r, 1.5f * static_cast<float>(r));
    c->SetDescription("volts");
    seeds.push_back("N" + Store(c.p));
  }
  {
    Held<CQvDSStringColumnObject> c;
    c->SetString(1, "alpha");
    c->SetString(3, std::string(31, 'z').c_str());
    c->SetDescription("places");
    seeds.push_back("S" + Store(c.p));
  }
  return seeds;
}

VEXO_FUZZ_INPUT(data, size) {
  if (size < 1) return;
  if (data[0] & 1)
    Feed<CQvDSStringColumnObject>(data + 1, size - 1, FillTexts);
  else
    Feed<CQvDSFloatColumnObject>(data + 1, size - 1, FillNumbers);
}
