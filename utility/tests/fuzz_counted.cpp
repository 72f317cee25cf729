// Fuzz target of the counted collections read from an archive: lists, named
// collections and sets of them, holding counted items that carry lists of
// their own. The input is the stream of one object. It is read whole or
// refused as a damaged stream; either way every object made is freed once
// its holder lets go, and what is read writes back to a stream that reads the
// same again.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file.h"
#include "fuzztarget.h"
#include "live_objects.h"
#include "qvreport.h"

namespace {

std::string Store(const CObject* ob) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    ar << ob;
    ar.Close();
  }
  std::vector<uint8_t> bytes = f.Detach();
  return std::string(bytes.begin(), bytes.end());
}

// What an object holds, as text; an object met again is named by the order
// in which it was first met, so sharing shows and cycles end.
class Describer {
 public:
  std::string Of(const CObject* ob) {
    if (!ob) return "-";
    auto known = m_seen.find(ob);
    if (known != m_seen.end()) return "@" + std::to_string(known->second);
    m_seen.emplace(ob, m_seen.size());
    std::string out = std::string(ob->GetRuntimeClass()->m_lpszClassName) + "(";
    if (auto* item = dynamic_cast<const LiveItem*>(ob)) {
      out += std::to_string(item->value) + " " + List(item->list);
    } else if (auto* list = dynamic_cast<const CQvObList*>(ob)) {
      out += List(*list);
    } else if (auto* yam = dynamic_cast<const CQvYam*>(ob)) {
      for (int i = yam->GetFirstIndex(); i <= yam->GetLastIndex(); ++i) out += Of(yam->GetAt(i)) + " ";
      std::set<std::string> names;
      for (POSITION p = yam->Names().GetStartPosition(); p;) {
        std::string key;
        void* value;
        yam->Names().GetNextAssoc(p, key, value);
        int index = 0;
        yam->IndexOfItem(static_cast<CQvObject*>(value), index);
        names.insert(key + "=" + std::to_string(index));
      }
      for (const std::string& n : names) out += n + " ";
    } else if (auto* set = dynamic_cast<const CQvYamYam*>(ob)) {
      std::map<std::string, const CObject*> yams;
      for (POSITION p = set->Map().GetStartPosition(); p;) {
        std::string key;
        CObject* value;
        set->Map().GetNextAssoc(p, key, value);
        yams.emplace(key, value);
      }
      for (const auto& [key, value] : yams) out += key + ":" + Of(value) + " ";
    }
    return out + ")";
  }

 private:
  std::string List(const CQvObList& list) {
    std::string out = "[";
    for (POSITION p = list.GetHeadPosition(); p;) out += Of(list.GetNext(p)) + " ";
    return out + "]";
  }
  std::map<const CObject*, size_t> m_seen;
};

// Reads one object and holds it; an exception other than a damaged stream's
// is a finding.
CQvRef<CQvObject> Read(const std::string& bytes, bool& refused) {
  CMemFile f(bytes.data(), bytes.size());
  CArchive ar(&f, CArchive::load);
  refused = false;
  try {
    CQvObject* ob = nullptr;
    ar >> ob;
    return CQvRef<CQvObject>(ob);
  } catch (const CArchiveException& e) {
    VEXO_FUZZ_CHECK(e.m_cause == CArchiveException::endOfFile ||
                    e.m_cause == CArchiveException::badIndex ||
                    e.m_cause == CArchiveException::badClass ||
                    e.m_cause == CArchiveException::badSchema);
    refused = true;
  }
  return {};
}

}  // namespace

VEXO_FUZZ_SEEDS {
  std::vector<std::string> seeds;
  CQvRef<LiveList> list(new LiveList);
  CQvRef<LiveItem> shared(new LiveItem);
  shared->value = 7;
  auto* inner = new LiveItem;
  inner->value = -1;
  shared->list.AddTail(inner);
  list->AddTail(shared.get());
  list->AddTail(nullptr);
  list->AddTail(shared.get());
  seeds.push_back(Store(list.get()));

  CQvRef<LiveYam> yam(new LiveYam);
  yam->SetAt(1, shared.get(), "Shared");
  yam->SetAt(3, new LiveItem, "third");
  yam->SetAt(4, list.get());
  seeds.push_back(Store(yam.get()));

  CQvRef<CQvYamYam> set(new CQvYamYam);
  set->SetAt("Columns", 1, shared.get(), "A");
  set->SetAt("Columns", 2, new LiveItem, "B");
  set->SetAt("Plots", 1, list.get(), "");
  seeds.push_back(Store(set.get()));
  return seeds;
}

VEXO_FUZZ_INPUT(data, size) {
  // The collections report what they refuse; nobody reads it here.
  static const bool quiet = [] {
    QvSetGlobalOutput(new CQvReporter(0xFFFF));
    return true;
  }();
  (void)quiet;
  const int before = g_live;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bool refused = false;
  CQvRef<CQvObject> read = Read(bytes, refused);
  if (read) {
    const std::string text = Describer().Of(read.get());
    const std::string again = Store(read.get());
    bool refusedAgain = false;
    CQvRef<CQvObject> back = Read(again, refusedAgain);
    VEXO_FUZZ_CHECK(!refusedAgain);
    VEXO_FUZZ_CHECK(Describer().Of(back.get()) == text);
  }
  read = nullptr;
  VEXO_FUZZ_CHECK(g_live == before);
}
