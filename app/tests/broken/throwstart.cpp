// A broken extension of the tests' own: its start joins the chain of
// modules and then throws, as a module whose start meets a fault does. The
// program must switch it off, say why, and start the others; no broadcast
// may reach it afterwards (it would record one).
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "modentry.h"
#include "modload.h"
#include "modules.h"

namespace {
std::unique_ptr<CDynLinkLibrary> g_node;

void Record(const char* what) {
  if (const char* path = std::getenv("VEXO_TEST_LOG")) std::ofstream(path, std::ios::app) << what << "\n";
}
}  // namespace

extern "C" {
void INITQVEXTENSION() {
  g_node = std::make_unique<CDynLinkLibrary>(
      "qvtestthrow", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
  throw std::runtime_error("qvtestthrow is broken on purpose: its start throws");
}

int16_t BINDEXTENSIONS(void*) {
  Record("qvtestthrow BINDEXTENSIONS");
  return 1;
}

int16_t UNBINDEXTENSIONS(void*) {
  Record("qvtestthrow UNBINDEXTENSIONS");
  return 1;
}

void EXITQVEXTENSION() {
  Record("qvtestthrow EXITQVEXTENSION");
  g_node.reset();
}
}
