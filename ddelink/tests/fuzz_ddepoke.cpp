// Fuzz target of pokes: the input's first line is the item, the rest the
// text a peer pokes into a sheet of three rows and two columns, bounded as
// the server bounds it. Whatever arrives, the sheet grows by no more than
// the margin past its cells plus the rows and columns the text holds.
#include <algorithm>
#include <string>

#include "ddeml.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "fuzztarget.h"
#include "qvcommand.h"
#include "qvddeitems.h"
#include "qvmetadoc.h"
#include "qvproj.h"

using namespace vexo::ddelink;

namespace {

HDDEDATA Callback(unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, uint32_t, uint32_t) { return 0; }

struct World {
  int16_t context = 0;
  uint32_t inst = 0;
  World() {
    QVPROJINIT();
    QVDATASYSINIT();
    OpenDsysContext(&context, 1);
    DdeInitialize(&inst, &Callback, 0, 0);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

}  // namespace

VEXO_FUZZ_SEEDS {
  return {"R1C1\n5\t6\r\n7\t8\r\n", "R2000000000C1\n1", "R4C1\n1,2 3\tM\n#\n", "R1C65537\n1",
          "C2\nx\ty\tz", "R3\n1e39\n-0\n", "R1C1:R2C2\n\n\n\n", "R1027C67\n1"};
}

VEXO_FUZZ_INPUT(data, size) {
  World& w = TheWorld();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  if (nl == std::string::npos) return;
  const std::string item = input.substr(0, nl), text = input.substr(nl + 1);

  int32_t id = -1;
  if (DSCreateSheet(w.context, "FZ", &id, 0) != 0) return;
  for (int16_t c = 1; c <= 2; ++c)
    for (int32_t r = 1; r <= 3; ++r) DSSetFloatCell(id, c, r, static_cast<float>(c * 10 + r));
  auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("FZ"));
  VEXO_FUZZ_CHECK(sheet != nullptr);
  const int32_t rows = sheet->GetLongestColumnLength();
  const int32_t columns = sheet->GetColumnCount();

  std::string name;
  int16_t c1 = 0, c2 = 0;
  int32_t r1 = 0, r2 = 0;
  if (ParseRangeItem("FZ", item, &c1, &c2, &r1, &r2, &name) &&
      PokeStartFits(std::min(c1, c2), std::min(r1, r2), rows, columns)) {
    CutRangeToSheet(&c1, &c2, &r1, &r2, rows, columns, kSheetMaxColumns);
    HDDEDATA h = DdeCreateDataHandle(w.inst, text.c_str(), static_cast<uint32_t>(text.size() + 1),
                                     0, 0, CF_TEXT, 0);
    // At most one row a line end and one column a separator, and one more.
    const int64_t lines = std::count_if(text.begin(), text.end(),
                                        [](char ch) { return ch == '\n' || ch == '\r'; }) + 1;
    const int64_t cells = std::count_if(text.begin(), text.end(), [](char ch) {
                            return ch == '\t' || ch == ',' || ch == ' ';
                          }) + 1;
    if (sheet->ReceiveDDEData(h, c1, c2, r1, r2, 0)) {
      VEXO_FUZZ_CHECK(sheet->GetLongestColumnLength() <= std::max<int64_t>(rows, r1 - 1 + lines));
      VEXO_FUZZ_CHECK(sheet->GetColumnCount() <= std::max<int64_t>(columns, c1 - 1 + cells));
      VEXO_FUZZ_CHECK(r1 <= rows + kRangeRowMargin && c1 <= columns + kRangeColumnMargin);
    }
    DdeFreeDataHandle(h);
  }
  QvGetProjectObject()->CloseAll();
}
