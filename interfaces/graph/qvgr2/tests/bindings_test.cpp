// The extension loaded by name as the program loads it: its bindings make a
// plot of each 2D palette type.
#include <gtest/gtest.h>

#include "dsstartup.h"
#include "graphfixture.h"
#include "modload.h"
#include "qvgr.h"
#include "qvint.h"
#include "qvstrmap.h"

TEST(Palette2D, EveryButtonIsBoundToItsPlotType) {
  QVINTINIT();
  ASSERT_EQ(QVDATASYSINIT(), 0);
  {
    qvtest::TLoadedExtension qvgr2("qvgr2");
    ASSERT_TRUE(qvgr2.Loaded());
    qvgr2.init();
    EXPECT_EQ(qvgr2.bind(nullptr), nullptr) << "no registry, nothing bound";
    qvtest::TBindingRegistry registry;
    EXPECT_EQ(qvgr2.bind(registry.Map()), registry.Map());
    for (const qvgr::PlotTypeInfo& t : qvgr::PlotTypes()) {
      CQvRef<CQvObject> made = registry.Make(static_cast<uint16_t>(t.id));
      auto* plot = dynamic_cast<CQvGcPlot2D*>(made.get());
      ASSERT_NE(plot, nullptr) << t.id;
      // The command id doubles as the plot kind: the factory passes it straight to MakeOfKind, so
      // the table's id has to come back both as the kind and as the creation command.
      EXPECT_EQ(plot->Settings().kind, t.id);
      EXPECT_EQ(plot->GetCreationCommandId(), t.id);
      // The plot holds a symbol and a line style as numbers and the table only as yes or no, so
      // they are compared through "greater than zero".
      EXPECT_EQ(plot->Settings().showSymbols > 0, t.symbols) << t.id;
      EXPECT_EQ(plot->Settings().lineStyle > 0, t.line) << t.id;
    }
    CQvObList* none = nullptr;
    EXPECT_FALSE(FindCommandBindings(28152, &none, registry.Map())) << "the polar chart is not ours";
    // The bindings are freed before exit(), while the extension that made them is still started.
    registry.Free();
    qvgr2.exit();
  }
  QVDATASYSEXIT();
  QVINTEXIT();
}
