// The extension loaded by name as the program loads it: its bindings make a
// plot of each 2D palette type.
#include <gtest/gtest.h>

#include "dsstartup.h"
#include "modload.h"
#include "qvgr.h"
#include "qvint.h"
#include "qvstrmap.h"

TEST(Palette2D, EveryButtonIsBoundToItsPlotType) {
  QVINTINIT();
  ASSERT_EQ(QVDATASYSINIT(), 0);
  HQVMODULE module = QvLoadModule("qvgr2");
  ASSERT_NE(module, nullptr) << QvModuleError();
  auto init = reinterpret_cast<int (*)()>(QvGetProcAddress(module, "INITQVEXTENSION"));
  auto exit = reinterpret_cast<void (*)()>(QvGetProcAddress(module, "EXITQVEXTENSION"));
  auto bind = reinterpret_cast<void* (*)(void*)>(QvGetProcAddress(module, "BINDGEDEXTENSIONS"));
  ASSERT_TRUE(init && exit && bind);
  init();
  EXPECT_EQ(bind(nullptr), nullptr) << "no registry, nothing bound";
  alignas(CMapWordToPtr) unsigned char storage[sizeof(CMapWordToPtr)];
  auto* registry = reinterpret_cast<CMapWordToPtr*>(storage);
  QvInitCommandBindings(registry);
  EXPECT_EQ(bind(registry), registry);
  for (const qvgr::PlotTypeInfo& t : qvgr::PlotTypes()) {
    CQvObList* list = nullptr;
    ASSERT_TRUE(FindCommandBindings(static_cast<uint16_t>(t.id), &list, registry)) << t.id;
    ASSERT_EQ(list->GetCount(), 1) << t.id;
    CQvRef<CQvObject> made(list->GetHead()->CreateCopy());
    auto* plot = dynamic_cast<CQvGcPlot2D*>(made.get());
    ASSERT_NE(plot, nullptr) << t.id;
    EXPECT_EQ(plot->Settings().kind, t.id);
    EXPECT_EQ(plot->GetCreationCommandId(), t.id);
    EXPECT_EQ(plot->Settings().showSymbols > 0, t.symbols) << t.id;
    EXPECT_EQ(plot->Settings().lineStyle > 0, t.line) << t.id;
  }
  CQvObList* none = nullptr;
  EXPECT_FALSE(FindCommandBindings(28152, &none, registry)) << "the polar chart is not ours";
  QvFreeCommandBindings(registry);
  exit();
  QvFreeModule(module);
  QVDATASYSEXIT();
  QVINTEXIT();
}

