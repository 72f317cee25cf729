// Fuzz target of attribute streams: the input is the stream of one object's
// attributes (an item of the test kinds, or a wide item, whose width reads
// back doubled, when its first byte is odd). It loads whole or is refused
// with an archive exception, leaving the object as it was; what an item
// loaded writes back to a stream that loads the same again.
#include <string>

#include "fixtures.h"
#include "fuzztarget.h"

namespace {

std::string State(const fx::TestItem& i) {
  return std::to_string(i.m_fWidth) + "|" + std::to_string(i.m_nColor) + "|" + i.m_strLabel +
         "|" + std::to_string(i.m_point[0]) + "," + std::to_string(i.m_point[1]) + "|" +
         i.GetName();
}

std::string Store(fx::TestItem& item) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    item.Serialize(ar);
    ar.Close();
  }
  std::vector<uint8_t> bytes = file.Detach();
  return std::string(bytes.begin(), bytes.end());
}

bool Load(fx::TestItem& item, const void* data, size_t size) {
  try {
    CMemFile in(data, size);
    CArchive ar(&in, CArchive::load);
    item.Serialize(ar);
    return true;
  } catch (const CArchiveException& e) {
    VEXO_FUZZ_CHECK(e.m_cause == CArchiveException::endOfFile ||
                    e.m_cause == CArchiveException::badSchema);
    return false;
  }
}

// The kinds stay registered for the run; version warnings are kept here.
fx::Capture& Started() {
  static bool registered = (fx::RegisterAll(), true);
  (void)registered;
  static fx::Capture capture;
  capture.Clear();
  return capture;
}

template <class Item>
void Feed(const uint8_t* data, size_t size, bool roundTrip) {
  Started();
  Item item;
  item.m_strLabel = "old";
  item.m_point[0] = 9;
  const std::string old = State(item);
  if (!Load(item, data, size)) {
    VEXO_FUZZ_CHECK(State(item) == old);
    return;
  }
  if (!roundTrip) return;
  const std::string loaded = State(item);
  const std::string written = Store(item);
  Item again;
  VEXO_FUZZ_CHECK(Load(again, written.data(), written.size()));
  VEXO_FUZZ_CHECK(State(again) == loaded);
}

}  // namespace

VEXO_FUZZ_SEEDS {
  Started();
  fx::TestItem a;
  std::vector<std::string> seeds = {"\x02" + Store(a)};
  a.m_fWidth = 0.25f;
  a.m_nColor = 2;
  a.m_strLabel = std::string(270, 'L');
  a.m_point[0] = 1e30;
  a.m_point[1] = -3;
  a.SetName("Item7");
  seeds.push_back("\x02" + Store(a));
  fx::WideItem w;
  w.m_strLabel = "wide, \"quoted\"";
  seeds.push_back("\x01" + Store(w));
  return seeds;
}

VEXO_FUZZ_INPUT(data, size) {
  if (size < 1) return;
  if (data[0] & 1)
    Feed<fx::WideItem>(data + 1, size - 1, false);
  else
    Feed<fx::TestItem>(data + 1, size - 1, true);
}
